/*
 * Provides the shared frame of the record windows. TfrmRecord builds a toolbar of standard actions
 * from kActions, a body layout for the window's own widgets, and a status bar made by
 * TStatusPanels. Edits follow a fixed cycle: Add, Copy or Modify call startEdit, which sets the
 * function code, fills the detail and locks navigation through EnableButtons(true); Save or Cancel
 * end the edit through EndEdit and unlock it again. Saving runs WriteRecord in a transaction and
 * maps its outcome to staying in the edit, saved, or not saved. The list, detail and record
 * writing are reached through calls such as EntryCount, SelectedIndex, ShowSelected and
 * WriteRecord.
 */
#include "fRecordForm.h"

#include "Dialogs.h"
#include "IMainWindow.h"
#include "TTransaction.h"
#include "dGlobal.h"

#include <QAction>
#include <QCloseEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace oxr {

// The table is indexed by TAppFunc, so that enum's values must run 0 to 4 in the order none, add,
// copy, modify, delete; for example, fnModify gives "MOD-".
QString AppFuncPrefix(TAppFunc f) {
    static const char* p[] = {"", "ADD-", "CPY-", "MOD-", "DEL-"};
    return QString::fromLatin1(p[f]);
}

QString AppFuncWord(TAppFunc f) {
    static const char* w[] = {"", "Add ", "Copy ", "Modify ", "Delete "};
    return QString::fromLatin1(w[f]);
}

namespace {

// kActions below is indexed by TRecordAction, so its rows must follow that enum's order.
struct ActionText {
    const char *name, *caption, *hint;
};
// By TRecordAction.
constexpr ActionText kActions[] = {
    {"actDataAdd", "Add", "Add new record"},
    {"actDataCopy", "Copy", "Copy current record"},
    {"actDataModify", "Modify", "Modify current record"},
    {"actDataDelete", "Delete", "Delete current record"},
    {"actTransCancel", "Cancel", "Cancel current transaction"},
    {"actTransSave", "Save", "Save current transaction"},
    {"actDataRefresh", "Refresh", "Refresh the list"},
    {"actNavFirst", "First", "Goto first record"},
    {"actNavPrior", "Prior", "Goto previous record"},
    {"actNavNext", "Next", "Goto next record"},
    {"actNavLast", "Last", "Goto last record"},
    {"actDataView", "View", "View current record"},
    {"actPrint", "Print", "Print"},
    {"actExit", "Exit", "Close this window"},
};

}  // namespace

// The object name lets windows and tests find the action with findChild. The hint is set both as
// the status tip and as the tooltip.
QAction* NewRecordAction(QObject* owner, TRecordAction which) {
    const ActionText& t = kActions[static_cast<int>(which)];
    auto* a = new QAction(QString::fromLatin1(t.caption), owner);
    a->setObjectName(QString::fromLatin1(t.name));
    a->setStatusTip(QString::fromLatin1(t.hint));
    a->setToolTip(QString::fromLatin1(t.hint));
    return a;
}

// Panels are added left to right. Only the help panel stretches, so it takes the width the fixed
// panels leave.
TStatusPanels::TStatusPanels(QWidget* owner, const QString& functionCode) {
    bar_ = new QStatusBar(owner);
    bar_->setSizeGripEnabled(false);
    auto panel = [this](const char* name, int width, int stretch = 0) {
        auto* l = new QLabel(bar_);
        l->setObjectName(QString::fromLatin1(name));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        if (width) l->setMinimumWidth(width);
        bar_->addWidget(l, stretch);
        return l;
    };
    panel("statUser", 40)->setText(QStringLiteral("User:"));
    // Shows the USER environment variable, which is empty when it is unset.
    panel("statUserName", 70)->setText(qEnvironmentVariable("USER"));
    help_ = panel("statHelp", 200, 1);
    function_ = panel("statFunction", 90);
    function_->setText(functionCode);  // the window's code from the start, not only once edited
    date_ = panel("statDate", 90);
    time_ = panel("statTime", 70);
}

void TStatusPanels::ShowFunction(const QString& text) {
    function_->setText(text);
}

// The date and time labels are handed to dm as callbacks, then Tick is called once.
void TStatusPanels::StartClock(TdmGlobal& dm) const {
    dm.SetDateDisplay([p = date_](const QString& s) { p->setText(s); });
    dm.SetTimeDisplay([p = time_](const QString& s) { p->setText(s); });
    dm.Tick();
}

