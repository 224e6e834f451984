#pragma once
// The keeper's working list of live animals: the filters, the list, the
// shown animal's detail and the exports. The maintenance commands (Add,
// Modify, Save, Cancel, the batch menus of the detail lists and the moves of
// the list's register menu) are laid out and enabled here; their writes are
// connected by the animal maintenance.
#include "ActiveAnimals.h"
#include "fRecordForm.h"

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

class TfrmActiveAnimals : public TfrmRecord {
    Q_OBJECT
public:
    // `exportFolder`: where the save dialogs start; empty: the current folder.
    explicit TfrmActiveAnimals(TdmGlobal& dm, IMainWindow* mainWindow = nullptr, QString exportFolder = {});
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
    void SearchTag();  // Enter in "Search for Tag"

    QAction *actVelmoraList, *actExportAnimals, *actExportWeights;

protected:
    void RefreshList() override;
    int EntryCount() const override;
    int SelectedIndex() const override;
    void SelectEntry(int index) override;
    void ShowSelected() override;
    void ClearDetail() override;
    bool WriteRecord() override;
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

    QString exportFolder_;
    bool activated_ = false, filling_ = false, Data_Set_ = false;
    TFilterMemory memory_;
    TActiveQuery query_;
    int Dam_Number = 0;
    QDate Hold_Birth_Date;  // offered for an empty birth date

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
