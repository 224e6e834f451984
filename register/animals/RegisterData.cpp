#include "RegisterData.h"

#include "Dialogs.h"
#include "KeySource.h"
#include "dGlobal.h"
#include "uGlobFunc.h"
#include "uSQLStateMents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSaveFile>

namespace oxr {

namespace {

using Params = std::vector<std::pair<QString, Variant>>;

// Runs on SQLMain, the database of registers, animals and their transactions; lookup below runs on
// SQLLookup for the LIT_ tables.
ResultSet main(TdmGlobal& dm, const QString& sql, const Params& p = {}) {
    return dm.SQLMain.Exec(sql, p);
}
ResultSet lookup(TdmGlobal& dm, const QString& sql, const Params& p = {}) {
    return dm.SQLLookup.Exec(sql, p);
}
// Builds a numbered statement line by line and runs it on the database that SQLStatementDatabase
// names: 1 means SQLLookup, any other value SQLMain. `param` goes to BuildSQLStatements, while `p`
// is bound by name when the joined text runs.
ResultSet statement(TdmGlobal& dm, int number, int param, const Params& p = {}) {
    QStringList sql;
    BuildSQLStatements(sql, number, param);
    FbDatabase& db = SQLStatementDatabase(number) == 1 ? dm.SQLLookup : dm.SQLMain;
    return db.Exec(sql.join(QLatin1Char('\n')), p);
}

// Column index by name, -1 when the result has no such column.
int col(const ResultSet& r, const char* name) {
    return static_cast<int>(r.columns.indexOf(QString::fromLatin1(name)));
}
// A missing column yields a shared null Variant instead of an out-of-range index, so number() then
// gives its `none`; `row` itself must still lie within r.rows.
const Variant& at(const ResultSet& r, size_t row, const char* name) {
    static const Variant null;
    const int c = col(r, name);
    return c < 0 ? null : r.rows[row][static_cast<size_t>(c)];
}
QString text(const ResultSet& r, size_t row, const char* name) {
    return at(r, row, name).toString().trimmed();
}
// Null values map to `none`, -1 by default; callers that count pass 0 instead.
int number(const ResultSet& r, size_t row, const char* name, int none = -1) {
    const Variant& v = at(r, row, name);
    return v.isNull() ? none : static_cast<int>(v.toInt());
}
// The first column of the first row, or `none`.
int firstInt(const ResultSet& r, int none = -1) {
    if (r.rows.empty() || r.rows[0].empty() || r.rows[0][0].isNull()) return none;
    return static_cast<int>(r.rows[0][0].toInt());
}
// Empty string when there is no row; the value is trimmed like text().
QString firstText(const ResultSet& r) {
    if (r.rows.empty() || r.rows[0].empty()) return {};
    return r.rows[0][0].toString().trimmed();
}

// A new register's key, from the key's sequence: two workstations adding
// registers at once never get the same one.
int newRegisterNo(TdmGlobal& dm) {
    // Looked up once on the first call and kept for the life of the program; FindKeySequence must
    // find this table and column, as its result is dereferenced.
    static const KeySequence& key =
        *FindKeySequence(QStringLiteral("REGISTER"), QStringLiteral("REGISTER_NO"));
    const int no = NextKey(dm.SQLMain, key);
    // NextKey reports an exhausted sequence as 0, which becomes an FbError instead of a register
    // numbered 0.
    if (no == 0) throw FbError(QStringLiteral("No register number left"));
    return no;
}

// Line end used by each of the text exports below.
const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

// Opens a read transaction on each of the two databases and keeps both as members for as long as
// the scope lives.
TRegisterReadScope::TRegisterReadScope(TdmGlobal& dm)
    : main_(TTransaction::ForReads(dm.SQLMain)), lookup_(TTransaction::ForReads(dm.SQLLookup)) {}

// Looks the herd up by its EDI number, then resolves its establishment, SB and keeper codes to
// their own EDI numbers. When the herd is missing only Herd_Edi is set; each code with no row
// gives -1 through firstInt.
TRegisterHerd ReadRegisterHerd(TdmGlobal& dm, int herdEdi) {
    TRegisterHerd h;
    h.Herd_Edi = herdEdi;
    const ResultSet r = lookup(
        dm, QStringLiteral("SELECT HERD_ID, ESTAB_CDE, SB_CDE, LSKEEP_KEY FROM LIT_HERD WHERE HERD_EDI = :E"),
        {{"E", herdEdi}});
    if (r.rows.empty()) return h;
    h.Herd_Id = text(r, 0, "HERD_ID");
    h.Estab_cde = text(r, 0, "ESTAB_CDE");
    h.SB_cde = text(r, 0, "SB_CDE");
    h.Lskeep_Key = text(r, 0, "LSKEEP_KEY");
    h.Estab_Edi = firstInt(lookup(dm, QStringLiteral("SELECT ESTAB_EDI FROM LIT_ESTAB WHERE ESTAB_CDE = :C"),
                                  {{"C", h.Estab_cde}}));
    h.Sb_Edi = firstInt(
        lookup(dm, QStringLiteral("SELECT SB_EDI FROM LIT_SB WHERE SB_CDE = :C"), {{"C", h.SB_cde}}));
    h.LsKeep_edi =
        firstInt(lookup(dm, QStringLiteral("SELECT LSKEEP_EDI FROM LIT_LSKEEP WHERE LSKEEP_KEY = :C"),
                        {{"C", h.Lskeep_Key}}));
    return h;
}

// Display word of a register type letter; an unknown letter gives an empty string, which shows as
// an empty column in AffectedAnimalsText.
QString RegisterTypeWord(const QString& type) {
    if (type == u"A") return QStringLiteral("Arrival");
    if (type == u"D") return QStringLiteral("Departure");
    if (type == u"I") return QStringLiteral("Inventory");
    if (type == u"T") return QStringLiteral("Termination");
    return {};
}

// Number of the Reg statement that lists registers. Terminations and inventories have fixed codes
// 4 and 3; arrivals and departures step by 4 per selection mode, e.g. a departure in mode 3 gives
// (3-1)*4+2 = 10 and an arrival in mode 1 gives 1.
int RegisterStatementCode(const QString& type, int SelectionMode) {
    if (type == u"T") return 4;
    if (type == u"I") return 3;
    return (SelectionMode - 1) * 4 + (type == u"A" ? 1 : 2);
}

// Always English day and month names, whatever the system locale: weekday, day, month name and
// four-digit year.
QString LongDate(const QDate& d) {
    return QLocale(QLocale::English).toString(d, QStringLiteral("dddd, d MMMM yyyy"));
}

// Lists the herd's registers of one type in the statement's order. ViewMode 2 keeps only status O,
// 3 only status P, and any other value keeps all.
QList<TRegisterEntry> RegisterList(TdmGlobal& dm, const QString& type, int SelectionMode, int ViewMode,
                                   const QString& herdId) {
    const int code = RegisterStatementCode(type, SelectionMode);
    const ResultSet r = statement(dm, SqlStatement::Reg, code, {{"HERD_ID", herdId}});
    QList<TRegisterEntry> list;
    for (size_t i = 0; i < r.rows.size(); ++i) {
        const QString stat = text(r, i, "REG_STAT");
        if (ViewMode == 2 && stat != u"O") continue;
        if (ViewMode == 3 && stat != u"P") continue;
        TRegisterEntry e;
        e.key = number(r, i, "REGISTER_NO");
        e.stat = stat;
        // The statement's third column is the order column.
        const Variant& v = r.rows[i][2];
        // From code 9 up, that is arrivals and departures in selection mode 3 or more, the order
        // column is shown as trimmed text; below 9 it is read as a date and spelled out by
        // LongDate.
        e.text = code >= 9 ? v.toString().trimmed() : LongDate(v.toDate());
        list << e;
    }
    return list;
}

// Reads one register header by number. When no row matches, a default TRegisterHeader comes back,
// including its `no`. Only arrivals and departures go on to read district, establishment,
// reference SB and establishment type from the lookup database; other types return after the main
// row.
TRegisterHeader ReadRegister(TdmGlobal& dm, int registerNo) {
    TRegisterHeader h;
    const ResultSet r =
        main(dm, QStringLiteral("SELECT * FROM REGISTER WHERE REGISTER_NO = :R"), {{"R", registerNo}});
    if (r.rows.empty()) return h;
    h.no = registerNo;
    h.type = text(r, 0, "REGISTER_TYPE");
    h.stat = text(r, 0, "REG_STAT");
    h.herdId = text(r, 0, "HERD_ID");
    h.herdEdi = number(r, 0, "HERD_EDI");
    h.permitNo = text(r, 0, "PERMIT_NO");
    h.permitDate = at(r, 0, "PERMIT_DATE").toDate();
    h.depDate = at(r, 0, "DEP_DATE").toDate();
    h.refType = text(r, 0, "REF_TYPE");
    h.refHerdId = text(r, 0, "REF_HERD_ID");
    h.refHerdEdi = number(r, 0, "REF_HERD_EDI");
    h.refEstabCde = text(r, 0, "REF_ESTAB_CDE");
    h.refEstabEdi = number(r, 0, "REF_ESTAB_EDI");
    h.refEstabType = text(r, 0, "REF_ESTAB_TYPE");
    h.refEstabTypeNo = number(r, 0, "REF_ESTABTYPE_NO");
    h.districtNo = number(r, 0, "DISTRICT_NO");
    // A non-null upload run marks the register as uploaded; upLoadRun itself is -1 when the run is
    // null.
    h.uploaded = !at(r, 0, "UP_LOAD_RUN").isNull();
    h.upLoadRun = number(r, 0, "UP_LOAD_RUN");
    if (h.type != u"A" && h.type != u"D") return h;

    const ResultSet d =
        lookup(dm, QStringLiteral("SELECT DISTRICT_NAME FROM LIT_DISTRICT WHERE DISTRICT_NO = :D"),
               {{"D", h.districtNo}});
    // A district or establishment missing from the lookup tables shows as Unknown; a missing farm
    // number stays empty.
    h.districtName = d.rows.empty() ? QStringLiteral("Unknown") : firstText(d);
    const ResultSet e =
        lookup(dm, QStringLiteral("SELECT ESTAB_NAME, FARM_NO FROM LIT_ESTAB WHERE ESTAB_CDE = :C"),
               {{"C", h.refEstabCde}});
    h.estabName = e.rows.empty() ? QStringLiteral("Unknown") : text(e, 0, "ESTAB_NAME");
    h.farmNo = e.rows.empty() ? QString() : text(e, 0, "FARM_NO");
    h.refSbCde = firstText(
        lookup(dm, QStringLiteral("SELECT SB_CDE FROM LIT_HERD WHERE HERD_ID = :H"), {{"H", h.refHerdId}}));
    const ResultSet t =
        lookup(dm, QStringLiteral("SELECT TYPE_DESC, HERD_IND FROM LIT_ESTABTYPE WHERE ESTABTYPE_NO = :N"),
               {{"N", h.refEstabTypeNo}});
    // Without a matching establishment type, estabTypeDesc and Herd_ind keep their defaults.
    if (!t.rows.empty()) {
        h.estabTypeDesc = text(t, 0, "TYPE_DESC");
        h.Herd_ind = text(t, 0, "HERD_IND") == u"Y";
    }
    return h;
}

// Tag and animal number of each animal on the register, in the statement's order, with -1 for a
// null animal number.
TListEntries RegisterAnimals(TdmGlobal& dm, int registerNo) {
    const ResultSet r = statement(dm, SqlStatement::Register_Animals, registerNo);
    TListEntries l;
    l.reserve(static_cast<qsizetype>(r.rows.size()));
    // The statement's first two columns are TAG_NO and ANIMAL_NO.
    for (const std::vector<Variant>& row : r.rows)
        l << TListEntry{row[0].toString().trimmed(), row[1].isNull() ? -1 : static_cast<int>(row[1].toInt())};
    return l;
}

// Counts the rows of Animals_On_Register; DeleteRegister refuses to delete while this is above
// zero.
int MovementCount(TdmGlobal& dm, int registerNo) {
    return static_cast<int>(statement(dm, SqlStatement::Animals_On_Register, registerNo).rows.size());
}

// Report number per register type; 0 for any other letter.
int RegisterReportNumber(const QString& type) {
    if (type == u"A") return 2;
    if (type == u"D") return 3;
    if (type == u"I") return 4;
    if (type == u"T") return 5;
    return 0;
}

// Every establishment type, ordered by description; HERD_IND Y sets the flag, and any other value
// clears it.
QList<TEstabType> EstabTypes(TdmGlobal& dm) {
    const ResultSet r = lookup(dm, QStringLiteral("SELECT * FROM LIT_ESTABTYPE ORDER BY TYPE_DESC"));
    QList<TEstabType> l;
    for (size_t i = 0; i < r.rows.size(); ++i)
        l << TEstabType{text(r, i, "TYPE_DESC"), number(r, i, "ESTABTYPE_NO"), text(r, i, "ESTAB_TYPE"),
                        text(r, i, "HERD_IND") == u"Y"};
    return l;
}

// The establishment type reached from the herd through its establishment. Every join is inner, so
// a herd without an establishment, without an LIT_SB row for its SB code or without a matching
// type gives a default TEstabType.
TEstabType HerdEstabType(TdmGlobal& dm, const QString& herdId) {
    const ResultSet r =
        lookup(dm,
               QStringLiteral("SELECT LIT_ESTABTYPE.* FROM LIT_HERD "
                              "INNER JOIN LIT_ESTAB ON (LIT_HERD.ESTAB_CDE = LIT_ESTAB.ESTAB_CDE) "
                              "INNER JOIN LIT_SB ON (LIT_HERD.SB_CDE = LIT_SB.SB_CDE) "
                              "INNER JOIN LIT_ESTABTYPE ON (LIT_ESTAB.ESTAB_TYPE = "
                              "LIT_ESTABTYPE.ESTAB_TYPE) WHERE LIT_HERD.HERD_ID = :H"),
               {{"H", herdId}});
    if (r.rows.empty()) return {};
    return {text(r, 0, "TYPE_DESC"), number(r, 0, "ESTABTYPE_NO"), text(r, 0, "ESTAB_TYPE"),
            text(r, 0, "HERD_IND") == u"Y"};
}

// Checks the reference entered on a register. By herd, an id equal to the register's own herd
// after trimming both, e.g. ' H12' against 'H12 ', gives SameHerd without a query; otherwise the
// id must exist in LIT_HERD, or in LIT_ESTAB when not by herd.
TReferenceCheck CheckReference(TdmGlobal& dm, bool byHerd, const QString& id, const QString& ownHerdId) {
    const QString v = id.trimmed();
    if (byHerd) {
        if (v == ownHerdId.trimmed()) return TReferenceCheck::SameHerd;
        return lookup(dm, QStringLiteral("SELECT HERD_ID FROM LIT_HERD WHERE HERD_ID = :H"), {{"H", v}})
                       .rows.empty()
                   ? TReferenceCheck::NotFound
                   : TReferenceCheck::Valid;
    }
    return lookup(dm, QStringLiteral("SELECT ESTAB_CDE FROM LIT_ESTAB WHERE ESTAB_CDE = :C"), {{"C", v}})
                   .rows.empty()
               ? TReferenceCheck::NotFound
               : TReferenceCheck::Valid;
}

// Looks at every other register with this permit number, lowest number first. Any of them pointing
// at a different reference herd makes the permit not OK with no counterpart, and the search stops
// there. Otherwise the lowest-numbered one becomes the counterpart with its permit date, e.g.
// registers 12 and 30 sharing the permit give counterpart 12. With no other register the defaults
// of TPermitCheck come back.
TPermitCheck CheckPermit(TdmGlobal& dm, const QString& permit, const QString& herdId, int excludeRegister) {
    const ResultSet r =
        main(dm,
             QStringLiteral("SELECT REGISTER_NO, REF_HERD_ID, PERMIT_DATE FROM REGISTER "
                            "WHERE PERMIT_NO = :P AND REGISTER_NO <> :R ORDER BY REGISTER_NO"),
             {{"P", permit}, {"R", excludeRegister}});
    TPermitCheck c;
    for (size_t i = 0; i < r.rows.size(); ++i) {
        if (text(r, i, "REF_HERD_ID") != herdId.trimmed()) {
            c.Permit_No_Ok = false;
            c.counterpart = -1;
            return c;
        }
        // Taken only while counterpart is still below zero, so later rows never replace the first.
        if (c.counterpart < 0) {
            c.counterpart = number(r, i, "REGISTER_NO");
            c.permitDate = at(r, i, "PERMIT_DATE").toDate();
        }
    }
    return c;
}

// Inserts or updates a register header and returns its number, or -1 when an update touched no
// row. New registers always start with status O, and each save stamps today's date as
// UPD_DATE_TIME.
int SaveRegisterHeader(TdmGlobal& dm, const TRegisterHeaderInput& in) {
    const QString today = DB_Date(Now());
    const bool moving = in.type == u"A" || in.type == u"D";
    // Inventories and terminations carry no reference, and their one date is written as both
    // PERMIT_DATE and DEP_DATE.
    if (!moving) {
        if (in.add) {
            const int no = newRegisterNo(dm);
            main(dm,
                 QStringLiteral(
                     "INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, HERD_ID, HERD_EDI, PERMIT_NO, "
                     "PERMIT_DATE, DEP_DATE, UPD_DATE_TIME, REG_STAT) VALUES (:N, :T, :H, :HE, :H, :D, "
                     ":D, :U, 'O')"),
                 {{"N", no},
                  {"T", in.type},
                  {"H", in.herdId},
                  {"HE", in.herdEdi},
                  {"D", in.depDate},
                  {"U", today}});
            return no;
        }
        int n = 0;
        TSQLQuery q(QString(), &dm.SQLMain);
        q.SQL =
            QStringList{QStringLiteral("UPDATE REGISTER SET PERMIT_DATE = :D, DEP_DATE = :D, UPD_DATE_TIME = "
                                       ":U WHERE REGISTER_NO = :N")};
        q.SetParam(QStringLiteral("D"), in.depDate);
        q.SetParam(QStringLiteral("U"), today);
        q.SetParam(QStringLiteral("N"), in.registerNo);
        // ExecSQL gives the count of updated rows; 0 means no register has that number.
        n = q.ExecSQL();
        return n > 0 ? in.registerNo : -1;
    }

    // The reference: a herd with its establishment, or an establishment alone.
    QString refHerdId, estabCde, refType;
    // Resolved from the lookup database; a herd or establishment that is not found leaves the
    // codes empty and the numbers -1, and the register is still saved.
    int refHerdEdi = -1, districtNo = -1, estabEdi = -1;
    const QString id = in.refId.trimmed();
    // By herd, the join brings the herd's own establishment code, district and EDI; by
    // establishment there is no reference herd and refType is E.
    if (in.byHerd) {
        const ResultSet h = lookup(
            dm,
            QStringLiteral("SELECT LIT_HERD.HERD_ID, LIT_HERD.HERD_EDI, LIT_ESTAB.ESTAB_CDE, "
                           "LIT_ESTAB.DISTRICT_NO, LIT_ESTAB.ESTAB_EDI FROM LIT_HERD INNER JOIN LIT_ESTAB ON "
                           "(LIT_HERD.ESTAB_CDE = LIT_ESTAB.ESTAB_CDE) WHERE LIT_HERD.HERD_ID = :H"),
            {{"H", id}});
        if (!h.rows.empty()) {
            refHerdId = text(h, 0, "HERD_ID");
            refHerdEdi = number(h, 0, "HERD_EDI");
            estabCde = text(h, 0, "ESTAB_CDE");
            districtNo = number(h, 0, "DISTRICT_NO");
            estabEdi = number(h, 0, "ESTAB_EDI");
        }
        refType = QStringLiteral("H");
    } else {
        const ResultSet e = lookup(
            dm,
            QStringLiteral("SELECT ESTAB_CDE, DISTRICT_NO, ESTAB_EDI FROM LIT_ESTAB WHERE ESTAB_CDE = :C"),
            {{"C", id}});
        if (!e.rows.empty()) {
            estabCde = text(e, 0, "ESTAB_CDE");
            districtNo = number(e, 0, "DISTRICT_NO");
            estabEdi = number(e, 0, "ESTAB_EDI");
        }
        refType = QStringLiteral("E");
    }
    // The type code for the chosen type number; empty when the number is unknown.
    const QString estabType =
        firstText(lookup(dm, QStringLiteral("SELECT ESTAB_TYPE FROM LIT_ESTABTYPE WHERE ESTABTYPE_NO = :N"),
                         {{"N", in.estabTypeNo}}));
    // Shared by insert and update. An unknown district is bound as null, while the other
    // unresolved numbers go in as -1; the permit is stored trimmed and upper case, e.g. ' ab123'
    // as AB123.
    Params p = {
        {"T", in.type},         {"H", in.herdId},   {"HE", in.herdEdi},
        {"RT", refType},        {"RH", refHerdId},  {"RHE", refHerdEdi},
        {"EC", estabCde},       {"EE", estabEdi},   {"DN", districtNo < 0 ? Variant() : Variant(districtNo)},
        {"TN", in.estabTypeNo}, {"ET", estabType},  {"P", in.permitNo.trimmed().toUpper()},
        {"PD", in.permitDate},  {"DD", in.depDate}, {"U", today}};
    if (in.add) {
        const int no = newRegisterNo(dm);
        // Added after the key is drawn, so a failing NextKey throws before anything is written.
        p.push_back({"N", no});
        main(
            dm,
            QStringLiteral(
                "INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, HERD_ID, HERD_EDI, REF_TYPE, REF_HERD_ID, "
                "REF_HERD_EDI, REF_ESTAB_CDE, REF_ESTAB_EDI, DISTRICT_NO, REF_ESTABTYPE_NO, REF_ESTAB_TYPE, "
                "PERMIT_NO, PERMIT_DATE, DEP_DATE, UPD_DATE_TIME, REG_STAT) VALUES (:N, :T, :H, :HE, :RT, "
                ":RH, "
                ":RHE, :EC, :EE, :DN, :TN, :ET, :P, :PD, :DD, :U, 'O')"),
            p);
        return no;
    }
    TSQLQuery q(QString(), &dm.SQLMain);
    q.SQL = QStringList{QStringLiteral(
        "UPDATE REGISTER SET REF_TYPE = :RT, REF_HERD_ID = :RH, REF_HERD_EDI = :RHE, REF_ESTAB_CDE = :EC, "
        "REF_ESTAB_EDI = :EE, DISTRICT_NO = :DN, REF_ESTABTYPE_NO = :TN, REF_ESTAB_TYPE = :ET, PERMIT_NO = "
        ":P, "
        "PERMIT_DATE = :PD, DEP_DATE = :DD, UPD_DATE_TIME = :U, REG_STAT = 'O' WHERE REGISTER_NO = :N")};
    // The update names no type, herd or herd EDI, so those three bindings are skipped and an
    // existing register keeps them; this save also sets REG_STAT back to O.
    for (const auto& [name, value] : p)
        if (name != u"T" && name != u"H" && name != u"HE") q.SetParam(name, value);
    q.SetParam(QStringLiteral("N"), in.registerNo);
    return q.ExecSQL() > 0 ? in.registerNo : -1;
}

// Deletes only a register with no animals on it; false means nothing was deleted.
bool DeleteRegister(TdmGlobal& dm, int registerNo) {
    if (MovementCount(dm, registerNo) > 0) return false;
    main(dm, QStringLiteral("DELETE FROM REGISTER WHERE REGISTER_NO = :N"), {{"N", registerNo}});
    return true;
}

void SetRegisterStatus(TdmGlobal& dm, int registerNo, const QString& stat) {
    main(dm, QStringLiteral("UPDATE REGISTER SET REG_STAT = :S WHERE REGISTER_NO = :N"),
         {{"S", stat}, {"N", registerNo}});
}

// `uploaded` must point to a bool; it becomes true when the register exists with an upload run.
// The date comes from that run's row in UP_LOAD_RUN and is invalid when the register is not
// uploaded or the run row is gone.
QDate UploadRunDate(TdmGlobal& dm, int registerNo, bool* uploaded) {
    const ResultSet r = main(dm, QStringLiteral("SELECT UP_LOAD_RUN FROM REGISTER WHERE REGISTER_NO = :N"),
                             {{"N", registerNo}});
    *uploaded = !r.rows.empty() && !r.rows[0][0].isNull();
    if (!*uploaded) return {};
    const ResultSet d =
        main(dm, QStringLiteral("SELECT UPD_DATE FROM UP_LOAD_RUN WHERE RUN = :R"), {{"R", r.rows[0][0]}});
    return d.rows.empty() ? QDate() : d.rows[0][0].toDate();
}

// With the run nulled, ReadRegister and UploadRunDate report the register as not uploaded.
void ClearUploadRun(TdmGlobal& dm, int registerNo) {
    main(dm, QStringLiteral("UPDATE REGISTER SET UP_LOAD_RUN = NULL WHERE REGISTER_NO = :N"),
         {{"N", registerNo}});
}

// Animals on this register whose tag has a transaction with a higher TRN_SEQ on any animal row
// with that tag, sorted by tag.
QList<TAffectedAnimal> MovedOnAnimals(TdmGlobal& dm, int registerNo) {
    const ResultSet r =
        main(dm,
             QStringLiteral(
                 "SELECT A.SB_CDE, A.TAG_NO FROM ANIMAL_TRN T INNER JOIN ANIMAL A ON "
                 "(T.ANIMAL_NO = A.ANIMAL_NO) WHERE T.REGISTER_NO = :R AND EXISTS (SELECT 1 FROM ANIMAL "
                 "A2 INNER JOIN ANIMAL_TRN T2 ON (T2.ANIMAL_NO = A2.ANIMAL_NO) WHERE A2.TAG_NO = A.TAG_NO "
                 "AND T2.TRN_SEQ > T.TRN_SEQ) ORDER BY A.TAG_NO"),
             {{"R", registerNo}});
    QList<TAffectedAnimal> l;
    for (size_t i = 0; i < r.rows.size(); ++i)
        l << TAffectedAnimal{text(r, i, "SB_CDE"), text(r, i, "TAG_NO")};
    return l;
}

// Warning text listing those animals in fixed-width columns of 10, 10, 14, 10 and 14 characters;
// leftJustified pads but does not cut, so a longer value pushes the rest of its row right. Every
// line, the last included, ends in CRLF, and the result is UTF-8.
QByteArray AffectedAnimalsText(const TRegisterHeader& reg, const QList<TAffectedAnimal>& animals) {
    auto row = [](const QString& a, const QString& b, const QString& c, const QString& d, const QString& e) {
        return a.leftJustified(10) + b.leftJustified(10) + c.leftJustified(14) + d.leftJustified(10) +
               e.leftJustified(14);
    };
    QStringList lines = {
        QStringLiteral("Try not to change any of the following animals, else make sure to check"),
        QStringLiteral("all the relevant registers as well:"), QString(),
        row(QStringLiteral("SB Code"), QStringLiteral("Number"), QStringLiteral("Register"),
            QStringLiteral("Permit"), QStringLiteral("Register Date"))};
    // Each row repeats the register's own type, permit and departure date, with n/a when that date
    // is not set.
    const QString date =
        reg.depDate.isValid() ? reg.depDate.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("n/a");
    for (const TAffectedAnimal& a : animals)
        lines << row(a.sbCde, a.tagNo, RegisterTypeWord(reg.type), reg.permitNo, date);
    lines << QString()
          << QStringLiteral("Please handle this option responsibly as this can effect traceability!");
    return (lines.join(kCrLf) + kCrLf).toUtf8();
}

// Creates the folder first, then writes through QSaveFile, which replaces the target only when
// commit succeeds, so a failed or short write leaves any old file as it was. `error` may be null.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

// An empty name from the dialog means it was cancelled and nothing is written; otherwise success
// shows `saved` and failure the file's error text.
void SaveCsvAs(const QByteArray& text, const QString& caption, const QString& folder, const QString& saved) {
    const QString file = Dialogs().SaveFileName(caption, folder, QStringLiteral("CSV files (*.csv)"));
    if (file.isEmpty()) return;
    QString error;
    if (WriteFileAtomically(file, text, &error))
        Dialogs().Information(saved);
    else
        Dialogs().Error(error);
}

// --- Animals on a register -----------------------------------------------------------

namespace {

// Fills the four descriptions from the codes: production type and breed by animal type from the
// lookup database, management herd and class from the main one. A code with no row gives an empty
// description.
void describe(TdmGlobal& dm, TLinkedAnimal& a) {
    a.prodDesc = firstText(
        lookup(dm,
               QStringLiteral(
                   "SELECT PRODTN_TYPE_DESC FROM LIT_PRODTNTYPE WHERE ANML_TYPE = :T AND PRODTN_TYPE = :P"),
               {{"T", a.animalType}, {"P", a.prodType}}));
    a.breedDesc = firstText(lookup(
        dm, QStringLiteral("SELECT BREED_DESC FROM LIT_BREED WHERE ANML_TYPE = :T AND ANML_BREED = :B"),
        {{"T", a.animalType}, {"B", a.breed}}));
    a.subHerdDesc = firstText(main(
        dm, QStringLiteral("SELECT SUB_HERD_DESC FROM SUB_HERD WHERE SUB_HERD_NO = :S"), {{"S", a.subHerd}}));
    a.classDesc = firstText(
        main(dm, QStringLiteral("SELECT CLASS_DESC FROM ANML_CLASS WHERE CLASS_NO = :C"), {{"C", a.cls}}));
}

// Reads only the first row; an empty result gives an animal with found false and its default
// fields.
TLinkedAnimal fromRow(const ResultSet& r) {
    TLinkedAnimal a;
    if (r.rows.empty()) return a;
    a.found = true;
    a.animalNo = number(r, 0, "ANIMAL_NO");
    a.tag = text(r, 0, "TAG_NO");
    a.prodType = number(r, 0, "PRODTN_TYPE");
    a.cls = number(r, 0, "ANIMAL_CLASS");
    a.breed = number(r, 0, "ANML_BREED");
    a.subHerd = number(r, 0, "SUB_HERD_NO");
    a.animalType = number(r, 0, "ANIMAL_TYPE");
    return a;
}

// Column list shared through fromRow; the trailing space lets a WHERE clause be appended directly.
const char* kAnimalColumns =
    "SELECT ANIMAL_NO, TAG_NO, PRODTN_TYPE, ANIMAL_CLASS, ANML_BREED, SUB_HERD_NO, ANIMAL_TYPE FROM ANIMAL ";

}  // namespace

// An animal by number with its descriptions, plus the death, post-mortem and remarks of its
// transaction on this register; without such a transaction those three keep their defaults.
TLinkedAnimal ReadLinkedAnimal(TdmGlobal& dm, int animalNo, int registerNo) {
    TLinkedAnimal a = fromRow(main(
        dm, QString::fromLatin1(kAnimalColumns) + QStringLiteral("WHERE ANIMAL_NO = :N"), {{"N", animalNo}}));
    if (!a.found) return a;
    describe(dm, a);
    const ResultSet t =
        main(dm,
             QStringLiteral("SELECT DEATH, POST_MORTUM, REMARKS FROM ANIMAL_TRN WHERE ANIMAL_NO = :N AND "
                            "REGISTER_NO = :R"),
             {{"N", animalNo}, {"R", registerNo}});
    if (!t.rows.empty()) {
        a.death = number(t, 0, "DEATH");
        a.postMortum = text(t, 0, "POST_MORTUM");
        a.remarks = text(t, 0, "REMARKS");
    }
    return a;
}

// The herd's active animal with this tag, matched on the herd's keeper, establishment and SB code.
// When several match, the lowest animal number wins because fromRow reads only the first row.
TLinkedAnimal ActiveHerdAnimal(TdmGlobal& dm, const QString& tag, const TRegisterHerd& herd) {
    TLinkedAnimal a = fromRow(
        main(dm,
             QString::fromLatin1(kAnimalColumns) +
                 QStringLiteral("WHERE TAG_NO = :T AND ANIMAL_ACTIVE = 'A' AND LSKEEP_KEY = :K "
                                "AND ESTAB_CDE = :E AND SB_CDE = :S ORDER BY ANIMAL_NO + 0"),
             {{"T", tag.trimmed()}, {"K", herd.Lskeep_Key}, {"E", herd.Estab_cde}, {"S", herd.SB_cde}}));
    if (a.found) describe(dm, a);
    return a;
}

// Decides from the latest transaction, highest TRN_SEQ, of any active animal row with this tag.
// None allows the arrival; a latest termination gives Terminated; a latest arrival at another
// establishment gives ActiveElsewhere; anything else, such as a latest departure or an arrival
// here, is Ok.
TArrivalTagCheck CheckArrivalTag(TdmGlobal& dm, const QString& tag8, const QString& estabCde) {
    const ResultSet r =
        main(dm,
             QStringLiteral("SELECT T.REGISTER_TYPE, A.ESTAB_CDE FROM ANIMAL A INNER JOIN ANIMAL_TRN "
                            "T ON (T.ANIMAL_NO = A.ANIMAL_NO) WHERE A.TAG_NO = :T AND "
                            "A.ANIMAL_ACTIVE = 'A' ORDER BY T.TRN_SEQ DESCENDING"),
             {{"T", tag8}});
    if (r.rows.empty()) return TArrivalTagCheck::Ok;
    const QString type = text(r, 0, "REGISTER_TYPE");
    if (type == u"T") return TArrivalTagCheck::Terminated;
    if (type == u"A" && text(r, 0, "ESTAB_CDE") != estabCde.trimmed())
        return TArrivalTagCheck::ActiveElsewhere;
    return TArrivalTagCheck::Ok;
}

// None when no active animal row has the tag; OnRegister as soon as one active row already has a
// transaction on this register; otherwise the tag is active elsewhere.
TActiveTag ActiveTagOf(TdmGlobal& dm, const QString& tag8, int registerNo) {
    const ResultSet r =
        main(dm,
             QStringLiteral("SELECT A.ANIMAL_NO, (SELECT COUNT(*) FROM ANIMAL_TRN T WHERE T.ANIMAL_NO = "
                            "A.ANIMAL_NO AND T.REGISTER_NO = :R) AS ON_REG FROM ANIMAL A WHERE A.TAG_NO = :T "
                            "AND A.ANIMAL_ACTIVE = 'A'"),
             {{"T", tag8}, {"R", registerNo}});
    if (r.rows.empty()) return TActiveTag::None;
    for (size_t i = 0; i < r.rows.size(); ++i)
        if (number(r, i, "ON_REG", 0) > 0) return TActiveTag::OnRegister;
    return TActiveTag::Elsewhere;
}

// Takes an animal off a register and undoes its movement, unless its tag has moved on since.
TRemoveLink RemoveLink(TdmGlobal& dm, const TRemoveLinkInput& in) {
    // Latest sequence of this animal's transaction on the register; 0 when there is none, so every
    // transaction of the tag then counts as later.
    const int seq =
        firstInt(main(dm,
                      QStringLiteral("SELECT FIRST 1 TRN_SEQ FROM ANIMAL_TRN WHERE ANIMAL_NO = :A AND "
                                     "REGISTER_NO = :R ORDER BY TRN_SEQ DESC"),
                      {{"A", in.animalNo}, {"R", in.registerNo}}),
                 0);
    // The other side of the same movement, when this database recorded both.
    const ResultSet cp =
        main(dm,
             QStringLiteral("SELECT T.ANIMAL_NO, T.REGISTER_NO, T.TRN_SEQ FROM ANIMAL_TRN T "
                            "INNER JOIN REGISTER R ON (T.REGISTER_NO = R.REGISTER_NO AND "
                            "T.REGISTER_TYPE = R.REGISTER_TYPE) INNER JOIN ANIMAL A ON "
                            "(A.ANIMAL_NO = T.ANIMAL_NO) WHERE A.TAG_NO = :T AND R.PERMIT_NO = :P "
                            "AND R.REGISTER_NO <> :R ORDER BY T.TRN_SEQ"),
             {{"T", in.tag}, {"P", in.permitNo}, {"R", in.registerNo}});
    // Only arrivals and departures use a counterpart; for inventories and terminations the query
    // result is ignored. The first row by TRN_SEQ is taken.
    const bool moving = in.registerType == u"A" || in.registerType == u"D";
    const bool hasCounterpart = moving && !cp.rows.empty();
    const int cpAnimal = hasCounterpart ? number(cp, 0, "ANIMAL_NO") : -1;
    const int cpRegister = hasCounterpart ? number(cp, 0, "REGISTER_NO") : -1;
    const int cpSeq = hasCounterpart ? number(cp, 0, "TRN_SEQ") : -1;

    // Counts transactions of the tag after this one, leaving out the counterpart's row. Example:
    // this arrival has sequence 40 and its departure 41; with nothing else the count is 0 and the
    // link may go. Without a counterpart both are -1, so the exclusion only drops a row with
    // animal -1 and sequence -1.
    const int later =
        firstInt(main(dm,
                      QStringLiteral("SELECT COUNT(*) FROM ANIMAL_TRN T INNER JOIN ANIMAL A ON "
                                     "(A.ANIMAL_NO = T.ANIMAL_NO) WHERE A.TAG_NO = :T AND "
                                     "T.TRN_SEQ > :S AND NOT (T.ANIMAL_NO = :CA AND T.TRN_SEQ = :CS)"),
                      {{"T", in.tag}, {"S", seq}, {"CA", cpAnimal}, {"CS", cpSeq}}),
                 0);
    // A later movement blocks the removal before any row is changed.
    if (later > 0) return TRemoveLink::MovedOn;

    auto setActive = [&](int animalNo, const char* flag) {
        main(dm, QStringLiteral("UPDATE ANIMAL SET ANIMAL_ACTIVE = :F WHERE ANIMAL_NO = :A"),
             {{"F", flag}, {"A", animalNo}});
    };
    // The counterpart's transaction goes first. Removing an arrival makes the departed animal on
    // the other side active A again; removing a departure makes the arrived animal there inactive
    // I.
    if (hasCounterpart) {
        main(dm, QStringLiteral("DELETE FROM ANIMAL_TRN WHERE ANIMAL_NO = :A AND REGISTER_NO = :R"),
             {{"A", cpAnimal}, {"R", cpRegister}});
        setActive(cpAnimal, in.registerType == u"A" ? "A" : "I");
    }
    main(dm, QStringLiteral("DELETE FROM ANIMAL_TRN WHERE ANIMAL_NO = :A AND REGISTER_NO = :R"),
         {{"A", in.animalNo}, {"R", in.registerNo}});
    // An arrival's animal becomes inactive, and its row is deleted once no transaction is left for
    // it; for any other register type the animal becomes active again.
    if (in.registerType == u"A") {
        setActive(in.animalNo, "I");
        main(dm,
             QStringLiteral(
                 "DELETE FROM ANIMAL WHERE ANIMAL_NO = :A AND NOT EXISTS (SELECT 1 FROM ANIMAL_TRN WHERE "
                 "ANIMAL_TRN.ANIMAL_NO = :A)"),
             {{"A", in.animalNo}});
    } else {
        setActive(in.animalNo, "A");
    }
    return TRemoveLink::Removed;
}

// Tags on the counterpart register that have no active animal row anywhere, with class, breed and
// production type from that row and 0 for null. One count query runs per tag.
QList<TAutoLinkCandidate> AutoLinkCandidates(TdmGlobal& dm, int counterpartRegister) {
    const ResultSet r =
        main(dm,
             QStringLiteral("SELECT A.TAG_NO, A.ANIMAL_CLASS, A.PRODTN_TYPE, A.ANML_BREED FROM "
                            "ANIMAL_TRN T INNER JOIN ANIMAL A ON (A.ANIMAL_NO = T.ANIMAL_NO) WHERE "
                            "T.REGISTER_NO = :R ORDER BY A.TAG_NO"),
             {{"R", counterpartRegister}});
    QList<TAutoLinkCandidate> l;
    for (size_t i = 0; i < r.rows.size(); ++i) {
        const QString tag = text(r, i, "TAG_NO");
        if (firstInt(
                main(dm,
                     QStringLiteral("SELECT COUNT(*) FROM ANIMAL WHERE TAG_NO = :T AND ANIMAL_ACTIVE = 'A'"),
                     {{"T", tag}}),
                0) > 0)
            continue;
        l << TAutoLinkCandidate{tag, number(r, i, "ANIMAL_CLASS", 0), number(r, i, "ANML_BREED", 0),
                                number(r, i, "PRODTN_TYPE", 0)};
    }
    return l;
}

// Joins the tags with commas and breaks the line after every ninth comma, with no comma or break
// after the last tag. Ten tags give t1 to t9 each followed by a comma, then CRLF, then t10; nine
// give one line.
QString VelmoraListText(const QStringList& tags) {
    QString s;
    for (int i = 0; i < tags.size(); ++i) {
        s += tags[i];
        if (i + 1 < tags.size()) {
            s += QLatin1Char(',');
            if ((i + 1) % 9 == 0) s += kCrLf;
        }
    }
    return s;
}

// Returns the value unchanged unless it holds a comma, quote or line break; then it is quoted with
// inner quotes doubled, e.g. 5" x becomes "5"" x".
QString CsvField(const QString& s) {
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')) &&
        !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// CSV of the register's animals with one column per weighing date. Returns an empty array, with no
// header, when none of the tags has a weight above 0.
QByteArray WeightExportText(TdmGlobal& dm, int registerNo) {
    // Weighings of every row of the linked tags.
    const QString ofTags = QStringLiteral(
        "FROM RFID_TRN INNER JOIN ANIMAL W ON (W.ANIMAL_NO = RFID_TRN.ANML_NO) WHERE RFID_TRN.WGHT > 0 AND "
        "W.TAG_NO IN (SELECT A.TAG_NO FROM ANIMAL_TRN T INNER JOIN ANIMAL A ON (A.ANIMAL_NO = T.ANIMAL_NO) "
        "WHERE "
        "T.REGISTER_NO = :R) ");
    // Columns are read by position below: tag, read date, weight.
    const ResultSet w =
        main(dm, QStringLiteral("SELECT W.TAG_NO, RFID_TRN.READ_DATE, RFID_TRN.WGHT ") + ofTags,
             {{"R", registerNo}});
    if (w.rows.empty()) return {};
    QList<QDate> dates;
    QHash<QString, double> weight;  // tag + date
    // The key is the trimmed tag, a bar and the ISO date; a second weighing of the same tag on the
    // same date replaces the first. Each date is kept once and sorted ascending for the columns.
    for (const auto& row : w.rows) {
        const QDate d = row[1].toDate();
        if (!dates.contains(d)) dates << d;
        weight[row[0].toString().trimmed() + QLatin1Char('|') + d.toString(Qt::ISODate)] = row[2].toDouble();
    }
    std::sort(dates.begin(), dates.end());

    // The header names nine fixed columns, matching the tag plus eight fields written for each
    // animal below.
    QString out = QStringLiteral(
        "Tag Number,Class,Breed,Establishment,OXR Herd,Arrival permit # / Tag Date, Birth Date, Remark, VID");
    for (const QDate& d : dates) out += QLatin1Char(',') + d.toString(QStringLiteral("dd/MM/yyyy"));
    out += kCrLf;

    const ResultSet a =
        main(dm,
             QStringLiteral("SELECT A.TAG_NO, A.ANIMAL_TYPE, A.ANML_BREED, A.ESTAB_CDE, "
                            "C.CLASS_DESC, S.SUB_HERD_DESC, A.SRC_REF, A.BIRTH_DATE, A.REMARK, A.VID "
                            "FROM ANIMAL_TRN T INNER JOIN ANIMAL A ON (A.ANIMAL_NO = T.ANIMAL_NO) "
                            "LEFT OUTER JOIN ANML_CLASS C ON (C.CLASS_NO = A.ANIMAL_CLASS) LEFT OUTER "
                            "JOIN SUB_HERD S ON (S.SUB_HERD_NO = A.SUB_HERD_NO) WHERE T.REGISTER_NO = "
                            ":R ORDER BY A.TAG_NO"),
             {{"R", registerNo}});
    // Breed and establishment names are cached by key, so each distinct one is looked up once.
    QHash<QString, QString> breeds, estabs;
    for (size_t i = 0; i < a.rows.size(); ++i) {
        QString tag = text(a, i, "TAG_NO"), fixed;
        // The tag column takes the value Tag_No_Fix_Csv gives and is not passed through CsvField;
        // the weight lookup below uses the tag as read.
        Tag_No_Fix_Csv(tag, fixed);
        const QString breedKey = text(a, i, "ANIMAL_TYPE") + QLatin1Char('|') + text(a, i, "ANML_BREED");
        if (!breeds.contains(breedKey))
            breeds[breedKey] = firstText(lookup(
                dm,
                QStringLiteral("SELECT BREED_DESC FROM LIT_BREED WHERE ANML_TYPE = :T AND ANML_BREED = :B"),
                {{"T", at(a, i, "ANIMAL_TYPE")}, {"B", at(a, i, "ANML_BREED")}}));
        const QString estab = text(a, i, "ESTAB_CDE");
        if (!estabs.contains(estab))
            estabs[estab] = firstText(lookup(
                dm, QStringLiteral("SELECT ESTAB_NAME FROM LIT_ESTAB WHERE ESTAB_CDE = :C"), {{"C", estab}}));
        const Variant& birth = at(a, i, "BIRTH_DATE");
        QString line = fixed;
        for (const QString& f :
             {text(a, i, "CLASS_DESC"), breeds[breedKey], estabs[estab], text(a, i, "SUB_HERD_DESC"),
              text(a, i, "SRC_REF"),
              birth.isNull() ? QString() : birth.toDate().toString(QStringLiteral("dd/MM/yyyy")),
              text(a, i, "REMARK"), text(a, i, "VID")})
            line += QLatin1Char(',') + CsvField(f);
        // A date with no weighing for this tag writes 0.
        for (const QDate& d : dates) {
            const auto it = weight.constFind(tag + QLatin1Char('|') + d.toString(Qt::ISODate));
            line += QLatin1Char(',') + (it == weight.constEnd() ? QStringLiteral("0") : QString::number(*it));
        }
        out += line + kCrLf;
    }
    return out.toUtf8();
}

// Spreads a batch total over `count` animals with integer division, e.g. 1000 over 3 gives 333.
// Non-numeric text or a count of 0 or less sets `numeric` false and returns 0; `numeric` must
// point to a bool.
int BatchAverage(const QString& input, int count, bool* numeric) {
    bool ok = false;
    const int total = input.trimmed().toInt(&ok);
    *numeric = ok && count > 0;
    return *numeric ? total / count : 0;
}

// Writes `average` as each animal's weight at exactly `readDate`, taking the first column of
// Animals_On_Register as the animal number.
void WriteBatchWeights(TdmGlobal& dm, int registerNo, int average, const QDateTime& readDate) {
    const ResultSet r = statement(dm, SqlStatement::Animals_On_Register, registerNo);
    for (const auto& row : r.rows) {
        const Params p = {{"A", row[0]}, {"D", readDate}, {"W", static_cast<double>(average)}};
        TSQLQuery q(QString(), &dm.SQLMain);
        q.SQL = QStringList{QStringLiteral(
            "UPDATE RFID_TRN SET WGHT = :W, REMARK = 'Batch Entry' WHERE ANML_NO = :A AND READ_DATE = :D")};
        for (const auto& [n, v] : p) q.SetParam(n, v);
        // No weighing at that moment yet, so a new one is inserted with the same bindings.
        if (q.ExecSQL() == 0)
            main(dm,
                 QStringLiteral(
                     "INSERT INTO RFID_TRN (ANML_NO, READ_DATE, WGHT, REMARK) VALUES (:A, :D, :W, 'Batch "
                     "Entry')"),
                 p);
    }
}

}  // namespace oxr
