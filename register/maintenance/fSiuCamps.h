#pragma once
// "Herd Maintenance": the management herds of one establishment.
#include "ManagementTables.h"
#include "fRecordForm.h"

class QComboBox;
class QLineEdit;
class QListWidget;

namespace oxr {

class TfrmSiuCamps : public TfrmRecord {
    Q_OBJECT
public:
    explicit TfrmSiuCamps(TdmGlobal& dm, IMainWindow* mainWindow = nullptr);

    // The establishment chosen when the window closed (ESTAB_EDI), -1 none;
    // also left in the main window's Selected_Siu.
    int Selected_Siu() const { return selectedSiu_; }

protected:
    void RefreshList() override;
    int EntryCount() const override;
    int SelectedIndex() const override;
    void SelectEntry(int index) override;
    void ShowSelected() override;
    void ClearDetail() override;
    bool WriteRecord() override;
    void DeleteRecord() override;
    void SetLabels() override;
    QString FailureMessage() const override;
    bool SaveCheck() override;
    void done(int r) override;
    void EditingChanged(bool editing) override;

private:
    void estabChanged();
    void fillHerds(int selectKey, int selectIndex);
    int estabEdi() const;

    QLabel* lblHeader_;
    QComboBox* boxSIU_;
    QListWidget* spSkinListBox1_;
    QLineEdit* edDesc_;
    QLineEdit* edShort_;
    QString estabCde_;
    int savedKey_ = -1;
    int deletedIndex_ = -1;
    int selectedSiu_ = -1;
    bool filling_ = false;
};

}  // namespace oxr
