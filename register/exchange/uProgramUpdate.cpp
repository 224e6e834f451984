/*
 * Checks the Velmora FTP server for a newer program build, downloads it when the user agrees, and
 * hands it to a separate upgrade program that swaps the files. Small helpers parse and compare
 * dotted version strings, format byte counts as megabytes and locate the marker file.
 * bbrMenuCheckProgramUpdates runs the steps in order: make sure the Update folder is writable and
 * the Internet is reachable, fetch the version file, compare versions, ask, download, verify size
 * and embedded version, ask again, then start the upgrader. The FTP client and progress display
 * come from the caller's input and are shared by every step, and each run that passes the first
 * two checks ends by writing the marker file.
 */
#include "uProgramUpdate.h"

#include "Dialogs.h"
#include "FtpClient.h"
#include "VelmoraServer.h"
#include "VersionNote.h"
#include "uGlobFunc.h"
#include "uVersion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QSaveFile>
#include <cmath>

namespace oxr {

namespace {

const QString kFtpFailed = QStringLiteral("FTP request failed");
const QString kDownloadFailed = QStringLiteral("The download have failed! Please try again.");
const QString kVersionFile = QStringLiteral("Update/OXR2.VERSION");
const QString kNewProgram = QStringLiteral("Update/OXR2.EXE");

// Gives nullopt when any dot-separated part is empty, non-numeric or negative, so "2.10.3" becomes
// {2,10,3} while "2..3" or "2.x" are rejected.
std::optional<QList<qint64>> versionParts(const QString& v) {
    QList<qint64> parts;
    for (const QString& p : v.trimmed().split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 n = p.trimmed().toLongLong(&ok);
        if (!ok || n < 0 || p.trimmed().isEmpty()) return std::nullopt;
        parts << n;
    }
    return parts;
}

// The first line of a file, at most 1 KiB of it (a version file can be anything).
QString firstLine(const QString& path) {
    // Returns an empty string when the file cannot be opened; Latin-1 decoding accepts any byte,
    // and CR and LF are stripped so a Windows line ends cleanly.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readLine(1024)).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
}

}  // namespace

// The -1 for a missing file cannot match an announced size, which is always positive by the time
// it is compared.
qint64 FileSize(const QString& path) {
    const QFileInfo fi(path);
    return fi.exists() ? fi.size() : -1;
}

// Parts are compared as numbers and missing trailing parts count as 0: "2.9" against "2.10" gives
// -1, and "2.1" equals "2.1.0".
std::optional<int> CompareVersions(const QString& a, const QString& b) {
    const auto pa = versionParts(a), pb = versionParts(b);
    if (!pa || !pb) return std::nullopt;
    for (qsizetype i = 0; i < qMax(pa->size(), pb->size()); ++i) {
        const qint64 x = pa->value(i, 0), y = pb->value(i, 0);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// Dividing by 100000 gives tenths of a decimal megabyte: 12,345,678 bytes is 123.46 tenths,
// rounded to 123, shown as "12.3"; the 'g' format drops a trailing zero, so 5,000,000 shows "5".
QString MegabytesText(qint64 bytes) {
    // std::nearbyint rounds halves to even in the default rounding mode.
    const double tenths = std::nearbyint(static_cast<double>(bytes) / 100000.0);
    return QString::number(tenths / 10.0, 'g', 16);
}

QString UpdateMarkerPath(const QString& programFolder) {
    return programFolder + QStringLiteral("/Update/OXR.CHK");
}

// Returns true only when the upgrade program was started.
bool bbrMenuCheckProgramUpdates(const TProgramUpdateInput& in) {
    const QDir folder = QFileInfo(in.programFile).absoluteDir();
    const QString current = ProgramVersion().fileVersion.trimmed();
    const QString versionFile = folder.filePath(kVersionFile);
    const QString newProgram = folder.filePath(kNewProgram);
    // mkpath creates Update when it is missing; an unwritable folder or a missing connection
    // returns early without writing the marker.
    if (!folder.mkpath(QStringLiteral("Update")) ||
        !QFileInfo(folder.filePath(QStringLiteral("Update"))).isWritable()) {
        if (!in.silent)
            Dialogs().Warning(QStringLiteral("The folder ") + folder.filePath(QStringLiteral("Update")) +
                              QStringLiteral(" cannot be written! No update can be fetched."));
        return false;
    }
    if (!IsConnectedToInternet()) {
        if (!in.silent) Dialogs().Warning(QStringLiteral("No Internet connection detected!"));
        return false;
    }
    bool started = false;
    try {
        // Removing the old copy first means the file existing after Get proves this download
        // succeeded.
        QFile::remove(versionFile);
        SetVelmoraAccount(in.IdFTP1, kStaticUser, kStaticPassword);
        in.IdFTP1.Connect();
        in.progress.SetInternalShow(true);
        in.IdFTP1.Get(QStringLiteral("OXR2.VERSION"), versionFile, true);
        if (QFileInfo::exists(versionFile)) {
            const QString line = firstLine(versionFile);
            // The line reads "version=size", such as "2.4.1=12345678"; without '=' the whole line
            // is the version.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            const QString server = (eq < 0 ? line : line.left(eq)).trimmed();
            const std::optional<int> order = CompareVersions(current, server);
            // A malformed line is thrown so that the catch below reports it as a failed request.
            if (!order) throw EFtpError(QStringLiteral("malformed version line"));
            // Zero or positive means the running version is the same as or newer than the
            // server's.
            if (*order >= 0) {
                if (!in.silent) Dialogs().Warning(QStringLiteral("Your application is up to date!"));
            } else {
                bool ok = false;
                // With no '=' the size stays 0 and the newer version is refused as malformed.
                const qint64 size = eq < 0 ? 0 : line.mid(eq + 1).trimmed().toLongLong(&ok);
                if (!ok || size <= 0) throw EFtpError(QStringLiteral("malformed version line"));
                if (Dialogs().MessageDlg(
                        QStringLiteral("A newer OXR version is available.\r\nThe files size is ") +
                            MegabytesText(size) + QStringLiteral(" Megabytes. Do you want to download it?"),
                        MsgType::Confirmation, mbYesNo) == mrYes) {
                    QFile::remove(newProgram);
                    // The gauge takes an int, so sizes beyond INT_MAX are clamped.
                    in.progress.ShowGauge(static_cast<int>(qMin<qint64>(size, INT_MAX)),
                                          QStringLiteral("Downloading OXR2 upgrade...."), 1);
                    in.progress.Repaint();
                    // Get keeps the data under a temporary name until the transfer is complete.
                    in.IdFTP1.Get(QStringLiteral("OXR2.EXE"), newProgram, true);
                    in.IdFTP1.Disconnect();
                    // The program is replaced only by one of the announced size
                    // whose version note names the announced version. Nothing
                    // downloaded runs before the user chose to install it.
                    if (FileSize(newProgram) != size ||
                        CompareVersions(EmbeddedVersion(newProgram), server) != 0) {
                        QFile::remove(newProgram);
                        Dialogs().Warning(kDownloadFailed);
                    } else if (Dialogs().MessageDlg(
                                   QStringLiteral(
                                       "The download was successful!\r\nDo you want to install the update?"),
                                   MsgType::Confirmation, mbYesNo) == mrYes) {
                        const QString name = QFileInfo(in.programFile).fileName();
                        const QString upgrade = in.upgradeProgram.isEmpty()
                                                    ? folder.filePath(QStringLiteral("oxr2-upgrade"))
                                                    : in.upgradeProgram;
                        // The upgrader receives the backup name, the current file name, the new
                        // program's path relative to the program folder, which is its working
                        // directory, and the running process id.
                        started = QProcess::startDetached(upgrade,
                                                          {name + QStringLiteral("_OLD"), name, kNewProgram,
                                                           QString::number(in.registerPid)},
                                                          folder.absolutePath());
                        if (!started)
                            Dialogs().Warning(
                                QStringLiteral("The upgrade program ") + upgrade +
                                QStringLiteral(" could not be started! The program was not updated."));
                    }
                }
            }
        }
    } catch (const std::exception&) {
        in.IdFTP1.Disconnect();
        in.progress.SetGaugeVisible(false);
        Dialogs().Warning(kFtpFailed);
    }
    in.IdFTP1.Disconnect();
    in.progress.SetGaugeVisible(false);
    // Every check that reached the server counts, whatever came of it.
    QSaveFile marker(UpdateMarkerPath(folder.absolutePath()));
    if (marker.open(QIODevice::WriteOnly)) {
        // The date is written in the C locale as dd/MM/yyyy with a CRLF ending; QSaveFile replaces
        // the marker only on commit.
        marker.write(QLocale::c().toString(Date(), QStringLiteral("dd/MM/yyyy")).toLatin1() + "\r\n");
        marker.commit();
    }
    return started;
}

}  // namespace oxr
