#pragma once
// "Animal Class Maintenance": the keeper's animal classes.
#include "ManagementTables.h"
#include "fRecordForm.h"

class QComboBox;
class QLineEdit;
class QListWidget;

namespace oxr {

class TfrmAnimalClass : public TfrmRecord {
    Q_OBJECT
public:
    explicit TfrmAnimalClass(TdmGlobal& dm, IMainWindow* mainWindow = nullptr);

    void Display_Data(bool Edit);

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
    void EditingChanged(bool editing) override;

private:
    TAnimalClass fromFields() const;
    int selectedKey() const;

    QLabel* lblHeader_;
    QListWidget* spSkinListBox1_;
    QLineEdit* edDesc_;
    QComboBox* boxGender_;
    QLineEdit* edShort_;
    QLineEdit* spSkinEdit1_;
    QComboBox* boxVelmoraClass_;
    int savedKey_ = -1;
    int deletedIndex_ = -1;
    bool filling_ = false;
};

}  // namespace oxr
