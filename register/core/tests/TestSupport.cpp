#include "TestSupport.h"

#include "uGlobal.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace oxr::test {

TempFolder::TempFolder()
    : dir_(QDir::tempPath() + QStringLiteral("/oxrtest-XXXXXX")), previous_(QDir::currentPath()) {
    if (!dir_.isValid()) ADD_FAILURE() << "cannot make a temporary folder";
    QDir::setCurrent(dir_.path());
}

TempFolder::~TempFolder() {
    QDir::setCurrent(previous_);
}

QByteArray TempFolder::read(const QString& name) const {
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QString TempFolder::write(const QString& name, const QByteArray& data) const {
    QFile f(file(name));
    if (f.open(QIODevice::WriteOnly)) f.write(data);
    return f.fileName();
}

QString SourceDir() {
    QString s = qEnvironmentVariable("OXR_SOURCE_DIR");
    return s.isEmpty() ? QStringLiteral(OXR_SOURCE_DIR_DEFAULT) : s;
}

int FileMode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

ScopedPrivateFileMode::ScopedPrivateFileMode() : previous_(UsePrivateFileMode()) {}

ScopedPrivateFileMode::~ScopedPrivateFileMode() {
    ::umask(static_cast<mode_t>(previous_));
}

}  // namespace oxr::test
