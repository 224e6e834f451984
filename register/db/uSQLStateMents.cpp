/*
 * Produces the text of the register's numbered SELECT statements, one QString per line, and
 * describes them through a catalogue. kCatalogue maps each statement number to its name and to the
 * connection it runs on. find scans that table for SQLStatementDatabase and SQLStatementName, and
 * SQLStatementNumbers is built from it once. BuildSQLStatements is a switch on the same numbers.
 * It writes fixed lines and either writes IntParam into the text in decimal or hands it to
 * actAnml, reg or lsKeep to pick a variant. Apart from the lazily built number list, nothing keeps
 * state between calls.
 */
#include "uSQLStateMents.h"

#include <initializer_list>

namespace oxr {

namespace {

// The values SQLStatementDatabase returns; the callers map them to their two connections.
constexpr int kRegister = 0;  // SQLMain
constexpr int kStatic = 1;    // SQLLookup

// One catalogue row: statement number, its printable name and the database it runs on.
struct Entry {
    int number;
    const char* name;
    int database;
};

// One row per statement; BuildSQLStatements below has one case per row.
constexpr Entry kCatalogue[] = {
    {SqlStatement::Keeper_For_Estab, "Keeper_For_Estab", kStatic},
    {SqlStatement::Sb_Active, "Sb_Active", kStatic},
    {SqlStatement::Cde_Gender, "Cde_Gender", kRegister},
    {SqlStatement::Breed_, "Breed_", kStatic},
    {SqlStatement::Sb_Siu_Act, "Sb_Siu_Act", kRegister},
    {SqlStatement::Act_Anml, "Act_Anml", kRegister},
    {SqlStatement::Reg, "Reg", kRegister},
    {SqlStatement::Register_Animals, "Register_Animals", kRegister},
    {SqlStatement::Animals_On_Register, "Animals_On_Register", kRegister},
    {SqlStatement::Term, "Term", kRegister},
    {SqlStatement::Anml_Class, "Anml_Class", kRegister},
    {SqlStatement::Sum_Animals, "Sum_Animals", kRegister},
    {SqlStatement::LsKeep, "LsKeep", kStatic},
    {SqlStatement::HerdLink, "HerdLink", kStatic},
    {SqlStatement::SubHerds, "SubHerds", kRegister},
    {SqlStatement::EstabLink, "EstabLink", kStatic},
    {SqlStatement::Velmora_Class, "Velmora_Class", kStatic},
    {SqlStatement::ProdType_, "ProdType_", kStatic},
};

// Linear search over the small table. It returns nullptr for a number that is not in the table,
// which the lookups below turn into -1 or an empty name.
const Entry* find(int number) {
    for (const Entry& e : kCatalogue)
        if (e.number == number) return &e;
    return nullptr;
}

// Each string becomes one list element. Strings are converted as Latin-1, so the SQL text must
// stay within that range.
void add(QStringList& l, std::initializer_list<const char*> lines) {
    for (const char* s : lines) l << QString::fromLatin1(s);
}

// A fixed text, the number in decimal and an optional tail, as one line.
void add(QStringList& l, const char* head, int number, const char* tail = "") {
    // For example, head "WHERE ANML_TYPE = " with number 3 gives the line "WHERE ANML_TYPE = 3".
    l << QString::fromLatin1(head) + QString::number(number) + QString::fromLatin1(tail);
}

// Filter lines of Act_Anml's variants; variant 4 writes its ESTAB_EDI line
// with one blank more than the others.
constexpr const char* kActEstab = "  AND (ANIMAL.ESTAB_EDI   = :ESTAB_EDI) ";
// These filters are shared by several variants below, so changing one changes every variant that
// uses it.
constexpr const char* kActSb = "  AND (ANIMAL.SB_EDI      = :SB_EDI) ";
constexpr const char* kActSubHerd = "  AND (ANIMAL.SUB_HERD_NO = :SUB_HERD_NO) ";
constexpr const char* kActClass = "  AND (ANIMAL.ANIMAL_CLASS = :ANML_CLASS) ";

// Active animals of the keeper bound as :LSKEEP_EDI, with extra AND filters chosen by variant. Any
// variant without a case, including 0 and negative values, still produces the full statement
// without extra filters. Variants add the parameters :ESTAB_EDI, :SB_EDI, :SUB_HERD_NO or
// :ANML_CLASS, which the caller must bind.
void actAnml(QStringList& l, int variant) {
    add(l,
        {"SELECT DISTINCT ", "  ANIMAL.ANIMAL_NO, ", "  ANIMAL.TAG_NO, ", "  SUB_HERD.SUB_HERD_DESC, ",
         "  ANML_CLASS.CLASS_DESC, ", "  ANIMAL.PRODTN_TYPE, ", "  ANIMAL.SRC_REF, ANIMAL.ANML_BREED ",
         "FROM ", "  ANIMAL ", "  LEFT OUTER JOIN SUB_HERD ON (ANIMAL.SUB_HERD_NO = SUB_HERD.SUB_HERD_NO) ",
         "  LEFT OUTER JOIN ANML_CLASS ON (ANIMAL.ANIMAL_CLASS = ANML_CLASS.CLASS_NO) ", "WHERE ",
         "  (ANIMAL.LSKEEP_EDI = :LSKEEP_EDI) ", "   AND (ANIMAL.ANIMAL_ACTIVE = 'A') "});
    switch (variant) {
        case 1:
            add(l, {kActEstab});
            break;
        case 2:
            add(l, {kActSb});
            break;
        case 3:
            add(l, {kActSubHerd});
            break;
        case 4:
            add(l, {"  AND (ANIMAL.ESTAB_EDI    = :ESTAB_EDI) ", kActClass});
            break;
        case 5:
            add(l, {kActSb, kActSubHerd});
            break;
        case 6:
            add(l, {kActEstab, kActSubHerd});
            break;
        case 7:
            add(l, {kActEstab, kActClass, kActSubHerd});
            break;
        case 8:
            // Variant 8 also requires ANIMAL_STAT 'A' and leaves out every animal that has any
            // ANIMAL_TRN row of register type 'I'.
            add(l, {kActEstab, "  AND (ANIMAL.ANIMAL_STAT  = 'A') ",
                    "  AND (NOT (ANIMAL_NO IN (SELECT ANIMAL_TRN.ANIMAL_NO FROM ANIMAL_TRN WHERE "
                    "(REGISTER_TYPE = 'I'))))"});
            break;
        default:
            break;  // every active animal of the keeper
    }
    add(l, {"ORDER BY ANIMAL.TAG_NO "});
}

// Reg's IntParam is (order - 1) * 4 + type: type 1 arrivals, 2 departures,
// 3 inventories, 4 terminations; order 1 movement date, 2 permit date,
// 3 permit number. The register list makes it the same way.
bool reg(QStringList& l, int code) {
    // Codes outside 1..12 return false and add nothing, so the list BuildSQLStatements cleared
    // stays empty.
    if (code < 1 || code > 12) return false;
    static const char* const column[] = {"  REGISTER.DEP_DATE ", "  REGISTER.PERMIT_DATE ",
                                         "  REGISTER.PERMIT_NO "};
    static const char* const type[] = {
        "  (REGISTER.REGISTER_TYPE = 'A') AND ", "  (REGISTER.REGISTER_TYPE = 'D') AND ",
        "  (REGISTER.REGISTER_TYPE = 'I') AND ", "  (REGISTER.REGISTER_TYPE = 'T') AND "};
    static const char* const order[] = {"ORDER BY REGISTER.DEP_DATE DESCENDING ",
                                        "ORDER BY REGISTER.PERMIT_DATE DESCENDING ",
                                        "ORDER BY REGISTER.PERMIT_NO DESCENDING "};
    // Worked example: code 6 gives t = 5 % 4 = 1, departures ('D'), and o = 5 / 4 = 1, permit
    // date. Code 12 gives t = 3, terminations, and o = 2, permit number.
    const int t = (code - 1) % 4;
    const int o = (code - 1) / 4;
    // The selected extra column and the ORDER BY column come from the same index o, so each list
    // shows the column it is sorted by, newest first.
    add(l, {"SELECT ", "  REGISTER.REGISTER_NO, REG_STAT, ", column[o], "FROM ", "  REGISTER ", "WHERE ",
            type[t], "  (REGISTER.HERD_ID = :HERD_ID) ", order[o]});
    return true;
}

// Variant below 1 returns false and leaves the list empty. Variants 1–3 are prefix searches on ID
// and/or name. Variant 4 and above all become an exact match on :KEY.
bool lsKeep(QStringList& l, int variant) {
    if (variant < 1) return false;
    add(l, {"SELECT ", "  *  ", "FROM ", "LIT_LSKEEP ", "WHERE "});
    switch (variant) {
        case 1:
            add(l, {"  LIT_LSKEEP.ID_NO STARTING WITH :ID "});
            break;
        case 2:
            add(l, {"  LIT_LSKEEP.FULL_NAME STARTING WITH :NAME "});
            break;
        case 3:
            add(l, {"  LIT_LSKEEP.FULL_NAME STARTING WITH :NAME ", "  AND ",
                    "  LIT_LSKEEP.ID_NO STARTING WITH :ID "});
            break;
        default:
            add(l, {"  LIT_LSKEEP.LSKEEP_KEY = :KEY "});
            break;
    }
    // Every variant's condition is appended before this fixed AND, so each case must leave a
    // complete WHERE condition. Only keepers with LSKEEP_STAT 'Y' are returned.
    add(l, {"  AND LIT_LSKEEP.LSKEEP_STAT = 'Y' ", "ORDER BY ", " FULL_NAME "});
    return true;
}

}  // namespace

// The list is cleared first, so a reused list never keeps lines from the previous statement, even
// when the number is unknown.
QStringList& BuildSQLStatements(QStringList& SQLList, int SqlType, int IntParam, int IntParam2) {
    (void)IntParam2;
    SQLList.clear();
    QStringList& l = SQLList;
    switch (SqlType) {
        case SqlStatement::Keeper_For_Estab:
            add(l, {"SELECT DISTINCT ", "  LIT_LSKEEP.LSKEEP_KEY, ", "  LIT_LSKEEP.FULL_NAME, ",
                    "  LIT_HERD.HERD_ID, LIT_LSKEEP.LSKEEP_EDI ", "FROM ", "  LIT_HERD ",
                    "  INNER JOIN LIT_LSKEEP ON (LIT_HERD.LSKEEP_KEY = LIT_LSKEEP.LSKEEP_KEY) ", "WHERE ",
                    "  (ESTAB_CDE = :ESTAB_CDE) "});
            break;

        case SqlStatement::Sb_Active:
            add(l,
                {"SELECT ", "  LIT_HERD.SB_CDE, ", "  LIT_SB.SB_EDI, LIT_ESTAB.REGION_IND ", "FROM ",
                 "  LIT_HERD ", "  INNER JOIN LIT_SB ON (LIT_HERD.SB_CDE = LIT_SB.SB_CDE) ",
                 "  INNER JOIN LIT_ESTAB ON (LIT_HERD.ESTAB_CDE = LIT_ESTAB.ESTAB_CDE) ",
                 "  INNER JOIN LIT_LSKEEP ON (LIT_HERD.LSKEEP_KEY = LIT_LSKEEP.LSKEEP_KEY) ", "WHERE ",
                 "  (LIT_LSKEEP.LSKEEP_EDI = :LSKEEP_EDI) AND ", "  (LIT_ESTAB.ESTAB_EDI   = :ESTAB_EDI) "});
            break;

        case SqlStatement::Cde_Gender:
            add(l, {"SELECT CDETAB.CDE_NO,CDETAB.DESCR ", "FROM   CDETAB ",
                    "WHERE (CDETAB.TAB_NO = 'GENDER') "});
            break;

        case SqlStatement::Breed_:
            add(l, {"SELECT  * ", "FROM LIT_BREED "});
            // IntParam is written into the text as a literal rather than bound as a parameter.
            add(l, "WHERE ANML_TYPE = ", IntParam);
            add(l, {"ORDER BY BREED_DESC "});
            break;

        case SqlStatement::Sb_Siu_Act:
            add(l, {"SELECT ", "  DISTINCT ANML_CLASS.CLASS_NO, ", "  ANML_CLASS.CLASS_DESC ", "FROM ",
                    "  ANIMAL ", "  INNER JOIN ANML_CLASS ON (ANIMAL.ANIMAL_CLASS = ANML_CLASS.CLASS_NO) "});
            // IntParam 0 means every sub-herd. Any other value restricts the result to that
            // sub-herd number.
            if (IntParam != 0)
                add(l, "WHERE (ANIMAL.SUB_HERD_NO = ", IntParam, ") AND (ANIMAL.ANIMAL_ACTIVE = 'A') ");
            else
                add(l, {"WHERE ANIMAL.ANIMAL_ACTIVE = 'A' "});
            add(l, {"  ORDER BY CLASS_DESC "});
            break;

        case SqlStatement::Act_Anml:
            actAnml(l, IntParam);
            break;

        case SqlStatement::Reg:
            // The false return for an out-of-range code is dropped here; the empty list is the
            // only signal the caller gets.
            reg(l, IntParam);
            break;

        case SqlStatement::Register_Animals:
            add(l, {"SELECT ", "  ANIMAL.TAG_NO, ", "  ANIMAL.ANIMAL_NO, ", "  ANIMAL.ANML_BREED, ",
                    "  ANML_CLASS.ANML_CLASS, ", "  ANIMAL.ANML_BREED, ANIMAL.ANIMAL_TYPE, ",
                    "  PRODTN_TYPE, ANML_CLASS.GEND, DEATH, POST_MORTUM, REMARKS ", "FROM ", "  ANIMAL_TRN ",
                    "  INNER JOIN ANIMAL ON (ANIMAL_TRN.ANIMAL_NO = ANIMAL.ANIMAL_NO) ",
                    "  LEFT OUTER JOIN ANML_CLASS ON (ANIMAL.ANIMAL_CLASS = ANML_CLASS.CLASS_NO) AND "
                    "(ANIMAL.ANIMAL_TYPE = ANML_CLASS.ANML_TYPE) ",
                    "WHERE "});
            add(l, "  (ANIMAL_TRN.REGISTER_NO = ", IntParam, ") ");
            add(l, {"ORDER BY ", "  ANIMAL.TAG_NO "});
            break;

        case SqlStatement::Animals_On_Register:
            add(l, {"SELECT DISTINCT ANIMAL_TRN.ANIMAL_NO ", "FROM ANIMAL_TRN  "});
            add(l, "WHERE (ANIMAL_TRN.REGISTER_NO = ", IntParam, ") ");
            break;

        case SqlStatement::Term:
            add(l, {"SELECT DISTINCT ", "  CDETAB.CDE_NO, ", "  CDETAB.DESCR ", "FROM ", "  CDETAB ",
                    "WHERE ", "  (CDETAB.TAB_NO = 'DEATH') "});
            break;

        case SqlStatement::Anml_Class:
            // No blank between the number and ORDER: the engine still reads two tokens.
            add(l, {"SELECT * ", "FROM   ANML_CLASS "});
            // With IntParam 2 this gives "WHERE ANML_TYPE = 2ORDER BY CLASS_DESC ".
            add(l, "WHERE ANML_TYPE = ", IntParam, "ORDER BY CLASS_DESC ");
            break;

        case SqlStatement::Sum_Animals: {
            const bool perSubHerd = IntParam == 1;
            add(l, {"SELECT DISTINCT "});
            if (perSubHerd) add(l, {"  SUB_HERD.SUB_HERD_DESC, "});
            add(l, {"  ANML_CLASS.RPT_GRP, ", "  ANML_CLASS.CLASS_DESC, ", "  COUNT(*) AS QTY ", "FROM ",
                    "  ANIMAL ", "  INNER JOIN SUB_HERD ON (ANIMAL.SUB_HERD_NO = SUB_HERD.SUB_HERD_NO) ",
                    "  INNER JOIN ANML_CLASS ON (ANIMAL.ANIMAL_CLASS = ANML_CLASS.CLASS_NO) ",
                    "WHERE (ANIMAL.ESTAB_EDI = :ESTAB_EDI) AND ", "  (ANIMAL.ANIMAL_ACTIVE = 'A') AND ",
                    "  (ANML_CLASS.RPT_GRP IS NOT NULL) ", "GROUP BY "});
            if (perSubHerd) add(l, {"  SUB_HERD.SUB_HERD_DESC, "});
            add(l, {"  ANML_CLASS.RPT_GRP, ", "  ANML_CLASS.CLASS_DESC "});
            break;
        }

        case SqlStatement::LsKeep:
            lsKeep(l, IntParam);
            break;

        case SqlStatement::HerdLink:
            add(l,
                {"SELECT ", "  LIT_LSKEEP.LSKEEP_KEY, ", "  LIT_HERD.HERD_ID, ", "  LIT_ESTAB.ESTAB_NAME, ",
                 "  LIT_ESTAB.ESTAB_TYPE, ", "  LIT_HERD.SB_CDE, ", "  LIT_HERD.REGION_IND, ",
                 "  LIT_LSKEEP.FULL_NAME, ", "  LIT_HERD.ESTAB_CDE, ", "  LIT_HERD.HERD_EDI ", "FROM ",
                 "  LIT_HERD ", "  INNER JOIN LIT_LSKEEP ON (LIT_HERD.LSKEEP_KEY = LIT_LSKEEP.LSKEEP_KEY) ",
                 "  INNER JOIN LIT_ESTAB ON (LIT_HERD.ESTAB_CDE = LIT_ESTAB.ESTAB_CDE) ", "WHERE "});
            // The keeper's LSKEEP_EDI is written as a literal rather than bound as a parameter.
            add(l, "  (LIT_LSKEEP.LSKEEP_EDI = ", IntParam, ") ");
            break;

        case SqlStatement::SubHerds:
            add(l, {"SELECT ", "  *  ", "FROM ", "SUB_HERD ", "WHERE ", "  SUB_HERD.ESTAB_CDE = :ID ",
                    "ORDER BY ", " SUB_HERD_DESC "});
            break;

        case SqlStatement::EstabLink:
            add(l, {"SELECT DISTINCT ", "  LIT_HERD.ESTAB_CDE, ", "  LIT_ESTAB.ESTAB_NAME, ",
                    "  LIT_ESTAB.ESTAB_EDI ", "FROM ", "  LIT_HERD ",
                    "  INNER JOIN LIT_LSKEEP ON (LIT_HERD.LSKEEP_KEY = LIT_LSKEEP.LSKEEP_KEY) ",
                    "  INNER JOIN LIT_ESTAB ON (LIT_HERD.ESTAB_CDE = LIT_ESTAB.ESTAB_CDE) ", "WHERE "});
            // Same literal keeper filter as HerdLink, but with DISTINCT over establishments.
            add(l, "  (LIT_LSKEEP.LSKEEP_EDI = ", IntParam, ") ");
            break;

        case SqlStatement::Velmora_Class:
            // One line, with no ORDER BY, so rows come back in the engine's order.
            add(l, "SELECT * FROM LIT_CLASS WHERE ANML_TYPE = ", IntParam);
            break;

        case SqlStatement::ProdType_:
            add(l, {"SELECT  * ", "FROM LIT_PRODTNTYPE "});
            add(l, "WHERE ANML_TYPE = ", IntParam);
            add(l, {"ORDER BY PRODTN_TYPE_DESC "});
            break;

        default:
            break;  // not a statement: the list stays empty
    }
    return SQLList;
}

// Returns kRegister or kStatic from the catalogue row, or -1 for an unknown number.
int SQLStatementDatabase(int SqlType) {
    const Entry* e = find(SqlType);
    return e ? e->database : -1;
}

// Returns the catalogue spelling, or an empty QString for an unknown number.
QString SQLStatementName(int SqlType) {
    const Entry* e = find(SqlType);
    return e ? QString::fromLatin1(e->name) : QString();
}

// Built once, on first call, in catalogue order. The result is ascending only while new rows are
// inserted into kCatalogue at their numeric place.
const QList<int>& SQLStatementNumbers() {
    static const QList<int> numbers = [] {
        QList<int> n;
        for (const Entry& e : kCatalogue) n << e.number;
        return n;
    }();
    return numbers;
}

}  // namespace oxr
