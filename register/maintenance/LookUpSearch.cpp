/*
 * Supplies the lookup window's data on dm.SQLLookup: the type list, whether a type means herds,
 * when Search is allowed, and the search itself. Types are keyed by ESTABTYPE_NO, plus two
 * constants that stand for no type condition; LookupSearch turns any other key into its ESTAB_TYPE
 * code and binds it. The statement lines are built by separate functions, and LookupSearch binds
 * only the parameters the chosen lines name.
 */
#include "LookUpSearch.h"

#include "MaintenanceQuery.h"
#include "dGlobal.h"

namespace oxr {

QList<TLookupType> LookupTypes(TdmGlobal& dm) {
    // The two fixed entries come first, so index 0 is always "Any Type WITH Herds".
    QList<TLookupType> l = {{QStringLiteral("Any Type WITH Herds"), kAnyTypeWithHerds},
                            {QStringLiteral("Any Type WITHOUT Herds"), kAnyTypeWithoutHerds}};
    TSQLQuery q;
    OpenQuery(q, dm.SQLLookup, {QStringLiteral("SELECT * FROM LIT_ESTABTYPE ORDER BY TYPE_DESC")});
    for (q.First(); !q.Eof(); q.Next())
        l << TLookupType{q.FieldByName(QStringLiteral("TYPE_DESC")).toString().trimmed(),
                         static_cast<int>(q.FieldByName(QStringLiteral("ESTABTYPE_NO")).toInt())};
    return l;
}

bool LookupHerdMode(TdmGlobal& dm, int typeKey) {
    if (typeKey == kAnyTypeWithHerds) return true;
    if (typeKey == kAnyTypeWithoutHerds) return false;
    TSQLQuery q;
    OpenQuery(q, dm.SQLLookup, {QStringLiteral("SELECT HERD_IND FROM LIT_ESTABTYPE WHERE ESTABTYPE_NO = :N")},
              {{QStringLiteral("N"), typeKey}});
    // Only a trimmed HERD_IND of "Y" means herds; an unknown type key or any other value means
    // establishments.
    return !q.IsEmpty() && q.Field(0).toString().trimmed() == u"Y";
}

bool LookupSearchEnabled(bool herdMode, const QString& keeperName, const QString& estabName) {
    // Example: in herd mode, keeper "Ab" enables Search whatever the establishment field holds; in
    // establishment mode the keeper text is ignored, and "A " trims to one character, so Search
    // stays off.
    if (herdMode && keeperName.trimmed().size() >= 2) return true;
    return estabName.trimmed().size() >= 2;
}

namespace {
// Both statements use these joins. The type is an inner join, so an establishment whose type is
// not in LIT_ESTABTYPE is never found; the district is an outer join and may be missing.
const char* const kJoins[] = {
    "  INNER JOIN LIT_ESTABTYPE ON (LIT_ESTAB.ESTAB_TYPE = LIT_ESTABTYPE.ESTAB_TYPE) ",
    "  LEFT OUTER JOIN LIT_DISTRICT ON (LIT_ESTAB.DISTRICT_NO = LIT_DISTRICT.DISTRICT_NO) "};
}

QStringList LookupHerdSQL(bool withType) {
    // Both name conditions are always present; STARTING WITH matches a prefix, and LookupSearch
    // upper-cases both values.
    QStringList l = {"SELECT ",
                     "  LIT_HERD.HERD_EDI, LIT_HERD.HERD_ID, ",
                     "  LIT_LSKEEP.FULL_NAME, ",
                     "  LIT_ESTAB.ESTAB_NAME, ",
                     "  LIT_HERD.SB_CDE,       ",
                     "  LIT_ESTABTYPE.TYPE_DESC, ",
                     "  LIT_DISTRICT.DISTRICT_NAME  ",
                     "FROM ",
                     "  LIT_HERD ",
                     "  INNER JOIN LIT_ESTAB ON (LIT_HERD.ESTAB_CDE = LIT_ESTAB.ESTAB_CDE) ",
                     "  INNER JOIN LIT_LSKEEP ON (LIT_HERD.LSKEEP_KEY = LIT_LSKEEP.LSKEEP_KEY) ",
                     kJoins[0],
                     kJoins[1],
                     "WHERE (LIT_LSKEEP.SURNAME STARTING WITH :SURN) ",
                     "AND (LIT_ESTAB.ESTAB_NAME STARTING WITH :ESTB) "};
    if (withType) l << QStringLiteral("AND (LIT_ESTAB.ESTAB_TYPE = :ESTBT) ");
    l << QStringLiteral("ORDER BY LIT_LSKEEP.FULL_NAME, LIT_ESTAB.ESTAB_NAME ");
    return l;
}

QStringList LookupEstabSQL(bool withType) {
    QStringList l = {"SELECT ",
                     "  LIT_ESTAB.ESTAB_NAME, LIT_ESTAB.ESTAB_CDE, ",
                     "  LIT_ESTABTYPE.TYPE_DESC, ",
                     "  LIT_DISTRICT.DISTRICT_NAME  ",
                     "FROM ",
                     "  LIT_ESTAB ",
                     kJoins[0],
                     kJoins[1],
                     "WHERE (LIT_ESTAB.ESTAB_NAME STARTING WITH :ESTB) "};
    if (withType) l << QStringLiteral("AND (LIT_ESTAB.ESTAB_TYPE = :ESTBT) ");
    l << QStringLiteral("ORDER BY LIT_ESTAB.ESTAB_NAME ");
    return l;
}

QList<QStringList> LookupSearch(TdmGlobal& dm, bool herdMode, int typeKey, const QString& keeperName,
                                const QString& estabName) {
    QString typeCode;
    // Neither constant passes this test (8888 is not below 8888, nor is 9999), so only other keys
    // add a type condition.
    const bool withType = typeKey < kAnyTypeWithoutHerds;
    if (withType) {
        TSQLQuery t;
        OpenQuery(t, dm.SQLLookup,
                  {QStringLiteral("SELECT ESTAB_TYPE FROM LIT_ESTABTYPE WHERE ESTABTYPE_NO = :N")},
                  {{QStringLiteral("N"), typeKey}});
        // A type key that is no longer in LIT_ESTABTYPE binds an empty code to ESTBT.
        typeCode = t.IsEmpty() ? QString() : t.Field(0).toString().trimmed();
    }
    TQueryParams p = {{QStringLiteral("ESTB"), estabName.trimmed().toUpper()}};
    // SURN is bound only in herd mode because only LookupHerdSQL names it; ESTBT is bound only
    // when withType added its line.
    if (herdMode) p.push_back({QStringLiteral("SURN"), keeperName.trimmed().toUpper()});
    if (withType) p.push_back({QStringLiteral("ESTBT"), typeCode});
    TSQLQuery q;
    OpenQuery(q, dm.SQLLookup, herdMode ? LookupHerdSQL(withType) : LookupEstabSQL(withType), p);
    QList<QStringList> rows;
    // Every value is trimmed, and each row's field order matches the column headers of the
    // window's lists.
    auto f = [&q](const char* n) { return q.FieldByName(QString::fromLatin1(n)).toString().trimmed(); };
    for (q.First(); !q.Eof(); q.Next()) {
        if (herdMode)
            rows << QStringList{f("HERD_ID"), f("FULL_NAME"),     f("ESTAB_NAME"),
                                f("SB_CDE"),  f("DISTRICT_NAME"), f("TYPE_DESC")};
        else
            rows << QStringList{f("ESTAB_CDE"), f("ESTAB_NAME"), f("DISTRICT_NAME"), f("TYPE_DESC")};
    }
    return rows;
}

}  // namespace oxr
