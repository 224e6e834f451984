#include "BackupRestore.h"

#include "Dialogs.h"
#include "FbDatabase.h"
#include "Schemas.h"
#include "execwait.h"
#include "uGlobFunc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace oxr {

namespace {

QString stamp(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Runs gbak with an argument list (so a name with blanks stays one argument)
// and waits. True when it ended with exit code 0; otherwise `error` gets its
// messages (gbak writes them to a file named by -Y) or why it did not run.
bool runGbak(const QString& gbak, QStringList args, QString& error) {
    const QString log = QString::fromLatin1(kBackupFolder) + QStringLiteral("/.gbak.log");
    QDir().mkpath(QString::fromLatin1(kBackupFolder));
    QFile::remove(log);
    args << QStringLiteral("-Y") << log;
    int code = -1;
    // gbak ends with the register: a backup of a register that was killed is
    // never renamed, and a restore is never swapped in.
    const bool started = ExecAppWaitTied(gbak, args, &code);
    QFile f(log);
    const QString out =
        f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).trimmed() : QString();
    f.close();
    QFile::remove(log);
    if (!started) {
        error = QStringLiteral("%1 could not be started").arg(gbak);
        return false;
    }
    if (code == 0) return true;
    error = out.isEmpty() ? QStringLiteral("%1 ended with code %2").arg(gbak).arg(code) : out;
    return false;
}

QStringList credentials(const FbDatabase& db) {
    return {QStringLiteral("-USER"), db.userName, QStringLiteral("-PASSWORD"), db.password};
}

// Detaches the register connection while it lives and attaches it again at
// its end, whatever happened in between.
class Detached {
public:
    explicit Detached(FbDatabase& db) : db_(db), was_(db.Connected()) {
        db_.ClearStatementCache();
        db_.Close();
    }
    ~Detached() { reattach(); }
    bool reattach() {
        if (!was_ || db_.Connected()) return true;
        try {
            db_.Open();
        } catch (const FbError&) {
            return false;
        }
        return true;
    }

private:
    FbDatabase& db_;
    bool was_;
};

}  // namespace

bool IsServerDatabase(const QString& database) {
    if (database.startsWith(QLatin1String("inet"), Qt::CaseInsensitive) &&
        database.contains(QLatin1String("://")))
        return true;
    const qsizetype colon = database.indexOf(QLatin1Char(':'));
    if (colon <= 0) return false;
    const QString before = database.left(colon);
    // "C:" is a drive, "/a/b:c" and "./x:y" are local paths.
    if (before.size() == 1) return false;
    return !before.startsWith(QLatin1Char('/')) && !before.startsWith(QLatin1Char('.'));
}

TBackupResult BackupDatabase(const TBackupInput& in) {
    TBackupResult r;
    if (in.db.InTransaction()) {
        r.error = QStringLiteral("a transaction is open");
        return r;
    }
    QDir data(QDir::currentPath());
    if (!data.mkpath(QString::fromLatin1(kBackupFolder))) {
        r.error = QStringLiteral("the folder Backup cannot be created");
        return r;
    }
    // One backup at a time in a data folder (another register may share it);
    // while this one holds the lock, a partial file can only be the leftover
    // of a backup that was killed.
    QLockFile lock(QString::fromLatin1(kBackupFolder) + QStringLiteral("/.backup.lock"));
    lock.setStaleLockTime(0);  // only a lock whose process is gone is stale
    if (!lock.tryLock(0)) {
        r.error = QStringLiteral("another backup is under way");
        return r;
    }
    QDir backups(QString::fromLatin1(kBackupFolder));
    for (const QString& stale : backups.entryList({QStringLiteral(".*.partial")}, QDir::Files | QDir::Hidden))
        backups.remove(stale);

    const QDateTime started = Now();
    const QString name = stamp(started) + QStringLiteral(".BCK_") + EscapeIllegalChars(in.comment.trimmed());
    const QString target = QString::fromLatin1(kBackupFolder) + QLatin1Char('/') + name;
    // Not matched by "*.BCK*", so a backup under way is never listed.
    const QString partial = QString::fromLatin1(kBackupFolder) + QStringLiteral("/.") + stamp(started) +
                            QStringLiteral(".partial");
    QFile::remove(partial);
    if (QFileInfo::exists(target)) {
        r.error = QStringLiteral("%1 exists already").arg(target);
        return r;
    }

    const QString database = in.db.database;
    QStringList args{QStringLiteral("-B"), database, partial};
    args += credentials(in.db);
    bool ran = false;
    if (IsServerDatabase(database)) {
        // Online, through the server: other users stay attached.
        ran = runGbak(in.gbak, args, r.error);
    } else {
        Detached detached(in.db);
        ran = runGbak(in.gbak, args, r.error);
        r.reattached = detached.reattach();
    }
    if (!ran) {
        QFile::remove(partial);
        return r;
    }
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        r.error = QStringLiteral("%1 cannot be renamed to %2").arg(partial, target);
        return r;
    }
    r.ok = true;
    r.fileName = name;
    return r;
}

