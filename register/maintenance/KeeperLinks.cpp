/*
 * Reads and writes the keeper links held in LSKEEP and the herd exclusions in HERD_EXCLUDE on
 * dm.SQLMain, and matches them against the keeper, herd and establishment rows read on
 * dm.SQLLookup. Each linked keeper is looked up in LIT_LSKEEP, and a keeper no longer found there
 * is reported by key instead of being dropped without notice. Herd lists are built by appendHerds,
 * which skips any herd whose trimmed HERD_ID is in an exclusion set read once per call; the list
 * is then sorted by its shown text. LinkKeeper, UnlinkKeeper and ExcludeHerd write inside the
 * caller's transaction, while the two Delete functions run one of them in a transaction of their
 * own through deleteLink.
 */
#include "KeeperLinks.h"

#include "Dialogs.h"
#include "MaintenanceQuery.h"
#include "TTransaction.h"
#include "dGlobal.h"
#include "uSQLStateMents.h"

#include <QSet>
#include <algorithm>

namespace oxr {

namespace {

// Returns the column as text without trimming, so callers trim where they compare or show it.
QString field(const TSQLQuery& q, const char* name) {
    return q.FieldByName(QString::fromLatin1(name)).toString();
}

// A NULL column becomes -1, the same value TListEntry uses for no key, so a missing HERD_EDI or
// LSKEEP_EDI is never read as 0.
int intField(const TSQLQuery& q, const char* name) {
    const Variant& v = q.FieldByName(QString::fromLatin1(name));
    return v.isNull() ? -1 : static_cast<int>(v.toInt());
}

// IDs are trimmed here and in appendHerds, so padding in either table does not stop a match.
QSet<QString> excludedHerds(TdmGlobal& dm) {
    TSQLQuery q;
    OpenQuery(q, dm.SQLMain, {QStringLiteral("SELECT HERD_ID FROM HERD_EXCLUDE")});
    QSet<QString> ids;
    for (q.First(); !q.Eof(); q.Next()) ids.insert(field(q, "HERD_ID").trimmed());
    return ids;
}

// The herds of one keeper not excluded; `withKeeper` puts the keeper's name first.
void appendHerds(TdmGlobal& dm, TSQLQuery& q, int lsKeepEdi, const QSet<QString>& excluded, bool withKeeper,
                 TListEntries& out) {
    QStringList sql;
    // The caller passes the query in, so AllLinkedHerds can reuse one object for every keeper;
    // OpenQuery closes it first, and the Close below leaves it closed.
    OpenQuery(q, dm.SQLLookup, BuildSQLStatements(sql, SqlStatement::HerdLink, lsKeepEdi));
    for (q.First(); !q.Eof(); q.Next()) {
        if (excluded.contains(field(q, "HERD_ID").trimmed())) continue;
        // Example: ESTAB_NAME "Hillside  " and SB_CDE " AB1" give "Hillside (AB1)"; with
        // withKeeper and FULL_NAME "Keeper A" the text becomes "Keeper A Hillside (AB1)".
        QString text = field(q, "ESTAB_NAME").trimmed() + QStringLiteral(" (") +
                       field(q, "SB_CDE").trimmed() + QLatin1Char(')');
        if (withKeeper) text = field(q, "FULL_NAME").trimmed() + QLatin1Char(' ') + text;
        out.push_back({text, intField(q, "HERD_EDI")});
    }
    q.Close();
}

// The sort is stable, so entries with equal text keep the order the queries returned. QString
// comparison goes by code unit, so upper case sorts before lower case.
void sortByText(TListEntries& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TListEntry& a, const TListEntry& b) { return a.text < b.text; });
}

}  // namespace

// LSKEEP rows come from SQLMain, and each key is looked up in LIT_LSKEEP on SQLLookup.
TLinkedKeepers ReadLinkedKeepers(TdmGlobal& dm) {
    TLinkedKeepers result;
    TSQLQuery linked, lookup;
    OpenQuery(linked, dm.SQLMain, {QStringLiteral("SELECT * FROM LSKEEP")});
    // The lookup statement is set once; only its parameter changes inside the loop.
    lookup.SetConnection(&dm.SQLLookup);
    lookup.SQL = QStringList{
        QStringLiteral("SELECT LSKEEP_EDI, FULL_NAME FROM LIT_LSKEEP WHERE LSKEEP_KEY = :LSKEEP_KEY")};
    for (linked.First(); !linked.Eof(); linked.Next()) {
        const QString key = field(linked, "LSKEEP_KEY");
        lookup.SetParam(QStringLiteral("LSKEEP_KEY"), key);
        lookup.Open();
        // An unmatched key goes to missingKeys and gets no entry, so keys[i] is always the
        // LSKEEP_KEY of keepers[i].
        if (lookup.IsEmpty()) {
            result.missingKeys << key;
            continue;
        }
        result.keepers.push_back({field(lookup, "FULL_NAME"), intField(lookup, "LSKEEP_EDI")});
        result.keys << key;
    }
    return result;
}

