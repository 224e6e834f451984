// The register program ends on SIGTERM or Ctrl-C the way closing its main
// window does, with the database left whole.
#include "DbFixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <filesystem>

namespace oxr::test {
namespace {

// True once the process holds the register database open. A signal sent from
// its start on is held back until the program's own handlers are in place.
bool holdsDatabase(qint64 pid, const QString& file) {
    const std::string target = QFileInfo(file).canonicalFilePath().toStdString();
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        if (std::filesystem::read_symlink(fd.path(), ec) == target) return true;
    return false;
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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OXR2_DATA"), tmp.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(OXR2_PATH), {});
        ASSERT_TRUE(p.waitForStarted(10000));
        QElapsedTimer t;
        t.start();
        while (!holdsDatabase(p.processId(), tmp.file(QStringLiteral("OXRKBV.FDB"))) && t.elapsed() < 20000)
            QThread::msleep(50);
        ASSERT_TRUE(holdsDatabase(p.processId(), tmp.file(QStringLiteral("OXRKBV.FDB"))));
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

}  // namespace
}  // namespace oxr::test
