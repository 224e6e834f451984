#pragma once
// The keeper's working list of live animals: the filters, the list, the
// shown animal's detail and the exports, and the commands that change
// animals: Add, Modify, Save and Cancel, the checks of the detail fields, the
// batch menus of the detail lists and the moves of the list's register menu.
// Their rules and writes live in TAnimalMaintenance; this window hands it the
// detail group and applies what it answers (edit mode, list build, filter
// memory, selection).
#include "ActiveAnimals.h"
#include "AnimalMaintenance.h"
#include "HerdSelectModes.h"
#include "fRecordForm.h"

#include <functional>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QStackedWidget;
class QTreeWidget;

namespace oxr {

class TRvSystem;

class TfrmActiveAnimals : public TfrmRecord {
    Q_OBJECT
public:
    // Opens the selection window in a mode and returns what it chose.
    using TSelectHerd = std::function<THerdSelectResult(int Select_What)>;

    // `exportFolder`: where the save dialogs start; empty: the current folder.
    // `selectHerd`: the selection window (the batch class and herd changes ask
    // it for their action date); empty: TfrmHerdSelect.
    explicit TfrmActiveAnimals(TdmGlobal& dm, IMainWindow* mainWindow = nullptr, QString exportFolder = {},
                               TSelectHerd selectHerd = {});
    ~TfrmActiveAnimals() override;

    // The list build: skipped when no filter changed since the last one.
    void BuildList();
    // The query of the last list build, as the exports and the print read it.
    const TActiveQuery& ListQuery() const { return query_; }
    bool Data_Set() const { return Data_Set_; }
    bool ChangeTag = false;  // a tag changed: the next list build runs the query

    void actVelmoraListExecute();
    void actExportAnimalsExecute();
    void actExportWeightsExecute();
    // "Print List": the list query into Query1, then report 1.
    void actPrintExecute();
    // Delivers the prepared report; empty: the preview.
    void SetReportHook(std::function<void(TRvSystem&)> runReport) { runReport_ = std::move(runReport); }
    void SearchTag();  // Enter in "Search for Tag"

protected:
    void RefreshList() override;
    int EntryCount() const override;
    int SelectedIndex() const override;
    void SelectEntry(int index) override;
    void ShowSelected() override;
    void ClearDetail() override;
    void NewEntry() override;
    void EditStarted(TAppFunc f) override;
    bool SaveAllowed() const override;
    bool SaveCheck() override;
    TSaveStep Save() override;
    void EditEnded() override;
    void ShowSaved(bool saved) override;
    void Saved() override;
    void SetLabels() override;
    void EditingChanged(bool editing) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void activate();
    void keeperSelected();
    void estabSelected();
    void herdSelected();
    void showAnimal();
    void showCount();
    void storeSelection();
    TFilterMemory currentFilters() const;
    TActiveFilter currentFilter() const;
    void updateCommands();
    bool eventFilter(QObject* watched, QEvent* e) override;

    // The maintenance commands.
    TAnimalDetail detail() const;
    void saveCheck();
    void tagLeft();
    void damLeft();
    void keeperChosen();
    void stockBrandChosen();
    void batchMenuRequested(QComboBox* box, QMenu* menu, TBatchKind kind, const QPoint& at);
    void batchChange(TBatchKind kind, QAction* item);
    void moveToRegister(QAction* item);
    std::optional<QDate> askActionDate();
    QList<int> listedAnimals() const;
    void selectAnimal(int animalNo);

    QString exportFolder_;
    bool activated_ = false, filling_ = false, Data_Set_ = false;
    TFilterMemory memory_;
    TActiveQuery query_;
    TSelectHerd selectHerd_;
    std::function<void(TRvSystem&)> runReport_;
    TAnimalMaintenance maintenance_;
    bool addSaveEnabled_ = false;  // the save check passed in add mode; nothing disables it again
    struct {
        TAppFunc mode = fnNone;
        bool rebuildList = false;
        int animalNo = 0;  // the animal to show once the window browses again
    } saved_;
    bool checking_ = false;  // a field check is showing its message

    QAction* actVelmoraList_;
    QAction* actExportAnimals_;
    QAction* actExportWeights_;
    QLabel* lblHeader_;
    QGroupBox* grpHeader_;
    QComboBox* boxKeeper_;
    QComboBox* boxEstab_;
    QComboBox* boxHerdFilter_;
    QComboBox* boxClassFilter_;
    QComboBox* boxSbFilter_;
    QLineEdit* edSearchTag_;
    QLineEdit* edVidFilter_;
    QComboBox* boxAction_;
    QComboBox* boxRelation_;
    QDateEdit* edEventDate_;
    QListWidget* lbAnimals_;
    QGroupBox* grpReference_;
    QLabel* lblKeeperKey_;
    QLabel* lblEstabCde_;
    QLabel* lblHerdId_;
    QGroupBox* grpDetail_;
    QLineEdit* edTag_;
    QLineEdit* edVid_;
    QComboBox* boxSubHerd_;
    QComboBox* boxClass_;
    QComboBox* boxBreed_;
    QComboBox* boxKeeper2_;
    QComboBox* boxSb_;
    QLineEdit* edSrcRef_;
    QLineEdit* edBirthDate_;
    QLabel* lblAge_;
    QLineEdit* edRemark_;
    QComboBox* boxProdType_;
    QLineEdit* edDam_;
    QTreeWidget* lvClassHistory_;
    QTreeWidget* lvHerdHistory_;
    QComboBox* boxRecords_;
    QStackedWidget* stkRecords_;
    QTreeWidget* lvObservations_;
    QTreeWidget* lvCalves_;
    QMenu* mnuBreed_;
    QMenu* mnuClass_;
    QMenu* mnuHerd_;
    QMenu* mnuRegisters_;
};

}  // namespace oxr
