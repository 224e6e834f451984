/*
 * Reads from the register (SQLMain) and lookup (SQLLookup) databases what reader preparation
 * needs. This covers the establishment's code, and its herds, linked keepers, stock brands and
 * classes for the observation setup. It also covers the active animals for the KCR and extended
 * records, and the open arrival and departure registers. Small helpers turn fields into text, -1
 * for a null integer, or nullopt. ReadExtendedAnimals resolves names and ordering in memory. With
 * history, it loads calves and weighings in one query each and attaches them to the animals.
 */
#include "ReaderPreparation.h"

#include "MaintenanceQuery.h"
#include "dGlobal.h"
#include "uSQLStateMents.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace oxr {

namespace {

QString text(const TSQLQuery& q, const char* name) {
    return q.FieldByName(QString::fromLatin1(name)).toString();
}

int integer(const TSQLQuery& q, const char* name) {
    const Variant& v = q.FieldByName(QString::fromLatin1(name));
    // A null field gives -1, so callers can tell a missing number from 0.
    return v.isNull() ? -1 : static_cast<int>(v.toInt());
}

std::optional<QString> optionalText(const TSQLQuery& q, const char* name) {
    const Variant& v = q.FieldByName(QString::fromLatin1(name));
    if (v.isNull()) return std::nullopt;
    return v.toString();
}

// Whether the query finds a row: asked with FIRST 1, so the engine stops at
// the first instead of counting years of readings.
bool anyRow(TdmGlobal& dm, const QStringList& sql) {
    TSQLQuery q;
    OpenQuery(q, dm.SQLMain, sql);
    return !q.IsEmpty();
}

// Returns the named field of every row, trimmed, in the query's order. Parameters are optional.
QStringList column(FbDatabase& db, const QStringList& sql, const char* name,
                   const TQueryParams& params = {}) {
    TSQLQuery q;
    OpenQuery(q, db, sql, params);
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) out << text(q, name).trimmed();
    return out;
}

// The joins of both animal reads; LEFT so an animal without herd or class is
// still sent to the reader.
const QString kAnimalFrom = QStringLiteral(
    "FROM ANIMAL "
    "LEFT JOIN SUB_HERD ON SUB_HERD.SUB_HERD_NO = ANIMAL.SUB_HERD_NO "
    "LEFT JOIN ANML_CLASS ON ANML_CLASS.CLASS_NO = ANIMAL.ANIMAL_CLASS ");
// Only active animals of the establishment bound to :EDI, so every caller must pass EDI. The
// trailing space lets further clauses be appended.
const QString kActiveOnEstab =
    QStringLiteral("WHERE ANIMAL.ANIMAL_ACTIVE = 'A' AND ANIMAL.ESTAB_EDI = :EDI ");
// Herd short name, then tag. ReadExtendedAnimals reproduces this order in memory.
const QString kAnimalOrder = QStringLiteral("ORDER BY SUB_HERD.SHORT_DESC, ANIMAL.TAG_NO");

}  // namespace

// Returns nullopt when LIT_ESTAB has no row for the number.
std::optional<QString> EstablishmentCode(TdmGlobal& dm, int estabEdi) {
    TSQLQuery q;
    OpenQuery(q, dm.SQLLookup, {QStringLiteral("SELECT ESTAB_CDE FROM LIT_ESTAB WHERE ESTAB_EDI = :EDI")},
              {{QStringLiteral("EDI"), estabEdi}});
    if (q.IsEmpty()) return std::nullopt;
    return text(q, "ESTAB_CDE").trimmed();
}