// The dialog is parented to the main window's widget when one is given; otherwise it is top-level.
TfrmRecord::TfrmRecord(TdmGlobal& dm, const QString& functionCode, IMainWindow* mainWindow)
    : QDialog(mainWindow ? mainWindow->WindowWidget() : nullptr),
      dm_(dm),
      mainWindow_(mainWindow),
      functionCode_(functionCode),
      status_(this, functionCode) {
    FUserName = qEnvironmentVariable("USER");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 0);
    toolBar_ = new QToolBar(this);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    outer->addWidget(toolBar_);

    using A = TRecordAction;
    // Pairs each standard action with its handler. View and Print get no handler here, so they
    // appear on the toolbar but do nothing unless a window connects them.
    const std::pair<A, void (TfrmRecord::*)()> handlers[] = {
        {A::Add, &TfrmRecord::actDataAddExecute},
        {A::Copy, &TfrmRecord::actDataCopyExecute},
        {A::Modify, &TfrmRecord::actDataModifyExecute},
        {A::Delete, &TfrmRecord::actDataDeleteExecute},
        {A::Cancel, &TfrmRecord::actTransCancelExecute},
        {A::Save, &TfrmRecord::actTransSaveExecute},
        {A::Refresh, &TfrmRecord::actDataRefreshExecute},
        {A::First, &TfrmRecord::actNavFirstExecute},
        {A::Prior, &TfrmRecord::actNavPriorExecute},
        {A::Next, &TfrmRecord::actNavNextExecute},
        {A::Last, &TfrmRecord::actNavLastExecute},
        {A::View, nullptr},
        {A::Print, nullptr},
        {A::Exit, &TfrmRecord::actExitExecute},
    };
    for (const auto& [which, handler] : handlers) {
        QAction* a = NewRecordAction(this, which);
        // The member pointer is captured by value and called on this, so each action runs the
        // handler it is paired with.
        if (handler) connect(a, &QAction::triggered, this, [this, h = handler] { (this->*h)(); });
        actions_[static_cast<int>(which)] = a;
        toolBar_->addAction(a);
        // Groups: editing, saving, moving, and the rest.
        if (which == A::Delete || which == A::Refresh || which == A::Last) toolBar_->addSeparator();
    }

    body_ = new QVBoxLayout();
    outer->addLayout(body_, 1);
    outer->addWidget(status_.Bar());
}

// Clears the displays set through dm, so the date and time callbacks stop writing to this window's
// labels.
TfrmRecord::~TfrmRecord() {
    dm_.ClearDisplays();
}

QAction* TfrmRecord::Action(TRecordAction which) const {
    return actions_[static_cast<int>(which)];
}

// Adds a command of the window's own before `before` on `bar`, or on the standard toolbar when bar
// is null. A null `before` appends it, as QWidget::insertAction does.
QAction* TfrmRecord::AddCommand(const char* name, const QString& caption, const QString& hint,
                                std::function<void()> run, QToolBar* bar, QAction* before) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setStatusTip(hint);
    a->setToolTip(hint);
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    (bar ? bar : toolBar_)->insertAction(before, a);
    return a;
}

void TfrmRecord::SetAppFunc(TAppFunc value) {
    FAppFunc = value;
    // The panel shows the window code, the function prefix and the process code joined. For
    // example, window code "REG" with fnModify and process code "0" shows "REGMOD-0".
    status_.ShowFunction(functionCode_ + AppFuncPrefix(value) + FProcCode);
}

// In edit mode, only the listed actions are turned off, plus Cancel on and Save by SaveAllowed.
// For browsing, take 5 entries: sel 2 enables all four moves; sel 4 turns Next and Last off; sel
// -1 leaves only Add and Exit on.
void TfrmRecord::EnableButtons(bool Edit) {
    using A = TRecordAction;
    if (Edit) {
        for (A a : {A::Add, A::Delete, A::First, A::Prior, A::Next, A::Last, A::Exit})
            Action(a)->setEnabled(false);
        Action(A::Cancel)->setEnabled(true);
        Action(A::Save)->setEnabled(SaveAllowed());
    } else {
        const int sel = SelectedIndex();
        const int n = EntryCount();
        Action(A::Add)->setEnabled(true);
        Action(A::Exit)->setEnabled(true);
        Action(A::Cancel)->setEnabled(false);
        Action(A::Save)->setEnabled(false);
        Action(A::Delete)->setEnabled(sel >= 0);
        Action(A::Modify)->setEnabled(sel >= 0);
        Action(A::Copy)->setEnabled(sel >= 0);
        Action(A::First)->setEnabled(sel > 0);
        Action(A::Prior)->setEnabled(sel > 0);
        Action(A::Next)->setEnabled(sel >= 0 && sel < n - 1);
        Action(A::Last)->setEnabled(sel >= 0 && sel < n - 1);
    }
    // The detail is editable only during an edit and the list only outside one, so the selection
    // cannot change mid-edit.
    if (detail_) detail_->setEnabled(Edit);
    if (list_) list_->setEnabled(!Edit);
    EditingChanged(Edit);
}

void TfrmRecord::UpdateSave() {
    // SaveAllowed is checked again only during an edit; outside one, Save stays off.
    if (FAppFunc != fnNone) Action(TRecordAction::Save)->setEnabled(SaveAllowed());
}

