// The program update against the Velmora test server, in a program folder of
// the test's own, and the swap that oxr2-upgrade makes.
#include "FtpClient.h"
#include "RecordingProgress.h"
#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "VelmoraTestServer.h"
#include "uGlobFunc.h"
#include "uProgramUpdate.h"
#include "uUpgrade.h"
#include "uVersion.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

namespace oxr::test {
namespace {

// Dialog texts are compared exactly, wording and CR LF pairs included, against what the scripted
// dialogs recorded.
const QString kUpToDate = QStringLiteral("Your application is up to date!");
const QString kDownloadFailed = QStringLiteral("The download have failed! Please try again.");
const QString kInstall = QStringLiteral("The download was successful!\r\nDo you want to install the update?");

QString question(const QString& megabytes) {
    return QStringLiteral("A newer OXR version is available.\r\nThe files size is ") + megabytes +
           QStringLiteral(" Megabytes. Do you want to download it?");
}

// A script that answers --version and otherwise notes how it was started:
// the running program of the tests, and a served program without a version note.
QByteArray program(const char* version) {
    // The started note is written to started.tmp and then renamed, so anyone watching the folder
    // sees started.txt only once it is complete.
    return QByteArray("#!/bin/sh\nif [ \"$1\" = --version ]; then echo ") + version +
           "; exit 0; fi\necho \"$@\" > started.tmp && mv started.tmp started.txt\n";
}

// A served program with a version note: oxr2-update-probe, whose note says
// 2.4.1.7, with `version` (of the same length) written over it. Whenever it
// runs, it leaves "started.txt" in its current folder.
QByteArray probe(const QByteArray& version = "2.4.1.7") {
    QFile f(QStringLiteral(OXR2_UPDATE_PROBE_PATH));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = f.readAll();
    // The note is a 12-byte prefix followed by the version text, so the version starts 12 bytes
    // after the match.
    const QByteArray note = QByteArray("Herdvane\0\0\0\0", 12) + "2.4.1.7";
    const qsizetype at = bytes.indexOf(note);
    // Only a seven-byte version is written, so the replacement never changes the binary's length
    // or shifts anything after the note; any failure gives an empty array, which callers stop on.
    if (at < 0 || version.size() != 7) return {};
    bytes.replace(at + 12, 7, version);
    return bytes;
}

// Parts compare as integers (10 above 9), absent trailing parts count as zero, outer spaces are
// ignored, and any empty or non-numeric part leaves the versions unordered (nullopt).
TEST(ProgramVersions, CompareAsNumbersPartByPart) {
    struct Case {
        const char *a, *b;
        std::optional<int> order;
    };
    const Case cases[] = {
        {"2.4.1.6", "2.4.1.7", -1},        {"2.4.1.10", "2.4.1.9", 1},
        {"2.4.1", "2.4.1.0", 0},           {"2.4", "2.4.0.1", -1},
        {" 3.0 ", "2.9.9.9", 1},           {"2.4.x.1", "2.4.1.1", std::nullopt},
        {"2.4..1", "2.4.1", std::nullopt}, {"", "1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(CompareVersions(c.a, c.b), c.order) << c.a << " " << c.b;
    // Bytes are shown in millions with at most one decimal: 12345678 is 12.345678 and prints as
    // 12.3, while 3000000 prints as plain 3.
    EXPECT_EQ(MegabytesText(12345678), "12.3");
    EXPECT_EQ(MegabytesText(12350000), "12.4");  // 123.5 tenths: halves to even
    // 12.25 megabytes also rounds to the even tenth, down to 12.2.
    EXPECT_EQ(MegabytesText(12250000), "12.2");
    EXPECT_EQ(MegabytesText(3000000), "3");
}

class ProgramUpdateTest : public ::testing::Test {
protected:
    ProgramUpdateTest() {
        SetProgramVersion({"Herdvane", "Herdvane 2", "Register", "2.4.1.6", "(C)"});
        tmp.write("oxr2", program("2.4.1.6"));
        QFile::setPermissions(tmp.file("oxr2"), QFile::permissions(tmp.file("oxr2")) | QFile::ExeOwner);
    }
    ~ProgramUpdateTest() override { SetProgramVersion(saved); }

    // The program file is only written when one is given, so an empty newProgram leaves whatever
    // OXR2.EXE the server already holds.
    void Publish(const QByteArray& versionLine, const QByteArray& newProgram = {}) {
        server.PutStatic("OXR2.VERSION", versionLine);
        if (!newProgram.isEmpty()) server.PutStatic("OXR2.EXE", newProgram);
    }
    // silent stands for the start-up check and false for the menu; pid is handed on as the
    // register process for the upgrade, 0 unless a test passes one.
    bool Check(bool silent = false, qint64 pid = 0) {
        TProgramUpdateInput in{progress, ftp};
        in.silent = silent;
        in.programFile = tmp.file("oxr2");
        in.upgradeProgram = QStringLiteral(OXR2_UPGRADE_PATH);
        in.registerPid = pid;
        return bbrMenuCheckProgramUpdates(in);
    }
    QByteArray Marker() const { return tmp.read("Update/OXR.CHK"); }

    // Declared first so it is initialised before the constructor body calls SetProgramVersion,
    // capturing the version set before this test.
    VersionInfo saved = ProgramVersion();
    TempFolder tmp;
    ScopedScriptedDialogs dialogs;
    ScopedNow clock{QDateTime(QDate(2026, 3, 30), QTime(12, 0))};
    VelmoraTestServer server;
    ScopedFtpServerAddress address{server.Address()};
    TFtpClient ftp;
    RecordingProgress progress;
};

TEST_F(ProgramUpdateTest, NothingNewerIsSaidOnlyFromTheMenuAndOfflineKeepsTheMarker) {
    Publish("2.4.1.6=100\r\n");
    // A silent check with nothing newer shows nothing, yet still writes the day of the check into
    // the marker.
    EXPECT_FALSE(Check(true));
    EXPECT_TRUE(dialogs.Messages().isEmpty());
    EXPECT_EQ(Marker(), "30/03/2026\r\n");
    Check();
    EXPECT_EQ(dialogs.Messages(), QStringList{kUpToDate});

    // Offline: silent at start-up, and the marker keeps its day so the next start checks again.
    dialogs.Clear();
    // An older day in the marker shows below whether an offline check overwrites it.
    tmp.write("Update/OXR.CHK", "01/01/2026\r\n");
    // Points the client at an address with no server for the rest of this test.
    ScopedFtpServerAddress offline(QString::fromLatin1(kNoServer));
    Check(true);
    EXPECT_TRUE(dialogs.Messages().isEmpty());
    Check();
    EXPECT_EQ(dialogs.Messages(), QStringList{"No Internet connection detected!"});
    EXPECT_EQ(Marker(), "01/01/2026\r\n");
}

TEST_F(ProgramUpdateTest, BadVersionFilesAndDownloadsLeaveTheProgramAsItWas) {
    const QByteArray good = probe();
    ASSERT_FALSE(good.isEmpty());
    const QByteArray size = QByteArray::number(good.size());
    const QString asked = question(MegabytesText(good.size()));
    struct Case {
        const char* what;
        QByteArray line, exe;
        QStringList messages;
    };
    const Case cases[] = {
        {"no size", "2.4.1.7\r\n", good, {"FTP request failed"}},
        {"empty version file", "", good, {"FTP request failed"}},
        {"binary version file", QByteArray("\x00\xff\x01=\x02", 5), good, {"FTP request failed"}},
        {"wrong size", "2.4.1.7=" + QByteArray::number(good.size() + 1), good, {asked, kDownloadFailed}},
        {"wrong version", "2.4.1.7=" + size, probe("2.4.1.8"), {asked, kDownloadFailed}},
        {"no version note",
         "2.4.1.7=" + QByteArray::number(program("2.4.1.7").size()),
         program("2.4.1.7"),
         {question("0"), kDownloadFailed}},
        {"no program on the server", "2.4.1.7=" + size, {}, {asked, "FTP request failed"}},
    };
    for (const Case& c : cases) {
        dialogs.Clear();
        // Publish keeps an existing OXR2.EXE when given none, so the previous case's program is
        // removed first.
        QFile::remove(server.StaticDir() + "/OXR2.EXE");
        Publish(c.line, c.exe);
        // Yes to the download and Yes to the install; cases that fail earlier leave answers
        // unused.
        dialogs.answers = {mrYes, mrYes};
        EXPECT_FALSE(Check()) << c.what;
        EXPECT_EQ(dialogs.Messages(), c.messages) << c.what;
        EXPECT_EQ(tmp.read("oxr2"), program("2.4.1.6")) << c.what;
        EXPECT_FALSE(QFile::exists(tmp.file("Update/OXR2.EXE"))) << c.what;
        EXPECT_EQ(Marker(), "30/03/2026\r\n") << c.what;
        EXPECT_FALSE(QFile::exists(tmp.file("started.txt"))) << c.what;
    }
}

// Whatever the user answers and whatever the server sends, nothing downloaded
// runs before the user chose to install it: the served programs would leave
// "started.txt" (the probe in its current folder, the script at a fixed path).
TEST_F(ProgramUpdateTest, NothingDownloadedRunsBeforeTheUserChoseToInstall) {
    // An absolute path, so the script leaves its note here whatever its current folder.
    const QString marker = tmp.file("started.txt");
    const QByteArray script = "#!/bin/sh\necho \"$@\" > '" + marker.toUtf8() + "'\n";
    struct Case {
        const char* what;
        QByteArray exe;
        std::deque<int> answers;
        QStringList after;  // the messages after the download question
    };
    const Case cases[] = {
        {"No to the download", probe(), {mrNo}, {}},
        {"a script, No to the download", script, {mrNo}, {}},
        {"Yes, then No to the install", probe(), {mrYes, mrNo}, {kInstall}},
        {"Yes, Yes, another embedded version", probe("2.4.1.8"), {mrYes, mrYes}, {kDownloadFailed}},
        {"Yes, Yes, a script", script, {mrYes, mrYes}, {kDownloadFailed}},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.exe.isEmpty()) << c.what;
        dialogs.Clear();
        Publish("2.4.1.7=" + QByteArray::number(c.exe.size()) + "\r\n", c.exe);
        dialogs.answers = c.answers;
        EXPECT_FALSE(Check()) << c.what;
        EXPECT_EQ(dialogs.Messages(), QStringList{question(MegabytesText(c.exe.size()))} + c.after) << c.what;
        EXPECT_FALSE(QFile::exists(marker)) << c.what;
        // The downloaded probe lies in Update, so a run with that as its current folder would
        // leave its note there.
        EXPECT_FALSE(QFile::exists(tmp.file("Update/started.txt"))) << c.what;
        EXPECT_EQ(tmp.read("oxr2"), program("2.4.1.6")) << c.what;
    }
}

TEST_F(ProgramUpdateTest, TheSizeIsAskedInMegabytes) {
    Publish("2.4.1.7=12345678\r\n");
    dialogs.answers = {mrNo};
    // Even the silent start-up check asks once something newer is found, with Yes and No buttons.
    EXPECT_FALSE(Check(true));
    EXPECT_EQ(dialogs.Messages(), QStringList{question("12.3")});
    EXPECT_EQ(dialogs.shown.at(0).buttons, unsigned(mbYesNo));
}

TEST(ProgramUpdateStop, ACutDownloadLeavesNothing) {
    TempFolder tmp;
    ScopedScriptedDialogs dialogs;
    tmp.write("oxr2", "old");
    VelmoraTestServer server(256 * 1024);
    ScopedFtpServerAddress address(server.Address());
    server.PutStatic("OXR2.VERSION", "99.0=1000000\r\n");
    server.PutStatic("OXR2.EXE", QByteArray(1000000, 'x'));
    TFtpClient ftp;
    // Cuts the transfer once 64 KiB of the 1000000 bytes have arrived.
    ftp.OnWork = [&](qint64 n) {
        if (n >= 64 * 1024) server.Kill();
    };
    RecordingProgress progress;
    TProgramUpdateInput in{progress, ftp};
    in.programFile = tmp.file("oxr2");
    dialogs.answers = {mrYes};
    EXPECT_FALSE(bbrMenuCheckProgramUpdates(in));
    EXPECT_EQ(dialogs.Messages(), (QStringList{question("1"), "FTP request failed"}));
    EXPECT_EQ(tmp.read("oxr2"), "old");
    // Filtering by substring catches OXR2.EXE under any partial-file name that contains it.
    EXPECT_TRUE(QDir(tmp.file("Update")).entryList(QDir::Files).filter("OXR2.EXE").isEmpty());
}

TEST_F(ProgramUpdateTest, AFullUpdateSwapsTheProgramOnceTheRegisterHasEnded) {
    const QByteArray fresh = probe();
    ASSERT_FALSE(fresh.isEmpty());
    Publish("2.4.1.7=" + QByteArray::number(fresh.size()) + "\r\n", fresh);
    QProcess gone;  // stands for the register, already ended
    gone.start("/bin/true");
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    // Reaped before the check, so the pid names no running process when the upgrade looks at it.
    gone.waitForFinished();

    dialogs.answers = {mrYes, mrYes};
    EXPECT_TRUE(Check(false, pid));
    EXPECT_EQ(dialogs.Messages(), (QStringList{question(MegabytesText(fresh.size())), kInstall}));
    // The upgrade runs on its own after this program: its new program says so
    // by putting "started.txt" in place (whole, by a rename).
    QEventLoop wait;
    // The folder is watched until started.txt appears, for at most five seconds; the existence
    // check before exec covers a file that arrived before the watch began.
    QFileSystemWatcher watcher({tmp.path()});
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &wait, [&] {
        if (QFile::exists(tmp.file("started.txt"))) wait.quit();
    });
    QTimer::singleShot(5000, &wait, &QEventLoop::quit);
    if (!QFile::exists(tmp.file("started.txt"))) wait.exec();
    EXPECT_EQ(tmp.read("started.txt"), "UPDATED\n");
    EXPECT_EQ(tmp.read("oxr2"), fresh);
    EXPECT_EQ(tmp.read("oxr2_OLD"), program("2.4.1.6"));
}

TEST(Upgrade, AFailingSwapPutsThePreviousProgramBack) {
    TempFolder tmp;
    QDir().mkpath(tmp.file("Update"));
    auto setup = [&](const QByteArray& fresh) {
        tmp.write("oxr2", "old program");
        tmp.write("Update/OXR2.EXE", fresh);
        QFile::remove(tmp.file("oxr2_OLD"));
    };
    TUpgradeInput in{tmp.path(), "oxr2_OLD", "oxr2", "Update/OXR2.EXE", 0, 1000, {}};

    // The new program cannot be put in place.
    setup(program("2.4.1.7"));
    // Every rename out of a .new file fails and all others go through, so the swap stops at
    // putting the new program in place.
    in.rename = [](const QString& from, const QString& to) {
        return from.endsWith(".new") ? false : QFile::rename(from, to);
    };
    TUpgradeResult r = RunUpgrade(in);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Cannot put the new program in place. The previous program was put back.");
    EXPECT_EQ(tmp.read("oxr2"), "old program");
    EXPECT_FALSE(QFile::exists(tmp.file("oxr2.new")));

    // The new program does not start.
    setup("no program at all");
    in.rename = {};
    r = RunUpgrade(in);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "The new program does not start. The previous program was put back.");
    EXPECT_EQ(tmp.read("oxr2"), "old program");

    // The register has not ended.
    setup(program("2.4.1.7"));
    // The test process itself stands for a register still running; with only 200 ms to wait, the
    // upgrade gives up and leaves oxr2 alone.
    in.registerPid = QCoreApplication::applicationPid();
    in.waitMilliseconds = 200;
    r = RunUpgrade(in);
    EXPECT_EQ(r.message, "The register is still running. The program was not updated.");
    EXPECT_EQ(tmp.read("oxr2"), "old program");
}

}  // namespace
}  // namespace oxr::test