TObservationSetup ReadObservationSetup(TdmGlobal& dm, const QString& estabCde, int estabEdi) {
    TObservationSetup s;
    const TQueryParams cde{{QStringLiteral("CDE"), estabCde}};
    // Herd number 0 and below are left out. The names are trimmed and sorted by short name.
    s.herds = column(dm.SQLMain,
                     {QStringLiteral("SELECT SUB_HERD_NO, SHORT_DESC FROM SUB_HERD WHERE SUB_HERD_NO > 0 AND "
                                     "ESTAB_CDE = :CDE ORDER BY SHORT_DESC")},
                     "SHORT_DESC", cde);
    // Weights and Dams look at the whole ANIMAL table, not only this establishment: any weighing
    // above 0, or any animal with a dam.
    s.Weights = anyRow(dm, {QStringLiteral("Select FIRST 1 1 "),
                            QStringLiteral("From ANIMAL Inner Join RFID_TRN On RFID_TRN.ANML_NO = "
                                           "ANIMAL.ANIMAL_NO "),
                            QStringLiteral("Where RFID_TRN.WGHT > 0 ")});
    s.Dams =
        anyRow(dm, {QStringLiteral("Select FIRST 1 1 "), QStringLiteral("From ANIMAL WHERE DAM_NO > 0 ")});

    // Keepers linked here, with their EDI for the stock brands.
    QHash<QString, int> linked;
    {
        TSQLQuery q;
        OpenQuery(q, dm.SQLMain, {QStringLiteral("SELECT * FROM LSKEEP")});
        // Keys are trimmed. A repeated key keeps the EDI of its last row, since QHash::insert
        // replaces.
        for (q.First(); !q.Eof(); q.Next())
            linked.insert(text(q, "LSKEEP_KEY").trimmed(), integer(q, "LSKEEP_EDI"));
    }
    const QStringList excludedList = ReadExcludedHerds(dm);
    const QSet<QString> excluded(excludedList.begin(), excludedList.end());
    TSQLQuery herds;
    OpenQuery(herds, dm.SQLLookup,
              {QStringLiteral("SELECT * FROM LIT_HERD WHERE LIT_HERD.ESTAB_CDE = :CDE ")}, cde);
    for (herds.First(); !herds.Eof(); herds.Next()) {
        const QString key = text(herds, "LSKEEP_KEY").trimmed();
        // A keeper is taken only when it is linked in LSKEEP and its herd is not excluded. A
        // keeper with several herds is listed once, in LIT_HERD row order.
        if (!linked.contains(key) || excluded.contains(text(herds, "HERD_ID").trimmed())) continue;
        if (!s.keepers.contains(key)) s.keepers << key;
    }
    TSQLQuery brands;
    QStringList sql;
    // The statement is built once and reopened for each keeper with that keeper's EDI. Blank
    // brands are dropped, and a brand shared by keepers appears once.
    BuildSQLStatements(sql, SqlStatement::Sb_Active, 0);
    for (const QString& key : s.keepers) {
        OpenQuery(
            brands, dm.SQLLookup, sql,
            {{QStringLiteral("LSKEEP_EDI"), linked.value(key)}, {QStringLiteral("ESTAB_EDI"), estabEdi}});
        for (brands.First(); !brands.Eof(); brands.Next()) {
            const QString brand = text(brands, "SB_CDE").trimmed();
            if (!brand.isEmpty() && !s.brands.contains(brand)) s.brands << brand;
        }
    }
    s.classes = ReadClasses(dm);
    return s;
}

// Description and number pairs, ordered by description. A null number gives -1.
TListEntries EstablishmentHerdChoices(TdmGlobal& dm, const QString& estabCde) {
    TSQLQuery q;
    OpenQuery(
        q, dm.SQLMain,
        {QStringLiteral("SELECT SUB_HERD_NO, SUB_HERD_DESC FROM SUB_HERD WHERE ESTAB_CDE = :CDE ORDER BY "
                        "SUB_HERD_DESC ")},
        {{QStringLiteral("CDE"), estabCde}});
    TListEntries out;
    for (q.First(); !q.Eof(); q.Next())
        out.push_back({text(q, "SUB_HERD_DESC").trimmed(), integer(q, "SUB_HERD_NO")});
    return out;
}

QList<TKcrAnimal> ReadKcrAnimals(TdmGlobal& dm, int estabEdi, std::optional<int> herd) {
    TSQLQuery q;
    TQueryParams params{{QStringLiteral("EDI"), estabEdi}};
    QString where = kActiveOnEstab;
    // Without a herd, all active animals of the establishment are read. The HERD parameter is
    // bound only when the clause is added.
    if (herd) {
        where += QStringLiteral("AND ANIMAL.SUB_HERD_NO = :HERD ");
        params.emplace_back(QStringLiteral("HERD"), Variant(*herd));
    }
    OpenQuery(q, dm.SQLMain,
              {QStringLiteral("SELECT ANIMAL.TAG_NO, ANML_CLASS.SHORT_DESC AS CLASS_DESC, ANIMAL.VID, "
                              "ANIMAL.LSKEEP_KEY, ANIMAL.SB_CDE "),
               kAnimalFrom, where, kAnimalOrder},
              params);
    QList<TKcrAnimal> out;
    out.reserve(q.RecordCount());
    for (q.First(); !q.Eof(); q.Next())
        out << TKcrAnimal{text(q, "TAG_NO"), text(q, "CLASS_DESC").trimmed(), optionalText(q, "VID"),
                          text(q, "LSKEEP_KEY").trimmed(), text(q, "SB_CDE").trimmed()};
    return out;
}