// Built from the key alone, so it can be shown once for each entry of missingKeys; the two
// carriage returns leave a blank line before the request.
QString KeeperMissingMessage(const QString& lsKeepKey) {
    return QStringLiteral("Livestock Keeper ") + lsKeepKey +
           QStringLiteral(" is no longer available on Velmora2!\r\r") +
           QStringLiteral("Please take this up with DAZ!");
}

TListEntries KeeperHerds(TdmGlobal& dm, int lsKeepEdi) {
    TListEntries herds;
    TSQLQuery q;
    // The exclusions are read on every call, so each list reflects the current HERD_EXCLUDE.
    appendHerds(dm, q, lsKeepEdi, excludedHerds(dm), false, herds);
    sortByText(herds);
    return herds;
}

TListEntries AllLinkedHerds(TdmGlobal& dm) {
    // The exclusions are read once and shared by every keeper. Each keeper's herds are added to
    // one list that is sorted at the end, and because every text begins with the keeper's name,
    // the sort groups herds by keeper.
    const QSet<QString> excluded = excludedHerds(dm);
    TSQLQuery keepers, q;
    OpenQuery(keepers, dm.SQLMain, {QStringLiteral("SELECT LSKEEP_EDI FROM LSKEEP")});
    TListEntries herds;
    for (keepers.First(); !keepers.Eof(); keepers.Next())
        appendHerds(dm, q, intField(keepers, "LSKEEP_EDI"), excluded, true, herds);
    sortByText(herds);
    return herds;
}

// Lengths are counted after trimming. A key of exactly eight characters takes priority over the
// other fields; otherwise the name counts at four or more characters and the ID at six or more.
// Example: name "Mole" and ID "12345" give n=4 and i=5, so variant 2; ID "123456" would make it 3.
int LsKeepVariant(const QString& name, const QString& id, const QString& key) {
    const qsizetype n = name.trimmed().size();
    const qsizetype i = id.trimmed().size();
    if (key.trimmed().size() == 8) return 4;
    if (n >= 4 && i >= 6) return 3;
    if (n >= 4) return 2;
    if (i >= 6) return 1;
    return 0;
}

TListEntries SearchKeepers(TdmGlobal& dm, const QString& name, const QString& id, const QString& key) {
    const int variant = LsKeepVariant(name, id, key);
    TListEntries found;
    // Variant 0 returns an empty list without touching the database.
    if (variant == 0) return found;
    TSQLQuery q;
    QStringList sql;
    TQueryParams params;
    // Only the parameters the chosen variant uses are bound, all upper-cased; the key is also
    // trimmed.
    if (variant == 4) params.push_back({QStringLiteral("KEY"), key.trimmed().toUpper()});
    if (variant == 2 || variant == 3) params.push_back({QStringLiteral("NAME"), name.toUpper()});
    if (variant == 1 || variant == 3) params.push_back({QStringLiteral("ID"), id.toUpper()});
    OpenQuery(q, dm.SQLLookup, BuildSQLStatements(sql, SqlStatement::LsKeep, variant), params);
    for (q.First(); !q.Eof(); q.Next()) found.push_back({field(q, "FULL_NAME"), intField(q, "LSKEEP_EDI")});
    return found;
}

// A missing keeper or a column the table lacks gives an empty value rather than an error, so the
// window always gets the same twelve captions.
TDetailFields KeeperDetail(TdmGlobal& dm, int lsKeepEdi) {
    TSQLQuery q;
    OpenQuery(q, dm.SQLLookup, {QStringLiteral("SELECT * FROM LIT_LSKEEP WHERE LSKEEP_EDI = :LSKEEP_EDI")},
              {{QStringLiteral("LSKEEP_EDI"), lsKeepEdi}});
    auto v = [&](const char* name) {
        return q.IsEmpty() || !q.HasField(QString::fromLatin1(name)) ? QString() : field(q, name).trimmed();
    };
    // Empty parts are removed before joining, so a blank POST_ADDR_2 gives "Box 1, Town" rather
    // than "Box 1, , Town".
    auto join = [](QStringList parts) {
        parts.removeAll(QString());
        return parts.join(QStringLiteral(", "));
    };
    return {
        {QStringLiteral("Livestock Keeper Key"), v("LSKEEP_KEY")},
        {QStringLiteral("ID"), v("ID_NO")},
        {QStringLiteral("Surname"), v("SURNAME")},
        {QStringLiteral("First Names"), join({v("FIRST_NAMES"), v("INITIALS")})},
        {QStringLiteral("Postal Address"),
         join({v("POST_ADDR_1"), v("POST_ADDR_2"), v("POST_ADDR_3"), v("POST_ADDR_4")})},
        {QStringLiteral("Physical Address"), join({v("PHYS_ADDR_1"), v("PHYS_ADDR_2"), v("PHYS_ADDR_3")})},
        {QStringLiteral("Telephone Number"), v("TEL_NO")},
        {QStringLiteral("Fax Number"), v("FAX_NO")},
        {QStringLiteral("Mobile Number"), v("MOBILE_NO")},
        {QStringLiteral("E-Mail Address"), v("EMAIL")},
        {QStringLiteral("Producer Number"), v("MEAT_PROD_NO")},
        {QStringLiteral("Stockbrand"), v("SB_CDE")},
    };
}

