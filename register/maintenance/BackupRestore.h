#pragma once
// Backups of the register database with gbak, their list, and the restore of
// one of them. The menu's backup and the automatic ones of the start-up checks
// share BackupDatabase.
//
// gbak cannot open a file the embedded engine of this process holds, so a
// local database is detached for the run of gbak (which drops the cached
// statements) and attached again in every case. A database reached through a
// server is backed up online through that server and is never restored here.
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

namespace oxr {

class FbDatabase;

// Folder of the backups, relative to the data folder (the current directory).
inline const char* kBackupFolder = "Backup";
// Removed by a restore, so the next start runs the deep data check.
inline const char* kDataCheckMarker = "invalid_data_check.lk";
inline const char* kDataCheckCfg = "invalid_data_check.cfg";

// True when `database` names a database on a server ("host:path",
// "host/port:path", "inet://...") rather than a local file.
bool IsServerDatabase(const QString& database);

struct TBackupInput {
    FbDatabase& db;   // the register connection
    QString comment;  // the part after ".BCK_"; made a valid file name here
    QString gbak = QStringLiteral("gbak");
};

struct TBackupResult {
    bool ok = false;
    QString fileName;        // the backup's name inside "Backup" (set when ok)
    QString error;           // gbak's output or the reason, when not ok
    bool reattached = true;  // false: the connection could not be opened again
};

// Backs the register database up as "Backup/" + time stamp + ".BCK_" +
// comment. gbak writes a temporary file in "Backup" that is renamed only when
// gbak reported success, so a failed backup leaves nothing that is listed.
// Refuses while the connection has a transaction open.
TBackupResult BackupDatabase(const TBackupInput& in);

// The menu's "Backup Database": asks for the comment, backs up and reports.
void bbrMenuSections4Items0Click(FbDatabase& db, const QString& gbak = QStringLiteral("gbak"));

// One entry of the restore list.
struct TBackupEntry {
    QString fileName;  // inside "Backup"
    QDateTime taken;
    QString comment;
    QString text;  // as the list shows it
};

// Backups in "Backup" matching "*" + pattern, in name order (oldest first).
// Names that do not start with a valid fourteen-digit time stamp are left out.
std::vector<TBackupEntry> ListBackups(const QString& pattern);
// The entry of one file name; false when the name has no valid time stamp.
bool DecodeBackupName(const QString& fileName, TBackupEntry& entry);

struct TRestoreInput {
    FbDatabase& db;    // the register connection; closed when the file is swapped
    QString fileName;  // inside "Backup"
    QString gbak = QStringLiteral("gbak");
    // Called between the two steps of the swap (the live file has its kept
    // name as well, the new file is not in place yet); false stops the
    // restore right there, as if the program had been killed (tests).
    std::function<bool()> betweenSteps = {};
};

struct TRestoreResult {
    bool ok = false;
    QString error;     // why nothing was changed
    QString keptFile;  // where the replaced database now lies (set when ok)
};

// Restores into a temporary file beside the live one, opens and checks it
// (every register table present and readable), and only then swaps it in:
// the live file gets a second name "<name>.BEFORE_RESTORE_<time stamp>"
// (kept), and the new file is renamed over the live name in one step, so the
// live name holds a whole database at every moment. Refused, with nothing
// changed, while other processes are attached to the live database (counted
// before the restore and again before the swap). Removes
// "invalid_data_check.lk" and ".cfg" after a restore. On failure the live
// database is as it was. The connection is left closed after a swap.
TRestoreResult RestoreDatabase(const TRestoreInput& in);

// Deletes a backup file of the list; false when it is not there.
bool DeleteBackup(const QString& fileName);

}  // namespace oxr
