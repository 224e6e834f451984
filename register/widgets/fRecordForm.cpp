#include "fRecordForm.h"

#include "Dialogs.h"
#include "IMainWindow.h"
#include "TTransaction.h"
#include "dGlobal.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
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

namespace {

struct ActionText {
    const char *name, *caption, *hint;
    QKeySequence::StandardKey key;
};
// By TRecordAction. The captions' mnemonics differ within the bar; Escape
// cancels through the window (reject), not through the action.
constexpr ActionText kActions[] = {
    {"actDataAdd", "&Add", "Add new record", QKeySequence::New},
    {"actDataCopy", "&Copy", "Copy current record", QKeySequence::UnknownKey},
    {"actDataModify", "&Modify", "Modify current record", QKeySequence::UnknownKey},
    {"actDataDelete", "&Delete", "Delete current record", QKeySequence::UnknownKey},
    {"actTransCancel", "Ca&ncel", "Cancel current transaction", QKeySequence::UnknownKey},
    {"actTransSave", "&Save", "Save current transaction", QKeySequence::Save},
    {"actDataRefresh", "&Refresh", "Refresh the list", QKeySequence::Refresh},
    {"actNavFirst", "&First", "Goto first record", QKeySequence::UnknownKey},
    {"actNavPrior", "&Prior", "Goto previous record", QKeySequence::UnknownKey},
    {"actNavNext", "N&ext", "Goto next record", QKeySequence::UnknownKey},
    {"actNavLast", "&Last", "Goto last record", QKeySequence::UnknownKey},
    {"actDataView", "&View", "View current record", QKeySequence::UnknownKey},
    {"actPrint", "Pr&int", "Print", QKeySequence::UnknownKey},
    {"actExit", "E&xit", "Close this window", QKeySequence::UnknownKey},
};

QString withoutMnemonic(QString caption) {
    caption.remove(QLatin1Char('&'));
    return caption;
}

}  // namespace

QAction* NewRecordAction(QObject* owner, TRecordAction which) {
    const ActionText& t = kActions[static_cast<int>(which)];
    auto* a = new QAction(owner);
    a->setObjectName(QString::fromLatin1(t.name));
    SetActionCaption(a, QString::fromLatin1(t.caption));
    a->setStatusTip(QString::fromLatin1(t.hint));
    QString tip = QString::fromLatin1(t.hint);
    if (t.key != QKeySequence::UnknownKey) {
        // Ctrl+N, Ctrl+S and F5 first: the platform's other bindings of the key follow.
        QList<QKeySequence> keys = QKeySequence::keyBindings(t.key);
        const QKeySequence usual = which == TRecordAction::Add    ? QKeySequence(Qt::CTRL | Qt::Key_N)
                                   : which == TRecordAction::Save ? QKeySequence(Qt::CTRL | Qt::Key_S)
                                                                  : QKeySequence(Qt::Key_F5);
        keys.removeAll(usual);
        keys.prepend(usual);
        a->setShortcuts(keys);
        tip += QStringLiteral(" (") + usual.toString(QKeySequence::NativeText) + QLatin1Char(')');
    }
    a->setToolTip(tip);
    return a;
}

void SetActionCaption(QAction* action, const QString& caption) {
    action->setText(withoutMnemonic(caption));
    // The tool bar's buttons show the icon text, whose "&" gives the Alt key.
    action->setIconText(caption);
}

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
    panel("statUserName", 70)->setText(qEnvironmentVariable("USER"));
    help_ = panel("statHelp", 200, 1);
    save_ = panel("statSave", 0, 1);
    save_->hide();
    function_ = panel("statFunction", 90);
    function_->setText(functionCode);  // the window's code from the start, not only once edited
    date_ = panel("statDate", 90);
    time_ = panel("statTime", 70);
}

void TStatusPanels::ShowFunction(const QString& text) {
    function_->setText(text);
}

void TStatusPanels::ShowSaveMissing(const QString& text) {
    save_->setText(text);
    save_->setVisible(!text.isEmpty());
}

