#pragma once
// "Restore DataBase": the backups in "Backup", the restore of one of them
// (after which the program ends) and their deletion. Nothing here is edited,
// so it is no record window: it has the record windows' bars and moves, and
// can always be closed.
#include "BackupRestore.h"
#include "fRecordForm.h"

#include <QDialog>
#include <functional>

class QListWidget;

namespace oxr {

class TfrmRestoreDB : public QDialog {
    Q_OBJECT
public:
    // DB_To_Restore: the file pattern after "*" (".BCK*" from the menu).
    // Terminate ends the program after a restore; by default the application quits.
    TfrmRestoreDB(TdmGlobal& dm, IMainWindow* mainWindow = nullptr,
                  const QString& DB_To_Restore = QStringLiteral(".BCK*"),
                  std::function<void()> Terminate = {});
    ~TfrmRestoreDB() override;

    void actDataRefreshExecute();  // fill the list
    void actTransSaveExecute();    // restore the selected backup
    void actDataDeleteExecute();   // delete the selected backup file
    void actNavFirstExecute();
    void actNavPriorExecute();
    void actNavNextExecute();
    void actNavLastExecute();
    void actExitExecute();
    void EnableButtons();
    void SetBackupTool(const QString& gbak) { gbak_ = gbak; }
    const std::vector<TBackupEntry>& Entries() const { return entries_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void RefreshList();
    int EntryCount() const;
    int SelectedIndex() const;
    void SelectEntry(int index);
    void DeleteRecord();
    void navigate(int index);
    void To_List(const TBackupEntry& entry);

    TdmGlobal& dm_;
    QString DB_To_Restore;
    std::function<void()> terminate_;
    QString gbak_ = QStringLiteral("gbak");
    std::vector<TBackupEntry> entries_;
    bool keepSelection_ = false;  // the next refill keeps the selected entry
    QListWidget* boxBackups_;
    QAction *actDataDelete_, *actTransSave_, *actDataRefresh_, *actNavFirst_, *actNavPrior_, *actNavNext_,
        *actNavLast_, *actExit_;
    TStatusPanels status_;
};

}  // namespace oxr
