#pragma once
// "Restore DataBase": the backups in "Backup", the restore of one of them
// (after which the program ends) and their deletion. The window never edits,
// so it can always be closed.
#include "BackupRestore.h"
#include "fRecordForm.h"

#include <functional>

class QListWidget;

namespace oxr {

class TfrmRestoreDB : public TfrmRecord {
    Q_OBJECT
public:
    // DB_To_Restore: the file pattern after "*" (".BCK*" from the menu).
    // Terminate ends the program after a restore; by default the application quits.
    TfrmRestoreDB(TdmGlobal& dm, IMainWindow* mainWindow = nullptr,
                  const QString& DB_To_Restore = QStringLiteral(".BCK*"),
                  std::function<void()> Terminate = {});

    void actTransSaveExecute();  // restore the selected backup
    void EnableButtons();
    void SetBackupTool(const QString& gbak) { gbak_ = gbak; }
    const std::vector<TBackupEntry>& Entries() const { return entries_; }

protected:
    void RefreshList() override;
    int EntryCount() const override;
    int SelectedIndex() const override;
    void SelectEntry(int index) override;
    void ShowSelected() override {}
    void ClearDetail() override {}
    bool WriteRecord() override { return false; }
    void DeleteRecord() override;
    void EditingChanged(bool editing) override;

private:
    void To_List(const TBackupEntry& entry);

    QString DB_To_Restore;
    std::function<void()> terminate_;
    QString gbak_ = QStringLiteral("gbak");
    std::vector<TBackupEntry> entries_;
    bool keepSelection_ = false;  // the next refill keeps the selected entry
    QListWidget* boxBackups_;
};

}  // namespace oxr
