// The menu item "Update Static/Lookup Database from Velmora" against the
// Velmora test server and a real static database.
#include "DbFixture.h"
#include "FtpClient.h"
#include "RecordingProgress.h"
#include "VelmoraTestServer.h"
#include "uGlobFunc.h"
#include "uStaticUpdate.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace oxr::test {
namespace {

const QString kQuestion = QStringLiteral("Do you want to check for Updates over the Internet?");

QByteArray demo(const QString& name) {
    QFile f(SourceDir() + QStringLiteral("/testdata/static-demo/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString downloadedLine(int n) {
    return QString::number(n) + QStringLiteral(".OXR Downloaded");
}
QString appliedLine(int n) {
    return QString::number(demo(QString::number(n) + ".OXR").count('\n')) +
           QStringLiteral(" Lines processed from file Import/") + QString::number(n) + QStringLiteral(".OXR");
}

// Run 3 of the demo set was made on 23 Mar 2026; the clock stands a week later.
const QDateTime kNow(QDate(2026, 3, 30), QTime(12, 0));
const QString kUpToDate3 = QStringLiteral("Your Static DataBase is up to date to: 23 Mar 2026 (Run: 3)");
const QString kStale2 = QStringLiteral(
    "Your Static DataBase is only up to date to: 16 Feb 2026 (Run: 2)\r\rYou urgently need to update the "
    "static data!");

class StaticUpdateTest : public DbTest {
protected:
    void PublishDemo(const QByteArray& control = "3||3\r\n") {
        server.PutStatic(QStringLiteral("CONTROL.TXT"), control);
        for (int n = 1; n <= 3; ++n)
            server.PutStatic(QString::number(n) + ".OXR", demo(QString::number(n) + ".OXR"));
    }
    void Run(int answer = mrYes) {
        dialogs.answers.push_back(answer);
        bbrMenuUpdateVelmoraStatic(dm, progress, ftp);
    }
    int LastRun() { return ReadStaticRun(dm).run; }
    QStringList ImportFiles() { return QDir(QStringLiteral("Import")).entryList(QDir::Files, QDir::Name); }

    ScopedNow clock{kNow};
    VelmoraTestServer server;
    ScopedFtpServerAddress address{server.Address()};
    TFtpClient ftp;
    RecordingProgress progress;
};

TEST_F(StaticUpdateTest, FirstUpdateFetchesAndAppliesEveryRunThenNothingIsLeftToDo) {
    PublishDemo();
    Run();
    EXPECT_EQ(dialogs.Messages(), (QStringList{kQuestion, kUpToDate3}));
    EXPECT_EQ(dialogs.shown.at(0).buttons, unsigned(mbYesNo));
    EXPECT_EQ(dialogs.shown.at(1).kind, QStringLiteral("Warning"));
    EXPECT_EQ(LastRun(), 3);
    EXPECT_EQ(Count("LIT_HERD", 1), 5);
    EXPECT_EQ(ImportFiles(), (QStringList{"1.OXR", "2.OXR", "3.OXR", "Control.Txt"}));
    EXPECT_EQ(QFile(QStringLiteral("Import/2.OXR")).size(), demo("2.OXR").size());
    EXPECT_EQ(progress.log, (QStringList{downloadedLine(1), downloadedLine(2), downloadedLine(3),
                                         appliedLine(1), appliedLine(2), appliedLine(3)}));
    // The gauge: "Downloading..." of 10, then one step per run file fetched.
    EXPECT_EQ(progress.texts.value(0), QStringLiteral("Downloading..."));
    EXPECT_EQ(progress.maximums.mid(0, 2), (QList<int>{10, 3}));
    EXPECT_EQ(std::vector<int>(progress.values.begin(), progress.values.begin() + 5),
              (std::vector<int>{0, 0, 1, 2, 3}));
    EXPECT_EQ(progress.logPlace, (std::vector<int>{8, 13, 505, 460}));
    EXPECT_FALSE(progress.gaugeVisible);
    EXPECT_FALSE(progress.logVisible);
    EXPECT_FALSE(ftp.Connected());

    // Up to date: the control file is fetched again, no run file, nothing applied.
    dialogs.Clear();
    progress = RecordingProgress();
    QFile::remove(QStringLiteral("Import/3.OXR"));
    Run();
    EXPECT_EQ(dialogs.Messages(), (QStringList{kQuestion, kUpToDate3}));
    EXPECT_TRUE(progress.log.isEmpty());
    EXPECT_EQ(ImportFiles(), (QStringList{"1.OXR", "2.OXR", "Control.Txt"}));
    EXPECT_EQ(LastRun(), 3);
}

// The fetched run files are for the data folder's owner and group only.
TEST_F(StaticUpdateTest, FetchedRunFilesAreForOwnerAndGroupOnly) {
    const ScopedPrivateFileMode mode;  // as the program sets it at its start
    PublishDemo();
    Run();
    ASSERT_EQ(ImportFiles().size(), 4);
    for (const QString& f : ImportFiles()) {
        const int m = FileMode("Import/" + f);
        EXPECT_EQ(m & ~0660, 0) << f.toStdString() << " " << std::oct << m;
    }
    EXPECT_EQ(FileMode("Import") & ~0770, 0) << std::oct << FileMode("Import");
}

TEST_F(StaticUpdateTest, AFailingRowStopsAtItsFileWhileEarlierFilesStayApplied) {
    PublishDemo();
    // Run 2 gets a stock brand whose EDI number is no number, after rows of other tables.
    QByteArray two = demo("2.OXR");
    two.replace("QLL4,3004", "QLL4,30x4");
    server.PutStatic(QStringLiteral("2.OXR"), two);
    const int badLine = static_cast<int>(two.left(two.indexOf("QLL4,30x4")).count('\n')) + 1;

    Run();
    EXPECT_EQ(dialogs.Messages(),
              (QStringList{kQuestion, "Error with line\r\nQLL4,30x4 :Line: " + QString::number(badLine),
                           "Post Error! Rollback occurred!",
                           "Your Static DataBase is only up to date to: 12 Jan 2026 (Run: 1)\r\rYou urgently "
                           "need to update the static data!"}));
    EXPECT_EQ(LastRun(), 1);
    EXPECT_EQ(Count("LIT_LSKEEP", 1), 0);  // rows of run 2 before the bad one are gone too
    EXPECT_EQ(Count("LIT_ESTAB", 1), 0);
    EXPECT_EQ(Count("LIT_SB", 1), 0);
    EXPECT_EQ(Count("LIT_CLASS", 1), 9);  // run 1 stays
    EXPECT_EQ(progress.log,
              (QStringList{downloadedLine(1), downloadedLine(2), downloadedLine(3), appliedLine(1)}));

    // Mended on the server, the next update goes on from run 2.
    dialogs.Clear();
    server.PutStatic(QStringLiteral("2.OXR"), demo("2.OXR"));
    Run();
    EXPECT_EQ(dialogs.Messages(), (QStringList{kQuestion, kUpToDate3}));
    EXPECT_EQ(LastRun(), 3);
    // The log shows this update only.
    EXPECT_EQ(progress.log,
              (QStringList{downloadedLine(2), downloadedLine(3), appliedLine(2), appliedLine(3)}));
}

TEST_F(StaticUpdateTest, OfflineOrDeclinedUsesTheKeptControlFile) {
    PublishDemo();
    QDir().mkpath(QStringLiteral("Import"));
    for (int n = 1; n <= 3; ++n) tmp.write(RunFilePath(n), demo(QString::number(n) + ".OXR"));

    // Declined: no download; the kept control file names run 1 after its "||".
    tmp.write(kControlFile, "9||1\r\n");
    Run(mrNo);
    EXPECT_EQ(dialogs.Messages(), (QStringList{kQuestion,
                                               "Your Static DataBase is only up to date to: 12 Jan 2026 "
                                               "(Run: 1)\r\rYou urgently need to update the static data!"}));
    EXPECT_EQ(LastRun(), 1);
    EXPECT_EQ(tmp.read(kControlFile), QByteArray("9||1\r\n"));

    // Offline: no question at all.
    dialogs.Clear();
    ScopedFtpServerAddress offline(QString::fromLatin1(kNoServer));
    tmp.write(kControlFile, "3||2\r\n");
    bbrMenuUpdateVelmoraStatic(dm, progress, ftp);
    EXPECT_EQ(dialogs.Messages(), QStringList{kStale2});
    EXPECT_EQ(LastRun(), 2);

    // No control file: nothing applied, the status box still comes.
    dialogs.Clear();
    QFile::remove(kControlFile);
    bbrMenuUpdateVelmoraStatic(dm, progress, ftp);
    EXPECT_EQ(dialogs.Messages(), (QStringList{"Control file not available!", kStale2}));
    EXPECT_EQ(LastRun(), 2);

    // A kept run file that is missing stops the applying.
    dialogs.Clear();
    tmp.write(kControlFile, "3||3\r\n");
    QFile::remove(RunFilePath(3));
    bbrMenuUpdateVelmoraStatic(dm, progress, ftp);
    EXPECT_EQ(dialogs.Messages(), (QStringList{"File: Import/3.OXR not available!", kStale2}));
}

TEST_F(StaticUpdateTest, FtpFailuresApplyNothing) {
    struct Case {
        const char* what;
        QByteArray control;  // empty: no CONTROL.TXT on the server
        bool dropRun2;
    };
    const Case cases[] = {
        {"no control file on the server", {}, false},
        {"a control file without a run number", "three||3\r\n", false},
        {"a run file missing on the server", "3||3\r\n", true},
    };
    for (const Case& c : cases) {
        dialogs.Clear();
        QFile::remove(server.StaticDir() + "/CONTROL.TXT");
        PublishDemo(c.control);
        if (c.control.isEmpty()) QFile::remove(server.StaticDir() + "/CONTROL.TXT");
        if (c.dropRun2) QFile::remove(server.StaticDir() + "/2.OXR");
        tmp.write(kControlFile, "3||3\r\n");  // deleted before every download

        Run();
        EXPECT_EQ(dialogs.Messages(), (QStringList{kQuestion, "FTP request failed"})) << c.what;
        EXPECT_EQ(LastRun(), 0) << c.what;
        EXPECT_FALSE(progress.gaugeVisible) << c.what;
        EXPECT_FALSE(ftp.Connected()) << c.what;
    }
    // The last case fetched run 1 before it failed; it stays for later.
    EXPECT_EQ(ImportFiles(), (QStringList{"1.OXR", "Control.Txt"}));
}

class StaticUpdateStopTest : public DbTest {
protected:
    VelmoraTestServer server{512 * 1024};
    ScopedFtpServerAddress address{server.Address()};
};

TEST_F(StaticUpdateStopTest, ServerStoppedDuringADownloadLeavesNoPartialRunFileAndAppliesNothing) {
    server.PutStatic(QStringLiteral("CONTROL.TXT"), "2||2\r\n");
    server.PutStatic(QStringLiteral("1.OXR"), demo("1.OXR"));
    // Run 2 is large: the server is stopped a little way into it.
    QByteArray big = demo("2.OXR");
    for (int i = 0; i < 40000; ++i)
        big += "COMMENT LINE " + QByteArray::number(i) + " OF A LARGE RUN FILE\r\n";
    server.PutStatic(QStringLiteral("2.OXR"), big);

    TFtpClient ftp;
    RecordingProgress progress;
    ftp.OnWork = [&](qint64 n) {
        if (n >= 128 * 1024) server.Kill();
    };
    dialogs.answers.push_back(mrYes);
    bbrMenuUpdateVelmoraStatic(dm, progress, ftp);

    EXPECT_EQ(dialogs.Messages(), (QStringList{kQuestion, "FTP request failed"}));
    EXPECT_FALSE(server.Running());
    EXPECT_EQ(QDir(QStringLiteral("Import")).entryList(QDir::Files, QDir::Name),
              (QStringList{"1.OXR", "Control.Txt"}));
    EXPECT_EQ(Count("LIT_CTRL", 1), 0);
    EXPECT_EQ(progress.log, QStringList{downloadedLine(1)});
}

}  // namespace
}  // namespace oxr::test
