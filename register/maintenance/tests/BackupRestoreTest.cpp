#include "BackupRestore.h"
#include "DbFixture.h"
#include "KeySource.h"
#include "execwait.h"
#include "fRestoreDB.h"
#include "uGlobFunc.h"
#include "WindowAccess.h"

#include <QDeadlineTimer>
#include <QThread>
#include <csignal>
#include <sys/stat.h>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <unistd.h>

using namespace oxr;
using namespace oxr::test;

namespace {

QStringList backupFiles() {
    return QDir(QStringLiteral("Backup")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

class BackupRestore : public DbTest {
protected:
    BackupRestore() {
        for (int i = 1; i <= 3; ++i)
            Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ANIMAL_ACTIVE, ANIMAL_TYPE) VALUES (:N, :T, 'A', 1)",
                {{"N", i}, {"T", QString::number(100000000 + i)}});
    }
    // A backup made by the program at `when`; its file name.
    QString Backup(const QDateTime& when, const QString& comment) {
        ScopedNow now(when);
        const TBackupResult r = BackupDatabase({dm.SQLMain, comment});
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return r.fileName;
    }
    QDateTime at(int day, int second = 0) { return QDateTime(QDate(2024, 3, day), QTime(7, 8, second)); }
};

// Names, the list built from them and the reattached connection, with the real gbak.
TEST_F(BackupRestore, CommentsNameTheFileAndTheListShowsThemInNameOrder) {
    struct Case {
        QString comment, fileName, text;
    };
    const Case cases[] = {
        {"", "20240305070800.BCK_", "Tuesday, 5 March 2024 07:08:00  ()"},
        {"  a/b  ", "20240306070800.BCK_a_b", "Wednesday, 6 March 2024 07:08:00  (a_b)"},
        {"v1.2", "20240307070800.BCK_v1.2", "Thursday, 7 March 2024 07:08:00  (.2)"},
        {"before big change", "20240308070800.BCK_before big change",
         "Friday, 8 March 2024 07:08:00  (before big change)"},
        {"AUTO_BEFORE_DATA_CHECK", "20240309070800.BCK_AUTO_BEFORE_DATA_CHECK",
         "Saturday, 9 March 2024 07:08:00  (AUTO_BEFORE_DATA_CHECK)"},
    };
    // Made newest first: the list is still oldest first.
    for (int i = 4; i >= 0; --i) EXPECT_EQ(Backup(at(5 + i), cases[i].comment), cases[i].fileName);
    // The register connection is attached again and works.
    EXPECT_EQ(Count("ANIMAL"), 3);
    EXPECT_EQ(dm.REC_EXIST("ANIMAL", "ANIMAL_NO", 2, 0), 1);

    // Not backups of this program: never listed.
    tmp.write("Backup/2024x305070800.BCK_bad", "x");
    tmp.write("Backup/20241305070800.BCK_month13", "x");
    tmp.write("Backup/notes.txt", "x");
    const auto list = ListBackups(".BCK*");
    ASSERT_EQ(list.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list[i].fileName, cases[i].fileName);
        EXPECT_EQ(list[i].text, cases[i].text);
    }
    EXPECT_EQ(ListBackups(".BCK_AUTO*").size(), 1u);
}