void TStatusPanels::StartClock(TdmGlobal& dm) const {
    dm.SetDateDisplay([p = date_](const QString& s) { p->setText(s); });
    dm.SetTimeDisplay([p = time_](const QString& s) { p->setText(s); });
    dm.Tick();
}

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
        if (handler) connect(a, &QAction::triggered, this, [this, h = handler] { (this->*h)(); });
        // View and Print do something only where a window binds them; it shows them then.
        if (!handler) a->setVisible(false);
        actions_[static_cast<int>(which)] = a;
        toolBar_->addAction(a);
        // Groups: editing, saving, moving, and the rest.
        if (which == A::Delete || which == A::Refresh || which == A::Last) toolBar_->addSeparator();
    }

    body_ = new QVBoxLayout();
    outer->addLayout(body_, 1);
    outer->addWidget(status_.Bar());
}

TfrmRecord::~TfrmRecord() {
    dm_.ClearDisplays();
}

QAction* TfrmRecord::Action(TRecordAction which) const {
    return actions_[static_cast<int>(which)];
}

QAction* TfrmRecord::AddCommand(const char* name, const QString& caption, const QString& hint,
                                std::function<void()> run, QToolBar* bar, QAction* before,
                                bool whileEditing) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setStatusTip(hint);
    a->setToolTip(hint);
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    (bar ? bar : toolBar_)->insertAction(before, a);
    commands_.append({a, whileEditing, true});
    return a;
}

void TfrmRecord::SetAppFunc(TAppFunc value) {
    FAppFunc = value;
    status_.ShowFunction(functionCode_ + AppFuncPrefix(value) + FProcCode);
}

void TfrmRecord::EnableButtons(bool Edit) {
    using A = TRecordAction;
    if (Edit) {
        if (!editing_)
            for (Command& c : commands_) c.enabled = c.action->isEnabled();
        for (A a : {A::Add, A::Copy, A::Modify, A::Delete, A::Refresh, A::First, A::Prior, A::Next, A::Last,
                    A::View, A::Print, A::Exit})
            Action(a)->setEnabled(false);
        Action(A::Cancel)->setEnabled(true);
        Action(A::Save)->setEnabled(SaveAllowed());
    } else {
        const int sel = SelectedIndex();
        const int n = EntryCount();
        Action(A::Add)->setEnabled(true);
        Action(A::Exit)->setEnabled(true);
        Action(A::Refresh)->setEnabled(true);
        Action(A::Cancel)->setEnabled(false);
        Action(A::Save)->setEnabled(false);
        Action(A::Delete)->setEnabled(sel >= 0);
        Action(A::Modify)->setEnabled(sel >= 0);
        Action(A::Copy)->setEnabled(sel >= 0);
        Action(A::First)->setEnabled(sel > 0);
        Action(A::Prior)->setEnabled(sel > 0);
        Action(A::Next)->setEnabled(sel >= 0 && sel < n - 1);
        Action(A::Last)->setEnabled(sel >= 0 && sel < n - 1);
        if (editing_)
            for (const Command& c : commands_) c.action->setEnabled(c.enabled);
    }
    editing_ = Edit;
    if (detail_) detail_->setEnabled(Edit);
    if (list_) list_->setEnabled(!Edit);
    EditingChanged(Edit);
    if (Edit) enforceEditing();
    showSaveMissing();
}

// What a window's own rules may not change while an edit is under way: a
// command that replaced the detail, moved the selection or refilled the list
// would throw the entry away.
void TfrmRecord::enforceEditing() {
    using A = TRecordAction;
    for (A a : {A::Add, A::Copy, A::Modify, A::Delete, A::Refresh, A::View, A::Print, A::Exit})
        Action(a)->setEnabled(false);
    if (!NavigatesWhileEditing())
        for (A a : {A::First, A::Prior, A::Next, A::Last}) Action(a)->setEnabled(false);
    for (const Command& c : commands_)
        if (!c.whileEditing) c.action->setEnabled(false);
    Action(A::Cancel)->setEnabled(true);
    Action(A::Save)->setEnabled(SaveAllowed());
}

void TfrmRecord::showSaveMissing() {
    status_.ShowSaveMissing(FAppFunc != fnNone && editing_ ? SaveMissing() : QString());
}

