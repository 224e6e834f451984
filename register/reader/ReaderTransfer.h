#pragma once
// Handing a prepared program to the reader manager: "RDX.TXT" and "RDX.$$$"
// written in the data folder, then `rdx -s <paths> /nw` started and waited for.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace oxr {

inline constexpr char kReaderProgramFile[] = "RDX.TXT";
inline constexpr char kReaderDatabaseFile[] = "RDX.$$$";

// Writes "RDX.TXT" and, when database is given, "RDX.$$$" into folder, each
// through a temporary file and a rename. Without a database a stale "RDX.$$$"
// is deleted only with deleteStale (a preparation that loads animals found
// none); other preparations leave it alone. On failure the previous files
// stay as they were and error says which file could not be written.
bool WriteReaderFiles(const QString& folder, const QByteArray& program,
                      const std::optional<QByteArray>& database, bool deleteStale, QString* error);

// The reader manager's program: OXR2_RDX when set, else "rdx" next to this
// program.
QString ReaderManagerPath();

// The reader manager's data folder, where it leaves errors.dat: RDX_DATA when
// set, else ~/.local/share/rdx.
QString ReaderManagerDataFolder();

// The arguments of a send: "-s", the absolute paths of "RDX.TXT" and, when
// written, "RDX.$$$", then "/nw".
QStringList SendArguments(const QString& folder, bool withDatabase);

struct TReaderManagerResult {
    bool ok = false;
    QString error;  // rdx not started, or the text of the errors.dat it left
};

// Starts program with arguments and waits (the event loop keeps running). An
// errors.dat written in dataFolder during the run is a failure.
TReaderManagerResult RunReaderManager(const QString& program, const QStringList& arguments,
                                      const QString& dataFolder);

// True while RunReaderManager waits: the windows of the register then stay
// open (closing one would abandon the transfer half-way and leave its result
// unseen); the transfer is cancelled in the reader manager's own window.
bool ReaderManagerRunning();

// What a window of the register says when it is closed meanwhile.
QString ReaderManagerRunningMessage();

}  // namespace oxr