TDetailFields HerdDetail(TdmGlobal& dm, int herdEdi) {
    // The stock brand table carries its code only; the brand's owner and
    // contact fields stay empty until the static data holds them.
    TSQLQuery q;
    // The left outer join keeps the herd row even when LIT_ESTAB has no matching ESTAB_CDE.
    OpenQuery(q, dm.SQLLookup,
              {QStringLiteral(
                   "SELECT LIT_HERD.HERD_ID, LIT_HERD.ESTAB_CDE, LIT_ESTAB.ESTAB_NAME, LIT_HERD.SB_CDE "),
               QStringLiteral(
                   "FROM LIT_HERD LEFT OUTER JOIN LIT_ESTAB ON (LIT_HERD.ESTAB_CDE = LIT_ESTAB.ESTAB_CDE) "),
               QStringLiteral("WHERE LIT_HERD.HERD_EDI = :HERD_EDI")},
              {{QStringLiteral("HERD_EDI"), herdEdi}});
    // Unlike KeeperDetail, this needs no column check because the statement names every column it
    // reads.
    auto v = [&](const char* name) { return q.IsEmpty() ? QString() : field(q, name).trimmed(); };
    return {
        {QStringLiteral("Herd ID"), v("HERD_ID")},
        {QStringLiteral("Establishment Code"), v("ESTAB_CDE")},
        {QStringLiteral("Etablishment Name"), v("ESTAB_NAME")},
        {QStringLiteral("Stock Brand Code"), v("SB_CDE")},
        {QStringLiteral("SB Registered to"), QString()},
        {QStringLiteral("SB Adress"), QString()},
        {QStringLiteral("SB Telephone Number"), QString()},
        {QStringLiteral("SB Fax Number"), QString()},
        {QStringLiteral("SB Mobile Number"), QString()},
        {QStringLiteral("SB e-mail"), QString()},
    };
}

QString KeeperKey(TdmGlobal& dm, int lsKeepEdi) {
    TSQLQuery q;
    OpenQuery(q, dm.SQLLookup,
              {QStringLiteral("SELECT LSKEEP_KEY FROM LIT_LSKEEP WHERE LSKEEP_EDI = :LSKEEP_EDI")},
              {{QStringLiteral("LSKEEP_EDI"), lsKeepEdi}});
    return q.IsEmpty() ? QString() : field(q, "LSKEEP_KEY");
}

void LinkKeeper(TdmGlobal& dm, const QString& lsKeepKey, int lsKeepEdi) {
    ExecQuery(dm.SQLMain, QStringLiteral("INSERT INTO LSKEEP (LSKEEP_KEY, LSKEEP_EDI) VALUES (:KEY, :EDI)"),
              {{QStringLiteral("KEY"), lsKeepKey}, {QStringLiteral("EDI"), lsKeepEdi}});
}

int UnlinkKeeper(TdmGlobal& dm, int lsKeepEdi) {
    // Returns the row count so that DeleteKeeperLink can treat anything other than exactly one as
    // a failure.
    return ExecQuery(dm.SQLMain, QStringLiteral("DELETE FROM LSKEEP WHERE LSKEEP_EDI = :EDI"),
                     {{QStringLiteral("EDI"), lsKeepEdi}});
}

bool ExcludeHerd(TdmGlobal& dm, int herdEdi) {
    TSQLQuery q;
    // The herd's HERD_ID and LSKEEP_KEY are copied from the static data into HERD_EXCLUDE; when
    // HERD_EDI matches no herd, nothing is written.
    OpenQuery(q, dm.SQLLookup,
              {QStringLiteral("SELECT HERD_ID, LSKEEP_KEY FROM LIT_HERD WHERE HERD_EDI = :EDI")},
              {{QStringLiteral("EDI"), herdEdi}});
    if (q.IsEmpty()) return false;
    ExecQuery(
        dm.SQLMain, QStringLiteral("INSERT INTO HERD_EXCLUDE (HERD_ID, LSKEEP_KEY) VALUES (:HERD, :KEY)"),
        {{QStringLiteral("HERD"), field(q, "HERD_ID")}, {QStringLiteral("KEY"), field(q, "LSKEEP_KEY")}});
    return true;
}

namespace {

void deleteLink(TdmGlobal& dm, const std::function<bool()>& write) {
    // The write returns false to ask for a rollback; only a rolled-back outcome shows the warning,
    // and a committed write shows nothing.
    if (RunInTransaction(dm.SQLMain, write, false) == TransactionOutcome::RolledBack) ShowRollback(dm.SQLMain);
}

}  // namespace

void DeleteKeeperLink(TdmGlobal& dm, int lsKeepEdi) {
    // A count other than one, such as zero when the row had already gone, counts as a failure and
    // rolls back.
    deleteLink(dm, [&] { return UnlinkKeeper(dm, lsKeepEdi) == 1; });
}

void DeleteHerdLink(TdmGlobal& dm, int herdEdi) {
    deleteLink(dm, [&] { return ExcludeHerd(dm, herdEdi); });
}

}  // namespace oxr
