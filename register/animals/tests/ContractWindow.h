#pragma once
// A window of a subsystem library as every window of the register is built:
// it derives from TfrmRecord, gets the data module and the main window
// through its constructor, saves in the record pattern's transaction and
// reports through IMainWindow. A test fixture, not a product window.
#include "fRecordForm.h"

class QLineEdit;
class QListWidget;

namespace oxr::test {

class TContractWindow : public TfrmRecord {
public:
    TContractWindow(TdmGlobal& dm, IMainWindow& mainWindow);

    QListWidget* list = nullptr;
    QLineEdit* name = nullptr;
    bool failSecondRow = false;  // the second write of a save fails

protected:
    void RefreshList() override;
    int EntryCount() const override;
    int SelectedIndex() const override;
    void SelectEntry(int index) override;
    void ShowSelected() override;
    void ClearDetail() override;
    bool WriteRecord() override;
};

}  // namespace oxr::test
