#include "fRecordForm.h"

#include "Dialogs.h"
#include "IMainWindow.h"
#include "TTransaction.h"
#include "dGlobal.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace oxr {

QString AppFuncPrefix(TAppFunc f) {
    static const char* p[] = {"", "ADD-", "CPY-", "MOD-", "DEL-"};
    return QString::fromLatin1(p[f]);
}

QString AppFuncWord(TAppFunc f) {
    static const char* w[] = {"", "Add ", "Copy ", "Modify ", "Delete "};
    return QString::fromLatin1(w[f]);
}

TfrmRecord::TfrmRecord(TdmGlobal& dm, const QString& functionCode, IMainWindow* mainWindow)
    : QDialog(mainWindow ? mainWindow->WindowWidget() : nullptr),
      dm_(dm),
      mainWindow_(mainWindow),
      functionCode_(functionCode) {
    FUserName = qEnvironmentVariable("USER");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 0);
    toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    outer->addWidget(toolBar);

    auto make = [&](const char* name, const char* caption, const char* hint, void (TfrmRecord::*handler)()) {
        auto* a = new QAction(QString::fromLatin1(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setStatusTip(QString::fromLatin1(hint));
        a->setToolTip(QString::fromLatin1(hint));
        if (handler) connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        toolBar->addAction(a);
        return a;
    };
    actDataAdd = make("actDataAdd", "Add", "Add new record", &TfrmRecord::actDataAddExecute);
    actDataCopy = make("actDataCopy", "Copy", "Copy current record", &TfrmRecord::actDataCopyExecute);
    actDataModify =
        make("actDataModify", "Modify", "Modify current record", &TfrmRecord::actDataModifyExecute);
    actDataDelete =
        make("actDataDelete", "Delete", "Delete current record", &TfrmRecord::actDataDeleteExecute);
    toolBar->addSeparator();
    actTransCancel =
        make("actTransCancel", "Cancel", "Cancel current transaction", &TfrmRecord::actTransCancelExecute);
    actTransSave = make("actTransSave", "Save", "Save current transaction", &TfrmRecord::actTransSaveExecute);
    actDataRefresh =
        make("actDataRefresh", "Refresh", "Refresh the list", &TfrmRecord::actDataRefreshExecute);
    toolBar->addSeparator();
    actNavFirst = make("actNavFirst", "First", "Goto first record", &TfrmRecord::actNavFirstExecute);
    actNavPrior = make("actNavPrior", "Prior", "Goto previous record", &TfrmRecord::actNavPriorExecute);
    actNavNext = make("actNavNext", "Next", "Goto next record", &TfrmRecord::actNavNextExecute);
    actNavLast = make("actNavLast", "Last", "Goto last record", &TfrmRecord::actNavLastExecute);
    toolBar->addSeparator();
    actDataView = make("actDataView", "View", "View current record", nullptr);
    actPrint = make("actPrint", "Print", "Print", nullptr);
    actExit = make("actExit", "Exit", "Close this window", &TfrmRecord::actExitExecute);

    body_ = new QVBoxLayout();
    outer->addLayout(body_, 1);

    statusBar_ = new QStatusBar(this);
    statusBar_->setSizeGripEnabled(false);
    auto panel = [&](const char* name, int width, int stretch = 0) {
        auto* l = new QLabel(statusBar_);
        l->setObjectName(QString::fromLatin1(name));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        if (width) l->setMinimumWidth(width);
        statusBar_->addWidget(l, stretch);
        return l;
    };
    statUser = panel("statUser", 40);
    statUser->setText(QStringLiteral("User:"));
    statUserName = panel("statUserName", 70);
    statUserName->setText(FUserName);
    statHelp = panel("statHelp", 200, 1);
    statFunction = panel("statFunction", 90);
    statFunction->setText(functionCode_);  // the window's code from the start, not only once edited
    statDate = panel("statDate", 90);
    statTime = panel("statTime", 70);
    outer->addWidget(statusBar_);
}

TfrmRecord::~TfrmRecord() {
    dm_.ClearDisplays();
}

void TfrmRecord::SetAppFunc(TAppFunc value) {
    FAppFunc = value;
    statFunction->setText(functionCode_ + AppFuncPrefix(value) + FProcCode);
}

void TfrmRecord::EnableButtons(bool Edit) {
    if (Edit) {
        for (QAction* a :
             {actDataAdd, actDataDelete, actNavFirst, actNavPrior, actNavNext, actNavLast, actExit})
            a->setEnabled(false);
        actTransCancel->setEnabled(true);
        actTransSave->setEnabled(SaveAllowed());
    } else {
        const int sel = SelectedIndex();
        const int n = EntryCount();
        actDataAdd->setEnabled(true);
        actExit->setEnabled(true);
        actTransCancel->setEnabled(false);
        actTransSave->setEnabled(false);
        actDataDelete->setEnabled(sel >= 0);
        actDataModify->setEnabled(sel >= 0);
        actDataCopy->setEnabled(sel >= 0);
        actNavFirst->setEnabled(sel > 0);
        actNavPrior->setEnabled(sel > 0);
        actNavNext->setEnabled(sel >= 0 && sel < n - 1);
        actNavLast->setEnabled(sel >= 0 && sel < n - 1);
    }
    if (detail_) detail_->setEnabled(Edit);
    if (list_) list_->setEnabled(!Edit);
    EditingChanged(Edit);
}

void TfrmRecord::startEdit(TAppFunc f) {
    FProcCode = QStringLiteral("0");
    SetAppFunc(f);
    if (f == fnAdd)
        ClearDetail();
    else
        ShowSelected();
    EnableButtons(true);
    SetLabels();
}

void TfrmRecord::actDataAddExecute() {
    startEdit(fnAdd);
}

void TfrmRecord::actDataCopyExecute() {
    if (SelectedIndex() >= 0) startEdit(fnCopy);
}

void TfrmRecord::actDataModifyExecute() {
    if (SelectedIndex() >= 0) startEdit(fnModify);
}

void TfrmRecord::actDataDeleteExecute() {
    if (SelectedIndex() < 0) return;
    DeleteRecord();
    RefreshList();
    EnableButtons(false);
}

void TfrmRecord::actTransCancelExecute() {
    FProcCode = QStringLiteral("-CAN") + AppFuncPrefix(FAppFunc);
    SetAppFunc(fnNone);
    if (SelectedIndex() >= 0)
        ShowSelected();
    else
        ClearDetail();
    EnableButtons(false);
    SetLabels();
}

void TfrmRecord::actTransSaveExecute() {
    FProcCode = QStringLiteral("-SAV") + AppFuncPrefix(FAppFunc);
    TTransaction t(dm_.SQLMain);
    // Refused: nothing changes, the window stays in its editing state.
    if (!t.Begin()) return;
    bool ok = false;
    try {
        ok = WriteRecord() && t.Commit();
    } catch (const FbError&) {
        ok = false;
    }
    if (!ok) {
        t.Rollback();
        Dialogs().MessageDlg(FailureMessage(), MsgType::Error, mbOK);
    }
    SetAppFunc(fnNone);
    RefreshList();
    EnableButtons(false);
    SetLabels();
}

void TfrmRecord::actDataRefreshExecute() {
    RefreshList();
    EnableButtons(false);
}

void TfrmRecord::navigate(int index) {
    const int n = EntryCount();
    if (n == 0) return;
    SelectEntry(std::clamp(index, 0, n - 1));
    ShowSelected();
    EnableButtons(false);
}

void TfrmRecord::actNavFirstExecute() {
    navigate(0);
}
void TfrmRecord::actNavPriorExecute() {
    navigate(SelectedIndex() - 1);
}
void TfrmRecord::actNavNextExecute() {
    navigate(SelectedIndex() + 1);
}
void TfrmRecord::actNavLastExecute() {
    navigate(EntryCount() - 1);
}
void TfrmRecord::actExitExecute() {
    close();
}

void TfrmRecord::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    RefreshList();
    dm_.SetDateDisplay([p = statDate](const QString& s) { p->setText(s); });
    dm_.SetTimeDisplay([p = statTime](const QString& s) { p->setText(s); });
    dm_.Tick();
    EnableButtons(false);
    SetLabels();
}

bool TfrmRecord::canClose() {
    if (FAppFunc >= fnAdd && FAppFunc <= fnDelete) {
        Dialogs().MessageDlg(QStringLiteral("Please complete the current operation before closing the form"),
                             MsgType::Information, mbOK);
        return false;
    }
    return true;
}

void TfrmRecord::closeEvent(QCloseEvent* e) {
    if (!canClose()) {
        e->ignore();
        return;
    }
    dm_.ClearDisplays();
    QDialog::closeEvent(e);
}

void TfrmRecord::reject() {
    if (!canClose()) return;
    dm_.ClearDisplays();
    QDialog::reject();
}

QLabel* NewHeaderLabel(QWidget* parent, const QString& text, int larger) {
    auto* header = new QLabel(text, parent);
    header->setObjectName(QStringLiteral("lblHeader"));
    QFont f = header->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + larger);
    header->setFont(f);
    return header;
}

}  // namespace oxr
