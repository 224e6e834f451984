/*
 * Shows and saves one contact row through the record-window base. The constructor builds ten
 * length-capped edits in one group. ShowSelected fills them from ReadContactDetails, and
 * WriteRecord packs them back through fromFields into WriteContactDetails. The entry count is
 * fixed at one and the selected index at 0, so refreshing and clearing both reread the stored row.
 */
#include "fMemberDetail.h"

#include "Dialogs.h"
#include "dGlobal.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace oxr {

TfrmMemberdetail::TfrmMemberdetail(TdmGlobal& dm, IMainWindow* mainWindow)
    : TfrmRecord(dm, QStringLiteral("CMP"), mainWindow) {
    setWindowTitle(QStringLiteral("Morvast"));
    using A = TRecordAction;
    // The window holds exactly one row, so the actions for adding, copying, deleting and moving
    // between entries are hidden.
    for (A a : {A::Add, A::Copy, A::Delete, A::First, A::Prior, A::Next, A::Last})
        Action(a)->setVisible(false);
    auto* header = NewHeaderLabel(this, QStringLiteral("Maintain Contact Details"));
    Body()->addWidget(header);

    auto* grp = new QGroupBox(this);
    auto* form = new QFormLayout(grp);
    // The max length stops typing past the given count, so no value can be longer than its column.
    auto edit = [&](const char* name, const char* caption, int length) {
        auto* ed = new QLineEdit(grp);
        ed->setObjectName(QString::fromLatin1(name));
        ed->setMaxLength(length);
        form->addRow(QString::fromLatin1(caption), ed);
        return ed;
    };
    // Lengths of the SYS_ADDR columns.
    edName_ = edit("edName", "Name :", 100);
    edAddr1_ = edit("edAddr1", "Address Line 1 :", 60);
    edAddr2_ = edit("edAddr2", "Address Line 2 :", 60);
    edAddr3_ = edit("edAddr3", "Address Line 3 :", 60);
    edPostCde_ = edit("edPostCde", "Postal Code :", 10);
    edTelHome_ = edit("edTelHome", "Telephone (Home) :", 30);
    edTelWrk_ = edit("edTelWrk", "Telephone (Work) :", 30);
    edCellNo_ = edit("edCellNo", "Cell Phone Number :", 30);
    edFaxNo_ = edit("edFaxNo", "Fax Number :", 30);
    edEMail_ = edit("edEMail", "E-Mail Address :", 100);
    Body()->addWidget(grp, 1);
    SetDetailGroup(grp);
    resize(560, 420);
}

void TfrmMemberdetail::RefreshList() {
    ShowSelected();
}

void TfrmMemberdetail::ShowSelected() {
    TContactDetails c;
    // If the read fails, the error is shown and the edits get the values of a default
    // TContactDetails instead of keeping their old text.
    try {
        c = ReadContactDetails(DataModule());
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    edName_->setText(c.name);
    edAddr1_->setText(c.addr1);
    edAddr2_->setText(c.addr2);
    edAddr3_->setText(c.addr3);
    edPostCde_->setText(c.postCde);
    edTelHome_->setText(c.telHome);
    edTelWrk_->setText(c.telWrk);
    edCellNo_->setText(c.cellNo);
    edFaxNo_->setText(c.faxNo);
    edEMail_->setText(c.eMail);
}

void TfrmMemberdetail::ClearDetail() {
    // Clearing rereads the stored row rather than blanking the edits, because this row is never
    // new.
    ShowSelected();
}

TContactDetails TfrmMemberdetail::fromFields() const {
    return {edName_->text(),    edAddr1_->text(),  edAddr2_->text(),  edAddr3_->text(), edPostCde_->text(),
            edTelHome_->text(), edTelWrk_->text(), edCellNo_->text(), edFaxNo_->text(), edEMail_->text()};
}

// Always reports success. An exception from WriteContactDetails is not caught here and goes to the
// caller.
bool TfrmMemberdetail::WriteRecord() {
    WriteContactDetails(DataModule(), fromFields());
    return true;
}

void TfrmMemberdetail::EditingChanged(bool editing) {
    // Puts the cursor in the name field as soon as editing starts.
    if (editing) edName_->setFocus();
}

}  // namespace oxr
