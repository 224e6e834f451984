#pragma once
// "Maintain Contact Details": the installation user's contact row, which the
// files sent to the Velmora system carry. The row is never removed, so Add,
// Copy and Delete are not offered.
#include "ContactDetails.h"
#include "fRecordForm.h"

class QLineEdit;

namespace oxr {

class TfrmMemberdetail : public TfrmRecord {
    Q_OBJECT
public:
    explicit TfrmMemberdetail(TdmGlobal& dm, IMainWindow* mainWindow = nullptr);

protected:
    void RefreshList() override;
    int EntryCount() const override { return 1; }
    int SelectedIndex() const override { return 0; }
    void SelectEntry(int) override {}
    void ShowSelected() override;
    void ClearDetail() override;
    bool WriteRecord() override;
    void EditingChanged(bool editing) override;

private:
    TContactDetails fromFields() const;

    QLineEdit *edName_, *edAddr1_, *edAddr2_, *edAddr3_, *edPostCde_, *edTelHome_, *edTelWrk_, *edCellNo_,
        *edFaxNo_, *edEMail_;
};

}  // namespace oxr