TEST_F(BackupRestore, MenuBackupReportsTheFileOrFailureAndKeepsTheConnection) {
    ScopedNow now(at(5));
    dialogs.inputs = {"monthly"};
    bbrMenuSections4Items0Click(dm.SQLMain);
    EXPECT_EQ(dialogs.shown[0].kind, "Input");
    EXPECT_EQ(dialogs.shown[0].text, "Enter Comments|for this Backup");
    EXPECT_EQ(dialogs.shown[1].text,
              "Backup of the Production DataBase is complete!\r\nThe Backup file is:\r\n" +
                  QDir::currentPath() + "/Backup/20240305070800.BCK_monthly");
    EXPECT_EQ(backupFiles(), QStringList{"20240305070800.BCK_monthly"});

    // No gbak, and a gbak that fails: "Backup failed!", nothing new in Backup, still connected.
    for (const QString& tool : {QStringLiteral("/nonexistent/gbak"), QStringLiteral("false")}) {
        dialogs.Clear();
        dialogs.inputs = {"second"};
        bbrMenuSections4Items0Click(dm.SQLMain, tool);
        EXPECT_EQ(dialogs.Messages(), QStringList{"Backup failed!"}) << tool.toStdString();
        EXPECT_EQ(backupFiles(), QStringList{"20240305070800.BCK_monthly"});
        EXPECT_EQ(Count("ANIMAL"), 3);
    }
    // Cancel does nothing.
    dialogs.Clear();
    dialogs.inputs = {"\x1b"};
    bbrMenuSections4Items0Click(dm.SQLMain);
    EXPECT_EQ(dialogs.Messages(), QStringList{});
    EXPECT_EQ(backupFiles().size(), 1);
}

// gbak on a full disk: its writes fail part way (the file size limit stands
// in for the disk, so the test needs no mount of its own).
TEST_F(BackupRestore, AFullDiskLeavesTheLiveDatabaseAndEarlierBackups) {
    const QString good = Backup(at(5), "good");
    const QByteArray goodBytes = tmp.read("Backup/" + good);
    tmp.write("fullgbak", "#!/bin/sh\ntrap '' XFSZ\nulimit -f 8\nexec gbak \"$@\"\n");
    QFile::setPermissions(tmp.file("fullgbak"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString fullGbak = tmp.file("fullgbak");

    ScopedNow now(at(6));
    dialogs.inputs = {"second"};
    bbrMenuSections4Items0Click(dm.SQLMain, fullGbak);
    EXPECT_EQ(dialogs.Messages(), QStringList{"Backup failed!"});
    EXPECT_EQ(backupFiles(), QStringList{good});
    EXPECT_EQ(Count("ANIMAL"), 3);

    Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ANIMAL_ACTIVE, ANIMAL_TYPE) VALUES (4, '100000004', 'A', 1)");
    const TRestoreResult r = RestoreDatabase({dm.SQLMain, good, fullGbak});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith("The backup file Backup/" + good + " could not be restored:"))
        << r.error.toStdString();
    if (!dm.SQLMain.Connected()) dm.SQLMain.Open();
    EXPECT_EQ(Count("ANIMAL"), 4);
    EXPECT_EQ(QDir().entryList({"OXRKBV.FDB*"}), QStringList{"OXRKBV.FDB"});
    EXPECT_EQ(tmp.read("Backup/" + good), goodBytes);
}

// Waits, a few milliseconds at a time, until `done` holds or the deadline
// (generous, for a loaded machine) has passed.
bool waitUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired()) QThread::msleep(10);
    return done();
}

int animalsIn(const QString& path) {
    FbDatabase db;
    db.database = path;
    db.Open();
    return static_cast<int>(db.Exec("SELECT COUNT(*) FROM ANIMAL").rows[0][0].toInt());
}

// A second register process on the same data folder: the restore would swap
// the file under it and its writes would be lost, so nothing is changed.
TEST_F(BackupRestore, RestoreIsRefusedWhileAnotherProcessHasTheRegisterOpen) {
    const QString good = Backup(at(5), "good");
    QProcess other;
    other.start(QStringLiteral(OXR2_SHAREDWRITER_PATH), {tmp.path(), "K", "1"});
    ASSERT_TRUE(other.waitForStarted());
    QByteArray out;
    ASSERT_TRUE(waitUntil([&] {
        other.waitForReadyRead(10);
        out += other.readAllStandardOutput();
        return out.contains("written");
    })) << other.readAllStandardError().toStdString();

    const TRestoreResult refused = RestoreDatabase({dm.SQLMain, good});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error,
              "Other users or programs have the register open (1 other connection(s)): nothing was "
              "restored. Close the register everywhere else and restore again.");
    EXPECT_EQ(QDir().entryList({"OXRKBV.FDB*"}), QStringList{"OXRKBV.FDB"});
    if (!dm.SQLMain.Connected()) dm.SQLMain.Open();
    EXPECT_EQ(Count("LSKEEP"), 1);  // the other process's write is in the live database

    // Once the other process has gone, the restore goes through.
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(20000));
    const TRestoreResult done = RestoreDatabase({dm.SQLMain, good});
    EXPECT_TRUE(done.ok) << done.error.toStdString();
    EXPECT_EQ(animalsIn(tmp.file("OXRKBV.FDB")), 3);
}

