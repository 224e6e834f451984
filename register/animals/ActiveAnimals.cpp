/*
 * Builds the SQL that lists a keeper's active animals under a filter and turns its rows into pick
 * lists, a detail record for one animal and two CSV exports. The filter covers establishment,
 * class, sub-herd, stock brand, a VID prefix and an observation check on a day. Queries are run
 * one by one through TSQLQuery on the data module's main and lookup databases. BuildSql is the
 * centre: the TActiveQuery it returns carries the SQL, only the parameters that SQL names, and
 * SQLHist (its lines from FROM up to ORDER). The list, the export and the weight export reuse
 * SQLHist with their own SELECT columns and joins. Result columns are found by name, and a column
 * the result lacks reads as null.
 */
#include "ActiveAnimals.h"

#include "RegisterData.h"
#include "TSQLQuery.h"
#include "dGlobal.h"
#include "uGlobFunc.h"
#include "uSQLStateMents.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>

namespace oxr {

namespace {

using Params = std::vector<std::pair<QString, Variant>>;

const QString kCrLf = QStringLiteral("\r\n");

// Each call builds a fresh query, binds the parameters by name, opens it and returns every row at
// once.
ResultSet run(FbDatabase& db, const QStringList& sql, const Params& params) {
    TSQLQuery q(QString(), &db);
    q.SQL = sql;
    for (const auto& [name, value] : params) q.SetParam(name, value);
    q.Open();
    return q.Rows();
}

// Gives -1 when the result has no column of that name. at() then returns a static null Variant
// instead of indexing, so text, number and descr give empty, none or "NULL".
int col(const ResultSet& r, const char* name) {
    return static_cast<int>(r.columns.indexOf(QString::fromLatin1(name)));
}
const Variant& at(const ResultSet& r, size_t row, int c) {
    static const Variant null;
    return c < 0 ? null : r.rows[row][static_cast<size_t>(c)];
}
QString text(const ResultSet& r, size_t row, int c) {
    return at(r, row, c).toString().trimmed();
}
// none is what a null value reads as: -1 unless the caller passes another value, as the dam number
// does with 0.
int number(const ResultSet& r, size_t row, int c, int none = -1) {
    const Variant& v = at(r, row, c);
    return v.isNull() ? none : static_cast<int>(v.toInt());
}

// The date condition on `column` for a relation; see BuildSql.
QString dayCondition(const QString& column, int relation) {
    // Readings on the event day are those from midnight of the day (PREF_DAY) up to, but not
    // including, midnight of the next day (NEXT_DAY). "On or before" keeps only the upper bound
    // and "on or after" keeps only the lower bound (EVENT_DAT). relOn and any other value take the
    // half-open day range.
    switch (relation) {
        case relOnOrBefore:
            return column + QStringLiteral(" < :NEXT_DAY");
        case relOnOrAfter:
            return column + QStringLiteral(" >= :EVENT_DAT");
        default:
            return column + QStringLiteral(" >= :PREF_DAY AND ") + column + QStringLiteral(" < :NEXT_DAY");
    }
}

// Only these actions bind the day parameters in BuildSql; obsDoNotCheck and anything outside the
// range bind none.
bool checksObservations(int action) {
    return action > obsDoNotCheck && action <= obsHerdChangeOnly;
}

// The list query with other columns and extra joins after the ANIMAL line.
QStringList selectFromList(const TActiveQuery& q, const QString& columns, const QStringList& joins = {}) {
    QStringList sql{QStringLiteral("SELECT ") + columns};
    for (const QString& line : q.SQLHist) {
        sql << line;
        if (line.trimmed() == u"ANIMAL") sql << joins;
    }
    return sql;
}

QString weightText(const Variant& v) {
    return v.isNull() ? QString() : QString::number(v.toDouble());
}

// Descriptions of the static data, read once per export.
class TStaticNames {
public:
    explicit TStaticNames(TdmGlobal& dm) : dm_(dm) {}
    QString breed(int type, int breed) {
        return get(breeds_,
                   QStringLiteral("SELECT BREED_DESC FROM LIT_BREED WHERE ANML_TYPE = :T AND "
                                  "ANML_BREED = :N"),
                   type, breed);
    }
    QString estab(int edi) {
        return get(estabs_, QStringLiteral("SELECT ESTAB_NAME FROM LIT_ESTAB WHERE ESTAB_EDI = :N"), 0, edi);
    }
    QString keeper(int edi) {
        return get(keepers_, QStringLiteral("SELECT FULL_NAME FROM LIT_LSKEEP WHERE LSKEEP_EDI = :N"), 0,
                   edi);
    }

private:
    QString get(QHash<qint64, QString>& cache, const QString& sql, int type, int key) {
        // The type goes in the high 32 bits and the key, cast to unsigned, in the low 32 bits, so
        // a negative key cannot spill into the type. Breed 5 of type 1 and breed 5 of type 2 get
        // different keys; establishments and keepers pass type 0.
        const qint64 k = (static_cast<qint64>(type) << 32) | static_cast<quint32>(key);
        auto it = cache.constFind(k);
        if (it != cache.constEnd()) return *it;
        Params p{{QStringLiteral("N"), key}};
        // T is bound only for the breed statement, the only one that names :T.
        if (sql.contains(QLatin1String(":T"))) p.emplace_back(QStringLiteral("T"), Variant(type));
        const ResultSet r = run(dm_.SQLLookup, {sql}, p);
        // GET_REC's value for a row that is not there.
        const QString v = r.rows.empty() || r.rows[0][0].isNull() ? QStringLiteral("NULL")
                                                                  : r.rows[0][0].toString().trimmed();
        cache.insert(k, v);
        return v;
    }
    TdmGlobal& dm_;
    QHash<qint64, QString> breeds_, estabs_, keepers_;
};

// Like text(), but a null value gives the word NULL, as the exports print it.
QString descr(const ResultSet& r, size_t row, int c) {
    const Variant& v = at(r, row, c);
    return v.isNull() ? QStringLiteral("NULL") : v.toString().trimmed();
}

QString fixedTag(QString tag) {
    QString out;
    // Tag_No_Fix_Csv writes its result into out.
    Tag_No_Fix_Csv(tag, out);
    return out;
}

}  // namespace

QStringList ObservationActionItems() {
    return {QStringLiteral("Do NOT Check"),
            QStringLiteral("Animal Observed"),
            QStringLiteral("Animal NOT Observed"),
            QStringLiteral("Animal Observed and Class Change"),
            QStringLiteral("Animal Observed and Herd Change"),
            QStringLiteral("Class Change only"),
            QStringLiteral("Herd Change only")};
}

QStringList DateRelationItems() {
    return {QStringLiteral("On"), QStringLiteral("On or Before"), QStringLiteral("On or After")};
}

QDateTime NewestObservation(TdmGlobal& dm) {
    // The engine reads a maximum only from a descending index, and one on the
    // reading date would lead its plans for an animal's readings astray. So
    // the newest is looked for among the readings of the last week, then of
    // the last quarter and of the last years through the ascending index, and
    // only then among all: the same answer, without reading years of them.
    const QDateTime now = Now();
    // Tries the last 7, 92 and 1100 days in turn; -1 runs the query with no WHERE over all
    // readings. The first non-null maximum is returned. SINCE is a date, so each range starts at
    // midnight. With no readings at all the result is an invalid QDateTime.
    for (int days : {7, 92, 1100, -1}) {
        const ResultSet r =
            days < 0 ? run(dm.SQLMain,
                           {QStringLiteral("SELECT MAX(RFID_TRN.READ_DATE) AS MAX_DT FROM RFID_TRN ")}, {})
                     : run(dm.SQLMain,
                           {QStringLiteral("SELECT MAX(RFID_TRN.READ_DATE) AS MAX_DT FROM RFID_TRN "),
                            QStringLiteral("WHERE RFID_TRN.READ_DATE >= :SINCE")},
                           {{QStringLiteral("SINCE"), Variant(now.date().addDays(-days))}});
        if (!r.rows.empty() && !r.rows[0][0].isNull()) return r.rows[0][0].toDateTime();
    }
    return {};
}

TListEntries KeeperEstablishments(TdmGlobal& dm, int lsKeepEdi) {
    QSet<QString> excluded;
    // Herd ids to leave out. When the list is empty, every establishment linked to the keeper is
    // listed without further queries.
    for (const auto& row : run(dm.SQLMain, {QStringLiteral("SELECT HERD_ID FROM HERD_EXCLUDE")}, {}).rows)
        excluded.insert(row[0].toString().trimmed());
    QStringList sql;
    const ResultSet e = run(dm.SQLLookup, BuildSQLStatements(sql, SqlStatement::EstabLink, lsKeepEdi), {});
    const int cCde = col(e, "ESTAB_CDE"), cName = col(e, "ESTAB_NAME"), cEdi = col(e, "ESTAB_EDI");
    TListEntries list;
    for (size_t i = 0; i < e.rows.size(); ++i) {
        bool listed = excluded.isEmpty();
        if (!listed) {
            const ResultSet h = run(
                dm.SQLLookup,
                {QStringLiteral(
                     "SELECT DISTINCT HERD_ID FROM LIT_HERD INNER JOIN LIT_LSKEEP ON (LIT_HERD.LSKEEP_KEY = "
                     "LIT_LSKEEP.LSKEEP_KEY) "),
                 QStringLiteral(
                     "WHERE (LIT_LSKEEP.LSKEEP_EDI = :KEEP_EDI) AND LIT_HERD.ESTAB_CDE = :ESTAB_CDE ")},
                {{QStringLiteral("KEEP_EDI"), lsKeepEdi}, {QStringLiteral("ESTAB_CDE"), text(e, i, cCde)}});
            // An establishment is listed when at least one of the keeper's herds there is not
            // excluded; one with no herds for this keeper is left out. The || stops the look-ups
            // after the first herd that qualifies.
            for (const auto& row : h.rows) listed = listed || !excluded.contains(row[0].toString().trimmed());
        }
        if (listed) list.push_back({text(e, i, cName), number(e, i, cEdi)});
    }
    return list;
}

TListEntries ActiveStockBrands(TdmGlobal& dm, int lsKeepEdi, int estabEdi) {
    QStringList sql;
    const ResultSet r =
        run(dm.SQLLookup, BuildSQLStatements(sql, SqlStatement::Sb_Active, 0),
            {{QStringLiteral("LSKEEP_EDI"), lsKeepEdi}, {QStringLiteral("ESTAB_EDI"), estabEdi}});
    const int cCde = col(r, "SB_CDE"), cEdi = col(r, "SB_EDI");
    TListEntries list;
    for (size_t i = 0; i < r.rows.size(); ++i) list.push_back({text(r, i, cCde), number(r, i, cEdi)});
    return list;
}

TListEntries ClassFilterItems(TdmGlobal& dm, int lsKeepEdi, int estabEdi, int subHerdNo) {
    QStringList sql;
    // Row 0 holds the class number and row 1 its description; each class is then counted among the
    // active animals of this keeper and establishment.
    const ResultSet r = run(dm.SQLMain, BuildSQLStatements(sql, SqlStatement::Sb_Siu_Act, subHerdNo), {});
    QStringList exists{
        QStringLiteral("SELECT COUNT(*) FROM ANIMAL WHERE LSKEEP_EDI = :K AND ESTAB_EDI = :E AND "
                       "ANIMAL_CLASS = :C AND ANIMAL_ACTIVE = 'A'")};
    // The sub-herd narrows the count only when one is chosen; a value of 0 or less means all
    // sub-herds.
    if (subHerdNo > 0) exists[0] += QStringLiteral(" AND SUB_HERD_NO = :H");
    TListEntries list;
    for (const auto& row : r.rows) {
        const int cls = static_cast<int>(row[0].toInt());
        Params p{
            {QStringLiteral("K"), lsKeepEdi}, {QStringLiteral("E"), estabEdi}, {QStringLiteral("C"), cls}};
        if (subHerdNo > 0) p.emplace_back(QStringLiteral("H"), Variant(subHerdNo));
        const ResultSet n = run(dm.SQLMain, exists, p);
        // Classes with no active animal under the current selection are dropped from the pick
        // list.
        if (!n.rows.empty() && n.rows[0][0].toInt() > 0) list.push_back({row[1].toString().trimmed(), cls});
    }
    return list;
}

TActiveQuery BuildSql(const TActiveFilter& f) {
    TActiveQuery q;
    // Without an establishment the query stays empty with variant 0, and the list and export
    // functions return nothing for it.
    if (f.estabEdi <= 0) return q;
    const bool byClass = f.classNo > 0, byHerd = f.subHerdNo > 0;
    // Picks the Act_Anml form: class and sub-herd give 7, sub-herd alone 6, class alone 4, neither
    // 1. For example, class 3 and sub-herd 0 give 4.
    q.variant = byClass && byHerd ? 7 : byHerd ? 6 : byClass ? 4 : 1;
    BuildSQLStatements(q.SQL, SqlStatement::Act_Anml, q.variant);

    QStringList conditions;
    if (f.sbEdi > 0) conditions << QStringLiteral("AND ANIMAL.SB_EDI = :SB_NO ");
    const int action = f.action;
    // A relation that was never chosen (negative) counts as "On".
    const int relation = f.relation < 0 ? relOn : f.relation;
    // "Class Change only" asks for the change alone, as "Herd Change only" does.
    if (action == obsObserved || action == obsObservedClassChange || action == obsObservedHerdChange)
        conditions
            << QStringLiteral(
                   "AND (ANIMAL.ANIMAL_NO IN (SELECT DISTINCT RFID_TRN.ANML_NO FROM RFID_TRN  WHERE (") +
                   dayCondition(QStringLiteral("RFID_TRN.READ_DATE"), relation) + QStringLiteral(")))");
    if (action == obsNotObserved)
        // Readings of the tag under any of its rows, as the detail lists them:
        // an animal that came back has a new row, and a reading under its
        // earlier row on the day still means it was seen.
        conditions << QStringLiteral(
                          "AND NOT EXISTS (SELECT 1 FROM RFID_TRN INNER JOIN ANIMAL SEEN ON "
                          "(SEEN.ANIMAL_NO = RFID_TRN.ANML_NO) WHERE SEEN.TAG_NO = ANIMAL.TAG_NO AND (") +
                          dayCondition(QStringLiteral("RFID_TRN.READ_DATE"), relation) + QStringLiteral(")) ");
    int changeType = 0;
    // ANIMAL_TRN types 2 and 3 are class and herd changes, as ReadAnimalDetail sorts them. The
    // "only" actions add the change condition without the observed condition above.
    if (action == obsObservedClassChange || action == obsClassChangeOnly) changeType = 2;
    if (action == obsObservedHerdChange || action == obsHerdChangeOnly) changeType = 3;
    if (changeType)
        conditions
            << QStringLiteral(
                   " AND ANIMAL.ANIMAL_NO IN (SELECT DISTINCT ANIMAL_TRN.ANIMAL_NO FROM ANIMAL_TRN WHERE "
                   "(ANIMAL_TRN.ANIMAL_NO = ANIMAL.ANIMAL_NO) AND (ANIMAL_TRN.TRN_TYPE = %1)  AND ")
                       .arg(changeType) +
                   dayCondition(QStringLiteral("ANIMAL_TRN.UPD_DATE_TIME"), relation) + QStringLiteral(")");
    const QString vid = f.vid.trimmed();
    if (!vid.isEmpty()) conditions << QStringLiteral("   AND ANIMAL.VID STARTING WITH :VID ");
    // Each condition is inserted before the statement's current last line, so the conditions keep
    // their order and that last line stays last.
    for (const QString& c : conditions) q.SQL.insert(q.SQL.size() - 1, c);

    const QString all = q.SQL.join(QLatin1Char('\n'));
    // A parameter is bound only when its name appears with a colon somewhere in the final SQL, so
    // none is bound that the SQL does not use. Which of the keeper, establishment, class and
    // sub-herd names appear depends on the Act_Anml text for the variant.
    auto param = [&](const char* name, const Variant& v) {
        if (all.contains(QLatin1Char(':') + QLatin1String(name)))
            q.params.push_back({QLatin1String(name), v});
    };
    param("LSKEEP_EDI", f.lsKeepEdi);
    param("ESTAB_EDI", f.estabEdi);
    param("ANML_CLASS", f.classNo);
    param("SUB_HERD_NO", f.subHerdNo);
    param("SB_NO", f.sbEdi);
    param("VID", vid);
    if (checksObservations(action)) {
        // Midnight at the start of the event day; the next day's midnight is the exclusive upper
        // bound, and param() drops whichever of the three the chosen relation does not use.
        const QDateTime day(f.eventDate, QTime(0, 0));
        param("PREF_DAY", day);
        param("NEXT_DAY", day.addDays(1));
        param("EVENT_DAT", day);
    }

    int from = -1, order = -1;
    for (int i = 0; i < q.SQL.size(); ++i) {
        // from is the first line that contains FROM and order the last line that contains ORDER.
        // SQLHist gets the lines from FROM up to, but not including, ORDER. When no ORDER line
        // follows FROM, SQLHist stays empty.
        if (from < 0 && q.SQL[i].contains(QLatin1String("FROM"))) from = i;
        if (q.SQL[i].contains(QLatin1String("ORDER"))) order = i;
    }
    if (from >= 0 && order > from) q.SQLHist = q.SQL.mid(from, order - from);
    return q;
}

QString ExtractingText(int row) {
    if (row <= 0) return {};
    // Multiples of 600 are tested first. Row 1200 gives "Extracting ...", row 800 gives
    // "Extracting ..", and row 1000 (a multiple of 200 only) gives "Extracting ."; other rows and
    // rows of 0 or less give nothing.
    if (row % 600 == 0) return QStringLiteral("Extracting ...");
    if (row % 400 == 0) return QStringLiteral("Extracting ..");
    if (row % 200 == 0) return QStringLiteral("Extracting .");
    return {};
}

TListEntries ActiveAnimalList(TdmGlobal& dm, const TActiveQuery& q,
                              const std::function<void(const QString&)>& header) {
    TListEntries list;
    if (q.variant == 0) return list;
    // The list needs two columns of the query's rows; the joined descriptions
    // and DISTINCT are for the printed list.
    QStringList sql = selectFromList(q, QStringLiteral("ANIMAL.ANIMAL_NO, ANIMAL.TAG_NO "));
    // The last line of q.SQL, which follows the SQLHist range, is appended so the list keeps the
    // query's order.
    sql << q.SQL.last();
    const ResultSet r = run(dm.SQLMain, sql, q.params);
    const int tag = col(r, "TAG_NO"), no = col(r, "ANIMAL_NO");
    list.reserve(static_cast<qsizetype>(r.rows.size()));
    for (size_t i = 0; i < r.rows.size(); ++i) {
        if (header) {
            // Rows are counted from 1, so the first progress text comes at the 200th animal.
            const QString h = ExtractingText(static_cast<int>(i) + 1);
            if (!h.isEmpty()) header(h);
        }
        list.push_back({text(r, i, tag), number(r, i, no)});
    }
    return list;
}

bool ListBuildNeeded(const TFilterMemory& last, const TFilterMemory& now, bool ChangeTag) {
    // A current value below 0 means not chosen and counts as unchanged. For example, Herd -1 never
    // forces a rebuild, whatever was remembered.
    auto same = [](int current, int remembered) { return current < 0 || current == remembered; };
    if (!same(now.Keeper, last.Keeper) || !same(now.Estab, last.Estab) || !same(now.Herd, last.Herd) ||
        !same(now.Clas, last.Clas) || !same(now.Sb, last.Sb) || !same(now.FilterA, last.FilterA))
        return true;
    const bool noCheck = now.FilterA == obsDoNotCheck;
    // The relation and the date matter only while the action checks observations; the date is also
    // ignored when no relation is chosen.
    if (!(same(now.FilterH, last.FilterH) || noCheck)) return true;
    if (!(now.EDate == last.EDate || now.FilterH < 0 || noCheck)) return true;
    // When nothing else differs, a changed VID prefix or a changed tag forces a rebuild.
    return now.VID != last.VID || ChangeTag;
}

// --- The shown animal ----------------------------------------------------------------

TShownAnimal ReadAnimalDetail(TdmGlobal& dm, int animalNo, const QDate& today) {
    TShownAnimal d;
    const ResultSet a =
        run(dm.SQLMain,
            {QStringLiteral("SELECT ESTAB_EDI, ANML_BREED, SRC_REF, SUB_HERD_NO, TAG_NO, ANIMAL_NO, "
                            "ANIMAL_CLASS, BIRTH_DATE, REMARK, VID, SB_EDI, ESTAB_CDE, LSKEEP_KEY, "
                            "SB_CDE, PRODTN_TYPE, LSKEEP_EDI, DAM_NO FROM ANIMAL WHERE ANIMAL_NO = "
                            ":ANIMAL_NO")},
            {{QStringLiteral("ANIMAL_NO"), animalNo}});
    // When no animal has this number, found stays false and every other field keeps its default.
    if (a.rows.empty()) return d;
    d.found = true;
    d.animalNo = animalNo;
    d.estabEdi = number(a, 0, col(a, "ESTAB_EDI"));
    d.breed = number(a, 0, col(a, "ANML_BREED"));
    d.srcRef = text(a, 0, col(a, "SRC_REF"));
    d.subHerdNo = number(a, 0, col(a, "SUB_HERD_NO"));
    d.tag = text(a, 0, col(a, "TAG_NO"));
    d.cls = number(a, 0, col(a, "ANIMAL_CLASS"));
    const Variant& birth = at(a, 0, col(a, "BIRTH_DATE"));
    if (!birth.isNull()) d.birthDate = birth.toDate();
    d.remark = text(a, 0, col(a, "REMARK"));
    d.vid = text(a, 0, col(a, "VID"));
    d.sbEdi = number(a, 0, col(a, "SB_EDI"));
    d.estabCde = text(a, 0, col(a, "ESTAB_CDE"));
    d.lsKeepKey = text(a, 0, col(a, "LSKEEP_KEY"));
    d.sbCde = text(a, 0, col(a, "SB_CDE"));
    d.prodType = number(a, 0, col(a, "PRODTN_TYPE"));
    d.lsKeepEdi = number(a, 0, col(a, "LSKEEP_EDI"));
    // A missing dam reads as 0, so the dam look-up below is skipped.
    d.Dam_Number = number(a, 0, col(a, "DAM_NO"), 0);
    if (d.birthDate.isValid()) d.age = DateTimeDiffString(today, d.birthDate);

    // Readings are matched by tag rather than by animal number, so those made under other ANIMAL
    // rows with the same tag are listed too, newest first.
    const ResultSet o =
        run(dm.SQLMain,
            {QStringLiteral(
                "SELECT RFID_TRN.READ_DATE, RFID_TRN.WGHT, RFID_TRN.REMARK FROM ANIMAL INNER JOIN RFID_TRN "
                "ON (ANIMAL.ANIMAL_NO = RFID_TRN.ANML_NO) WHERE (ANIMAL.TAG_NO = :ANML) "
                "ORDER BY READ_DATE DESC")},
            {{QStringLiteral("ANML"), d.tag}});
    for (const auto& row : o.rows)
        d.observations << TObservationRow{row[0].toDateTime(), weightText(row[1]),
                                          row[2].toString().trimmed()};

    // Calves are rows whose DAM_NO is any ANIMAL row with this tag, oldest first, with the gender
    // from their class.
    const ResultSet c =
        run(dm.SQLMain,
            {QStringLiteral("Select ANIMAL1.BIRTH_DATE, ANIMAL1.TAG_NO, ANML_CLASS.GEND "),
             QStringLiteral("From ANIMAL Inner Join ANIMAL ANIMAL1 On ANIMAL.ANIMAL_NO = ANIMAL1.DAM_NO "),
             QStringLiteral("Inner Join ANML_CLASS On ANML_CLASS.CLASS_NO = ANIMAL1.ANIMAL_CLASS "),
             QStringLiteral("Where Animal.Tag_No = :TAG Order By ANIMAL1.BIRTH_DATE ")},
            {{QStringLiteral("TAG"), d.tag}});
    const QLocale english(QLocale::English);
    QDate previous;
    for (size_t i = 0; i < c.rows.size(); ++i) {
        const QDate calfBirth = c.rows[i][0].isNull() ? QDate() : c.rows[i][0].toDate();
        TCalfRow calf;
        calf.tag = c.rows[i][1].toString().trimmed();
        calf.birth = calfBirth.isValid() ? english.toString(calfBirth, QStringLiteral("MMM yy"))
                                         : QStringLiteral(" ??? ?? ");
        calf.gender = c.rows[i][2].toString().trimmed();
        // ageAtCalf is the mother's age on the calf's birth date.
        if (d.birthDate.isValid() && calfBirth.isValid())
            calf.ageAtCalf = DateTimeDiffString(calfBirth, d.birthDate);
        // interval is the number of days since the previous calf's birth. The first calf has none,
        // and an unknown birth date leaves the interval empty both for that calf and for the one
        // after it.
        if (i > 0 && previous.isValid() && calfBirth.isValid())
            calf.interval = QString::number(previous.daysTo(calfBirth));
        previous = calfBirth;
        d.calves << calf;
    }

    const ResultSet h =
        run(dm.SQLMain,
            {QStringLiteral(
                 "SELECT ANIMAL_TRN.TRN_TYPE, ANIMAL_TRN.TRN_SEQ, ANIMAL_TRN.UPD_DATE_TIME, "
                 "ANIMAL_TRN.FROM_REF, ANIMAL_TRN.FROM_DESCR, ANIMAL_TRN.TO_REF, ANIMAL_TRN.TO_DESCR "),
             QStringLiteral(
                 "FROM ANIMAL_TRN WHERE (ANIMAL_TRN.ANIMAL_NO = :ANML_NO) AND (ANIMAL_TRN.TRN_TYPE >= 2) "),
             QStringLiteral("ORDER BY ANIMAL_TRN.TRN_SEQ DESC")},
            {{QStringLiteral("ANML_NO"), animalNo}});
    // History rows come newest sequence first; type 2 goes to class changes, type 3 to herd
    // changes, and other types of 2 or more are dropped.
    for (const auto& row : h.rows) {
        const int type = row[0].isNull() ? 0 : static_cast<int>(row[0].toInt());
        THistoryRow r{row[2].isNull() ? QString() : CsvDate(row[2].toDate()), row[4].toString().trimmed(),
                      row[6].toString().trimmed()};
        if (type == 2) d.classChanges << r;
        if (type == 3) d.herdChanges << r;
    }

    if (d.Dam_Number >= 1) {
        const ResultSet dam =
            run(dm.SQLMain, {QStringLiteral("SELECT TAG_NO FROM ANIMAL WHERE ANIMAL_NO = :N")},
                {{QStringLiteral("N"), d.Dam_Number}});
        if (!dam.rows.empty()) d.damTag = dam.rows[0][0].toString().trimmed();
    }
    return d;
}

// All three codes are trimmed before binding; when no herd matches, the result is an empty string.
QString AnimalHerdId(TdmGlobal& dm, const QString& keeperKey, const QString& estabCde, const QString& sbCde) {
    const ResultSet r =
        run(dm.SQLLookup,
            {QStringLiteral("SELECT HERD_ID FROM LIT_HERD WHERE LSKEEP_KEY = :K AND ESTAB_CDE = :E "
                            "AND SB_CDE = :S")},
            {{QStringLiteral("K"), keeperKey.trimmed()},
             {QStringLiteral("E"), estabCde.trimmed()},
             {QStringLiteral("S"), sbCde.trimmed()}});
    return r.rows.empty() ? QString() : r.rows[0][0].toString().trimmed();
}

// Only open departure (D), inventory (I) and termination (T) registers of the herd are read, so
// the else branch handles T. Each name is a prefix plus the register number; departures show their
// permit number and the other two show their date.
QList<TOpenRegisterItem> OpenRegisterItems(TdmGlobal& dm, const QString& herdId) {
    const ResultSet r =
        run(dm.SQLMain,
            {QStringLiteral(
                "SELECT REGISTER_TYPE, REGISTER_NO, PERMIT_NO, DEP_DATE FROM REGISTER WHERE REG_STAT = 'O' "
                "AND (REGISTER_TYPE = 'D' OR REGISTER_TYPE = 'I' OR REGISTER_TYPE = 'T') AND "
                "REGISTER.HERD_ID = :HERD_ID ORDER BY REGISTER_TYPE, PERMIT_NO ")},
            {{QStringLiteral("HERD_ID"), herdId.trimmed()}});
    const QLocale english(QLocale::English);
    QList<TOpenRegisterItem> items;
    for (const auto& row : r.rows) {
        TOpenRegisterItem i;
        i.type = row[0].toString().trimmed();
        i.registerNo = static_cast<int>(row[1].toInt());
        const QString no = QString::number(i.registerNo);
        const QString date =
            row[3].isNull() ? QString() : english.toString(row[3].toDate(), QStringLiteral("dd-MMM-yyyy"));
        if (i.type == u"D") {
            i.name = QStringLiteral("DEPART") + no;
            i.caption =
                QStringLiteral("Add to Departure Regsiter for Permit Number: ") + row[2].toString().trimmed();
        } else if (i.type == u"I") {
            i.name = QStringLiteral("INVENT") + no;
            i.caption = QStringLiteral("Add to Inventory Regsiter for: ") + date;
        } else {
            i.name = QStringLiteral("TERMINATE") + no;
            i.caption = QStringLiteral("Add to Termination Regsiter for: ") + date;
        }
        items << i;
    }
    return items;
}

// --- Exports ---------------------------------------------------------------------------

QString CsvDate(const QDate& d) {
    // An invalid date gives an empty field.
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QByteArray AnimalExportText(TdmGlobal& dm, const TActiveQuery& q, const QList<int>& animalNos,
                            const QDate& today) {
    QString out = QStringLiteral(
        "Tag Number,VID,Class,Breed,Establishment,Estab Code,Livestock Keeper,Keeper Code,Stockbrand,Herd,"
        "Arrival permit # / Tag Date, Birth Date, Remark ,Last Observation, Last Weight, Last Comment, Dam, "
        "Age");
    out += kCrLf;
    // The header row is returned even when the query is empty or no animal is chosen.
    if (q.variant == 0 || animalNos.isEmpty()) return out.toUtf8();

    // One pass over the listed animals with their dam and newest observation.
    const ResultSet r = run(
        dm.SQLMain,
        selectFromList(
            q,
            QStringLiteral(
                "ANIMAL.ANIMAL_NO, ANIMAL.TAG_NO, ANIMAL.VID, ANML_CLASS.CLASS_DESC, ANIMAL.ANIMAL_TYPE, "
                "ANIMAL.ANML_BREED, ANIMAL.ESTAB_EDI, ANIMAL.ESTAB_CDE, ANIMAL.LSKEEP_EDI, "
                "ANIMAL.LSKEEP_KEY, ANIMAL.SB_CDE, SUB_HERD.SUB_HERD_DESC, ANIMAL.SRC_REF, "
                "ANIMAL.BIRTH_DATE, ANIMAL.REMARK, ANIMAL.DAM_NO, DAM.TAG_NO AS DAM_TAG, "
                "LAST_OBS.READ_DATE AS LAST_READ, LAST_OBS.WGHT AS LAST_WGHT, LAST_OBS.REMARK AS "
                "LAST_REMARK "),
            {QStringLiteral("  LEFT OUTER JOIN ANIMAL DAM ON (DAM.ANIMAL_NO = ANIMAL.DAM_NO) "),
             QStringLiteral("  LEFT OUTER JOIN RFID_TRN LAST_OBS ON (LAST_OBS.ANML_NO = ANIMAL.ANIMAL_NO AND "
                            "LAST_OBS.READ_DATE = (SELECT MAX(R.READ_DATE) FROM RFID_TRN R WHERE R.ANML_NO = "
                            "ANIMAL.ANIMAL_NO)) ")}),
        q.params);
    const int cNo = col(r, "ANIMAL_NO"), cTag = col(r, "TAG_NO"), cVid = col(r, "VID"),
              cClass = col(r, "CLASS_DESC"), cType = col(r, "ANIMAL_TYPE"), cBreed = col(r, "ANML_BREED"),
              cEstabEdi = col(r, "ESTAB_EDI"), cEstab = col(r, "ESTAB_CDE"), cKeepEdi = col(r, "LSKEEP_EDI"),
              cKeep = col(r, "LSKEEP_KEY"), cSb = col(r, "SB_CDE"), cHerd = col(r, "SUB_HERD_DESC"),
              cSrc = col(r, "SRC_REF"), cBirth = col(r, "BIRTH_DATE"), cRemark = col(r, "REMARK"),
              cDamNo = col(r, "DAM_NO"), cDam = col(r, "DAM_TAG"), cRead = col(r, "LAST_READ"),
              cWght = col(r, "LAST_WGHT"), cObs = col(r, "LAST_REMARK");
    QHash<int, size_t> rowOf;
    rowOf.reserve(static_cast<qsizetype>(r.rows.size()));
    // insert replaces an earlier entry, so when the joins give one animal several rows, its last
    // row is used.
    for (size_t i = 0; i < r.rows.size(); ++i) rowOf.insert(number(r, i, cNo), i);

    TStaticNames names(dm);
    const QLatin1Char comma(',');
    // Lines follow the order of animalNos, not the query's order.
    for (const int no : animalNos) {
        const auto found = rowOf.constFind(no);
        if (found == rowOf.constEnd()) continue;  // no longer listed by the query
        const size_t i = *found;
        QString line = fixedTag(text(r, i, cTag));
        line += comma + CsvField(text(r, i, cVid));
        line += comma + CsvField(descr(r, i, cClass));
        // A null animal type is looked up as type 1.
        line += comma + CsvField(names.breed(number(r, i, cType, 1), number(r, i, cBreed)));
        line += comma + CsvField(names.estab(number(r, i, cEstabEdi)));
        line += comma + CsvField(text(r, i, cEstab));
        line += comma + CsvField(names.keeper(number(r, i, cKeepEdi)));
        line += comma + CsvField(text(r, i, cKeep));
        line += comma + CsvField(text(r, i, cSb));
        line += comma + CsvField(descr(r, i, cHerd));
        line += comma;
        // A null source reference leaves the field empty; otherwise the text is written with a
        // leading apostrophe.
        if (!at(r, i, cSrc).isNull()) line += CsvField(QLatin1Char('\'') + text(r, i, cSrc));
        const Variant& birth = at(r, i, cBirth);
        const QDate birthDate = birth.isNull() ? QDate() : birth.toDate();
        line += comma + CsvDate(birthDate);
        line += comma + CsvField(text(r, i, cRemark));
        // An animal with no reading gets three empty fields for date, weight and comment.
        if (at(r, i, cRead).isNull())
            line += QStringLiteral(",,,");
        else
            line += comma + CsvDate(at(r, i, cRead).toDate()) + comma + weightText(at(r, i, cWght)) + comma +
                    CsvField(text(r, i, cObs));
        line += comma;
        // The dam field is empty when there is no dam number, and NULL when the number is set but
        // the dam row is missing.
        if (number(r, i, cDamNo, 0) > 0)
            line += at(r, i, cDam).isNull() ? QStringLiteral("NULL") : fixedTag(text(r, i, cDam));
        line += comma;
        if (birthDate.isValid()) {
            QString age = DateTimeDiffString(today, birthDate);
            // Commas in the age text become blanks so the age stays one field. Text with no "year"
            // in it gets "0 years(s) " in front.
            age.replace(comma, QLatin1Char(' '));
            if (!age.contains(QLatin1String("year"))) age.prepend(QStringLiteral("0 years(s) "));
            line += age;
        }
        out += line + kCrLf;
    }
    return out.toUtf8();
}

QByteArray ActiveWeightExportText(TdmGlobal& dm, const TActiveQuery& q) {
    // With no query, or no reading with a weight above 0 (below), the export is empty, with no
    // header row.
    if (q.variant == 0) return {};
    // From the listed tags to their rows and readings: walked from the readings
    // in date order, the engine would read every reading of the register.
    QStringList sql{QStringLiteral("SELECT W.TAG_NO, RFID_TRN.READ_DATE, RFID_TRN.WGHT "),
                    QStringLiteral("FROM (SELECT DISTINCT ANIMAL.TAG_NO ")};
    // Starts from the distinct tags of the listed animals, then takes every ANIMAL row with those
    // tags and their readings with a weight above 0, in date order.
    sql << q.SQLHist << QStringLiteral(") LISTED INNER JOIN ANIMAL W ON (W.TAG_NO = LISTED.TAG_NO) ")
        << QStringLiteral("INNER JOIN RFID_TRN ON (RFID_TRN.ANML_NO = W.ANIMAL_NO) ")
        << QStringLiteral("WHERE (RFID_TRN.WGHT > 0) ORDER BY RFID_TRN.READ_DATE");
    const ResultSet w = run(dm.SQLMain, sql, q.params);
    if (w.rows.empty()) return {};
    QList<QDate> dates;
    QHash<QString, QString> weight;  // tag + day: the day's first weighing
    for (const auto& row : w.rows) {
        const QDate day = row[1].toDate();
        // Rows arrive in date order, so comparing with the last date collected keeps each day
        // once.
        if (dates.isEmpty() || dates.last() != day) dates << day;
        const QString key = row[0].toString().trimmed() + QLatin1Char('|') + day.toString(Qt::ISODate);
        // Only the first weighing of a tag on a day is kept, because later keys are already
        // present.
        if (!weight.contains(key)) weight.insert(key, weightText(row[2]));
    }
    std::reverse(dates.begin(), dates.end());  // newest first

    QString out = QStringLiteral(
        "Tag Number,VID,Class,Breed,Establishment,Herd,Arrival permit # / Tag Date, Birth Date, Remark");
    for (const QDate& d : dates) out += QLatin1Char(',') + CsvDate(d);
    out += kCrLf;

    QStringList animals = selectFromList(
        q, QStringLiteral(
               "ANIMAL.TAG_NO, ANIMAL.VID, ANML_CLASS.CLASS_DESC, ANIMAL.ANIMAL_TYPE, ANIMAL.ANML_BREED, "
               "ANIMAL.ESTAB_EDI, SUB_HERD.SUB_HERD_DESC, ANIMAL.SRC_REF, ANIMAL.BIRTH_DATE, "
               "ANIMAL.REMARK "));
    // Animals are printed in tag order.
    animals << QStringLiteral("ORDER BY ANIMAL.TAG_NO ");
    const ResultSet a = run(dm.SQLMain, animals, q.params);
    const int cTag = col(a, "TAG_NO"), cVid = col(a, "VID"), cClass = col(a, "CLASS_DESC"),
              cType = col(a, "ANIMAL_TYPE"), cBreed = col(a, "ANML_BREED"), cEstab = col(a, "ESTAB_EDI"),
              cHerd = col(a, "SUB_HERD_DESC"), cSrc = col(a, "SRC_REF"), cBirth = col(a, "BIRTH_DATE"),
              cRemark = col(a, "REMARK");
    TStaticNames names(dm);
    const QLatin1Char comma(',');
    for (size_t i = 0; i < a.rows.size(); ++i) {
        const QString tag = text(a, i, cTag);
        QStringList perDay;
        bool weighed = false;
        for (const QDate& d : dates) {
            const auto it = weight.constFind(tag + QLatin1Char('|') + d.toString(Qt::ISODate));
            weighed = weighed || it != weight.constEnd();
            // A day on which the tag was not weighed prints 0.
            perDay << (it == weight.constEnd() ? QStringLiteral("0") : *it);
        }
        // Animals with no weighing on any of the listed days are left out of the export.
        if (!weighed) continue;
        QString line = fixedTag(tag);
        line += comma + CsvField(text(a, i, cVid));
        line += comma + CsvField(descr(a, i, cClass));
        line += comma + CsvField(names.breed(number(a, i, cType, 1), number(a, i, cBreed)));
        line += comma + CsvField(names.estab(number(a, i, cEstab)));
        line += comma + CsvField(descr(a, i, cHerd));
        line += comma + CsvField(text(a, i, cSrc));
        const Variant& birth = at(a, i, cBirth);
        line += comma + (birth.isNull() ? QString() : CsvDate(birth.toDate()));
        line += comma + CsvField(text(a, i, cRemark));
        for (const QString& v : perDay) line += comma + v;
        out += line + kCrLf;
    }
    return out.toUtf8();
}

}  // namespace oxr
