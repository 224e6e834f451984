/*
 * Provides shared helpers for the tests. TempFolder makes a unique temporary folder and makes it
 * the current directory until it is destroyed, then restores the previous one. FileMode reads
 * permission bits with stat, and ScopedPrivateFileMode puts back the umask that UsePrivateFileMode
 * replaced. OtherWorkstation opens its own attachment and keeps a transaction open after Hold. A
 * background thread then waits on a promise until stop sends commit or rollback, or until patience
 * runs out.
 */
#include "TestSupport.h"

#include "uGlobal.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace oxr::test {

TempFolder::TempFolder()
    : dir_(QDir::tempPath() + QStringLiteral("/oxrtest-XXXXXX")), previous_(QDir::currentPath()) {
    // ADD_FAILURE does not stop the test, so construction goes on even without a folder.
    if (!dir_.isValid()) ADD_FAILURE() << "cannot make a temporary folder";
    // Relative names used by the code under test, such as log files and database names, now
    // resolve inside this folder.
    QDir::setCurrent(dir_.path());
}

TempFolder::~TempFolder() {
    // The body runs before dir_ is destroyed, so the folder is removed only after it has stopped
    // being the current directory.
    QDir::setCurrent(previous_);
}

QByteArray TempFolder::read(const QString& name) const {
    QFile f(file(name));
    // A missing or unreadable file gives an empty array instead of a failure.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QString TempFolder::write(const QString& name, const QByteArray& data) const {
    QFile f(file(name));
    // A failed open is not reported; the path is returned either way.
    if (f.open(QIODevice::WriteOnly)) f.write(data);
    return f.fileName();
}

QString SourceDir() {
    QString s = qEnvironmentVariable("OXR_SOURCE_DIR");
    // An empty variable counts as unset and falls back to the build-time default.
    return s.isEmpty() ? QStringLiteral(OXR_SOURCE_DIR_DEFAULT) : s;
}

int FileMode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    // Drops the file-type bits and keeps permission, setuid, setgid and sticky bits: a regular
    // file with st_mode 0100600 gives 0600.
    return static_cast<int>(st.st_mode & 07777);
}

// The value UsePrivateFileMode returns is kept, and the destructor hands it back to umask.
ScopedPrivateFileMode::ScopedPrivateFileMode() : previous_(UsePrivateFileMode()) {}

ScopedPrivateFileMode::~ScopedPrivateFileMode() {
    ::umask(static_cast<mode_t>(previous_));
}

OtherWorkstation::OtherWorkstation(const QString& path) {
    db.database = path;
    // A separate attachment, so its transaction competes with the code under test the way another
    // workstation would.
    db.Open();
}

OtherWorkstation::~OtherWorkstation() {
    // Rolls back any held transaction while db is still alive, since members are destroyed after
    // this body.
    Release();
}

void OtherWorkstation::Hold(const QString& sql, const std::vector<std::pair<QString, Variant>>& params,
                            std::chrono::milliseconds patience, bool thenCommit) {
    // Later Hold calls add their statements to the same open transaction.
    if (!db.InTransaction()) db.StartTransaction();
    db.Exec(sql, params);
    // Only the first Hold of a round starts the timer thread, so later calls keep the first call's
    // patience and thenCommit.
    if (holder_.joinable()) return;
    // A promise's value can be set only once, so each round needs a fresh one.
    end_ = std::promise<bool>();
    holder_ = std::thread([this, patience, thenCommit, ended = end_.get_future()]() mutable {
        // If stop supplied a value before patience ran out, that value decides; on timeout
        // thenCommit decides.
        const bool commit =
            ended.wait_for(patience) == std::future_status::ready ? ended.get() : thenCommit;
        try {
            if (commit)
                db.Commit();
            else
                db.Rollback();
        } catch (const FbError&) {}
    });
}

void OtherWorkstation::stop(bool commit) {
    // With no thread (no Hold yet, or already stopped) there is nothing to end, so Commit after
    // Release does nothing.
    if (!holder_.joinable()) return;
    end_.set_value(commit);
    // Joining leaves holder_ not joinable, so the next Hold starts a new round.
    holder_.join();
}

void OtherWorkstation::Commit() {
    stop(true);
}

void OtherWorkstation::Release() {
    stop(false);
}

}  // namespace oxr::test
