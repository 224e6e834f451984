#pragma once
// Shared by the register's tests: a temporary folder that is also the current
// directory while it lives (the program works in its data folder the same way).
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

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

}  // namespace oxr::test
