/*
 * Holds this run's start options and data folder in function-local statics, reached only through
 * accessor functions, so tests can swap them with the setters. ParseCommandLine turns the
 * command-line words into a TStartOptions. DataFolder looks for the folder in a fixed order: the
 * folder set for the run, then the environment, then the remembered choice file, then the home
 * default. RememberDataFolder writes that choice file, and UsePrivateFileMode sets the
 * process-wide file mask.
 */
#include "uGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace oxr {

bool TStartOptions::HasParam(const QString& word) const {
    for (const QString& p : params)
        if (p.compare(word, Qt::CaseInsensitive) == 0) return true;
    return false;
}

TStartOptions ParseCommandLine(const QStringList& params) {
    TStartOptions o;
    o.params = params;
    if (params.size() == 2 && params[0].contains(QStringLiteral("DB_NAME=")) &&
        params[1].contains(QStringLiteral("ST_NAME="))) {
        o.multiUser = true;
        auto value = [](const QString& p) { return p.mid(p.indexOf(QLatin1Char('=')) + 1, 100).trimmed(); };
        o.mainDb = value(params[0]);
        o.staticDb = value(params[1]);
    }
    if (!params.isEmpty()) {
        o.noCheckDigit = params[0] == QStringLiteral("NOCHECKDIGIT");
        o.kcr = params[0].toUpper() == QStringLiteral("KCR");
    }
    return o;
}

namespace {
// Built on first call, so other files' static initialisers can never read an unconstructed object.
TStartOptions& current() {
    static TStartOptions o;
    return o;
}
}  // namespace

const TStartOptions& StartOptions() {
    return current();
}
void SetStartOptions(const TStartOptions& options) {
    current() = options;
}

namespace {
QString& runDataFolder() {
    static QString folder;
    return folder;
}
}  // namespace

QString DataFolder() {
    // An empty run folder means none was set, and the lookup goes on.
    if (!runDataFolder().isEmpty()) return runDataFolder();
    QString env = qEnvironmentVariable("OXR2_DATA");
    if (!env.isEmpty()) return QDir(env).absolutePath();
    QFile chosen(DataFolderChoiceFile());
    if (chosen.open(QIODevice::ReadOnly)) {
        const QString line = QString::fromUtf8(chosen.readLine()).trimmed();
        // Only the file's first line is read, and only an absolute path is taken. A relative or
        // blank line falls through to the home default.
        if (!line.isEmpty() && QDir::isAbsolutePath(line)) return QDir::cleanPath(line);
    }
    return QDir::homePath() + QStringLiteral("/.local/share/oxr2");
}

void SetDataFolder(const QString& folder) {
    // An empty folder clears the run folder, so DataFolder goes back to its lookup.
    runDataFolder() = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

QString DataFolderChoiceFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/oxr2/data-folder");
}

bool RememberDataFolder(const QString& folder) {
    const QString path = DataFolderChoiceFile();
    // The parent folder must exist before QSaveFile can write. QSaveFile writes to a temporary
    // file that commit renames, so a failed write leaves the previous choice in place.
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(QDir(folder).absolutePath().toUtf8() + '\n');
    return f.commit();
}

unsigned UsePrivateFileMode() {
    // umask is process-wide and returns the mask it replaced. It only affects files and folders
    // created after this call.
    return static_cast<unsigned>(::umask(kPrivateUmask));
}

}  // namespace oxr
