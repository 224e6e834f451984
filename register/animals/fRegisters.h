#pragma once
// The registers of one type ("A" arrival, "D" departure, "T" termination,
// "I" inventory) per herd: the headers in one view, the animals linked to the
// selected register in the other ("Animal Detail View"), and the register
// file exchange between keepers. The window shows and collects; every task
// that writes or asks is one call into TRegisterService.
#include "RegisterData.h"
#include "RegisterService.h"
#include "fRecordForm.h"

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace oxr {

class TfrmLookup;
class TRegisterAnimalGroup;
class TRvSystem;

struct TRegisterWindowHooks {
    QString workFolder;                                // where "Work" is made; empty: the data folder
    std::function<void(const QString&)> openDocument;  // shows a file; empty: the desktop's viewer
    std::function<void(TRvSystem&)> runReport;         // delivers a register document; empty: the preview
};

class TfrmRegister : public TfrmRecord {
    Q_OBJECT
public:
    TfrmRegister(TdmGlobal& dm, const QString& Register_Type, IMainWindow* mainWindow = nullptr,
                 TRegisterWindowHooks hooks = {});
    ~TfrmRegister() override;

    const QString& Register_Type() const { return registerType_; }
    const TRegisterHerd& SelectedHerd() const { return herd_; }
    int SelectedRegister() const;  // -1 none
    int SelectedAnimal() const;    // -1 none
    bool Permit_No_Ok() const { return permitNoOk_; }
    bool Valid_Link() const { return validLink_; }
    int Anmls() const { return anmls_; }

    void SetAnimalView(bool on);
    void SetSelectionMode(int mode);  // 1 movement or register date, 2 permit date, 3 permit number
    void SetViewMode(int mode);       // 1 all, 2 open, 3 printed

    // Commands beyond the common actions.
    void actOpenCloseExecute();
    void actLookupExecute();
    void actImportExportExecute();
    void actExportWeightsExecute();
    void actVelmoraListExecute();
    void actBatchWeightsExecute();
    void actPrintExecute();

protected:
    void RefreshList() override;
    int EntryCount() const override;
    int SelectedIndex() const override;
    void SelectEntry(int index) override;
    void ShowSelected() override;
    void ClearDetail() override;
    void DeleteRecord() override;
    bool SaveAllowed() const override;
    bool SaveCheck() override;
    TSaveStep Save() override;
    void ShowSaved(bool saved) override;
    void Saved() override;
    void SetLabels() override;
    void EditingChanged(bool editing) override;
    void showEvent(QShowEvent* e) override;

private:
    bool moving() const { return registerType_ == u"A" || registerType_ == u"D"; }
    bool animalView() const;
    bool registerOpen() const { return header_.no >= 0 && header_.stat == u"O"; }
    void activate();
    void registerSelected();
    void animalSelected();
    void viewToggled();
    void clearHeader();
    void herdChanged();
    void reloadRegisters(int selectKey);
    void registerChanged();
    void reloadAnimals(int selectKey = -1);
    void showHeader();
    void showAnimal();
    void estabTypeChanged();
    void refIdChanged();
    void permitLeft();
    bool checkPermit(bool leaving);
    void updateCommands();
    void autoLink();
    void exportRegister();
    void importRegister();
    std::optional<int> chooseFrom(int selectWhat, const TListEntries& rows);
    TListEntries subHerds();

    QString registerType_;
    TRegisterWindowHooks hooks_;
    TRegisterService service_;
    TRegisterHerd herd_;
    TRegisterHeader header_;
    QList<TEstabType> estabTypes_;
    int selectionMode_ = 1, viewMode_ = 1;
    bool herdInd_ = false, permitNoOk_ = false, validLink_ = false;
    int lastRegister_ = -1;
    QString lastPermit_;
    int counterpart_ = -1;
    int anmls_ = 0;
    int myFocus_ = 1;
    bool activated_ = false, filling_ = false;
    TfrmLookup* lookup_ = nullptr;

    QAction *actOpenClose_, *actLookup_, *actImportExport_, *actExportWeights_, *actVelmoraList_,
        *actBatchWeights_;
    QLabel* lblHeader_;
    QComboBox* boxSIU_;
    QListWidget* lbRegisters_;
    QListWidget* lbAnimals_;
    QCheckBox* cbAnimalView_;
    QLabel* lblStatus_;
    QGroupBox* grpHeader_;
    QLineEdit* edPermitNo_;
    QDateEdit* edPermitDate_;
    QDateEdit* edDepDate_;
    QDateEdit* edRegDate_;
    QComboBox* boxEstabType_;
    QLineEdit* edRefId_;
    QLabel* lblRefNote_;
    QLabel* lblRefDetail_;
    TRegisterAnimalGroup* grpAnimal_;
    QList<QAction*> orderActions_, viewActions_;
};

}  // namespace oxr
