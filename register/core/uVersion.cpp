/*
 * Keeps the program's version information in a replaceable static and builds two texts from it:
 * the About text and the report heading. The About text always ends with a line from the static
 * database's LIT_CTRL table. That line is built even without version information, and it falls
 * back to placeholders when the database is unreachable.
 */
#include "uVersion.h"

#include "VersionNote.h"
#include "dGlobal.h"

#include <QLocale>

#ifndef OXR_FILE_VERSION
// Used when the build defines no version.
#define OXR_FILE_VERSION "2.0.0.0"
#endif

namespace oxr {

namespace {
// Read from the program file by the program update of an older register.
OXR_VERSION_NOTE(OXR_FILE_VERSION);

VersionInfo& current() {
    static VersionInfo v{QStringLiteral("Herdvane"), QStringLiteral("Herdvane 2"),
                         QStringLiteral("Herdvane 2 Livestock Register"), QStringLiteral(OXR_FILE_VERSION),
                         QStringLiteral("Copyright (C) Herdvane")};
    return v;
}

// The line reads the latest update date and run from LIT_CTRL. When the connection is closed, or
// the query fails, it falls back to an empty date and run "0", giving "Static data:  (Run: 0)".
// With run 12 and no date it gives "Static data:  (Run: 12)".
QString staticDataLine(TdmGlobal& dm) {
    QString date, run = QStringLiteral("0");
    if (dm.SQLLookup.Connected()) {
        try {
            const ResultSet rs =
                dm.SQLLookup.Exec(QStringLiteral("SELECT MAX(LIT_CTRL.LAST_UPD_DATE_TIME) AS UPD, "
                                                 "MAX(LIT_CTRL.UPD_RUN) AS UPD_RUN FROM LIT_CTRL"));
            if (!rs.rows.empty()) {
                const Variant& upd = rs.rows[0][0];
                // The C locale keeps the month abbreviation in English whatever the system locale
                // is.
                if (!upd.isNull()) date = QLocale::c().toString(upd.toDate(), QStringLiteral("dd MMM yyyy"));
                const Variant& r = rs.rows[0][1];
                if (!r.isNull()) run = r.toString();
            }
        } catch (const FbError&) {}
    }
    return QStringLiteral("Static data: ") + date + QStringLiteral(" (Run: ") + run + QLatin1Char(')');
}
}  // namespace

const VersionInfo& ProgramVersion() {
    return current();
}
void SetProgramVersion(const VersionInfo& info) {
    current() = info;
}

QString Get_Version(TdmGlobal& dm, bool Simple) {
    const VersionInfo& v = ProgramVersion();
    QString text;
    // Without version information only the static data line is returned, with no CR LF before it.
    if (v.present()) {
        if (Simple) {
            text = v.fileVersion.trimmed();
        } else {
            text = v.companyName + QStringLiteral("\r\n") + v.productName + QStringLiteral("\r\n") +
                   v.fileDescription + QStringLiteral("\r\nVersion ") + v.fileVersion.trimmed() +
                   QStringLiteral("\r\n") + v.legalCopyright;
        }
        text += QStringLiteral("\r\n");
    }
    return text + staticDataLine(dm);
}

QString Get_Report_Heading() {
    const VersionInfo& v = ProgramVersion();
    if (!v.present()) return {};
    // The version here is not trimmed, unlike in Get_Version.
    return v.fileDescription + QStringLiteral(" (") + v.fileVersion + QLatin1Char(')');
}

}  // namespace oxr
