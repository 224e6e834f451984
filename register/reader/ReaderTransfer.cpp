/*
 * Writes the reader's program and database files, finds the reader manager and its data folder,
 * starts it on the files, and judges the run by whether its errors.dat changed. WriteReaderFiles
 * must come first, and SendArguments must name the same folder, so the manager is started on the
 * files just written. A file-scope counter is raised while RunReaderManager waits, so windows can
 * refuse to close during a transfer.
 */
#include "ReaderTransfer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "execwait.h"

namespace oxr {

namespace {

// Writes path + ".tmp" completely; false (and nothing left) when it fails.
bool WriteTemporary(const QString& path, const QByteArray& bytes) {
    // The temporary sits beside the target, in the same folder, so the later rename never has to
    // move it to another filesystem.
    QFile f(path + QStringLiteral(".tmp"));
    // These calls short-circuit: a failed open skips the write, and a short write counts as a
    // failure just like an error does.
    const bool ok =
        f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
    f.close();
    if (!ok) f.remove();
    return ok;
}

// Replaces path by its temporary file in one step.
bool Replace(const QString& path) {
    // On this platform rename replaces an existing target, so readers of path see either the old
    // file or the new one.
    return std::rename(QFile::encodeName(path + QStringLiteral(".tmp")).constData(),
                       QFile::encodeName(path).constData()) == 0;
}

// Two stamps are equal only when existence, modification time and size all match; a missing file
// gives the default stamp.
struct TFileStamp {
    bool exists = false;
    QDateTime modified;
    qint64 size = 0;
    bool operator==(const TFileStamp&) const = default;
};

TFileStamp Stamp(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.exists()) return {};
    return {true, fi.lastModified(), fi.size()};
}

}  // namespace

bool WriteReaderFiles(const QString& folder, const QByteArray& program,
                      const std::optional<QByteArray>& database, bool deleteStale, QString* error) {
    const QDir dir(folder);
    const QString programPath = dir.absoluteFilePath(QString::fromLatin1(kReaderProgramFile));
    const QString databasePath = dir.absoluteFilePath(QString::fromLatin1(kReaderDatabaseFile));
    // Both temporaries are removed whichever one was written. The lambda returns false so each
    // failing step can end with return fail(...).
    auto fail = [&](const QString& path) {
        QFile::remove(programPath + QStringLiteral(".tmp"));
        QFile::remove(databasePath + QStringLiteral(".tmp"));
        if (error) *error = QStringLiteral("The file %1 could not be written.").arg(path);
        return false;
    };
    // Both files are complete before either replaces its previous version, so
    // a failed write leaves the previous pair.
    if (!WriteTemporary(programPath, program)) return fail(programPath);
    if (database && !WriteTemporary(databasePath, *database)) return fail(databasePath);
    // The database is renamed before the program. Without one, an absent RDX.$$$ is not a failure,
    // because removal is only tried when the file exists.
    if (database) {
        if (!Replace(databasePath)) return fail(databasePath);
    } else if (deleteStale && QFile::exists(databasePath) && !QFile::remove(databasePath)) {
        return fail(databasePath);
    }
    if (!Replace(programPath)) return fail(programPath);
    return true;
}

QString ReaderManagerPath() {
    const QString set = qEnvironmentVariable("OXR2_RDX");
    if (!set.isEmpty()) return set;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("rdx"));
}

QString ReaderManagerDataFolder() {
    QString set = qEnvironmentVariable("RDX_DATA");
    while (set.size() > 1 && set.endsWith(u'/')) set.chop(1);
    if (!set.isEmpty()) return set;
    return QDir::homePath() + QStringLiteral("/.local/share/rdx");
}

QStringList SendArguments(const QString& folder, bool withDatabase) {
    // The paths are made absolute because the manager runs as another process, whose working
    // directory need not be ours.
    const QDir dir(QDir(folder).absolutePath());
    QStringList args{QStringLiteral("-s"), dir.absoluteFilePath(QString::fromLatin1(kReaderProgramFile))};
    if (withDatabase) args << dir.absoluteFilePath(QString::fromLatin1(kReaderDatabaseFile));
    args << QStringLiteral("/nw");
    return args;
}

namespace {
int running = 0;  // the UI thread's only: the waits nest only through its event loop
}  // namespace

bool ReaderManagerRunning() {
    return running > 0;
}

QString ReaderManagerRunningMessage() {
    return QStringLiteral(
        "Please complete the current operation before closing the form\r\r"
        "The RDX 3000 reader is being loaded or read: wait until the RDX Manager has finished, or cancel "
        "the transfer in its window.");
}

TReaderManagerResult RunReaderManager(const QString& program, const QStringList& arguments,
                                      const QString& dataFolder) {
    // Done's destructor lowers the counter on every return path below.
    ++running;
    struct Done {
        ~Done() { --running; }
    } done;
    TReaderManagerResult r;
    const QString errorsPath = QDir(dataFolder).absoluteFilePath(QStringLiteral("errors.dat"));
    // The stamp is taken before the run, so an errors.dat left by an earlier run and not touched
    // now does not count as a failure.
    const TFileStamp before = Stamp(errorsPath);
    int exitCode = -1;
    if (!QFileInfo(program).isExecutable() || !ExecAppWait(program, arguments, false, &exitCode)) {
        r.error = QStringLiteral("The reader manager %1 could not be started.").arg(program);
        return r;
    }
    const TFileStamp after = Stamp(errorsPath);
    // If errors.dat was missing before and present after, the run failed. If it was present before
    // with the same time and size after, the run succeeded.
    if (after.exists && !(after == before)) {
        QFile f(errorsPath);
        QString text;
        // If the file cannot be opened, or holds only blanks, the generic message below is used
        // instead.
        if (f.open(QIODevice::ReadOnly)) text = QString::fromLatin1(f.readAll()).trimmed();
        r.error = text.isEmpty() ? QStringLiteral("The reader manager reported an error.") : text;
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace oxr
