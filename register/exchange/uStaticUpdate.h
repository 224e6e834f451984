#pragma once
// The static data update: fetches the numbered run files the static database
// has not applied yet from the Velmora server and applies them in run order,
// each in one transaction on the static connection.
//
// Local files, relative to the data folder (the current directory):
//   Import/Control.Txt   copy of the server's CONTROL.TXT, first line "N||M"
//   Import/<n>.OXR       run file of run n
#include "ExchangeProgress.h"
#include "dGlobal.h"

#include <QDateTime>
#include <QString>

namespace oxr {

class TFtpClient;

inline const QString kImportFolder = QStringLiteral("Import");
inline const QString kControlFile = QStringLiteral("Import/Control.Txt");
QString RunFilePath(int run);  // "Import/<run>.OXR"

// The menu item "Update Static/Lookup Database from Velmora": asks whether to
// look on the server, downloads CONTROL.TXT and the missing run files with
// IdFTP1 (static-data account), applies them with StaticImport and ends with
// the status box. Without a connection, or when the user declines, the run
// files already in Import are applied up to the run the kept control file names.
void bbrMenuUpdateVelmoraStatic(TdmGlobal& dm, IExchangeProgress& progress, TFtpClient& IdFTP1);

// Applies one run file to the static database of `dm`. With CheckVersion the
// file's run number (its name up to the first ".") must be the last applied
// run plus one; whatever CheckVersion says, the file's LIT_CTRL rows must name
// that run. Tables and columns the file names that the database lacks are
// added, and text columns too short for its values are widened, in a
// transaction of their own; then the rows are applied in one transaction,
// one such update at a time over every workstation. True when the file was
// applied and committed, or (with CheckVersion) another workstation applied
// the same run while this one waited for it.
bool StaticImport(TdmGlobal& dm, const QString& Path, bool CheckVersion, IExchangeProgress& progress);

// MAX(UPD_RUN) and MAX(LAST_UPD_DATE_TIME) of LIT_CTRL (run 0 and a null date
// when it is empty). Throws FbError.
struct TStaticRun {
    int run = 0;
    QDateTime updated;
};
TStaticRun ReadStaticRun(TdmGlobal& dm);

// The closing status text for the last applied run `run` of `updated`, as seen
// at `now`: the stale-data text once `updated` is 30 days old or more.
QString StaticStatusText(const QDateTime& updated, int run, const QDateTime& now);

}  // namespace oxr
