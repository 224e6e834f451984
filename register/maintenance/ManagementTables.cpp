/*
 * Reads, checks and writes the installation's management herds (SUB_HERD, per establishment code)
 * and animal classes (ANML_CLASS) on dm.SQLMain, taking establishment codes and class lists from
 * dm.SQLLookup. Saving is two steps: a Check function returns a TSaveCheck from the fields and a
 * duplicate scan, then Insert or Update writes. Insert takes its key from GEN_KEY through newKey.
 * Each Delete first refuses a row that an active animal still uses. Duplicate checks compare
 * trimmed, upper-cased text and skip the record's own key.
 */
#include "ManagementTables.h"

#include "MaintenanceQuery.h"
#include "dGlobal.h"
#include "uSQLStateMents.h"

#include <algorithm>

namespace oxr {

namespace {

QString field(const TSQLQuery& q, const char* name) {
    return q.FieldByName(QString::fromLatin1(name)).toString();
}

// A NULL column becomes -1, so CheckAnimalClass treats a missing ANML_CLASS as no class chosen.
int intField(const TSQLQuery& q, const char* name) {
    const Variant& v = q.FieldByName(QString::fromLatin1(name));
    return v.isNull() ? -1 : static_cast<int>(v.toInt());
}

// The form used for duplicate checks: " Hamburg" and "hamburg" compare as the same.
QString same(const QString& s) {
    return s.trimmed().toUpper();
}

// GEN_KEY is asked for a key for table.column; zero or a negative result throws FbError before any
// row is written.
int newKey(TdmGlobal& dm, const char* table, const char* column) {
    const int key =
        dm.GEN_KEY(QString::fromLatin1(table), QString::fromLatin1(column), Variant(), Variant(), 0);
    if (key <= 0) throw FbError(QStringLiteral("No new key for ") + QString::fromLatin1(table));
    return key;
}

// Used by an active animal: the row cannot go.
bool inUse(TdmGlobal& dm, const char* column, int key) {
    // The column name is pasted into the statement text while the key is bound. Only animals with
    // ANIMAL_ACTIVE 'A' are counted.
    TSQLQuery q;
    OpenQuery(q, dm.SQLMain,
              {QStringLiteral("SELECT COUNT(*) AS CNT FROM ANIMAL WHERE ") + QString::fromLatin1(column) +
               QStringLiteral(" = :KEY AND ANIMAL_ACTIVE = 'A'")},
              {{QStringLiteral("KEY"), key}});
    return q.FieldByName(QStringLiteral("CNT")).toInt() > 0;
}

}  // namespace

// A short description that is blank after trimming is replaced by the first ten characters of the
// description, trimmed; for example "Breeding Cows North" gives "Breeding C". A non-blank short
// description is returned untrimmed.
QString DefaultShortDesc(const QString& desc, const QString& shortDesc) {
    if (!shortDesc.trimmed().isEmpty()) return shortDesc;
    return desc.left(10).trimmed();
}

bool HasListSeparator(const QString& shortDesc) {
    // Short descriptions containing a comma or semicolon fail the checks with
    // TSaveCheck::Separator.
    return shortDesc.contains(QLatin1Char(',')) || shortDesc.contains(QLatin1Char(';'));
}

// --- Management herds -----------------------------------------------------------

QString EstabCode(TdmGlobal& dm, int estabEdi) {
    // Returns empty when ESTAB_EDI is unknown, and SubHerdsOf then returns no herds.
    TSQLQuery q;
    OpenQuery(q, dm.SQLLookup, {QStringLiteral("SELECT ESTAB_CDE FROM LIT_ESTAB WHERE ESTAB_EDI = :EDI")},
              {{QStringLiteral("EDI"), estabEdi}});
    return q.IsEmpty() ? QString() : field(q, "ESTAB_CDE");
}

TListEntries SubHerdsOf(TdmGlobal& dm, const QString& estabCde) {
    TListEntries herds;
    // An empty code returns an empty list without running a query.
    if (estabCde.isEmpty()) return herds;
    TSQLQuery q;
    QStringList sql;
    OpenQuery(q, dm.SQLMain, BuildSQLStatements(sql, SqlStatement::SubHerds, 0),
              {{QStringLiteral("ID"), estabCde}});
    for (q.First(); !q.Eof(); q.Next())
        herds.push_back({field(q, "SUB_HERD_DESC"), intField(q, "SUB_HERD_NO")});
    return herds;
}

TSubHerd ReadSubHerd(TdmGlobal& dm, int subHerdNo) {
    TSQLQuery q;
    OpenQuery(q, dm.SQLMain, {QStringLiteral("SELECT * FROM SUB_HERD WHERE SUB_HERD_NO = :NO")},
              {{QStringLiteral("NO"), subHerdNo}});
    TSubHerd h;
    // When the herd is not found, a default TSubHerd is returned with none of its fields set here.
    if (q.IsEmpty()) return h;
    h.no = subHerdNo;
    h.estabCde = field(q, "ESTAB_CDE");
    h.desc = field(q, "SUB_HERD_DESC");
    h.shortDesc = field(q, "SHORT_DESC");
    return h;
}

// Checks run in order (description, separator, duplicates) and the first failure is returned. Only
// herds of the same establishment are compared, so two establishments may use the same names.
TSaveCheck CheckSubHerd(TdmGlobal& dm, const TSubHerd& herd) {
    if (herd.desc.trimmed().isEmpty()) return TSaveCheck::NoDescription;
    if (HasListSeparator(herd.shortDesc)) return TSaveCheck::Separator;
    TSQLQuery q;
    OpenQuery(q, dm.SQLMain,
              {QStringLiteral(
                  "SELECT SUB_HERD_NO, SUB_HERD_DESC, SHORT_DESC FROM SUB_HERD WHERE ESTAB_CDE = :CDE")},
              {{QStringLiteral("CDE"), herd.estabCde}});
    for (q.First(); !q.Eof(); q.Next()) {
        // Skipping the herd's own number lets an unchanged record be saved again.
        if (intField(q, "SUB_HERD_NO") == herd.no) continue;
        // A match on either field counts. Example: an existing short description "BC" blocks a
        // herd whose short description is "bc ", even if its description differs.
        if (same(field(q, "SUB_HERD_DESC")) == same(herd.desc) ||
            same(field(q, "SHORT_DESC")) == same(herd.shortDesc))
            return TSaveCheck::Duplicate;
    }
    return TSaveCheck::Ok;
}

int InsertSubHerd(TdmGlobal& dm, const TSubHerd& herd) {
    // The key is drawn before the insert, so a failed draw throws with nothing written; the new
    // number is returned.
    const int no = newKey(dm, "SUB_HERD", "SUB_HERD_NO");
    ExecQuery(dm.SQLMain,
              QStringLiteral("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC, SHORT_DESC) "
                             "VALUES (:NO, :CDE, :DESCR, :SHORT)"),
              {{QStringLiteral("NO"), no},
               {QStringLiteral("CDE"), herd.estabCde},
               {QStringLiteral("DESCR"), herd.desc},
               {QStringLiteral("SHORT"), herd.shortDesc}});
    return no;
}

bool UpdateSubHerd(TdmGlobal& dm, const TSubHerd& herd) {
    // Returns true only when exactly one row changed; ESTAB_CDE is not in the update, so a herd
    // keeps its establishment.
    return ExecQuery(dm.SQLMain,
                     QStringLiteral("UPDATE SUB_HERD SET SUB_HERD_DESC = :DESCR, SHORT_DESC = :SHORT "
                                    "WHERE SUB_HERD_NO = :NO"),
                     {{QStringLiteral("DESCR"), herd.desc},
                      {QStringLiteral("SHORT"), herd.shortDesc},
                      {QStringLiteral("NO"), herd.no}}) == 1;
}

TDeleteOutcome DeleteSubHerd(TdmGlobal& dm, int subHerdNo) {
    // InUse is decided before deleting; Gone means no row matched the number.
    if (inUse(dm, "SUB_HERD_NO", subHerdNo)) return TDeleteOutcome::InUse;
    const int rows = ExecQuery(dm.SQLMain, QStringLiteral("DELETE FROM SUB_HERD WHERE SUB_HERD_NO = :NO"),
                               {{QStringLiteral("NO"), subHerdNo}});
    return rows == 1 ? TDeleteOutcome::Deleted : TDeleteOutcome::Gone;
}

// --- Animal classes -----------------------------------------------------------------

TListEntries AnimalClasses(TdmGlobal& dm) {
    TListEntries classes;
    TSQLQuery q;
    QStringList sql;
    OpenQuery(q, dm.SQLMain, BuildSQLStatements(sql, SqlStatement::Anml_Class, 1));
    for (q.First(); !q.Eof(); q.Next()) classes.push_back({field(q, "CLASS_DESC"), intField(q, "CLASS_NO")});
    return classes;
}

TListEntries GenderEntries(TdmGlobal& dm) {
    TListEntries genders;
    TSQLQuery q;
    QStringList sql;
    OpenQuery(q, dm.SQLMain, BuildSQLStatements(sql, SqlStatement::Cde_Gender, 0));
    for (q.First(); !q.Eof(); q.Next()) genders.push_back({field(q, "DESCR"), intField(q, "CDE_NO")});
    // The window maps by position (first entry "M"); the statement has no order.
    std::stable_sort(genders.begin(), genders.end(),
                     [](const TListEntry& a, const TListEntry& b) { return a.key < b.key; });
    return genders;
}

// Read from the static data on SQLLookup; the key is ANML_CLASS, the value that
// TAnimalClass::velmoraClass holds.
TListEntries VelmoraClasses(TdmGlobal& dm) {
    TListEntries classes;
    TSQLQuery q;
    QStringList sql;
    OpenQuery(q, dm.SQLLookup, BuildSQLStatements(sql, SqlStatement::Velmora_Class, 1));
    for (q.First(); !q.Eof(); q.Next())
        classes.push_back({field(q, "CLASS_DESC"), intField(q, "ANML_CLASS")});
    return classes;
}

TAnimalClass ReadAnimalClass(TdmGlobal& dm, int classNo) {
    TSQLQuery q;
    OpenQuery(q, dm.SQLMain, {QStringLiteral("SELECT * FROM ANML_CLASS WHERE CLASS_NO = :NO")},
              {{QStringLiteral("NO"), classNo}});
    TAnimalClass c;
    if (q.IsEmpty()) return c;
    c.no = classNo;
    c.desc = field(q, "CLASS_DESC");
    // GEND is trimmed so that a padded "M" still compares equal to "M" in classParams.
    c.gend = field(q, "GEND").trimmed();
    c.shortDesc = field(q, "SHORT_DESC");
    c.rptGrp = field(q, "RPT_GRP");
    c.velmoraClass = intField(q, "ANML_CLASS");
    return c;
}

// Unlike sub-herds, duplicates are checked against every class. A velmoraClass below zero, such as
// the -1 from a NULL, means no class was chosen.
TSaveCheck CheckAnimalClass(TdmGlobal& dm, const TAnimalClass& cls) {
    if (cls.desc.trimmed().isEmpty()) return TSaveCheck::NoDescription;
    if (cls.velmoraClass < 0) return TSaveCheck::NoVelmoraClass;
    if (HasListSeparator(cls.shortDesc)) return TSaveCheck::Separator;
    TSQLQuery q;
    OpenQuery(q, dm.SQLMain, {QStringLiteral("SELECT CLASS_NO, CLASS_DESC, SHORT_DESC FROM ANML_CLASS")});
    for (q.First(); !q.Eof(); q.Next()) {
        if (intField(q, "CLASS_NO") == cls.no) continue;
        if (same(field(q, "CLASS_DESC")) == same(cls.desc) ||
            same(field(q, "SHORT_DESC")) == same(cls.shortDesc))
            return TSaveCheck::Duplicate;
    }
    return TSaveCheck::Ok;
}

namespace {
// Any gender other than exactly "M" is written as "F"; the short description and report group are
// trimmed, and the description is not.
TQueryParams classParams(const TAnimalClass& cls, int no) {
    return {
        {QStringLiteral("NO"), no},
        {QStringLiteral("VCLASS"), cls.velmoraClass},
        {QStringLiteral("DESCR"), cls.desc},
        {QStringLiteral("GEND"), cls.gend == QLatin1String("M") ? QStringLiteral("M") : QStringLiteral("F")},
        {QStringLiteral("SHORT"), cls.shortDesc.trimmed()},
        {QStringLiteral("GRP"), cls.rptGrp.trimmed()}};
}
}  // namespace

int InsertAnimalClass(TdmGlobal& dm, const TAnimalClass& cls) {
    const int no = newKey(dm, "ANML_CLASS", "CLASS_NO");
    // ANML_TYPE is always written as 1, and ANML_CLASS takes the chosen velmoraClass.
    ExecQuery(dm.SQLMain,
              QStringLiteral(
                  "INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, ANML_CLASS, CLASS_DESC, GEND, SHORT_DESC, "
                  "RPT_GRP) VALUES (:NO, 1, :VCLASS, :DESCR, :GEND, :SHORT, :GRP)"),
              classParams(cls, no));
    return no;
}

bool UpdateAnimalClass(TdmGlobal& dm, const TAnimalClass& cls) {
    // Uses the same parameters as the insert with the class's own number; returns true only when
    // exactly one row changed.
    return ExecQuery(dm.SQLMain,
                     QStringLiteral(
                         "UPDATE ANML_CLASS SET ANML_CLASS = :VCLASS, CLASS_DESC = :DESCR, GEND = :GEND, "
                         "SHORT_DESC = :SHORT, RPT_GRP = :GRP WHERE CLASS_NO = :NO"),
                     classParams(cls, cls.no)) == 1;
}

TDeleteOutcome DeleteAnimalClass(TdmGlobal& dm, int classNo) {
    // ANIMAL refers to a class through ANIMAL_CLASS, a different name from this table's CLASS_NO.
    if (inUse(dm, "ANIMAL_CLASS", classNo)) return TDeleteOutcome::InUse;
    const int rows = ExecQuery(dm.SQLMain, QStringLiteral("DELETE FROM ANML_CLASS WHERE CLASS_NO = :NO"),
                               {{QStringLiteral("NO"), classNo}});
    return rows == 1 ? TDeleteOutcome::Deleted : TDeleteOutcome::Gone;
}

}  // namespace oxr
