// The register program ends on SIGTERM or Ctrl-C the way closing its main
// window does, with the database left whole.
#include "DbFixture.h"

#include <QFile>
#include <QProcess>
#include <csignal>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace oxr::test {
namespace {

// Waits until someone opens `file` (the register program attaching its
// database), without polling. A signal sent from the program's start on is
// held back until its own handlers are in place.
class OpenWatch {
public:
    explicit OpenWatch(const QString& file) : fd_(inotify_init1(IN_CLOEXEC)) {
        if (fd_ >= 0) inotify_add_watch(fd_, QFile::encodeName(file).constData(), IN_OPEN);
    }
    ~OpenWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Opened(int timeoutMs) const {
        pollfd p{fd_, POLLIN, 0};
        return fd_ >= 0 && poll(&p, 1, timeoutMs) == 1;
    }

private:
    int fd_;
};

// Starts the register offscreen on the data folder `folder` and waits until
// it has opened its database; false when it did not get that far.
bool StartProgram(QProcess& p, const QString& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OXR2_DATA"), folder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    const OpenWatch watch(folder + QStringLiteral("/OXRKBV.FDB"));
    p.start(QStringLiteral(OXR2_PATH), {});
    return p.waitForStarted(10000) && watch.Opened(20000);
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
        ASSERT_TRUE(StartProgram(p, tmp.path())) << "the program never opened its database";
        ::kill(static_cast<pid_t>(p.processId()), sig);
        ASSERT_TRUE(p.waitForFinished(10000)) << "still running after the signal";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 128 + sig);

        FbDatabase db;
        db.database = tmp.file(QStringLiteral("OXRKBV.FDB"));
        db.Open();
        EXPECT_EQ(db.Exec(QStringLiteral("SELECT COUNT(*) FROM LSKEEP")).rows[0][0].toInt(), 1);
    }
}

// Whatever the program writes in its data folder is for the folder's owner
// and group only: it runs, and starts gbak and rdx, with the mask 007.
TEST(ProgramFiles, TheProgramRunsWithAMaskThatKeepsOthersOut) {
    TempFolder tmp;
    MakeDatabases(tmp.path());
    QProcess p;
    ASSERT_TRUE(StartProgram(p, tmp.path())) << "the program never opened its database";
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
