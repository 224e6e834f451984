/*
 * Lists the backup files that match a pattern and lets the user move through them, delete one or
 * restore the production database from one. RefreshList rebuilds the list widget and the parallel
 * entries_ vector from ListBackups, and each item carries its file name in UserRole. After each
 * change, EnableButtons recomputes the action states from the current row and the count. A
 * confirmed restore always ends in terminate_, whatever its result. A declined delete sets
 * keepSelection_ so that the following refill stays on the same file.
 */
#include "fRestoreDB.h"

#include "Dialogs.h"
#include "IMainWindow.h"
#include "dGlobal.h"
#include "uGlobFunc.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace oxr {

TfrmRestoreDB::TfrmRestoreDB(TdmGlobal& dm, IMainWindow* mainWindow, const QString& DB_To_Restore,
                             std::function<void()> Terminate)
    : QDialog(mainWindow ? mainWindow->WindowWidget() : nullptr),
      dm_(dm),
      DB_To_Restore(DB_To_Restore),
      terminate_(std::move(Terminate)),
      status_(this, QStringLiteral("RST")) {
    setObjectName(QStringLiteral("frmRestoreDB"));
    setWindowTitle(QStringLiteral("Restore DataBase"));
    // With no Terminate given, the quit is queued on the application, so it runs only after
    // control returns to the event loop.
    if (!terminate_) terminate_ = [] { QMetaObject::invokeMethod(qApp, "quit", Qt::QueuedConnection); };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 0);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    outer->addWidget(bar);
    // The record windows' actions this window uses, with its own captions.
    using A = TRecordAction;
    // A null caption keeps the shared action's text. A null member pointer leaves the action
    // unconnected, as View and Print are here.
    auto action = [&](A which, const char* caption, void (TfrmRestoreDB::*run)()) {
        QAction* a = NewRecordAction(this, which);
        if (caption) a->setText(QString::fromLatin1(caption));
        if (run) connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
        bar->addAction(a);
        return a;
    };
    actDataDelete_ = action(A::Delete, nullptr, &TfrmRestoreDB::actDataDeleteExecute);
    bar->addSeparator();
    actTransSave_ = action(A::Save, "&Save", &TfrmRestoreDB::actTransSaveExecute);
    actTransSave_->setStatusTip(QStringLiteral("Restore the selected backup"));
    actDataRefresh_ = action(A::Refresh, "&Refresh", &TfrmRestoreDB::actDataRefreshExecute);
    bar->addSeparator();
    actNavFirst_ = action(A::First, "&First", &TfrmRestoreDB::actNavFirstExecute);
    actNavPrior_ = action(A::Prior, "&Prior", &TfrmRestoreDB::actNavPriorExecute);
    actNavNext_ = action(A::Next, "&Next", &TfrmRestoreDB::actNavNextExecute);
    actNavLast_ = action(A::Last, "&Last", &TfrmRestoreDB::actNavLastExecute);
    bar->addSeparator();
    action(A::View, nullptr, nullptr);
    action(A::Print, nullptr, nullptr);
    actExit_ = action(A::Exit, nullptr, &TfrmRestoreDB::actExitExecute);

    auto* header = NewHeaderLabel(this, QStringLiteral("Restore DataBase"), 4);
    outer->addWidget(header);
    auto* group = new QGroupBox(QStringLiteral("Available Backup Files"), this);
    auto* layout = new QVBoxLayout(group);
    boxBackups_ = new QListWidget(group);
    boxBackups_->setObjectName(QStringLiteral("boxBackups"));
    layout->addWidget(boxBackups_);
    outer->addWidget(group, 1);
    outer->addWidget(status_.Bar());
    // Any row change, whether by the user or by code, re-evaluates the buttons, except while
    // RefreshList blocks signals.
    connect(boxBackups_, &QListWidget::currentRowChanged, this, [this] { EnableButtons(); });
    resize(560, 420);
}

TfrmRestoreDB::~TfrmRestoreDB() {
    dm_.ClearDisplays();
}

void TfrmRestoreDB::To_List(const TBackupEntry& entry) {
    auto* item = new QListWidgetItem(entry.text, boxBackups_);
    // The file name travels with the item, so restore and delete read it from the row itself.
    item->setData(Qt::UserRole, QVariant::fromValue(TStrId(entry.fileName)));
    entries_.push_back(entry);
}

void TfrmRestoreDB::RefreshList() {
    // Blocking signals keeps clear() and setCurrentRow() from running EnableButtons part way
    // through. Callers run EnableButtons once afterwards.
    const QSignalBlocker block(boxBackups_);
    // A refill selects the first entry, except after a declined delete,
    // which keeps the entry the user was on.
    const int was = SelectedIndex();
    // Example: entries a, b, c with c selected and a delete declined. The saved name is c, the
    // refill finds it at index 2 and selects row 2. Without the flag, the refill selects row 0.
    const QString selected = keepSelection_ && was >= 0 && was < static_cast<int>(entries_.size())
                                 ? entries_[was].fileName
                                 : QString();
    keepSelection_ = false;
    boxBackups_->clear();
    entries_.clear();
    int row = 0;
    for (const TBackupEntry& e : ListBackups(DB_To_Restore)) {
        if (e.fileName == selected) row = static_cast<int>(entries_.size());
        To_List(e);
    }
    // An empty list leaves the current row at -1, which turns off delete, save and every move.
    if (boxBackups_->count() > 0) boxBackups_->setCurrentRow(row);
}