void TfrmRecord::startEdit(TAppFunc f) {
    // The process code is reset before SetAppFunc, so the status shows, for example, "ADD-0". Add
    // calls NewEntry, while Copy and Modify show the selected entry first.
    FProcCode = QStringLiteral("0");
    SetAppFunc(f);
    if (f == fnAdd)
        NewEntry();
    else
        ShowSelected();
    EnableButtons(true);
    SetLabels();
    EditStarted(f);
}

void TfrmRecord::EndEdit() {
    // Goes back to fnNone first, which canClose relies on to let the window close.
    SetAppFunc(fnNone);
    EditEnded();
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

// Delete has no edit phase: it calls DeleteRecord directly, reloads the list and sets the buttons
// by the new selection.
void TfrmRecord::actDataDeleteExecute() {
    if (SelectedIndex() < 0) return;
    DeleteRecord();
    RefreshList();
    EnableButtons(false);
}

void TfrmRecord::actTransCancelExecute() {
    // Set before EndEdit, so the status ends with, for example, "-CANMOD-" after the window code.
    FProcCode = QStringLiteral("-CAN") + AppFuncPrefix(FAppFunc);
    EndEdit();
    if (SelectedIndex() >= 0)
        ShowSelected();
    else
        ClearDetail();
    EnableButtons(false);
    SetLabels();
}

void TfrmRecord::actTransSaveExecute() {
    // A failed SaveCheck or a save that ends in Editing leaves the edit open, so the user can
    // correct the values or try again.
    if (!SaveCheck()) return;
    FProcCode = QStringLiteral("-SAV") + AppFuncPrefix(FAppFunc);
    const TSaveStep step = Save();
    if (step == TSaveStep::Editing) return;
    EndEdit();
    // ShowSaved is told whether the record was written. Saved runs last, once the buttons and
    // labels reflect the ended edit.
    ShowSaved(step == TSaveStep::Saved);
    EnableButtons(false);
    SetLabels();
    if (step == TSaveStep::Saved) Saved();
}

TSaveStep TfrmRecord::Save() {
    // Refused keeps the edit open and Committed counts as saved. Only a rollback goes on to decide
    // between a concurrent write and a failure.
    switch (RunInTransaction(
        dm_.SQLMain, [this] { return WriteRecord(); }, false)) {
        case TransactionOutcome::Refused:
            return TSaveStep::Editing;
        case TransactionOutcome::Committed:
            return TSaveStep::Saved;
        case TransactionOutcome::RolledBack:
            break;
    }
    // Nothing was written and the typed values are still there: Save again
    // once the other workstation is done.
    if (dm_.SQLMain.ConcurrentWriteSeen()) {
        ShowConcurrentWrite();
        return TSaveStep::Editing;
    }
    // Any other rollback shows FailureMessage and ends the edit as NotSaved.
    Dialogs().MessageDlg(FailureMessage(), MsgType::Error, mbOK);
    return TSaveStep::NotSaved;
}

void TfrmRecord::actDataRefreshExecute() {
    RefreshList();
    EnableButtons(false);
}

// Clamps the target, so a move past either end lands on the first or last entry; an empty list
// does nothing. For example, with 5 entries, Next from index 4 asks for 5 and stays at 4, and
// Prior with no selection asks for -2 and goes to 0.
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
    // Each showing reloads the list, starts the clock displays, and sets the buttons for browsing.
    QDialog::showEvent(e);
    RefreshList();
    status_.StartClock(dm_);
    EnableButtons(false);
    SetLabels();
}

bool TfrmRecord::canClose() {
    // An edit in progress, fnAdd through fnDelete, blocks closing and shows a message; fnNone lets
    // the window close.
    if (FAppFunc >= fnAdd && FAppFunc <= fnDelete) {
        Dialogs().MessageDlg(QStringLiteral("Please complete the current operation before closing the form"),
                             MsgType::Information, mbOK);
        return false;
    }
    return true;
}

// Covers the title bar's close button and close(). Escape goes through reject instead, which
// applies the same check.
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
    // `larger` is added to the inherited point size; for example, 10 plus 2 gives a 12-point bold
    // header.
    f.setPointSize(f.pointSize() + larger);
    header->setFont(f);
    return header;
}

QLineEdit* NewLineEdit(QWidget* parent, const char* name, int maxLength) {
    auto* e = Named(new QLineEdit(parent), name);
    e->setMaxLength(maxLength);
    return e;
}

// Hides every field first, then adds and shows only those listed in rows, so fields left out stay
// hidden. An empty caption places the widget in a row of its own without a label.
void PlaceRows(QFormLayout* form, const QList<std::pair<QString, QWidget*>>& rows,
               const QList<QWidget*>& fields) {
    for (QWidget* w : fields) w->hide();
    for (const auto& [caption, w] : rows) {
        if (caption.isEmpty())
            form->addRow(w);
        else
            form->addRow(caption, w);
        w->show();
    }
}

}  // namespace oxr
