/*
 * Reads and writes the installation's contact row (SYS_ADDR where ADDR_NO is 0) through the
 * SQLMain connection of the data module. ReadContactDetails copies the row into a TContactDetails
 * field by field, and ContactRowExists only tests whether the row is there. WriteContactDetails
 * tries an UPDATE first and inserts row 0 only when no row was updated. Both statements bind the
 * same trimmed parameters, built by params.
 */
#include "ContactDetails.h"

#include "MaintenanceQuery.h"
#include "dGlobal.h"

namespace oxr {

namespace {
// Stored trimmed: the start-up check fills a new row with single blanks, which
// would otherwise lead what the user types (" Jan ...") into every file sent.
TQueryParams params(const TContactDetails& c) {
    // Each key matches a named parameter (":NAME" and so on) in both the UPDATE and the INSERT
    // below, so a field added here must be added to both statements.
    return {{QStringLiteral("NAME"), c.name.trimmed()},        {QStringLiteral("ADDR_1"), c.addr1.trimmed()},
            {QStringLiteral("ADDR_2"), c.addr2.trimmed()},     {QStringLiteral("ADDR_3"), c.addr3.trimmed()},
            {QStringLiteral("POST_CDE"), c.postCde.trimmed()}, {QStringLiteral("TEL_HOME"), c.telHome.trimmed()},
            {QStringLiteral("TEL_WRK"), c.telWrk.trimmed()},   {QStringLiteral("CELL_NO"), c.cellNo.trimmed()},
            {QStringLiteral("FAX_NO"), c.faxNo.trimmed()},     {QStringLiteral("E_MAIL"), c.eMail.trimmed()}};
}
}  // namespace

TContactDetails ReadContactDetails(TdmGlobal& dm) {
    TSQLQuery q;
    OpenQuery(q, dm.SQLMain, {QStringLiteral("SELECT * FROM SYS_ADDR WHERE ADDR_NO = 0")});
    TContactDetails c;
    // A missing row gives a result whose fields are all empty strings rather than an error.
    if (q.IsEmpty()) return c;
    // Reads one column as text by name, so each name must be a SYS_ADDR column selected by the
    // query.
    auto v = [&](const char* name) { return q.FieldByName(QString::fromLatin1(name)).toString(); };
    c.name = v("NAME");
    c.addr1 = v("ADDR_1");
    c.addr2 = v("ADDR_2");
    c.addr3 = v("ADDR_3");
    c.postCde = v("POST_CDE");
    c.telHome = v("TEL_HOME");
    c.telWrk = v("TEL_WRK");
    c.cellNo = v("CELL_NO");
    c.faxNo = v("FAX_NO");
    c.eMail = v("E_MAIL");
    return c;
}

bool ContactRowExists(TdmGlobal& dm) {
    TSQLQuery q;
    OpenQuery(q, dm.SQLMain, {QStringLiteral("SELECT ADDR_NO FROM SYS_ADDR WHERE ADDR_NO = 0")});
    return !q.IsEmpty();
}

void WriteContactDetails(TdmGlobal& dm, const TContactDetails& c) {
    const int rows =
        ExecQuery(dm.SQLMain,
                  QStringLiteral("UPDATE SYS_ADDR SET NAME = :NAME, ADDR_1 = :ADDR_1, ADDR_2 = :ADDR_2, "
                                 "ADDR_3 = :ADDR_3, POST_CDE = :POST_CDE, TEL_HOME = :TEL_HOME, "
                                 "TEL_WRK = :TEL_WRK, CELL_NO = :CELL_NO, FAX_NO = :FAX_NO, "
                                 "E_MAIL = :E_MAIL WHERE ADDR_NO = 0"),
                  params(c));
    // Exactly one updated row means row 0 existed; any other count, zero when the row is missing,
    // falls through to the insert of row 0.
    if (rows == 1) return;
    ExecQuery(
        dm.SQLMain,
        QStringLiteral("INSERT INTO SYS_ADDR (ADDR_NO, NAME, ADDR_1, ADDR_2, ADDR_3, POST_CDE, TEL_HOME, "
                       "TEL_WRK, CELL_NO, FAX_NO, E_MAIL) VALUES (0, :NAME, :ADDR_1, :ADDR_2, :ADDR_3, "
                       ":POST_CDE, :TEL_HOME, :TEL_WRK, :CELL_NO, :FAX_NO, :E_MAIL)"),
        params(c));
}

}  // namespace oxr