int TfrmRestoreDB::EntryCount() const {
    return boxBackups_->count();
}

int TfrmRestoreDB::SelectedIndex() const {
    return boxBackups_->currentRow();
}

void TfrmRestoreDB::SelectEntry(int index) {
    boxBackups_->setCurrentRow(index);
}

void TfrmRestoreDB::navigate(int index) {
    const int n = EntryCount();
    // Out-of-range requests land on the ends. Prior on row 0 asks for -1 and stays on 0, and Next
    // on the last row stays there.
    if (n > 0) SelectEntry(std::clamp(index, 0, n - 1));
    EnableButtons();
}

void TfrmRestoreDB::actNavFirstExecute() {
    navigate(0);
}
void TfrmRestoreDB::actNavPriorExecute() {
    navigate(SelectedIndex() - 1);
}
void TfrmRestoreDB::actNavNextExecute() {
    navigate(SelectedIndex() + 1);
}
void TfrmRestoreDB::actNavLastExecute() {
    navigate(EntryCount() - 1);
}
void TfrmRestoreDB::actExitExecute() {
    close();
}

void TfrmRestoreDB::actDataRefreshExecute() {
    RefreshList();
    EnableButtons();
}

void TfrmRestoreDB::actDataDeleteExecute() {
    // DeleteRecord reads item(sel) without a check, so a row of -1 must not reach it.
    if (SelectedIndex() < 0) return;
    DeleteRecord();
    RefreshList();
    EnableButtons();
}

// Activation: the list and the clock.
void TfrmRestoreDB::showEvent(QShowEvent* e) {
    // Every show rebuilds the list, so backups made while the window was hidden appear.
    QDialog::showEvent(e);
    RefreshList();
    status_.StartClock(dm_);
    EnableButtons();
}

void TfrmRestoreDB::closeEvent(QCloseEvent* e) {
    dm_.ClearDisplays();
    QDialog::closeEvent(e);
}

// Escape goes through reject(), which calls ClearDisplays just as closing and the destructor do.
void TfrmRestoreDB::reject() {
    dm_.ClearDisplays();
    QDialog::reject();
}

void TfrmRestoreDB::EnableButtons() {
    const int sel = SelectedIndex();
    const int n = EntryCount();
    actDataDelete_->setEnabled(sel >= 0);
    actTransSave_->setEnabled(sel >= 0);
    // Refresh is off while the list is empty, so an empty window is filled again only by showing
    // it or by calling actDataRefreshExecute directly.
    actDataRefresh_->setEnabled(n > 0);
    actNavFirst_->setEnabled(sel > 0);
    actNavPrior_->setEnabled(sel > 0);
    // Example with n=3: sel=2 gives 2<2, false, so Next and Last are off on the last row. sel=-1
    // turns them off too.
    actNavNext_->setEnabled(sel >= 0 && sel < n - 1);
    actNavLast_->setEnabled(sel >= 0 && sel < n - 1);
    actExit_->setEnabled(true);
    boxBackups_->setEnabled(true);
}

void TfrmRestoreDB::actTransSaveExecute() {
    const int sel = SelectedIndex();
    if (sel < 0) return;
    const QString fileName = boxBackups_->item(sel)->data(Qt::UserRole).value<TStrId>().DataStr;
    // If the file is gone since the list was filled, Save does nothing and shows no message.
    if (!QFileInfo::exists(QString::fromLatin1(kBackupFolder) + QLatin1Char('/') + fileName)) return;
    if (Dialogs().MessageDlg(
            QStringLiteral("You are about to restore the Production Database. Is this correct?"),
            MsgType::Confirmation, mbYesNo) != mrYes)
        return;
    // From here the program ends whatever the restore gave.
    const TRestoreResult r = RestoreDatabase({dm_.SQLMain, fileName, gbak_});
    if (r.ok)
        Dialogs().MessageDlg(QStringLiteral("Restore of the Production DataBase is complete!"),
                             MsgType::Information, mbOK);
    else
        Dialogs().MessageDlg(r.error + QStringLiteral("\r\nThe Production DataBase has not been changed."),
                             MsgType::Error, mbOK);
    Dialogs().MessageDlg(QStringLiteral("Please restart the Application"), MsgType::Information, mbOK);
    // accept() closes the dialog before terminate_ runs, so the window is gone when the program is
    // told to end.
    accept();
    terminate_();
}

void TfrmRestoreDB::DeleteRecord() {
    const int sel = SelectedIndex();
    // Only reached with a valid row, because actDataDeleteExecute returns early on -1.
    const QString fileName = boxBackups_->item(sel)->data(Qt::UserRole).value<TStrId>().DataStr;
    if (!QFileInfo::exists(QString::fromLatin1(kBackupFolder) + QLatin1Char('/') + fileName)) return;
    if (Dialogs().MessageDlg(
            QStringLiteral("You are about to delete a Morvast backup file!\r\nDo you want to continue?"),
            MsgType::Confirmation, mbYesNo) != mrYes) {
        // Makes the caller's following RefreshList stay on this file instead of jumping to the
        // first.
        keepSelection_ = true;
        return;
    }
    // After a confirmed delete the flag stays false, so the refill selects the first entry.
    DeleteBackup(fileName);
}

}  // namespace oxr