void TfrmRecord::UpdateSave() {
    if (FAppFunc == fnNone || !editing_) return;
    const QString missing = SaveMissing();
    Action(TRecordAction::Save)->setEnabled(missing.isEmpty());
    status_.ShowSaveMissing(missing);
}

// Every input of the window asks the rules again when it changes, so Save
// never waits for a field to be left.
void TfrmRecord::watchInputs() {
    if (inputsWatched_) return;
    inputsWatched_ = true;
    auto update = [this] { UpdateSave(); };
    for (QLineEdit* e : findChildren<QLineEdit*>()) connect(e, &QLineEdit::textChanged, this, update);
    for (QComboBox* b : findChildren<QComboBox*>())
        connect(b, &QComboBox::currentIndexChanged, this, update);
    for (QDateTimeEdit* d : findChildren<QDateTimeEdit*>())
        connect(d, &QDateTimeEdit::dateTimeChanged, this, update);
    for (QSpinBox* b : findChildren<QSpinBox*>()) connect(b, &QSpinBox::valueChanged, this, update);
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        if (b->isCheckable()) connect(b, &QAbstractButton::toggled, this, update);
}

void TfrmRecord::startEdit(TAppFunc f) {
    if (FAppFunc != fnNone) return;  // one edit at a time: a second would drop the first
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

void TfrmRecord::actDataDeleteExecute() {
    if (SelectedIndex() < 0 || FAppFunc != fnNone) return;
    DeleteRecord();
    RefreshList();
    EnableButtons(false);
}

void TfrmRecord::actTransCancelExecute() {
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
    if (FAppFunc == fnNone || !SaveAllowed()) return;
    const auto refused = [this] {
        // The edit goes on: nothing of the save attempt stays on the bar.
        HelpPanel()->clear();
        FProcCode = QStringLiteral("0");
        SetAppFunc(FAppFunc);
        UpdateSave();
    };
    if (!SaveCheck()) {
        refused();
        return;
    }
    FProcCode = QStringLiteral("-SAV") + AppFuncPrefix(FAppFunc);
    const TSaveStep step = Save();
    if (step == TSaveStep::Editing) {
        refused();
        return;
    }
    EndEdit();
    ShowSaved(step == TSaveStep::Saved);
    EnableButtons(false);
    SetLabels();
    if (step == TSaveStep::Saved) Saved();
}

TSaveStep TfrmRecord::Save() {
    switch (RunInTransaction(
        dm_.SQLMain, [this] { return WriteRecord(); }, false)) {
        case TransactionOutcome::Refused:
            return TSaveStep::Editing;
        case TransactionOutcome::Committed:
            return TSaveStep::Saved;
        case TransactionOutcome::RolledBack:
        case TransactionOutcome::Declined:  // not asked for: a false WriteRecord is a failure here
            break;
    }
    // Nothing was written and the typed values are still there: Save again
    // once the other workstation is done.
    if (dm_.SQLMain.ConcurrentWriteSeen()) {
        ShowConcurrentWrite();
        return TSaveStep::Editing;
    }
    Dialogs().MessageDlg(FailureMessage(), MsgType::Error, mbOK);
    return TSaveStep::NotSaved;
}

void TfrmRecord::actDataRefreshExecute() {
    // Refresh is off while editing; called anyway, it ends the edit as Cancel
    // does rather than leave the window editing an entry it no longer shows.
    if (FAppFunc != fnNone) actTransCancelExecute();
    RefreshList();
    EnableButtons(false);
}

void TfrmRecord::navigate(int index) {
    if (FAppFunc != fnNone && !NavigatesWhileEditing()) return;
    const int n = EntryCount();
    if (n == 0) return;
    SelectEntry(std::clamp(index, 0, n - 1));
    ShowSelected();
    EnableButtons(FAppFunc != fnNone);  // moving within an edit keeps it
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
    watchInputs();
    RefreshList();
    status_.StartClock(dm_);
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
    if (FAppFunc == fnAdd || FAppFunc == fnCopy || FAppFunc == fnModify) {
        actTransCancelExecute();
        return;
    }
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

QLineEdit* NewLineEdit(QWidget* parent, const char* name, int maxLength) {
    auto* e = Named(new QLineEdit(parent), name);
    e->setMaxLength(maxLength);
    return e;
}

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