void bbrMenuSections4Items0Click(FbDatabase& db, const QString& gbak) {
    QString comment;
    if (!Dialogs().InputQuery(QStringLiteral("Enter Comments"), QStringLiteral("for this Backup"), comment))
        return;
    const TBackupResult r = BackupDatabase({db, comment, gbak});
    if (r.ok)
        Dialogs().MessageDlg(
            QStringLiteral("Backup of the Production DataBase is complete!\r\nThe Backup file is:\r\n") +
                QDir::currentPath() + QStringLiteral("/") + QString::fromLatin1(kBackupFolder) +
                QStringLiteral("/") + r.fileName,
            MsgType::Information, mbOK);
    else
        Dialogs().MessageDlg(QStringLiteral("Backup failed!"), MsgType::Warning, mbOK);
    if (!r.reattached)
        Dialogs().MessageDlg(QStringLiteral("Databases not connected"), MsgType::Warning, mbOK);
}

bool DecodeBackupName(const QString& fileName, TBackupEntry& entry) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? fileName : fileName.left(dot);
    const QString ext = dot < 0 ? QString() : fileName.mid(dot);
    if (stem.size() < 14) return false;
    int parts[6];
    const int at[6] = {0, 4, 6, 8, 10, 12};
    const int len[6] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) {
        const QString digits = stem.mid(at[i], len[i]);
        for (QChar c : digits)
            if (!c.isDigit()) return false;
        parts[i] = digits.toInt();
    }
    const QDate d(parts[0], parts[1], parts[2]);
    const QTime t(parts[3], parts[4], parts[5]);
    if (!d.isValid() || !t.isValid()) return false;
    const qsizetype underscore = ext.indexOf(QLatin1Char('_'));
    entry.fileName = fileName;
    entry.taken = QDateTime(d, t);
    entry.comment = underscore < 0 ? ext : ext.mid(underscore + 1);
    entry.text =
        QLocale(QLocale::English).toString(entry.taken, QStringLiteral("dddd, d MMMM yyyy hh:mm:ss")) +
        QStringLiteral("  (") + entry.comment + QStringLiteral(")");
    return true;
}

std::vector<TBackupEntry> ListBackups(const QString& pattern) {
    std::vector<TBackupEntry> list;
    QDir dir(QString::fromLatin1(kBackupFolder));
    if (!dir.exists()) return list;
    const QStringList names =
        dir.entryList({QStringLiteral("*") + pattern}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& n : names) {
        TBackupEntry e;
        if (DecodeBackupName(n, e)) list.push_back(e);
    }
    return list;
}

