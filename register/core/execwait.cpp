#include "execwait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <cerrno>
#include <memory>

namespace oxr {

namespace {
QString unquoted(const QString& app) {
    const QString t = app.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        return t.mid(1, t.size() - 2);
    return t;
}

bool execWait(const QString& AppName, const QStringList& Args, bool tied, int* ExitCode) {
    if (ExitCode) *ExitCode = -1;
    const QString program = unquoted(AppName);
    if (program.isEmpty()) return false;

    auto p = std::make_unique<QProcess>();
    p->setProgram(program);
    p->setArguments(Args);
    // Nobody reads the child's output; unread output would pile up in memory.
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    p->setStandardInputFile(QProcess::nullDevice());
    if (tied) {
        const pid_t parent = ::getpid();
        p->setChildProcessModifier([parent] {
            // In the child before the program starts: a register that ended
            // before this line would never send the signal, hence the check.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
        });
    }
    p->start();
    if (!p->waitForStarted(-1)) return false;

    if (QCoreApplication::instance()) {
        QEventLoop loop;
        QObject::connect(p.get(), &QProcess::finished, &loop, &QEventLoop::quit);
        // finished is only delivered by an event loop, so checking the state
        // after connecting cannot miss it. Quitting the application ends
        // this loop too.
        if (p->state() != QProcess::NotRunning) loop.exec();
        if (p->state() != QProcess::NotRunning) {
            // The application is ending. Destroying the QProcess would kill the
            // program, so an untied one is left to run on its own.
            if (!tied) (void)p.release();
            return true;
        }
    } else {
        p->waitForFinished(-1);
    }
    if (ExitCode && p->exitStatus() == QProcess::NormalExit) *ExitCode = p->exitCode();
    return true;
}

}  // namespace

bool ExecAppWait(const QString& AppName, const QStringList& Args, bool Visible, int* ExitCode) {
    Q_UNUSED(Visible);
    return execWait(AppName, Args, false, ExitCode);
}

bool ExecAppWaitTied(const QString& AppName, const QStringList& Args, int* ExitCode) {
    return execWait(AppName, Args, true, ExitCode);
}

bool ExecAppWait(const QString& AppName, const QString& Params, bool Visible, int* ExitCode) {
    return ExecAppWait(AppName, QProcess::splitCommand(Params), Visible, ExitCode);
}

bool ProcessRunning(qint64 processId) {
    if (processId <= 0) return false;
    if (::kill(static_cast<pid_t>(processId), 0) != 0 && errno != EPERM) return false;
    // A zombie has ended; its state is the field after the parenthesised name.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close >= 0 && close + 2 < line.size() && (line[close + 2] == 'Z' || line[close + 2] == 'X'))
            return false;
    }
    return true;
}

bool ExecAppNoWait(TShellExecuteInfo& ShellExInfo, const QString& AppName, const QStringList& Args) {
    ShellExInfo.program = unquoted(AppName);
    ShellExInfo.arguments = Args;
    ShellExInfo.visible = true;
    ShellExInfo.processId = 0;
    if (ShellExInfo.program.isEmpty()) return false;

    QProcess p;
    p.setProgram(ShellExInfo.program);
    p.setArguments(ShellExInfo.arguments);
    if (!ShellExInfo.workingDirectory.isEmpty()) p.setWorkingDirectory(ShellExInfo.workingDirectory);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!p.startDetached(&pid)) return false;
    ShellExInfo.processId = pid;

    // Wait up to 100 ms for an early end, keeping the event loop alive.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 100) {
        if (!ProcessRunning(pid)) return false;
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return ProcessRunning(pid);
}

bool ExecAppNoWait(TShellExecuteInfo& ShellExInfo, const QString& AppName, const QString& Params) {
    return ExecAppNoWait(ShellExInfo, AppName, QProcess::splitCommand(Params));
}

}  // namespace oxr
