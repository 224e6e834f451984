#include "fRestoreDB.h"

#include "Dialogs.h"
#include "dGlobal.h"
#include "uGlobFunc.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace oxr {

TfrmRestoreDB::TfrmRestoreDB(TdmGlobal& dm, IMainWindow* mainWindow, const QString& DB_To_Restore,
                             std::function<void()> Terminate)
    : TfrmRecord(dm, QStringLiteral("RST"), mainWindow),
      DB_To_Restore(DB_To_Restore),
      terminate_(std::move(Terminate)) {
    setObjectName(QStringLiteral("frmRestoreDB"));
    setWindowTitle(QStringLiteral("Restore DataBase"));
    if (!terminate_) terminate_ = [] { QMetaObject::invokeMethod(qApp, "quit", Qt::QueuedConnection); };

    // Nothing here is added, copied, modified or cancelled.
    for (QAction* a : {actDataAdd, actDataCopy, actDataModify, actTransCancel}) a->setVisible(false);
    actTransSave->setText(QStringLiteral("&Save"));
    actTransSave->setStatusTip(QStringLiteral("Restore the selected backup"));
    actDataRefresh->setText(QStringLiteral("&Refresh"));
    actNavFirst->setText(QStringLiteral("&First"));
    actNavPrior->setText(QStringLiteral("&Prior"));
    actNavNext->setText(QStringLiteral("&Next"));
    actNavLast->setText(QStringLiteral("&Last"));
    actTransSave->disconnect(this);
    connect(actTransSave, &QAction::triggered, this, &TfrmRestoreDB::actTransSaveExecute);

    auto* header = NewHeaderLabel(this, QStringLiteral("Restore DataBase"), 4);
    Body()->addWidget(header);
    auto* group = new QGroupBox(QStringLiteral("Available Backup Files"), this);
    auto* layout = new QVBoxLayout(group);
    boxBackups_ = new QListWidget(group);
    boxBackups_->setObjectName(QStringLiteral("boxBackups"));
    layout->addWidget(boxBackups_);
    Body()->addWidget(group, 1);
    connect(boxBackups_, &QListWidget::currentRowChanged, this, [this] { EnableButtons(); });
    resize(560, 420);
}

void TfrmRestoreDB::To_List(const TBackupEntry& entry) {
    auto* item = new QListWidgetItem(entry.text, boxBackups_);
    item->setData(Qt::UserRole, QVariant::fromValue(TStrId(entry.fileName)));
    entries_.push_back(entry);
}

void TfrmRestoreDB::RefreshList() {
    const QSignalBlocker block(boxBackups_);
    // A refill selects the first entry, except after a declined delete,
    // which keeps the entry the user was on.
    const int was = SelectedIndex();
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

void TfrmRestoreDB::EditingChanged(bool) {
    EnableButtons();  // the base enables for editing windows; this one has its own rules
}

void TfrmRestoreDB::EnableButtons() {
    const int sel = SelectedIndex();
    const int n = EntryCount();
    actDataDelete->setEnabled(sel >= 0);
    actTransSave->setEnabled(sel >= 0);
    actDataRefresh->setEnabled(n > 0);
    actNavFirst->setEnabled(sel > 0);
    actNavPrior->setEnabled(sel > 0);
    actNavNext->setEnabled(sel >= 0 && sel < n - 1);
    actNavLast->setEnabled(sel >= 0 && sel < n - 1);
    actExit->setEnabled(true);
    boxBackups_->setEnabled(true);
}

void TfrmRestoreDB::actTransSaveExecute() {
    const int sel = SelectedIndex();
    if (sel < 0) return;
    const QString fileName = boxBackups_->item(sel)->data(Qt::UserRole).value<TStrId>().DataStr;
    if (!QFileInfo::exists(QString::fromLatin1(kBackupFolder) + QLatin1Char('/') + fileName)) return;
    if (Dialogs().MessageDlg(
            QStringLiteral("You are about to restore the Production Database. Is this correct?"),
            MsgType::Confirmation, mbYesNo) != mrYes)
        return;
    // From here the program ends whatever the restore gave.
    const TRestoreResult r = RestoreDatabase({DataModule().SQLMain, fileName, gbak_});
    if (r.ok)
        Dialogs().MessageDlg(QStringLiteral("Restore of the Production DataBase is complete!"),
                             MsgType::Information, mbOK);
    else
        Dialogs().MessageDlg(r.error + QStringLiteral("\r\nThe Production DataBase has not been changed."),
                             MsgType::Error, mbOK);
    Dialogs().MessageDlg(QStringLiteral("Please restart the Application"), MsgType::Information, mbOK);
    accept();
    terminate_();
}

void TfrmRestoreDB::DeleteRecord() {
    const int sel = SelectedIndex();
    const QString fileName = boxBackups_->item(sel)->data(Qt::UserRole).value<TStrId>().DataStr;
    if (!QFileInfo::exists(QString::fromLatin1(kBackupFolder) + QLatin1Char('/') + fileName)) return;
    if (Dialogs().MessageDlg(
            QStringLiteral("You are about to delete a Morvast backup file!\r\nDo you want to continue?"),
            MsgType::Confirmation, mbYesNo) != mrYes) {
        keepSelection_ = true;
        return;
    }
    DeleteBackup(fileName);
}

}  // namespace oxr