// A backup of an older version has no key sequences: the restored register
// gets them, past the keys it holds, before it goes live.
TEST_F(BackupRestore, ARestoredRegisterOfAnOlderVersionTakesNewKeysPastItsRows) {
    for (const KeySequence& k : KeySequences()) Sql(QStringLiteral("DROP SEQUENCE ") + k.sequence);
    dm.SQLMain.ClearStatementCache();
    const TRestoreResult r = RestoreDatabase({dm.SQLMain, Backup(at(5), "older")});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    if (!dm.SQLMain.Connected()) dm.SQLMain.Open();
    EXPECT_EQ(Sql("SELECT GEN_ID(SEQ_ANIMAL_NO, 0) FROM RDB$DATABASE").rows[0][0].toInt(), 3);
    EXPECT_EQ(dm.GEN_KEY("ANIMAL", "ANIMAL_NO", Variant(), Variant(), 0), 4);
}

// A restore killed between its two steps: the live name still holds the
// whole database it had, and the next restore goes through.
TEST_F(BackupRestore, ARestoreStoppedBetweenItsStepsLeavesAWholeLiveDatabase) {
    const QString good = Backup(at(5), "three");
    Sql("DELETE FROM ANIMAL WHERE ANIMAL_NO > 1");
    TRestoreInput in{dm.SQLMain, good};
    in.betweenSteps = [] { return false; };
    {
        ScopedNow now(at(20));
        EXPECT_FALSE(RestoreDatabase(in).ok);
    }
    EXPECT_EQ(animalsIn(tmp.file("OXRKBV.FDB")), 1);
    // The kept name is a second name of that same file. (One process opens a
    // database file under one name only, so the test compares the files.)
    auto inode = [](const char* name) {
        struct stat st {};
        return ::stat(name, &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t before = inode("OXRKBV.FDB");
    EXPECT_NE(before, ino_t(0));
    EXPECT_EQ(inode("OXRKBV.FDB.BEFORE_RESTORE_20240320070800"), before);

    if (!dm.SQLMain.Connected()) dm.SQLMain.Open();
    ScopedNow now(at(21));
    const TRestoreResult r = RestoreDatabase({dm.SQLMain, good});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(animalsIn(tmp.file("OXRKBV.FDB")), 3);
    EXPECT_EQ(inode(qPrintable(r.keptFile)), before);
    EXPECT_FALSE(QFile::exists("OXRKBV.FDB.restore"));
}

// The register killed during a backup: gbak ends with it, and the next
// backup removes the partial file it left.
TEST_F(BackupRestore, AKilledBackupLeavesNoGbakRunningAndTheNextOneClearsItsPartialFile) {
    // Stands for a gbak that takes long: notes its process id, starts the
    // partial file, waits.
    tmp.write("slowgbak", "#!/bin/sh\n: > \"$3\"\necho $$ > gbak.tmp && mv gbak.tmp gbak.pid\nexec sleep 60\n");
    QFile::setPermissions(tmp.file("slowgbak"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess child;
    child.start(QStringLiteral(OXR2_BACKUPCHILD_PATH), {tmp.path(), tmp.file("slowgbak")});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return QFile::exists("gbak.pid"); }));
    const qint64 gbak = tmp.read("gbak.pid").trimmed().toLongLong();
    ASSERT_GT(gbak, 0);
    struct Reap {
        qint64 pid;
        ~Reap() {
            if (ProcessRunning(pid)) ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    } reap{gbak};
    child.kill();
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_TRUE(waitUntil([&] { return !ProcessRunning(gbak); }));
    const QStringList left = backupFiles().filter(".partial");
    EXPECT_EQ(left.size(), 1);

    const QString next = Backup(at(6), "next");
    EXPECT_EQ(backupFiles(), QStringList{next});
}

// What the register writes in its data folder is for the folder's owner and
// group only, as the databases are (0660): backups, their partial files (gbak
// inherits the mask), a restored database and the SQL error logs.
TEST_F(BackupRestore, BackupsRestoresAndErrorLogsAreForOwnerAndGroupOnly) {
    const ScopedPrivateFileMode mode;  // as the program sets it at its start
    // Notes the mode of the partial file gbak wrote before it is renamed.
    tmp.write("notinggbak", "#!/bin/sh\ngbak \"$@\"\nrc=$?\nstat -c %a \"$3\" > partial.mode\nexit $rc\n");
    QFile::setPermissions(tmp.file("notinggbak"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ScopedNow now(at(5));
    const TBackupResult b = BackupDatabase({dm.SQLMain, "modes", tmp.file("notinggbak")});
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    const int partial = tmp.read("partial.mode").trimmed().toInt(nullptr, 8);
    EXPECT_NE(partial, 0);
    EXPECT_EQ(partial & ~0660, 0) << std::oct << partial;
    const TRestoreResult r = RestoreDatabase({dm.SQLMain, b.fileName});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    dm.SQLMain.Open();
    // A write that fails leaves both SQL error logs.
    EXPECT_FALSE(dm.INS_REC("NO_SUCH_TABLE", Variant::List({"A"}), Variant::List({1}), 0));
    for (const QString& file : {"Backup/" + b.fileName, QStringLiteral("OXRKBV.FDB"), r.keptFile,
                                QStringLiteral(" SQL Error Log.txt"), QStringLiteral("SQL Error Log.txt")}) {
        const int m = FileMode(file);
        EXPECT_NE(m, -1) << file.toStdString();
        EXPECT_EQ(m & ~0660, 0) << file.toStdString() << " " << std::oct << m;
    }
    EXPECT_EQ(FileMode("Backup") & ~0770, 0) << std::oct << FileMode("Backup");
}

class RestoreWindow : public BackupRestore {
protected:
    TfrmRestoreDB* Open() {
        form_ = std::make_unique<TfrmRestoreDB>(dm, nullptr, ".BCK*", [this] { ++terminated; });
        form_->show();
        return form_.get();
    }
    QListWidget* list() { return form_->findChild<QListWidget*>("boxBackups"); }
    void Restore(int row) {
        list()->setCurrentRow(row);
        dialogs.answers = {mrYes};
        test::Action(*form_, "actTransSave")->trigger();
    }
    std::unique_ptr<TfrmRestoreDB> form_;
    int terminated = 0;
};

TEST_F(RestoreWindow, RestoreBringsTheRowsBackKeepsTheOldFileAndEnds) {
    Backup(at(5), "three");
    Sql("DELETE FROM ANIMAL WHERE ANIMAL_NO > 1");
    tmp.write("invalid_data_check.lk", "01/01/2024");
    tmp.write("invalid_data_check.cfg", "");
    Open();
    ASSERT_EQ(list()->count(), 1);
    EXPECT_EQ(list()->item(0)->text(), "Tuesday, 5 March 2024 07:08:00  (three)");
    {
        ScopedNow now(at(20));
        Restore(0);
    }
    EXPECT_EQ(
        dialogs.Messages(),
        (QStringList{"You are about to restore the Production Database. Is this correct?",
                     "Restore of the Production DataBase is complete!", "Please restart the Application"}));
    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(dm.SQLMain.Connected());
    EXPECT_EQ(animalsIn(tmp.file("OXRKBV.FDB")), 3);
    EXPECT_EQ(animalsIn(tmp.file("OXRKBV.FDB.BEFORE_RESTORE_20240320070800")), 1);
    EXPECT_FALSE(QFile::exists("invalid_data_check.lk"));
    EXPECT_FALSE(QFile::exists("invalid_data_check.cfg"));
    EXPECT_FALSE(QFile::exists("OXRKBV.FDB.restore"));
}

TEST_F(RestoreWindow, WhatIsNoRegisterBackupIsRefusedAndTheProgramStillEnds) {
    const QString good = Backup(at(5), "good");
    const QByteArray bytes = tmp.read("Backup/" + good);
    tmp.write("Backup/20240306070800.BCK_truncated", bytes.left(bytes.size() / 2));
    tmp.write("Backup/20240307070800.BCK_garbage", QByteArray(5000, 'x'));
    // A backup of the static database restores fine but is no register.
    dm.SQLLookup.Close();
    ASSERT_EQ(QProcess::execute("gbak", {"-B", "STATIC.FDB", "Backup/20240308070800.BCK_static", "-USER",
                                         "SYSDBA", "-PASSWORD", "pinecrest"}),
              0);
    tmp.write("invalid_data_check.lk", "01/01/2024");
    Open();
    ASSERT_EQ(list()->count(), 4);
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        dialogs.Clear();
        terminated = 0;
        if (!dm.SQLMain.Connected()) dm.SQLMain.Open();
        Restore(row);
        const QStringList m = dialogs.Messages();
        ASSERT_EQ(m.size(), 3);
        EXPECT_TRUE(m[1].startsWith("The backup file Backup/" + form_->Entries()[row].fileName +
                                    " could not be restored:"))
            << m[1].toStdString();
        EXPECT_TRUE(m[1].endsWith("The Production DataBase has not been changed."));
        EXPECT_EQ(dialogs.shown[1].kind, "Error");
        EXPECT_EQ(m[2], "Please restart the Application");
        EXPECT_EQ(terminated, 1);
        EXPECT_EQ(Count("ANIMAL"), 3);
        EXPECT_TRUE(QFile::exists("invalid_data_check.lk"));
        EXPECT_EQ(QDir().entryList({"OXRKBV.FDB*"}), QStringList{"OXRKBV.FDB"});
    }
}

TEST_F(RestoreWindow, ButtonsFollowTheSelectionAndDeleteAsksFirst) {
    Open();
    EXPECT_EQ(list()->count(), 0);
    for (QAction* a : {test::Action(*form_, "actDataDelete"), test::Action(*form_, "actTransSave"),
                       test::Action(*form_, "actDataRefresh"), test::Action(*form_, "actNavFirst"),
                       test::Action(*form_, "actNavNext")})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(test::Action(*form_, "actExit")->isEnabled());

    for (int d = 5; d <= 7; ++d) Backup(at(d), "b" + QString::number(d));
    form_->actDataRefreshExecute();  // as when the window is activated (the button is off while empty)
    ASSERT_EQ(list()->count(), 3);
    EXPECT_EQ(list()->currentRow(), 0);
    EXPECT_TRUE(test::Action(*form_, "actTransSave")->isEnabled());
    EXPECT_TRUE(test::Action(*form_, "actDataDelete")->isEnabled());
    EXPECT_FALSE(test::Action(*form_, "actNavPrior")->isEnabled());
    EXPECT_TRUE(test::Action(*form_, "actNavLast")->isEnabled());
    test::Action(*form_, "actNavNext")->trigger();
    EXPECT_TRUE(test::Action(*form_, "actNavPrior")->isEnabled());
    EXPECT_TRUE(test::Action(*form_, "actNavNext")->isEnabled());
    test::Action(*form_, "actNavLast")->trigger();
    EXPECT_EQ(list()->currentRow(), 2);
    EXPECT_FALSE(test::Action(*form_, "actNavNext")->isEnabled());
    EXPECT_FALSE(test::Action(*form_, "actNavLast")->isEnabled());

    dialogs.answers = {mrNo};
    test::Action(*form_, "actDataDelete")->trigger();
    EXPECT_EQ(backupFiles().size(), 3);
    EXPECT_EQ(dialogs.Messages(),
              QStringList{"You are about to delete a Morvast backup file!\r\nDo you want to continue?"});
    EXPECT_EQ(list()->currentRow(), 2);  // declined: still on the last
    dialogs.answers = {mrYes};
    test::Action(*form_, "actDataDelete")->trigger();
    EXPECT_EQ(backupFiles(), (QStringList{"20240305070800.BCK_b5", "20240306070800.BCK_b6"}));
    EXPECT_EQ(list()->count(), 2);
    EXPECT_EQ(list()->currentRow(), 0);
    // Restore declined: nothing happens, the program goes on.
    dialogs.answers = {mrNo};
    test::Action(*form_, "actTransSave")->trigger();
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(dm.SQLMain.Connected());
    // Refresh starts again from the first entry.
    test::Action(*form_, "actNavLast")->trigger();
    test::Action(*form_, "actDataRefresh")->trigger();
    EXPECT_EQ(list()->currentRow(), 0);
    EXPECT_FALSE(test::Action(*form_, "actNavPrior")->isEnabled());
}

TEST(ServerDatabase, NamesTable) {
    for (const char* s : {"localhost:/d/OXRKBV.FDB", "srv/3051:/d/OXRKBV.FDB", "inet://srv/d.fdb", "srv:d"})
        EXPECT_TRUE(IsServerDatabase(s)) << s;
    for (const char* s : {"OXRKBV.FDB", "/tmp/x/OXRKBV.FDB", "C:/x/OXRKBV.FDB", "./a:b", "/a/b:c"})
        EXPECT_FALSE(IsServerDatabase(s)) << s;
}

// Online through a real Firebird server while another connection stays
// attached; a restore there is refused before anything is touched.
TEST(ServerDatabase, BackupIsOnlineAndRestoreIsRefused) {
    TempFolder tmp;
    const QString script = SourceDir() + "/scripts/fbserver.sh";
    const QString dir = tmp.file("server");
    const QString port = QString::number(32000 + getpid() % 9000);
    ASSERT_EQ(QProcess::execute("bash", {script, "start", dir, port}), 0);
    struct Stop {
        QString s, d;
        ~Stop() { QProcess::execute("bash", {s, "stop", d}); }
    } stop{script, dir};
    const QString name = "localhost/" + port + ":" + tmp.file("OXRKBV.FDB");
    FbDatabase::CreateDatabase(name);
    FbDatabase db, other;
    db.database = other.database = name;
    db.Open();
    other.Open();
    db.Exec("CREATE TABLE T (A INTEGER)");
    other.Exec("INSERT INTO T VALUES (7)");

    ScopedNow now(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 0)));
    const TBackupResult r = BackupDatabase({db, "online"});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(QFile::exists("Backup/20240305070800.BCK_online"));
    EXPECT_EQ(db.Exec("SELECT A FROM T").rows[0][0].toInt(), 7);
    EXPECT_EQ(other.Exec("SELECT COUNT(*) FROM T").rows[0][0].toInt(), 1);

    const TRestoreResult rr = RestoreDatabase({db, r.fileName});
    EXPECT_FALSE(rr.ok);
    EXPECT_TRUE(rr.error.contains("database server")) << rr.error.toStdString();
    EXPECT_TRUE(db.Connected());
    db.Close();
    other.Close();
}

}  // namespace
