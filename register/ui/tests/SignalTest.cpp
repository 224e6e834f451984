// The register program ends on SIGTERM or Ctrl-C the way closing its main
// window does, with the database left whole, and ends when its display goes
// away, whatever it is showing or has done before.
#include "DbFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace oxr::test {
namespace {

// Waits, without polling, until a file named `name` in `folder` is opened or
// moved into place (the register attaching a database, a start-up check
// writing its mark).
class FolderWatch {
public:
    explicit FolderWatch(const QString& folder) : fd_(inotify_init1(IN_CLOEXEC)) {
        if (fd_ >= 0) inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN | IN_MOVED_TO);
    }
    ~FolderWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Seen(const QString& name, int timeoutMs) const {
        alignas(inotify_event) char buf[4096];
        pollfd p{fd_, POLLIN, 0};
        while (fd_ >= 0 && poll(&p, 1, timeoutMs) == 1) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            for (ssize_t off = 0; off < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + off);
                if (e->len > 0 && QFile::decodeName(e->name) == name) return true;
                off += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return false;
    }

private:
    int fd_;
};

// A virtual display of the test's own; Xvfb picks a free display number.
class VirtualDisplay {
public:
    VirtualDisplay() {
        xvfb_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                             QStringLiteral("-screen"), QStringLiteral("0"),
                                             QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp")});
        if (!xvfb_.waitForStarted(5000)) return;
        while (!xvfb_.canReadLine() && xvfb_.waitForReadyRead(10000)) {
        }
        const QByteArray line = xvfb_.readLine().trimmed();
        if (!line.isEmpty()) name_ = QStringLiteral(":") + QString::fromLatin1(line);
    }
    ~VirtualDisplay() { Stop(); }
    QString Name() const { return name_; }
    void Stop() {
        if (xvfb_.state() == QProcess::NotRunning) return;
        xvfb_.terminate();
        xvfb_.waitForFinished(5000);
    }

private:
    QProcess xvfb_;
    QString name_;
};

// Waits until the program's main thread sleeps in its event loop's poll: the
// work under way is done and the program waits for the user.
bool WaitUntilIdle(qint64 pid, int timeoutMs) {
    QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (wchan.open(QIODevice::ReadOnly)) {
            const bool polling = wchan.readAll().contains("poll");
            wchan.close();
            if (polling) return true;
        }
        ::usleep(20 * 1000);
    }
    return false;
}

QString dataFile(const TempFolder& tmp, const char* name) {
    return tmp.file(QString::fromLatin1(name));
}

// A register the start-up checks have nothing to ask about, but whose deep
// data check is due: the checks back the database up, detaching and
// attaching it again, and write their mark.
void MakeCheckedRegister(const TempFolder& tmp) {
    MakeDatabases(tmp.path());
    FbDatabase db;
    db.database = dataFile(tmp, "OXRKBV.FDB");
    db.Open();
    db.Exec(QStringLiteral("INSERT INTO SYS_ADDR (ADDR_NO, NAME, TEL_HOME, E_MAIL) VALUES (0, 'Keeper', "
                           "'012', 'k@example.org')"));
    db.Exec(QStringLiteral("INSERT INTO LSKEEP (LSKEEP_KEY, LSKEEP_EDI) VALUES ('K1', 1)"));
    db.Exec(QStringLiteral(
        "INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, ANML_CLASS) VALUES (1, 1, 'Cows', 5)"));
}

void StartRegister(QProcess& p, const TempFolder& tmp, const QString& display = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OXR2_DATA"), tmp.path());
    // The update check finds no server at once.
    env.insert(QStringLiteral("OXR2_FTP_SERVER"), QStringLiteral("127.0.0.1:9"));
    if (display.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
    }
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(OXR2_PATH), {});
}

int Keepers(const TempFolder& tmp) {
    FbDatabase db;
    db.database = dataFile(tmp, "OXRKBV.FDB");
    db.Open();
    return db.Exec(QStringLiteral("SELECT COUNT(*) FROM LSKEEP")).rows[0][0].toInt();
}