QList<TExtendedAnimal> ReadExtendedAnimals(TdmGlobal& dm, int estabEdi, bool history) {
    const TQueryParams edi{{QStringLiteral("EDI"), estabEdi}};
    auto trimmed = [](const Variant& v) { return v.toString().trimmed(); };
    // Herd and class names from their small tables, and the order by herd
    // name and tag made here: joined and sorted by the engine the read of
    // 20,000 animals takes twice as long.
    QHash<int, QString> herdName, className;
    for (const auto& row :
         dm.SQLMain.Exec(QStringLiteral("SELECT SUB_HERD_NO, SHORT_DESC FROM SUB_HERD")).rows)
        if (!row[0].isNull()) herdName.insert(static_cast<int>(row[0].toInt()), row[1].toString());
    for (const auto& row :
         dm.SQLMain.Exec(QStringLiteral("SELECT CLASS_NO, SHORT_DESC FROM ANML_CLASS")).rows)
        if (!row[0].isNull()) className.insert(static_cast<int>(row[0].toInt()), row[1].toString());

    TSQLQuery q;
    OpenQuery(
        q, dm.SQLMain,
        {QStringLiteral("SELECT ANIMAL.SUB_HERD_NO, ANIMAL.TAG_NO, ANIMAL.ANIMAL_NO, ANIMAL.ANIMAL_CLASS, "
                        "ANIMAL.SB_CDE, ANIMAL.VID, ANIMAL.BIRTH_DATE, ANIMAL.REMARK, ANIMAL.LSKEEP_KEY, "
                        "ANIMAL.DAM_NO, DAM.TAG_NO AS DAM_TAG "),
         QStringLiteral("FROM ANIMAL LEFT JOIN ANIMAL DAM ON DAM.ANIMAL_NO = ANIMAL.DAM_NO "),
         kActiveOnEstab},
        edi);
    // These indices follow the column order of the SELECT above; the two must change together.
    enum { Herd, Tag, No, Class, Sb, Vid, Birth, Remark, Keeper, DamNo, DamTag };
    struct Row {
        bool hasHerd;  // no herd row: first, as the engine orders NULL
        QString herd;
        QString tag;
        // Points into rows, so sorting moves only small records and not whole rows.
        const std::vector<Variant>* values;
    };
    // The engine compares text padded with blanks: trailing blanks do not count.
    auto unpadded = [](const QString& s) {
        // Only trailing blanks are removed: "AB  " gives "AB", while leading blanks stay.
        qsizetype n = s.size();
        while (n > 0 && s[n - 1] == u' ') --n;
        return s.left(n);
    };
    const std::vector<std::vector<Variant>>& rows = q.Rows().rows;
    std::vector<Row> order;
    order.reserve(rows.size());
    for (const std::vector<Variant>& row : rows) {
        Row r{false, QString(), unpadded(row[Tag].toString()), &row};
        // A null herd number, or one missing from SUB_HERD, leaves hasHerd false. Such rows sort
        // first.
        if (!row[Herd].isNull()) {
            const auto h = herdName.constFind(static_cast<int>(row[Herd].toInt()));
            if (h != herdName.cend()) {
                r.hasHerd = true;
                r.herd = unpadded(*h);
            }
        }
        order.push_back(std::move(r));
    }
    // Animals without a herd come first, then by herd name, then by tag. The sort is stable, so
    // equal keys keep the query's order.
    std::stable_sort(order.begin(), order.end(), [](const Row& a, const Row& b) {
        if (a.hasHerd != b.hasHerd) return !a.hasHerd;
        if (a.herd != b.herd) return a.herd < b.herd;
        return a.tag < b.tag;
    });

    QList<TExtendedAnimal> out;
    // Runs parallel to out by index and holds each ANIMAL_NO (-1 when null). Weighings are matched
    // by number, not by tag.
    QList<int> numbers;
    out.reserve(qsizetype(order.size()));
    numbers.reserve(qsizetype(order.size()));
    for (const Row& r : order) {
        const std::vector<Variant>& row = *r.values;
        TExtendedAnimal a;
        a.tag = row[Tag].toString();
        a.herd = r.herd.trimmed();
        if (!row[Class].isNull())
            a.classDesc = className.value(static_cast<int>(row[Class].toInt())).trimmed();
        if (!row[Vid].isNull()) a.vid = row[Vid].toString();
        a.sbCde = trimmed(row[Sb]);
        a.birthDate = row[Birth].toDate();
        a.remark = row[Remark].toString();
        a.lskeepKey = trimmed(row[Keeper]);
        // A DAM_NO of 0 or less counts as no dam, so damTag stays empty.
        if (!row[DamNo].isNull() && row[DamNo].toInt() > 0) a.damTag = trimmed(row[DamTag]);
        numbers << (row[No].isNull() ? -1 : static_cast<int>(row[No].toInt()));
        out << a;
    }
    // Without history, or with no animals, the two extra queries are skipped.
    if (!history || out.isEmpty()) return out;

    // Calves and weighings in one read each rather than one per animal: the
    // history of 20,000 animals would otherwise cost 40,000 round trips.
    // Calves belong to a tag (every stay of it), newest first.
    QHash<QString, QList<TCalf>> calves;
    {
        // Only the dams among the listed tags: the calves of every dam the
        // register ever had are years of rows no one reads.
        TSQLQuery c;
        // The inner join on ANML_CLASS leaves out calves without a class. Ordering by birth date
        // descending fills each list newest first.
        OpenQuery(c, dm.SQLMain,
                  {QStringLiteral("Select ANIMAL.TAG_NO AS DAM_TAG, ANIMAL1.BIRTH_DATE, ANIMAL1.TAG_NO, "
                                  "ANML_CLASS.GEND "),
                   QStringLiteral("From (SELECT DISTINCT TAG_NO FROM ANIMAL ") + kActiveOnEstab +
                       QStringLiteral(") LISTED "),
                   QStringLiteral("Inner Join ANIMAL On ANIMAL.TAG_NO = LISTED.TAG_NO "),
                   QStringLiteral("Inner Join ANIMAL ANIMAL1 On ANIMAL.ANIMAL_NO = ANIMAL1.DAM_NO "),
                   QStringLiteral("Inner Join ANML_CLASS On ANML_CLASS.CLASS_NO = ANIMAL1.ANIMAL_CLASS "),
                   QStringLiteral("Order By ANIMAL1.BIRTH_DATE Desc ")},
                  edi);
        // Keyed by the dam's TAG_NO as read, untrimmed like a.tag, which it is matched against
        // below. Every animal with that tag adds its calves.
        for (const std::vector<Variant>& row : c.Rows().rows)
            calves[row[0].toString()] << TCalf{row[1].toDate(), trimmed(row[2]), trimmed(row[3])};
    }
    // Each animal's weighings newest first, sorted here: the engine would sort
    // all 160,000 rows of the establishment. By the date and time as read: a
    // local QDateTime per weighing costs a zone lookup, and one per compare.
    struct Read {
        QDate date;
        QTime time;
        double weight;
    };
    QHash<int, std::vector<Read>> read;
    {
        TSQLQuery w;
        // From the listed animals into their readings by the key ("+ 0" keeps
        // the engine from the other way round): a pass over every reading,
        // however joined, reads years of animals long gone.
        OpenQuery(
            w, dm.SQLMain,
            {QStringLiteral("Select RFID_TRN.ANML_NO, RFID_TRN.READ_DATE, RFID_TRN.WGHT "),
             QStringLiteral("From ANIMAL Inner Join RFID_TRN On RFID_TRN.ANML_NO = ANIMAL.ANIMAL_NO + 0 "),
             kActiveOnEstab + QStringLiteral("AND RFID_TRN.WGHT > 0 ")},
            edi);
        // READ_DATE supplies both the date and the time used by the sort below.
        for (const std::vector<Variant>& row : w.Rows().rows)
            read[static_cast<int>(row[0].toInt())].push_back(
                Read{row[1].toDate(), row[1].toTime(), row[2].toDouble()});
    }
    QHash<int, QList<TWeighing>> weighings;
    weighings.reserve(read.size());
    for (auto it = read.begin(); it != read.end(); ++it) {
        // Newest first by date, then by time. The stable sort keeps readings with the same date
        // and time in read order.
        std::stable_sort(it->begin(), it->end(), [](const Read& a, const Read& b) {
            return a.date != b.date ? a.date > b.date : a.time > b.time;
        });
        QList<TWeighing>& list = weighings[it.key()];
        list.reserve(qsizetype(it->size()));
        for (const Read& r : *it) list << TWeighing{r.date, r.weight};
    }
    // Weighings are attached only to animals without calves, matching HistoryFields, which uses
    // the calves whenever there are any.
    for (int i = 0; i < out.size(); ++i) {
        out[i].calves = calves.value(out[i].tag);
        if (out[i].calves.isEmpty()) out[i].weighings = weighings.value(numbers[i]);
    }
    return out;
}

