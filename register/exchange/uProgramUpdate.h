#pragma once
// The program update: compares the running version with the server's
// OXR2.VERSION ("<version>=<size in bytes>"), fetches the new program into
// Update/ under the program's folder, checks it, and hands over to
// oxr2-upgrade, which swaps the files once the register has ended.
#include "ExchangeProgress.h"

#include <QString>
#include <optional>

namespace oxr {

class TFtpClient;

struct TProgramUpdateInput {
    TProgramUpdateInput(IExchangeProgress& p, TFtpClient& ftp) : progress(p), IdFTP1(ftp) {}
    IExchangeProgress& progress;
    TFtpClient& IdFTP1;
    bool silent = false;     // called by the main window at start-up: only questions and failures are shown
    QString programFile;     // the running program; its folder holds Update/ and oxr2-upgrade
    QString upgradeProgram;  // empty: oxr2-upgrade beside programFile
    qint64 registerPid = 0;  // the process oxr2-upgrade waits for
};

// The check. True when oxr2-upgrade was started: the register should end so
// that the new program can take its place.
bool bbrMenuCheckProgramUpdates(const TProgramUpdateInput& in);

// Size of the file at `path`, -1 when there is none.
qint64 FileSize(const QString& path);

// Versions compare as numbers, part by part ("2.4.1.10" is newer than
// "2.4.1.9"; a missing part is 0). Negative, 0 or positive; nothing when a
// part of either is no number.
std::optional<int> CompareVersions(const QString& a, const QString& b);

// The size question's megabytes: tenths, halves to even ("12.3" for 12345678).
QString MegabytesText(qint64 bytes);

// Update/OXR.CHK of the program folder: the day of the last check, "DD/MM/YYYY".
QString UpdateMarkerPath(const QString& programFolder);

}  // namespace oxr