TEST(ProgramSignals, TermAndIntEndTheProgramWithTheDatabaseWhole) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        TempFolder tmp;
        MakeDatabases(tmp.path());
        {
            FbDatabase db;
            db.database = tmp.file(QStringLiteral("OXRKBV.FDB"));
            db.Open();
            db.Exec(QStringLiteral("INSERT INTO LSKEEP (LSKEEP_KEY, LSKEEP_EDI) VALUES ('K1', 1)"));
        }
        QProcess p;
        const FolderWatch watch(tmp.path());
        StartRegister(p, tmp);
        ASSERT_TRUE(p.waitForStarted(10000));
        ASSERT_TRUE(watch.Seen(QStringLiteral("OXRKBV.FDB"), 20000)) << "the program never opened its database";
        ::kill(static_cast<pid_t>(p.processId()), sig);
        ASSERT_TRUE(p.waitForFinished(10000)) << "still running after the signal";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 128 + sig);
        EXPECT_EQ(Keepers(tmp), 1);
    }
}

// The signal is taken while the box saying the database cannot be opened is
// shown, not once the box is closed.
TEST(ProgramSignals, TermEndsTheProgramWhileTheConnectionErrorIsShown) {
    VirtualDisplay display;
    ASSERT_FALSE(display.Name().isEmpty()) << "Xvfb did not start";
    TempFolder tmp;
    MakeDatabases(tmp.path());
    QFile::remove(dataFile(tmp, "OXRKBV.FDB"));
    tmp.write(QStringLiteral("OXRKBV.FDB"), QByteArray(64 * 1024, 'x'));
    QProcess p;
    const FolderWatch watch(tmp.path());
    StartRegister(p, tmp, display.Name());
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(watch.Seen(QStringLiteral("OXRKBV.FDB"), 20000));
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(3000)) << "the signal waits for the box";
    EXPECT_EQ(p.exitCode(), 128 + SIGTERM);
}

// After the automatic backup the register database has been detached and
// attached again; a signal then, or the display going away, still ends the
// program at once, its databases closed.
TEST(ProgramSignals, AfterTheAutomaticBackupTermOrALostDisplayEndTheProgram) {
    struct Case {
        const char* name;
        bool loseDisplay;
        int exitCode;
    };
    for (const Case& c : {Case{"SIGTERM", false, 128 + SIGTERM}, Case{"display lost", true, 1}}) {
        SCOPED_TRACE(c.name);
        VirtualDisplay display;
        ASSERT_FALSE(display.Name().isEmpty()) << "Xvfb did not start";
        TempFolder tmp;
        MakeCheckedRegister(tmp);
        QProcess p;
        const FolderWatch watch(tmp.path());
        StartRegister(p, tmp, display.Name());
        ASSERT_TRUE(p.waitForStarted(10000));
        ASSERT_TRUE(watch.Seen(QStringLiteral("invalid_data_check.lk"), 30000))
            << "the start-up checks did not finish: " << p.readAllStandardError().toStdString();
        EXPECT_EQ(QDir(tmp.file(QStringLiteral("Backup"))).entryList({QStringLiteral("*.BCK_*")}).size(), 1);
        ASSERT_TRUE(WaitUntilIdle(p.processId(), 10000));
        if (c.loseDisplay)
            display.Stop();
        else
            ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(3000)) << "still running";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.exitCode);
        EXPECT_EQ(Keepers(tmp), 1);
    }
}

// Whatever the program writes in its data folder is for the folder's owner
// and group only: it runs, and starts gbak and rdx, with the mask 007.
TEST(ProgramFiles, TheProgramRunsWithAMaskThatKeepsOthersOut) {
    TempFolder tmp;
    MakeDatabases(tmp.path());
    QProcess p;
    const FolderWatch watch(tmp.path());
    StartRegister(p, tmp);
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(watch.Seen(QStringLiteral("OXRKBV.FDB"), 20000)) << "the program never opened its database";
    QFile status(QStringLiteral("/proc/%1/status").arg(p.processId()));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    const QByteArray text = status.readAll();
    const qsizetype at = text.indexOf("\nUmask:");
    ASSERT_GE(at, 0);
    EXPECT_EQ(text.mid(at + 8).trimmed().left(4), "0007");
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    EXPECT_TRUE(p.waitForFinished(10000));
}

}  // namespace
}  // namespace oxr::test
