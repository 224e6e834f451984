/*
 * Swaps the register's program file for a downloaded one and starts it, undoing a partial swap
 * when a step fails. RunUpgrade waits for the register process to end, copies the new program
 * beside the current file as "<current>.new", renames the current file to the old name, renames
 * the copy into place and starts it detached with "UPDATED" in the program folder. A caller can
 * supply its own rename in place of QFile::rename. Each failure returns a message for the user.
 */
#include "uUpgrade.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <csignal>

namespace oxr {

namespace {

// Signal 0 sends nothing and only checks that the process exists; EPERM means it exists under
// another user, so it still counts as running. A pid of 0 or less reads as ended, so the wait is
// skipped.
bool running(qint64 pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

}  // namespace

TUpgradeResult RunUpgrade(const TUpgradeInput& in) {
    const QDir dir(in.folder);
    const QString oldPath = dir.filePath(in.oldName), current = dir.filePath(in.currentName),
                  fresh = dir.filePath(in.newName), staged = current + QStringLiteral(".new");
    const auto rename =
        in.rename ? in.rename : [](const QString& a, const QString& b) { return QFile::rename(a, b); };
    const QString unchanged = QStringLiteral(" The program was not updated.");

    // Polls every 100 ms; the default 120000 ms allows about 1200 checks.
    QDeadlineTimer deadline(in.waitMilliseconds);
    while (running(in.registerPid) && !deadline.hasExpired()) QThread::msleep(100);
    if (running(in.registerPid)) return {false, QStringLiteral("The register is still running.") + unchanged};
    if (!QFile::exists(fresh))
        return {false,
                QStringLiteral("The new program ") + fresh + QStringLiteral(" is missing.") + unchanged};

    // Beside the program first, so that the swap is two renames in one folder.
    QFile::remove(staged);
    // QFile::copy and QFile::rename do not overwrite, which is why the staged copy and the old
    // name are removed first.
    if (!QFile::copy(fresh, staged))
        return {false, QStringLiteral("Cannot copy ") + fresh + QLatin1Char('.') + unchanged};
    // Keeps the current file's permissions and adds execute for the owner, so the copy can be
    // started.
    QFile::setPermissions(staged, QFile::permissions(current) | QFile::ExeOwner | QFile::ExeUser);
    QFile::remove(oldPath);
    if (!rename(current, oldPath)) {
        QFile::remove(staged);
        return {false, QStringLiteral("Cannot rename ") + current + QLatin1Char('.') + unchanged};
    }
    const QString restored = QStringLiteral(" The previous program was put back.");
    // Clears the staged copy and whatever is at the program name, then renames the kept program
    // back.
    if (!rename(staged, current)) {
        QFile::remove(staged);
        QFile::remove(current);
        rename(oldPath, current);
        return {false, QStringLiteral("Cannot put the new program in place.") + restored};
    }
    // If the start fails, the new file is dropped and the kept program returns to its name.
    if (!QProcess::startDetached(current, {QStringLiteral("UPDATED")}, dir.absolutePath())) {
        QFile::remove(current);
        rename(oldPath, current);
        return {false, QStringLiteral("The new program does not start.") + restored};
    }
    return {true, {}};
}

}  // namespace oxr