namespace {

// Opens the restored file on its own, reads every register table and gives
// it what this version adds (a backup of an older version has no key
// sequences; the sequences go past the restored keys either way).
bool checkRestored(const FbDatabase& live, const QString& path, QString& error) {
    FbDatabase db;
    db.database = path;
    db.userName = live.userName;
    db.password = live.password;
    db.embeddedOnly = true;
    try {
        db.Open();
        for (const QString& table : RegisterTables())
            db.Exec(QStringLiteral("SELECT FIRST 1 * FROM ") + table);
        UpgradeRegisterDatabase(db);
    } catch (const FbError& e) {
        error = e.message();
        return false;
    }
    return true;
}

// Attachments to the live database other than this connection's: another
// register on the same data folder, a workstation through a server, isql.
// MON$ATTACHMENTS lists every one to SYSDBA; the engine's own do not count.
// -1 when they cannot be counted.
int otherAttachments(FbDatabase& db) {
    try {
        if (!db.Connected()) db.Open();
        const ResultSet r = db.Exec(QStringLiteral(
            "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
            "AND COALESCE(MON$SYSTEM_FLAG, 0) = 0"));
        return r.rows.empty() ? -1 : static_cast<int>(r.rows[0][0].toInt());
    } catch (const FbError&) {
        return -1;
    }
}

QString othersMessage(int others) {
    return QStringLiteral(
               "Other users or programs have the register open (%1 other connection(s)): nothing was "
               "restored. Close the register everywhere else and restore again.")
        .arg(others);
}

// Data and name of a file reach the disk before the next step relies on them.
void syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

TRestoreResult RestoreDatabase(const TRestoreInput& in) {
    TRestoreResult r;
    const QString live = in.db.database;
    if (IsServerDatabase(live)) {
        r.error = QStringLiteral(
                      "The Production DataBase is on a database server (%1) and cannot be restored "
                      "here. Please ask the administrator of the server to restore it.")
                      .arg(live);
        return r;
    }
    const QString backup = QString::fromLatin1(kBackupFolder) + QLatin1Char('/') + in.fileName;
    if (!QFileInfo::exists(backup)) {
        r.error = QStringLiteral("The backup file %1 does not exist.").arg(backup);
        return r;
    }
    // Before the long part, so that nobody waits for a restore that is refused.
    if (const int others = otherAttachments(in.db); others > 0) {
        r.error = othersMessage(others);
        return r;
    }
    const QString fresh = live + QStringLiteral(".restore");
    QFile::remove(fresh);
    QStringList args{QStringLiteral("-C"), backup, fresh};
    args += credentials(in.db);
    QString why;
    if (!runGbak(in.gbak, args, why) || !checkRestored(in.db, fresh, why)) {
        QFile::remove(fresh);
        r.error = QStringLiteral("The backup file %1 could not be restored:\r\n%2").arg(backup, why);
        return r;
    }
    // Anyone attached now would go on writing into the file that is put aside.
    if (const int others = otherAttachments(in.db); others > 0) {
        QFile::remove(fresh);
        r.error = othersMessage(others);
        return r;
    }

    // The live name holds a whole database at every moment: the live file
    // gets its kept name as a second link, then the restored file takes the
    // live name in one rename.
    in.db.Close();
    syncFile(fresh);
    const QString kept = live + QStringLiteral(".BEFORE_RESTORE_") + stamp(Now());
    const QByteArray liveName = QFile::encodeName(live), keptName = QFile::encodeName(kept);
    if (::link(liveName.constData(), keptName.constData()) != 0) {
        r.error = QStringLiteral("%1 cannot be kept as %2: %3").arg(live, kept, systemError());
        QFile::remove(fresh);
        return r;
    }
    if (in.betweenSteps && !in.betweenSteps()) return r;
    if (::rename(QFile::encodeName(fresh).constData(), liveName.constData()) != 0) {
        r.error = QStringLiteral("%1 cannot be renamed to %2: %3").arg(fresh, live, systemError());
        QFile::remove(kept);
        QFile::remove(fresh);
        return r;
    }
    syncFile(QFileInfo(live).absolutePath());
    QFile::remove(QString::fromLatin1(kDataCheckMarker));
    QFile::remove(QString::fromLatin1(kDataCheckCfg));
    r.ok = true;
    r.keptFile = kept;
    return r;
}

bool DeleteBackup(const QString& fileName) {
    const QString path = QString::fromLatin1(kBackupFolder) + QLatin1Char('/') + fileName;
    if (!QFileInfo::exists(path)) return false;
    return QFile::remove(path);
}

}  // namespace oxr