// Open ('O') departure ('D') registers by permit number. Every one is marked as on the
// establishment.
QList<TRegisterPermit> ReadDepartureRegisters(TdmGlobal& dm) {
    TSQLQuery q;
    OpenQuery(q, dm.SQLMain,
              {QStringLiteral("SELECT REGISTER.PERMIT_NO, HERD_ID "), QStringLiteral("FROM   REGISTER "),
               QStringLiteral("WHERE  REGISTER.REG_STAT = 'O' AND REGISTER.REGISTER_TYPE = 'D'"),
               QStringLiteral("ORDER BY PERMIT_NO ")});
    QList<TRegisterPermit> out;
    for (q.First(); !q.Eof(); q.Next())
        out << TRegisterPermit{text(q, "PERMIT_NO"), text(q, "HERD_ID"), true};
    return out;
}

QStringList ReadExcludedHerds(TdmGlobal& dm) {
    return column(dm.SQLMain, {QStringLiteral("SELECT * FROM HERD_EXCLUDE")}, "HERD_ID");
}

// Open arrival registers that have a herd id. Whether each is on the establishment is decided row
// by row below.
QList<TRegisterPermit> ReadArrivalRegisters(TdmGlobal& dm, const QString& estabCde) {
    TSQLQuery q;
    OpenQuery(
        q, dm.SQLMain,
        {QStringLiteral("SELECT REGISTER.PERMIT_NO, HERD_EDI "), QStringLiteral("FROM   REGISTER "),
         QStringLiteral("WHERE  REGISTER.REG_STAT = 'O' AND REGISTER.REGISTER_TYPE = 'A' AND HERD_ID > ''"),
         QStringLiteral("ORDER BY PERMIT_NO ")});
    // A herd is on the establishment when its ESTAB_CDE is this one and the
    // establishment is known with a number; an unknown herd is not.
    TSQLQuery herd, estab;
    // Both lookups are set up once and reopened with a new parameter for each register.
    herd.SetConnection(&dm.SQLLookup);
    herd.SQL = QStringList{QStringLiteral("SELECT ESTAB_CDE FROM LIT_HERD WHERE HERD_EDI = :EDI")};
    estab.SetConnection(&dm.SQLLookup);
    estab.SQL = QStringList{QStringLiteral("SELECT ESTAB_EDI FROM LIT_ESTAB WHERE ESTAB_CDE = :CDE")};
    QList<TRegisterPermit> out;
    for (q.First(); !q.Eof(); q.Next()) {
        bool on = false;
        // An empty establishment code or a null HERD_EDI leaves the register marked off.
        if (!estabCde.isEmpty() && !q.FieldByName(QStringLiteral("HERD_EDI")).isNull()) {
            herd.SetParam(QStringLiteral("EDI"), integer(q, "HERD_EDI"));
            herd.Open();
            if (!herd.IsEmpty() && text(herd, "ESTAB_CDE").trimmed() == estabCde) {
                estab.SetParam(QStringLiteral("CDE"), estabCde);
                estab.Open();
                // Besides matching the code, the establishment row must exist and its ESTAB_EDI
                // must be a number.
                on = !estab.IsEmpty() && estab.FieldByName(QStringLiteral("ESTAB_EDI")).isNumber();
            }
        }
        out << TRegisterPermit{text(q, "PERMIT_NO"), QString(), on};
    }
    return out;
}

// Short names are cut to ten characters. The order follows the full description, not the short
// name.
QStringList ReadArrivalHerds(TdmGlobal& dm, const QString& estabCde) {
    QStringList herds =
        column(dm.SQLMain,
               {QStringLiteral("SELECT SUB_HERD_NO, SHORT_DESC FROM SUB_HERD WHERE ESTAB_CDE = :CDE "
                               "ORDER BY SUB_HERD_DESC ")},
               "SHORT_DESC", {{QStringLiteral("CDE"), estabCde}});
    for (QString& h : herds) h = h.left(10);
    return herds;
}

// Every class's short name, trimmed and ordered by short name.
QStringList ReadClasses(TdmGlobal& dm) {
    return column(dm.SQLMain,
                  {QStringLiteral("SELECT * FROM ANML_CLASS "), QStringLiteral("ORDER BY SHORT_DESC")},
                  "SHORT_DESC");
}

}  // namespace oxr
