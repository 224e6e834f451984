#include "InstallLayout.h"

#include <QDir>
#include <QFileInfo>

// Set by the build: the private folders relative to the folder of the
// installed programs, and the build tree's own places.
#ifndef OXR_REL_PKGLIBDIR
#error OXR_REL_PKGLIBDIR must name the private program folder relative to the program folder
#endif

namespace oxr {

namespace {

QString installed(const char* relative) {
    return QDir::cleanPath(ProgramFolder() + QLatin1Char('/') + QLatin1String(relative));
}

}  // namespace

QString ProgramFolder() {
    static const QString folder =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
    return folder;
}

bool RunsInstalled() {
    // The engine configuration is the one part every installed program needs.
    static const bool yes =
        QFileInfo::exists(installed(OXR_REL_PKGLIBDIR) + QStringLiteral("/firebird/firebird.conf"));
    return yes;
}

QString EngineConfigFolder() {
    return RunsInstalled() ? installed(OXR_REL_PKGLIBDIR) + QStringLiteral("/firebird")
                           : QStringLiteral(OXR_BUILD_FIREBIRD_ROOT);
}

QString EngineHomeFolder() {
    return QStringLiteral(OXR_FIREBIRD_HOME);
}

QString DemoStaticDataFolder() {
    return RunsInstalled() ? installed(OXR_REL_PKGDATADIR) + QStringLiteral("/demo/static")
                           : QStringLiteral(OXR_SOURCE_DIR "/demo/static");
}

QString UserGuideFile() {
    return RunsInstalled() ? installed(OXR_REL_PKGDATADIR) + QStringLiteral("/guide/index.html")
                           : QStringLiteral(OXR_SOURCE_DIR "/doc/guide/index.html");
}

QString HelperProgram(const QString& name) {
    const QString beside = ProgramFolder() + QLatin1Char('/') + name;
    if (!RunsInstalled() || QFileInfo(beside).isExecutable()) return beside;
    return installed(OXR_REL_PKGLIBDIR) + QLatin1Char('/') + name;
}

}  // namespace oxr
