#pragma once
// Shared by the register's tests: a temporary folder that is also the current
// directory while it lives (the program works in its data folder the same way).
#include "FbDatabase.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <future>
#include <ostream>
#include <thread>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace oxr::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    QByteArray read(const QString& name) const;
    QString write(const QString& name, const QByteArray& data) const;  // the file's path

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Path of the repository (for scripts and fixtures in testdata/).
QString SourceDir();

// The permission bits of a file, -1 when there is none.
int FileMode(const QString& path);

// The file mode mask the programs set at their start (UsePrivateFileMode),
// while it lives.
class ScopedPrivateFileMode {
public:
    ScopedPrivateFileMode();
    ~ScopedPrivateFileMode();
    ScopedPrivateFileMode(const ScopedPrivateFileMode&) = delete;
    ScopedPrivateFileMode& operator=(const ScopedPrivateFileMode&) = delete;

private:
    unsigned previous_;
};

// Another workstation on the same database: an attachment of its own whose
// transaction holds the rows its statements wrote until Release, or at the
// latest until `patience` has passed from Hold, so that code which would wait
// for it without end fails its test instead of hanging it.
class OtherWorkstation {
public:
    explicit OtherWorkstation(const QString& path);
    ~OtherWorkstation();
    // Runs `sql` in the open transaction (started when there is none). When
    // patience runs out the transaction rolls back, or with `thenCommit`
    // commits (a workstation that finishes while another waits for it).
    void Hold(const QString& sql, const std::vector<std::pair<QString, Variant>>& params = {},
              std::chrono::milliseconds patience = std::chrono::milliseconds(3000), bool thenCommit = false);
    void Commit();   // ends the transaction, keeping what it wrote
    void Release();  // ends it, rolling back
    FbDatabase db;

private:
    void stop(bool commit);
    std::promise<bool> end_;  // true: commit
    std::thread holder_;
};

}  // namespace oxr::test
