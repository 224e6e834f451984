/*
 * Shows a small selection dialog whose header, list, date rows, check boxes and note all depend on
 * the mode that Select_What picks. Its list is filled from the caller's rows, from the
 * establishments or, in mode 8, from every linked herd, and its first entry is selected. When both
 * dates are shown, the dialog keeps them in order both as either date is left and again on Ok.
 * After the dialog closes, the caller reads Result(), which gathers every control's state and sets
 * ok only when Ok was pressed.
 */
#include "fHerdSelect.h"

#include "Dialogs.h"
#include "dGlobal.h"
#include "fRecordForm.h"
#include "uComboBuilders.h"
#include "uGlobFunc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace oxr {

TfrmHerdSelect::TfrmHerdSelect(TdmGlobal& dm, int Select_What, const THerdSelectInput& input, QWidget* parent)
    : QDialog(parent), mode_(HerdSelectMode(Select_What)) {
    // An unknown Select_What gets this mode, which has selectWhat 0 and every flag false.
    static const THerdSelectMode none{0, "", "", false, false, false, false, false, false, false, false};
    if (!mode_) mode_ = &none;
    setWindowTitle(QString::fromLatin1(mode_->header));
    auto* outer = new QVBoxLayout(this);
    lblHeader_ = NewHeaderLabel(this, QString::fromLatin1(mode_->header), 2);
    outer->addWidget(lblHeader_);

    auto* form = new QFormLayout();
    boxSIU_ = new QComboBox(this);
    boxSIU_->setObjectName(QStringLiteral("boxSIU"));
    boxSIU_->setMinimumWidth(320);
    edFromDate_ = new QDateEdit(this);
    edFromDate_->setObjectName(QStringLiteral("edFromDate"));
    edToDate_ = new QDateEdit(this);
    edToDate_->setObjectName(QStringLiteral("edToDate"));
    for (QDateEdit* d : {edFromDate_, edToDate_}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    const QDate today = Date();
    // A single action date starts at today. A period starts one year back, so on 15/03 it runs
    // from 15/03 of the previous year to today.
    edFromDate_->setDate(mode_->fromDateOnly ? today : today.addYears(-1));
    edToDate_->setDate(today);
    form->addRow(QString::fromLatin1(mode_->listLabel), boxSIU_);
    form->addRow(QStringLiteral("From Date"), edFromDate_);
    form->addRow(QStringLiteral("to Date"), edToDate_);
    outer->addLayout(form);
    // The rows are built before they are hidden, so Result() still reads the hidden date edits and
    // the hidden list.
    form->setRowVisible(boxSIU_, mode_->list);
    form->setRowVisible(edFromDate_, mode_->bothDates || mode_->fromDateOnly);
    form->setRowVisible(edToDate_, mode_->bothDates);

    cbExtended_ = new QCheckBox(QStringLiteral("Extended Preparation"), this);
    cbExtended_->setObjectName(QStringLiteral("cbExtended"));
    cbFast_ = new QCheckBox(QStringLiteral("Enable Fast selections"), this);
    cbFast_->setObjectName(QStringLiteral("cbFast"));
    cbFast_->setChecked(true);
    cbNine_ = new QCheckBox(QStringLiteral("9 Digit Tags"), this);
    cbNine_->setObjectName(QStringLiteral("cbNine"));
    for (QCheckBox* c : {cbExtended_, cbFast_, cbNine_}) outer->addWidget(c);
    cbExtended_->setVisible(mode_->extended);
    // The fast box is checked by default, so when input.kcr hides it, Result().Fast_Prep is still
    // true.
    cbFast_->setVisible(mode_->fast && !input.kcr);
    cbNine_->setVisible(mode_->nine);

    auto* note =
        new QLabel(QStringLiteral("Please note: The action date will automatically be adjusted for every "
                                  "animal. It cannot be before \nthe oldest existing transaction or in the "
                                  "future."),
                   this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setVisible(mode_->fromDateOnly);
    outer->addWidget(note);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* exit = new QPushButton(QStringLiteral("Exit"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    buttons->addWidget(ok);
    buttons->addWidget(exit);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TfrmHerdSelect::actOkExecute);
    connect(exit, &QPushButton::clicked, this, &TfrmHerdSelect::actExitExecute);
    // Only a mode with two dates checks their order as either date is left.
    if (mode_->bothDates) {
        connect(edFromDate_, &QDateEdit::editingFinished, this, [this] { checkDates(edFromDate_); });
        connect(edToDate_, &QDateEdit::editingFinished, this, [this] { checkDates(edToDate_); });
    }

    // The list by mode; its first entry is selected.
    if (mode_->callerRows) {
        for (const TListEntry& e : input.rows) boxSIU_->addItem(e.text, e.key);
    } else if (mode_->estabs) {
        BuildEstabComboBox(dm, boxSIU_);
    } else if (mode_->selectWhat == 8) {
        // If loading the linked herds fails, the error is shown and the list stays empty.
        try {
            for (const TListEntry& e : AllLinkedHerds(dm)) boxSIU_->addItem(e.text, e.key);
        } catch (const FbError& e) {
            Dialogs().Error(e.message());
        }
    }
    // With an empty list the index is -1, and Result() leaves the selection fields at their
    // defaults.
    boxSIU_->setCurrentIndex(boxSIU_->count() > 0 ? 0 : -1);
    adjustSize();
}

void TfrmHerdSelect::checkDates(QDateEdit* left) {
    // The flag keeps the nested editingFinished call from showing a second warning, and focus
    // returns to the date just left.
    if (checking_ || DatesInOrder(edFromDate_->date(), edToDate_->date())) return;
    // The message box takes the focus, which ends the editing again.
    checking_ = true;
    Dialogs().Warning(QStringLiteral("From Date must be before To Date"));
    left->setFocus();
    checking_ = false;
}

THerdSelectResult TfrmHerdSelect::Result() const {
    THerdSelectResult r;
    r.ok = ok_;
    const int index = boxSIU_->currentIndex();
    // A selection is reported only when the list is shown and has a current entry. Convert_SIU and
    // Report_Selection are filled only for establishment lists, and New_Herd only for mode 8.
    if (mode_->list && index >= 0) {
        r.Selected_Siu = boxSIU_->itemData(index).toInt();
        if (mode_->estabs) {
            r.Convert_SIU = r.Selected_Siu;
            r.Report_Selection = boxSIU_->itemText(index);
        }
        if (mode_->selectWhat == 8) r.New_Herd = r.Selected_Siu;
    }
    r.Extended_Prep = cbExtended_->isChecked();
    r.Fast_Prep = cbFast_->isChecked();
    r.Nine_Digit = cbNine_->isChecked();
    r.From_Date = edFromDate_->date();
    r.To_Date = edToDate_->date();
    return r;
}

void TfrmHerdSelect::actOkExecute() {
    // Clicking Ok checks the dates again, so an out-of-order period is never accepted. The warning
    // moves focus to To Date and the dialog stays open.
    if (mode_->bothDates && !DatesInOrder(edFromDate_->date(), edToDate_->date())) {
        checkDates(edToDate_);
        return;
    }
    ok_ = true;
    accept();
}

void TfrmHerdSelect::actExitExecute() {
    // Exit leaves ok false even when choices were made.
    ok_ = false;
    reject();
}

}  // namespace oxr
