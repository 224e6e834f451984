/*
 * Builds the printable livestock-register reports: each report function reads all its rows from
 * the database first, then returns a TReportDraw that holds the row count and a paint closure,
 * which lays the pages out on a TReportCanvas whenever the caller runs it. Lookups of descriptions
 * go through a per-report TLookupCache, and often through a numeric-key hash in front of it, so
 * repeated codes cost one database read. TPages supplies the furniture all reports share: the page
 * heading, column headings with their rule, the closing row, "Page n", and the page break before a
 * row. ReadReport visits the TReportRequest variant and sends each alternative to its reader. The
 * index of that alternative is the report number that ReportTitle and the register documents use.
 * RegisterDocument turns a register-type letter into a request.
 */
#include "uCodeBasedReports.h"

#include "FbDatabase.h"
#include "TSQLQuery.h"
#include "dGlobal.h"
#include "uGlobFunc.h"
#include "uSQLStateMents.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <type_traits>

namespace oxr {

namespace {

// Printed centred under the heading line, only on register documents (TPages with registerDoc
// set).
const QString kSubTitle = QStringLiteral("Vazivuvazaz er Odarozedur Ezodovav");

// A cell's text: Null (a value that cannot be read) prints nothing; dates
// print as the register shows them.
QString Cell(const Variant& v) {
    // Day and month are zero-padded with four-digit years. Any non-date value falls through to its
    // own text.
    if (v.isDate()) return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return v.toString();
}

QString FieldText(const TSQLQuery& q, const QString& name) {
    // A column the query lacks prints as an empty cell rather than failing, so optional columns
    // can be read by name.
    return q.HasField(name) ? Cell(q.FieldByName(name)) : QString();
}

// A column's index, looked up once per report rather than by name per row;
// -1 when the query lacks it.
int Col(const TSQLQuery& q, const char* name) {
    const QLatin1String n(name);
    // A linear, case-insensitive scan of the field names. With duplicate names the earliest column
    // wins.
    for (int i = 0; i < q.FieldCount(); ++i)
        if (q.FieldName(i).compare(n, Qt::CaseInsensitive) == 0) return i;
    return -1;
}
// A column the report cannot do without.
int NeedCol(const TSQLQuery& q, const char* name) {
    const int i = Col(q, name);
    // Throwing here stops the report while it is read, before any paint closure exists, so no
    // half-drawn report is returned.
    if (i < 0) throw FbError(QStringLiteral("Field '%1' not found").arg(QLatin1String(name)));
    return i;
}
QString At(const TSQLQuery& q, int i) {
    // The -1 that Col gives for an absent optional column prints as an empty cell.
    return i < 0 ? QString() : Cell(q.Field(i));
}

QString LongDate(const QDate& d) {
    // The MMM part prints the abbreviated month name, with dashes between day, month and year.
    return d.toString(QStringLiteral("dd-MMM-yyyy"));
}

// GET_REC results of the static database, each key read once: a report of
// thousands of rows asks for a handful of breeds and classes.
class TLookupCache {
public:
    // Only a reference to the data module is kept, so the cache must not outlive it. Each report
    // function makes its own cache on the stack.
    explicit TLookupCache(TdmGlobal& dm) : dm_(dm) {}

    // The text of one column; a missing row gives GET_REC's own text ("NULL").
    QString Get(const QString& table, const QStringList& seek, const VariantArray& values,
                const QString& field) {
        // The key joins table, field and each value's text with '|', so two lookups share an entry
        // only when all three agree.
        QString key = table + QLatin1Char('|') + field;
        // The 0x01 mark after a null value keeps a null apart from a non-null value whose text is
        // the same, for instance an empty string.
        for (const Variant& v : values) key += QLatin1Char('|') + v.toString() + (v.isNull() ? "\x01" : "");
        auto it = cache_.constFind(key);
        if (it != cache_.constEnd()) return *it;
        // The seek names and values go in as arrays, with one name per value. The returned variant
        // is turned into printable text by Cell.
        const Variant r = dm_.GET_REC(table, Variant::Names(seek), Variant(values), Variant(field), 1);
        const QString text = Cell(r);
        // Misses are cached too, so a code with no row reaches the database only once per report.
        cache_.insert(key, text);
        return text;
    }

private:
    TdmGlobal& dm_;
    // Maps the composite key to printed text. It only grows during one report's read.
    QHash<QString, QString> cache_;
};

// One printed column in inches: the tab stop's left edge, its width, a pj justification constant,
// and the heading SubHeader prints.
struct TColumn {
    double pos, width;
    int justify;
    QString heading;
};
using TColumns = std::vector<TColumn>;

// The page furniture every report shares: the heading on every page above the
// column headings, "Page n" at the foot, and the break before a row that
// would run into the foot.
class TPages {
public:
    // Holds references to the canvas and heading, so it is created inside a paint closure and
    // lives only while that closure runs. registerDoc picks the smaller heading font and adds the
    // subtitle.
    TPages(TReportCanvas& c, const TReportHeading& h, QString title, bool registerDoc)
        : c_(c), h_(h), title_(std::move(title)), registerDoc_(registerDoc) {}

    TReportCanvas& c() { return c_; }
    // The x that PrintCenter centres on: half the canvas page width.
    double Centre() const { return c_.PageWidth() / 2; }

    void Header() {
        c_.SetBold(true);
        c_.ClearTabs();
        // The heading always starts from the same point, so Header can be called right after
        // NewPage as well as at the start.
        c_.GotoXY(1, 1);
        c_.SetTab(0.5, pjLeft, 2.7);
        // The heading text and the printed time go into a single 2.7-wide tab at 4 points on
        // register documents and 6 points otherwise.
        c_.SetFont(kReportFont, registerDoc_ ? 4 : 6);
        // The printed timestamp follows the heading text, with day, month, year, then hours and
        // minutes.
        c_.PrintTab(h_.heading + QLatin1Char(' ') + h_.printed.toString(QStringLiteral("dd/MM/yyyy hh:mm")));
        c_.SetFontSize(16);
        c_.NewLine();
        if (registerDoc_) {
            c_.PrintCenter(kSubTitle, Centre());
            c_.NewLine();
        }
        c_.PrintCenter(title_, Centre());
        c_.NewLine();
        c_.SetBold(false);
    }

    void Footer() {
        c_.SetFontSize(8);
        c_.SetBold(false);
        // The page number is placed absolutely, 0.4 above the page bottom, wherever the cursor is,
        // so Footer can be called from any point on the page.
        c_.GotoXY(1, c_.PageHeight() - 0.4);
        c_.PrintCenter(QStringLiteral("Page %1").arg(c_.CurrentPage()), Centre());
    }

    void ApplyTabs(const TColumns& cols, TBoxLines lines) {
        // Every tab is cleared first, so the stops match `cols` exactly. `lines` says which box
        // edges every cell of the row draws.
        c_.ClearTabs();
        for (const TColumn& col : cols) c_.SetTab(col.pos, col.justify, col.width, lines);
    }

    void SubHeader(const TColumns& cols) {
        c_.SetFontSize(10);
        // The headings are printed with tabs that draw a bottom line, giving the rule under them.
        ApplyTabs(cols, TBoxLines::Bottom);
        c_.SetBold(true);
        for (const TColumn& col : cols) c_.PrintTab(col.heading);
        c_.SetBold(false);
        c_.NewLine();
        // The tabs are set again without lines, so the data rows printed after the headings are
        // not boxed. Skipping this would underline every row.
        ApplyTabs(cols, TBoxLines::None);
    }

    // The line under a table: an empty cell with its top line in each column,
    // or `cells` in them.
    void ClosingRow(const TColumns& cols, const QStringList& cells = {}) {
        ApplyTabs(cols, TBoxLines::Top);
        // QStringList::value gives an empty string past the list's end, so passing fewer cells
        // than columns leaves the rest blank.
        for (size_t i = 0; i < cols.size(); ++i) c_.PrintTab(cells.value(static_cast<qsizetype>(i)));
        // Plain tabs are restored for whatever prints after the closing row.
        ApplyTabs(cols, TBoxLines::None);
    }

    // Before a row: at or below `threshold` lines left, the page ends and the
    // next one starts with its heading and `subHeader`.
    bool BreakIfNeeded(int threshold, const std::function<void()>& footer,
                       const std::function<void()>& subHeader) {
        // With threshold 4, a row is printed on the current page only while more than four lines
        // remain. At four or fewer the page is closed first. The return value tells callers
        // whether a new page began.
        if (c_.LinesLeft() > threshold) return false;
        // The footer is a callback, so a report can draw its own foot. The movement history uses
        // this for its notes and a lower page number.
        footer();
        c_.NewPage();
        Header();
        subHeader();
        return true;
    }

private:
    TReportCanvas& c_;
    const TReportHeading& h_;
    QString title_;
    bool registerDoc_;
};

void PrintCells(TReportCanvas& c, std::initializer_list<QString> cells) {
    // Each string fills the next tab stop in turn, so the tabs must already be set for the row.
    for (const QString& s : cells) c.PrintTab(s);
}

}  // namespace

QString ReportTitle(int ReportToPrint) {
    // These numbers equal the variant indexes of the report requests, as the static_assert below
    // checks. Any other number, including 0 for an empty request, gives an empty title.
    switch (ReportToPrint) {
        case 1:
            return QStringLiteral("ACTIVE ANIMALS");
        case 2:
            return QStringLiteral("Arrival Register for Bovines");
        case 3:
            return QStringLiteral("Departure Register for Bovines");
        case 4:
            return QStringLiteral("Inventory Register for Bovines with Official Ear Tags");
        case 5:
            return QStringLiteral("Livestock Termination Register for Bovines with Official Ear Tags");
        case 6:
            return QStringLiteral("ANIMAL SUMMARY");
        case 7:
            return QStringLiteral("REGISTER SUMMARY");
        case 8:
            return QStringLiteral("ANIMAL MOVEMENT HISTORY");
        default:
            return {};
    }
}

// The numbers the reports had in the menu's dispatch are the alternatives' indexes.
template <size_t N, class T>
constexpr bool kReportNumber = std::is_same_v<std::variant_alternative_t<N, TReportRequest>, T>;
// Compilation fails if the alternatives of TReportRequest are reordered, which keeps ReportToPrint
// and ReportTitle in step with ReadReport.
static_assert(kReportNumber<1, TActiveAnimalsReport> && kReportNumber<2, TArrivalRegisterReport> &&
              kReportNumber<3, TDepartureRegisterReport> && kReportNumber<4, TInventoryRegisterReport> &&
              kReportNumber<5, TTerminationRegisterReport> && kReportNumber<6, TAnimalSummaryReport> &&
              kReportNumber<7, TRegisterSummaryReport> && kReportNumber<8, TMovementHistoryReport>);

int ReportToPrint(const TReportRequest& request) {
    // An empty request holds the std::monostate alternative at index 0, which ReadReport also
    // handles, so it yields 0 and an empty title.
    return static_cast<int>(request.index());
}

TReportRequest RegisterDocument(const QString& registerType, const TRegisterDocInput& doc) {
    // The match is an exact, case-sensitive comparison with one letter. Any other text returns a
    // default-constructed request, the empty alternative, which ReadReport turns into a default
    // TReportDraw.
    if (registerType == u"A") return TArrivalRegisterReport{doc};
    if (registerType == u"D") return TDepartureRegisterReport{doc};
    if (registerType == u"I") return TInventoryRegisterReport{doc};
    if (registerType == u"T") return TTerminationRegisterReport{doc};
    return {};
}

// --- Active animals ------------------------------------------------------------

TReportDraw Active_Animals(TdmGlobal& dm, const TActiveAnimalsReport& in, const TReportHeading& h) {
    // The animal number is kept beside the printed cells for the key range and for matching
    // last-seen dates later. The cells follow the column order.
    struct Row {
        int animalNo;
        std::array<QString, 6> cells;
    };
    // In this mode the last column shows the latest reading date instead of SRC_REF.
    const bool notObserved = in.filter.action == obsNotObserved;
    // The window's list query for the same filters: the animals it lists.
    const TActiveQuery list = BuildSql(in.filter);
    std::vector<Row> rows;
    TLookupCache lookup(dm);
    // hi below lo marks "no row yet": the first row sets both bounds to its own number.
    int lo = 0, hi = -1;
    // Without an establishment the window lists nothing, and neither does the report.
    if (list.variant > 0) {
        TSQLQuery query(QStringLiteral("ActiveAnimalsReport"), &dm.SQLMain);
        query.SQL = list.SQL;
        // The VID with the list's own columns (the key makes each row
        // distinct): read apart, after years, the listed animals' rows would
        // be read a second time from all over the table.
        query.SQL.insert(1, QStringLiteral("  ANIMAL.VID, "));
        // The list query's own parameters are bound unchanged, so the report selects exactly the
        // rows the window would.
        for (const auto& [name, value] : list.params) query.SetParam(name, value);
        query.Open();
        // Reserving the row vector up front avoids regrowth on large herds.
        rows.reserve(static_cast<size_t>(query.RecordCount()));
        // ANIMAL_NO, ANML_BREED and VID are required and throw when missing. Tag, class, sub-herd
        // and reference are optional and print blank without their columns.
        const int cNo = NeedCol(query, "ANIMAL_NO"), cBreed = NeedCol(query, "ANML_BREED"),
                  cTag = Col(query, "TAG_NO"), cClass = Col(query, "CLASS_DESC"),
                  cSub = Col(query, "SUB_HERD_DESC"), cRef = Col(query, "SRC_REF"),
                  cVid = NeedCol(query, "VID");
        // Numeric breed codes are resolved here without building a text key per row. Non-numeric
        // or null codes skip this hash and go to the lookup cache each time.
        QHash<qint64, QString> breeds;
        for (query.First(); !query.Eof(); query.Next()) {
            Row r;
            r.animalNo = static_cast<int>(query.Field(cNo).toInt());
            const Variant& breed = query.Field(cBreed);
            auto known = breed.isNumber() ? breeds.constFind(breed.toInt()) : breeds.constEnd();
            const QString breedText =
                known != breeds.constEnd()
                    ? *known
                    : lookup.Get(QStringLiteral("LIT_BREED"), {QStringLiteral("ANML_BREED")}, {breed},
                                 QStringLiteral("BREED_DESC"));
            // Every numeric code is stored after its first lookup, so later rows of the same breed
            // hit the local hash.
            if (breed.isNumber()) breeds.insert(breed.toInt(), breedText);
            r.cells = {At(query, cTag),   At(query, cVid), breedText,
                       At(query, cClass), At(query, cSub), notObserved ? QString() : At(query, cRef)};
            if (hi < lo) lo = hi = r.animalNo;
            lo = std::min(lo, r.animalNo);
            // For animal numbers 17, 5 and 42 read in that order, the first row sets lo = hi = 17,
            // and the range ends as lo 5 and hi 42.
            hi = std::max(hi, r.animalNo);
            rows.push_back(std::move(r));
        }
    }
    // The latest readings of the listed animals, in one query over the range
    // of their keys; of the active animals only (all that are listed), since
    // after years the range holds mostly animals long gone, and their readings.
    if (!rows.empty() && notObserved) {
        // Keyed by animal number, with one formatted date per animal that has readings.
        QHash<int, QString> lastSeen;
        // "+ 0": from the animals into their readings, never the other
        // way round through every reading in key order.
        const ResultSet seen = dm.SQLMain.Exec(
            QStringLiteral("SELECT R.ANML_NO, MAX(R.READ_DATE) FROM ANIMAL A JOIN RFID_TRN R ON R.ANML_NO = "
                           "A.ANIMAL_NO + 0 WHERE A.ANIMAL_NO BETWEEN :LO AND :HI AND A.ANIMAL_ACTIVE = 'A' "
                           "GROUP BY R.ANML_NO"),
            {{QStringLiteral("LO"), lo}, {QStringLiteral("HI"), hi}});
        // Year/month/day without leading zeros, as the engine's EXTRACT gives them.
        for (const auto& r : seen.rows) {
            const QDate d = r.at(1).toDate();
            // A reading on the fifth day of the third month prints as the year, then 3, then 5,
            // separated by slashes and without zero padding.
            lastSeen.insert(static_cast<int>(r.at(0).toInt()),
                            QStringLiteral("%1/%2/%3").arg(d.year()).arg(d.month()).arg(d.day()));
        }
        // Listed animals with no reading in the result get "Unknown". Results for animals in the
        // range but not in the list are never looked up.
        for (Row& r : rows) r.cells[5] = lastSeen.value(r.animalNo, QStringLiteral("Unknown"));
    }

    // The last column is right-justified and its heading follows the mode, so it always describes
    // what the rows show.
    const TColumns cols = {
        {0.5, 0.7, pjLeft, QStringLiteral("Tag No")},
        {1.2, 1.1, pjLeft, QStringLiteral("VID")},
        {2.25, 2.0, pjLeft, QStringLiteral("Breed")},
        {4.25, 1.0, pjLeft, QStringLiteral("Class")},
        {5.25, 1.5, pjLeft, QStringLiteral("OXR Herd")},
        {6.75, 1.25, pjRight, notObserved ? QStringLiteral("Last Seen") : QStringLiteral("Reference")}};
    // The establishment, class and camp texts appear in that order, separated by commas, on one
    // centred line under the title.
    const QString selection = QStringLiteral("Selection: ") + in.estabText + QStringLiteral(", ") +
                              in.classText + QStringLiteral(", ") + in.campText;
    // The row count is known before painting, so the caller can use it without running paint.
    TReportDraw draw{{}, static_cast<int>(rows.size())};
    // Rows are moved into the closure, and the heading is copied by value, so paint can run after
    // this function and its arguments are gone.
    draw.paint = [rows = std::move(rows), cols, selection, h](TReportCanvas& c) {
        TPages p(c, h, ReportTitle(1), false);
        p.Header();
        c.SetFontSize(12);
        c.PrintCenter(selection, p.Centre());
        c.NewLine();
        p.SubHeader(cols);
        for (const Row& r : rows) {
            // A page ends when four or fewer lines remain, and the next page repeats the column
            // headings.
            p.BreakIfNeeded(
                4, [&] { p.Footer(); }, [&] { p.SubHeader(cols); });
            c.SetFontSize(9);  // a nine-digit tag fits its 0.7 inches
            for (const QString& s : r.cells) c.PrintTab(s);
            c.NewLine();
        }
        c.SetFontSize(10);
        c.SetBold(true);
        // The Total row carries the number of animals in its last column, with a top rule across
        // every column.
        p.ClosingRow(cols, {QStringLiteral("Total"), {}, {}, {}, {}, QString::number(rows.size())});
        c.SetBold(false);
        // This closes the last page; page breaks only footed the earlier ones.
        p.Footer();
    };
    return draw;
}

// --- Register documents ----------------------------------------------------------

namespace {

// Printed at 9 points under the declaration at the end of each register document.
const QString kSignatureLine = QStringLiteral(
    "Name:........................................................    ID:..............................    "
    "Signature:........................................    Date:................................");

// After the last row of a register document: the closing row, the
// declaration, the signature line and the count.
void RegisterSumFooter(TPages& p, const TColumns& cols, const QString& declaration, int count,
                       const std::function<void()>& subHeader) {
    TReportCanvas& c = p.c();
    // The closing block is about eight lines of font 10: it goes to the next
    // page whole rather than running into the page's foot.
    if (c.LinesLeft() <= 8) {
        p.Footer();
        c.NewPage();
        p.Header();
        subHeader();
    }
    c.SetFontSize(10);
    p.ClosingRow(cols);
    c.NewLine();
    c.SetFontSize(7);
    c.PrintLeft(declaration, 0.5);
    // Four blank lines separate the declaration from the signature line.
    for (int i = 0; i < 4; ++i) c.NewLine();
    c.SetFontSize(9);
    c.PrintLeft(kSignatureLine, 0.5);
    c.NewLine();
    c.NewLine();
    c.SetFontSize(7);
    c.PrintLeft(QStringLiteral("Total Animals: ") + QString::number(count), 0.5);
    // The register's last page ends here, so callers do not print another footer.
    p.Footer();
}

// Three boxed header cells, 2.45 inches wide, at fixed positions. With only two strings, as for
// the inventory register, the third box stays unprinted.
void HeaderBoxes(TReportCanvas& c, const QStringList& boxes) {
    c.SetBold(true);
    c.ClearTabs();
    // The positions 0.5, 3.05 and 5.55 leave a small gap between the 2.45-wide boxes across the
    // page.
    for (double pos : {0.5, 3.05, 5.55}) c.SetTab(pos, pjLeft, 2.45, TBoxLines::All);
    for (const QString& b : boxes) c.PrintTab(b);
    c.SetBold(false);
    c.NewLine();
}

}  // namespace

namespace {
// The animals of a register (statement Register_Animals), read by the register documents.
void OpenRegisterAnimals(TSQLQuery& query, int registerNo) {
    // The Register_Animals statement for this register number replaces the query's text, and the
    // query is opened at once.
    BuildSQLStatements(query.SQL, SqlStatement::Register_Animals, registerNo);
    query.Open();
}
}  // namespace

TReportDraw Arrival_Departure_Register(TdmGlobal& dm, int ReportToPrint, const TRegisterDocInput& in,
                                       const TReportHeading& h) {
    TSQLQuery query(QStringLiteral("RegisterReport"), &dm.SQLMain);
    OpenRegisterAnimals(query, in.registerNo);
    using Animal = std::array<QString, 4>;
    std::vector<Animal> animals;
    animals.reserve(static_cast<size_t>(query.RecordCount()));
    TLookupCache lookup(dm);
    // Keyed by the two codes as numbers, so that a row costs three hash
    // probes and no text: these are read for every animal of the register.
    struct TCodeLookup {
        QString table, code, field;
        // Keyed by the pair of animal type and code. Each of the three lookups below keeps its own
        // hash.
        QHash<QPair<qint64, qint64>, QString> known;
    };
    TCodeLookup prodType{QStringLiteral("LIT_PRODTNTYPE"),
                         QStringLiteral("PRODTN_TYPE"),
                         QStringLiteral("PRODTN_TYPE_DESC"),
                         {}};
    TCodeLookup velmoraClass{
        QStringLiteral("LIT_CLASS"), QStringLiteral("ANML_CLASS"), QStringLiteral("CLASS_DESC"), {}};
    TCodeLookup breed{
        QStringLiteral("LIT_BREED"), QStringLiteral("ANML_BREED"), QStringLiteral("BREED_DESC"), {}};
    auto lit = [&](TCodeLookup& l, const Variant& type, const Variant& value) {
        // Null or non-numeric codes cannot form a numeric key, so they always go through the
        // text-keyed cache.
        if (type.isNull() || value.isNull() || !type.isNumber() || !value.isNumber())
            return lookup.Get(l.table, {QStringLiteral("ANML_TYPE"), l.code}, {type, value}, l.field);
        const QPair<qint64, qint64> key(type.toInt(), value.toInt());
        auto it = l.known.constFind(key);
        if (it != l.known.constEnd()) return *it;
        const QString text =
            lookup.Get(l.table, {QStringLiteral("ANML_TYPE"), l.code}, {type, value}, l.field);
        // The text is stored even when it is the no-row text, so a missing code is looked up once.
        l.known.insert(key, text);
        return text;
    };
    const int cType = NeedCol(query, "ANIMAL_TYPE"), cTag = Col(query, "TAG_NO"),
              cProd = NeedCol(query, "PRODTN_TYPE"), cClass = NeedCol(query, "ANML_CLASS"),
              cBreed = NeedCol(query, "ANML_BREED");
    for (query.First(); !query.Eof(); query.Next()) {
        const Variant& type = query.Field(cType);
        // The production-type description is cut to its first character to fit the 0.1-inch "P"
        // column.
        animals.push_back({At(query, cTag), lit(prodType, type, query.Field(cProd)).left(1),
                           lit(velmoraClass, type, query.Field(cClass)),
                           lit(breed, type, query.Field(cBreed))});
    }
    QStringList boxes = {QStringLiteral(" Permit Number: ") + in.permitNo};
    // Arrival and departure documents add a dated box. The inventory register (4) gets only the
    // permit and herd boxes.
    if (ReportToPrint == 2) boxes << QStringLiteral(" Date of Arrival: ") + LongDate(in.movementDate);
    if (ReportToPrint == 3) boxes << QStringLiteral(" Departure Date: ") + LongDate(in.movementDate);
    // The herd box shows HERD_ID looked up by the register's herdEdi, through the same cache as
    // the rows.
    boxes << QStringLiteral(" Herd ID: ") + lookup.Get(QStringLiteral("LIT_HERD"),
                                                       {QStringLiteral("HERD_EDI")}, {in.herdEdi},
                                                       QStringLiteral("HERD_ID"));

    TColumns cols;
    // Three groups of four columns, 2.5 inches apart. Each group is 0.65 + 0.1 + 0.75 + 1.0 = 2.5
    // wide, so one printed line holds three animals side by side.
    for (double start : {0.5, 3.0, 5.5}) {
        cols.push_back({start, 0.65, pjLeft, QStringLiteral("Tag No")});
        cols.push_back({start + 0.65, 0.1, pjLeft, QStringLiteral("P")});
        cols.push_back({start + 0.75, 0.75, pjLeft, QStringLiteral("Class")});
        cols.push_back({start + 1.5, 1.0, pjLeft, QStringLiteral("Breed")});
    }
    QString declaration =
        QStringLiteral("I declare that all information that I have recorded above is true and correct.");
    if (ReportToPrint == 2)
        declaration = QStringLiteral(
            "I declare that I have received the cattle as detailed above. All information "
            "that I have recorded above is true and correct.");
    if (ReportToPrint == 3)
        declaration = QStringLiteral(
            "I declare that I have removed the cattle as detailed above. All information "
            "that I have recorded above is true and correct.");

    TReportDraw draw{{}, static_cast<int>(animals.size())};
    draw.paint = [animals = std::move(animals), boxes, cols, declaration, ReportToPrint,
                  h](TReportCanvas& c) {
        TPages p(c, h, ReportTitle(ReportToPrint), true);
        p.Header();
        // The arrival/departure instructions are printed for every document except the inventory
        // register.
        if (ReportToPrint != 4) {
            c.SetFontSize(7);
            c.PrintLeft(
                QStringLiteral("Enter ALL the ear tag numbers of cattle arriving at your farm or any other "
                               "holding under your control. The original must accompany the movement "
                               "permit and a copy must be"),
                0.5);
            c.NewLine();
            c.PrintLeft(
                QStringLiteral("retained and be available for inspection at all time. Knowingly supplying "
                               "false information is an offence for which a monetary penalty may be "
                               "levied."),
                0.5);
        }
        c.SetFontSize(10);
        c.NewLine();
        c.NewLine();
        HeaderBoxes(c, boxes);
        p.SubHeader(cols);
        const auto subHeader = [&] { p.SubHeader(cols); };
        // Animals are taken three per line. With seven animals the lines hold animals 0–2, 3–5,
        // and then animal 6 followed by two empty groups.
        for (size_t i = 0; i < animals.size(); i += 3) {
            p.BreakIfNeeded(
                4, [&] { p.Footer(); }, subHeader);
            // A nine-digit tag fits its 0.65 inches at 9 points.
            c.SetFontSize(9);
            for (size_t g = i; g < i + 3; ++g) {
                if (g < animals.size())
                    for (const QString& s : animals[g]) c.PrintTab(s);
                else
                    PrintCells(c, {{}, {}, {}, {}});
            }
            c.NewLine();
        }
        // The count printed is the number of animals, not the number of lines.
        RegisterSumFooter(p, cols, declaration, static_cast<int>(animals.size()), subHeader);
    };
    return draw;
}

TReportDraw Termination_Register(TdmGlobal& dm, const TRegisterDocInput& in, const TReportHeading& h) {
    TSQLQuery query(QStringLiteral("RegisterReport"), &dm.SQLMain);
    OpenRegisterAnimals(query, in.registerNo);
    using Animal = std::array<QString, 5>;
    std::vector<Animal> animals;
    TLookupCache lookup(dm);
    // The reasons are few: read table "DEATH" of CDETAB once. A code without
    // a row prints what a lookup without a row gives, "NULL".
    QHash<qint64, QString> reasons;
    // Every code of table DEATH is read in a single query, so the rows need no per-row lookups.
    const ResultSet death =
        dm.SQLMain.Exec(QStringLiteral("SELECT CDE_NO, DESCR FROM CDETAB WHERE TAB_NO = 'DEATH'"));
    // Codes are stored as integers, so a row's DEATH value is found by its numeric value.
    for (const auto& r : death.rows) reasons.insert(r.at(0).toInt(), Cell(r.at(1)));
    const QString noRow = QStringLiteral("NULL");
    for (query.First(); !query.Eof(); query.Next()) {
        const Variant& d = query.FieldByName(QStringLiteral("DEATH"));
        // The cells are tag, reason, post-mortem findings, an empty vet-signature cell and
        // remarks, matching the five columns.
        animals.push_back({FieldText(query, QStringLiteral("TAG_NO")),
                           d.isNull() ? noRow : reasons.value(d.toInt(), noRow),
                           FieldText(query, QStringLiteral("POST_MORTUM")), QString(),
                           FieldText(query, QStringLiteral("REMARKS"))});
    }
    // The keeper's name is trimmed, so the centred line is centred on its visible text.
    const QString keeper = lookup
                               .Get(QStringLiteral("LIT_LSKEEP"), {QStringLiteral("LSKEEP_KEY")},
                                    {in.keeperKey}, QStringLiteral("FULL_NAME"))
                               .trimmed();
    const QStringList boxes = {
        QStringLiteral(" ") + lookup.Get(QStringLiteral("LIT_ESTAB"), {QStringLiteral("ESTAB_CDE")},
                                         {in.estabCde}, QStringLiteral("ESTAB_NAME")),
        QStringLiteral(" Register Date: ") + LongDate(in.movementDate),
        QStringLiteral(" Herd ID: ") + in.herdId};
    const TColumns cols = {{0.5, 0.75, pjLeft, QStringLiteral("Tag No")},
                           {1.25, 1.25, pjLeft, QStringLiteral("Reason")},
                           {2.5, 2.0, pjLeft, QStringLiteral("Post Mortem findings")},
                           {4.5, 1.0, pjLeft, QStringLiteral("Signature of Vet")},
                           {5.5, 2.5, pjLeft, QStringLiteral("Comments")}};
    TReportDraw draw{{}, static_cast<int>(animals.size())};
    draw.paint = [animals = std::move(animals), keeper, boxes, cols, h](TReportCanvas& c) {
        TPages p(c, h, ReportTitle(5), true);
        p.Header();
        c.SetFontSize(7);
        c.PrintLeft(
            QStringLiteral("To be completed in case of death or loss of any animal individually tagged and "
                           "identified. For submission to the nearest state veterinarian by 30 June and 31 "
                           "December"),
            0.5);
        c.NewLine();
        c.PrintLeft(QStringLiteral("of each year."), 0.5);
        c.SetFontSize(10);
        c.NewLine();
        c.NewLine();
        c.SetBold(true);
        c.PrintCenter(keeper, p.Centre());
        c.SetBold(false);
        c.NewLine();
        c.NewLine();
        HeaderBoxes(c, boxes);
        p.SubHeader(cols);
        const auto subHeader = [&] { p.SubHeader(cols); };
        for (const Animal& a : animals) {
            // Here a page breaks only when two or fewer lines remain, later than the other
            // reports' four.
            p.BreakIfNeeded(
                2, [&] { p.Footer(); }, subHeader);
            for (const QString& s : a) c.PrintTab(s);
            c.NewLine();
        }
        RegisterSumFooter(
            p, cols,
            QStringLiteral("I declare that all information that I have recorded above is true and correct."),
            static_cast<int>(animals.size()), subHeader);
    };
    return draw;
}

// --- Animal summary ------------------------------------------------------------------

TReportDraw Sum_Animals(TdmGlobal& dm, const TReportSelection& sel, const TReportHeading& h) {
    TSQLQuery query(QStringLiteral("SumAnimals"), &dm.SQLMain);
    struct Row {
        QString subHerd, group, cls;
        qint64 qty;
    };
    // Without perSubHerd the sub-herd stays empty, so sorting and grouping depend on group and
    // class alone.
    auto read = [&query](bool perSubHerd) {
        std::vector<Row> rows;
        for (query.First(); !query.Eof(); query.Next())
            rows.push_back({perSubHerd ? FieldText(query, QStringLiteral("SUB_HERD_DESC")) : QString(),
                            FieldText(query, QStringLiteral("RPT_GRP")),
                            FieldText(query, QStringLiteral("CLASS_DESC")),
                            query.FieldByName(QStringLiteral("QTY")).toInt()});
        // A group's sum closes its last row, so a group's rows must stand together.
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            // Ties keep their query order because the sort is stable.
            return std::tie(a.subHerd, a.group, a.cls) < std::tie(b.subHerd, b.group, b.cls);
        });
        return rows;
    };
    // By sub-herd (variant 1), then by class over the establishment (variant 2).
    auto open = [&](int variant) {
        // The same query object serves both variants, so it is closed before its text is rebuilt.
        query.Close();
        BuildSQLStatements(query.SQL, SqlStatement::Sum_Animals, variant);
        // Both variants are bound to the same establishment, sel.Convert_SIU.
        query.SetParam(QStringLiteral("ESTAB_EDI"), sel.Convert_SIU);
        query.Open();
    };
    open(1);
    const std::vector<Row> herds = read(true);
    open(2);
    const std::vector<Row> classes = read(false);

    const QString selection = QStringLiteral("Selection: ") + sel.Report_Selection;
    // The count covers the rows of both sections.
    TReportDraw draw{{}, static_cast<int>(herds.size() + classes.size())};
    draw.paint = [herds, classes, selection, h](TReportCanvas& c) {
        TPages p(c, h, ReportTitle(6), false);
        // The first column's heading is the sub-herd's name, so each sub-herd's rows appear under
        // their own name.
        auto columns = [](const QString& first) {
            return TColumns{{0.5, 2.0, pjLeft, first},
                            {2.5, 2.0, pjLeft, QStringLiteral("Class")},
                            {4.5, 0.5, pjRight, QStringLiteral("Qty")},
                            {5.0, 1.0, pjRight, QStringLiteral("Group")},
                            {6.0, 0.5, pjRight, QStringLiteral("Total")}};
        };
        // The first sub-herd's name heads the first section. When there are no sub-herd rows the
        // heading is empty.
        TColumns cols = columns(herds.empty() ? QString() : herds.front().subHerd);
        p.Header();
        c.SetFontSize(12);
        c.PrintCenter(selection, p.Centre());
        c.NewLine();
        p.SubHeader(cols);
        // Both helpers capture cols by reference, so headings repeated after a page break follow
        // the columns of the section being printed.
        const auto subHeader = [&] { p.SubHeader(cols); };
        const auto footer = [&] { p.Footer(); };
        // One section: rows with their group sums, and per sub-herd (when
        // `perSubHerd`) a total and the next sub-herd's headings.
        auto section = [&](const std::vector<Row>& rows, bool perSubHerd) {
            // group resets after each group's sum, herd after each sub-herd's total, and total
            // covers the whole section.
            qint64 group = 0, herd = 0, total = 0;
            for (size_t i = 0; i < rows.size(); ++i) {
                const Row& r = rows[i];
                p.BreakIfNeeded(4, footer, subHeader);
                c.SetFontSize(10);
                group += r.qty;
                herd += r.qty;
                total += r.qty;
                PrintCells(c, {QString(), r.cls, QString::number(r.qty)});
                const bool last = i + 1 == rows.size();
                // With rows (H1,G1,a,3), (H1,G1,b,2), (H1,G2,c,4), the first row leaves Group and
                // Total blank, the second prints "G1" and 5, the third prints "G2" and 4, and the
                // sub-herd total is 9.
                if (!last && rows[i + 1].group == r.group && rows[i + 1].subHerd == r.subHerd) {
                    // Two blank cells fill the Group and Total tabs so the row's tab sequence is
                    // complete.
                    PrintCells(c, {QString(), QString()});
                } else {
                    PrintCells(c, {r.group, QString::number(group)});
                    group = 0;
                }
                c.NewLine();
                if (perSubHerd && (last || rows[i + 1].subHerd != r.subHerd)) {
                    c.NewLine();
                    c.NewLine();
                    c.SetFontSize(10);
                    c.SetBold(true);
                    // The sub-herd's total goes in the fifth column, under "Total".
                    PrintCells(c, {QStringLiteral("Total"), {}, {}, {}, QString::number(herd)});
                    c.SetBold(false);
                    c.NewLine();
                    herd = 0;
                    if (!last) {
                        cols = columns(rows[i + 1].subHerd);
                        // An empty subheader callback is passed because the next statement prints
                        // the new sub-herd's headings. Passing subHeader would print them twice
                        // after a break.
                        p.BreakIfNeeded(6, footer, [] {});
                        p.SubHeader(cols);
                    }
                }
            }
            // The herd section's return value is unused; only the class section's total is printed
            // at the end.
            return total;
        };
        section(herds, true);
        cols = columns(QStringLiteral("Class Summary"));
        // When the break happens, subHeader has already printed the "Class Summary" headings
        // through the captured cols. Otherwise they are printed here, so they appear exactly once.
        if (!p.BreakIfNeeded(6, footer, subHeader)) p.SubHeader(cols);
        const qint64 total = section(classes, false);
        // The grand total takes about three lines, so with three or fewer left it moves to a new
        // page under the class headings.
        if (c.LinesLeft() <= 3) {
            p.Footer();
            c.NewPage();
            p.Header();
            p.SubHeader(cols);
        }
        c.NewLine();
        c.NewLine();
        c.SetFontSize(10);
        c.SetBold(true);
        // The grand total is the sum over the class rows.
        PrintCells(c, {QStringLiteral("Total"), {}, {}, {}, QString::number(total)});
        c.SetBold(false);
        c.NewLine();
        p.Footer();
    };
    return draw;
}

// --- Register summary ------------------------------------------------------------------

namespace {

// The registers of `herdEdis` in a period with their animal counts.
QStringList RegisterSummaryStatement(const QList<int>& herdEdis) {
    // The herd numbers are written into the statement as integer text, not bound as parameters.
    QStringList herds;
    for (int e : herdEdis) herds << QString::number(e);
    // A comparison with NULL is never true, so IN (NULL) matches no register.
    if (herds.isEmpty()) herds << QStringLiteral("NULL");  // lists nothing
    // DEP_DATE holds a time of day as well: the period ends before the day
    // after its last day.
    return {"SELECT ",
            "  REGISTER.REGISTER_TYPE, ",
            "  REGISTER.HERD_EDI, ",
            "  REGISTER.DEP_DATE, ",
            "  REGISTER.PERMIT_NO, REGISTER.REF_HERD_ID, ",
            "  COUNT(ANIMAL_TRN.ANIMAL_NO) AS QTY, ",
            "  REGISTER.REF_ESTAB_CDE ",
            "FROM ",
            "  REGISTER ",
            "  INNER JOIN ANIMAL_TRN ON (REGISTER.REGISTER_TYPE = ANIMAL_TRN.REGISTER_TYPE) ",
            "  AND (REGISTER.REGISTER_NO = ANIMAL_TRN.REGISTER_NO) ",
            "WHERE ",
            "   (REGISTER.DEP_DATE >=  :FROM_DATE) AND ",
            "   (REGISTER.DEP_DATE <  :TO_DATE) AND ",
            "   (REGISTER.HERD_EDI IN (" + herds.join(QStringLiteral(", ")) + ")) ",
            "GROUP BY ",
            "  REGISTER.REGISTER_TYPE, ",
            "  REGISTER.HERD_EDI, ",
            "  REGISTER.DEP_DATE, ",
            "  REGISTER.PERMIT_NO, ",
            "  REGISTER.REF_ESTAB_CDE, REGISTER.REF_HERD_ID ",
            "ORDER BY ",
            "  REGISTER.REGISTER_TYPE, ",
            "  REGISTER.HERD_EDI, ",
            "  REGISTER.DEP_DATE, ",
            "  REGISTER.PERMIT_NO "};
}

}  // namespace

TReportDraw Register_Summary(TdmGlobal& dm, const TReportSelection& sel, const TReportHeading& h) {
    // Only the registers of the chosen establishment's herds are listed.
    QList<int> herdEdis;
    // Read through the lookup connection. NULL herd numbers are left out because they would add
    // nothing to the IN list.
    const ResultSet herdRows = dm.SQLLookup.Exec(
        QStringLiteral("SELECT DISTINCT LIT_HERD.HERD_EDI FROM LIT_HERD "
                       "INNER JOIN LIT_ESTAB ON (LIT_HERD.ESTAB_CDE = LIT_ESTAB.ESTAB_CDE) "
                       "WHERE (LIT_ESTAB.ESTAB_EDI = :ESTAB_EDI) AND (LIT_HERD.HERD_EDI IS NOT NULL)"),
        {{QStringLiteral("ESTAB_EDI"), sel.Convert_SIU}});
    for (const auto& row : herdRows.rows) herdEdis << static_cast<int>(row.at(0).toInt());
    TSQLQuery query(QStringLiteral("RegisterSummary"), &dm.SQLMain);
    query.SQL = RegisterSummaryStatement(herdEdis);
    query.SetParam(QStringLiteral("FROM_DATE"), DB_Date(sel.From_Date));
    // One day is added to the end date, so registers at any time on the last day fall before
    // TO_DATE. For a period ending on the 31st, the bound is midnight of the next day.
    query.SetParam(QStringLiteral("TO_DATE"), DB_Date(sel.To_Date.addDays(1)));
    query.Open();
    struct Row {
        QString type, herd, refHerd, refEstabCde, date, permit, refEstab;
        qint64 qty;
    };
    std::vector<Row> rows;
    TLookupCache lookup(dm);
    for (query.First(); !query.Eof(); query.Next()) {
        Row r;
        r.type = FieldText(query, QStringLiteral("REGISTER_TYPE"));
        // The herd number is shown as its HERD_ID through the lookup cache, so repeated herds are
        // read once.
        r.herd = lookup.Get(QStringLiteral("LIT_HERD"), {QStringLiteral("HERD_EDI")},
                            {query.FieldByName(QStringLiteral("HERD_EDI"))}, QStringLiteral("HERD_ID"));
        r.refHerd = FieldText(query, QStringLiteral("REF_HERD_ID"));
        r.refEstabCde = FieldText(query, QStringLiteral("REF_ESTAB_CDE"));
        r.date = FieldText(query, QStringLiteral("DEP_DATE"));
        r.permit = FieldText(query, QStringLiteral("PERMIT_NO"));
        // The name is cut to 23 characters for the 2.0-inch From/To column. The second trim drops
        // a space the cut may leave at the end.
        r.refEstab =
            lookup
                .Get(QStringLiteral("LIT_ESTAB"), {QStringLiteral("ESTAB_CDE")},
                     {query.FieldByName(QStringLiteral("REF_ESTAB_CDE"))}, QStringLiteral("ESTAB_NAME"))
                .trimmed()
                .left(23)
                .trimmed();
        r.qty = query.FieldByName(QStringLiteral("QTY")).toInt();
        rows.push_back(std::move(r));
    }
    const QString selection = QStringLiteral("Selection: ") + sel.Report_Selection;
    const QString period = QStringLiteral("Period from: ") +
                           sel.From_Date.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" to ") +
                           sel.To_Date.toString(QStringLiteral("dd/MM/yyyy"));
    const TColumns cols = {
        {0.5, 1.0, pjLeft, QStringLiteral("Type")},  {1.5, 1.0, pjLeft, QStringLiteral("Herd/Estab")},
        {2.5, 1.0, pjRight, QStringLiteral("Date")}, {3.5, 1.0, pjRight, QStringLiteral("Permit No")},
        {4.5, 1.0, pjRight, QStringLiteral("Qty")},  {5.5, 2.0, pjRight, QStringLiteral("From/To")}};
    TReportDraw draw{{}, static_cast<int>(rows.size())};
    draw.paint = [rows = std::move(rows), selection, period, cols, h](TReportCanvas& c) {
        TPages p(c, h, ReportTitle(7), false);
        p.Header();
        c.SetFontSize(12);
        c.PrintCenter(selection, p.Centre());
        c.NewLine();
        c.PrintCenter(period, p.Centre());
        c.NewLine();
        p.SubHeader(cols);
        // Filled only during the arrivals pass, so termination registers are counted once even
        // though both passes scan every row.
        qint64 terminated = 0;
        // Prints the rows of one register type in query order, with the label only on the first.
        // It adds a bold sum row when the sum is positive and returns the sum.
        auto pass = [&](const QString& type, const QString& word) {
            qint64 sum = 0;
            bool first = true;
            for (const Row& r : rows) {
                // This comes before the type filter, so termination rows, skipped by both passes,
                // are still counted.
                if (type == QLatin1String("A") && r.type == QLatin1String("T")) terminated += r.qty;
                if (r.type != type) continue;
                p.BreakIfNeeded(
                    4, [&] { p.Footer(); }, [&] { p.SubHeader(cols); });
                QString second = r.herd;
                // Departure rows show the destination herd, or its establishment code when
                // REF_HERD_ID is blank.
                if (type == QLatin1String("D"))
                    second = r.refHerd.trimmed().isEmpty() ? r.refEstabCde : r.refHerd;
                PrintCells(c, {first ? word : QString(), second, r.date, r.permit, QString::number(r.qty),
                               r.refEstab});
                c.NewLine();
                first = false;
                sum += r.qty;
            }
            if (sum > 0) {
                c.SetBold(true);
                PrintCells(c, {{}, {}, {}, {}, QString::number(sum), {}});
                c.SetBold(false);
                c.NewLine();
            }
            return sum;
        };
        // The net is arrivals minus departures minus terminations. For example, 10 arrived, 3
        // departed and 2 terminated gives 5.
        qint64 net = pass(QStringLiteral("A"), QStringLiteral("Arrive"));
        c.NewLine();
        net -= pass(QStringLiteral("D"), QStringLiteral("Depart"));
        if (terminated > 0) {
            c.NewLine();
            // Four blank-labelled cells fill the Type through Permit No tabs, so the terminated
            // count lands in the Qty column.
            PrintCells(c, {QStringLiteral("Terminated"), {}, {}, {}});
            c.SetBold(true);
            c.PrintTab(QString::number(terminated));
            c.SetBold(false);
            // The empty From/To cell completes the row's tabs.
            c.PrintTab({});
            c.NewLine();
            net -= terminated;
        }
        p.ClosingRow(cols, {QStringLiteral("Total"), {}, {}, {}, QString::number(net), {}});
        p.Footer();
    };
    return draw;
}

// --- Animal movement history ------------------------------------------------------------

namespace {
// The owner's full name, the establishment name and SB_CDE of one herd.
struct THerdOwner {
    QString fullName, estabName, sbCde;
};
}  // namespace

TReportDraw Animal_Movement_History(TdmGlobal& dm, const QString& tag, const TReportHeading& h) {
    TSQLQuery query(QStringLiteral("MovementHistory"), &dm.SQLMain);
    // Newest transaction first by TRN_SEQ. The first row read is therefore the animal's latest
    // movement.
    query.SQL = QStringList{"SELECT ",
                            "  ANIMAL.TAG_NO, ANIMAL_TRN.REGISTER_TYPE, ",
                            "  ANIMAL_TRN.TRN_SEQ, ",
                            "  REGISTER.PERMIT_NO, ",
                            "  REGISTER.DEP_DATE, ",
                            "  REGISTER.REF_HERD_ID, ",
                            "  REGISTER.REF_ESTAB_CDE, ",
                            "  REGISTER.REF_ESTAB_TYPE, ",
                            "  REGISTER.HERD_ID, ",
                            "  ANIMAL.ANIMAL_ACTIVE ",
                            "FROM ",
                            "  ANIMAL ",
                            "  INNER JOIN ANIMAL_TRN ON (ANIMAL.ANIMAL_NO = ANIMAL_TRN.ANIMAL_NO) ",
                            "  INNER JOIN REGISTER ON (ANIMAL_TRN.REGISTER_NO = REGISTER.REGISTER_NO) ",
                            "WHERE ",
                            "  (ANIMAL.TAG_NO = :TAG_NO) ",
                            "ORDER BY ",
                            "  ANIMAL_TRN.TRN_SEQ DESC "};
    query.SetParam(QStringLiteral("TAG_NO"), tag);
    query.Open();
    std::map<QString, THerdOwner> owners;
    // The owner query runs on the lookup connection and is reopened with a new HERD parameter for
    // each herd not yet seen.
    TSQLQuery owner(QStringLiteral("LQuery1"), &dm.SQLLookup);
    owner.SQL << QStringLiteral("SELECT LIT_LSKEEP.FULL_NAME, LIT_ESTAB.ESTAB_NAME, LIT_HERD.SB_CDE ")
              << QStringLiteral("FROM ") << QStringLiteral("  LIT_HERD ")
              << QStringLiteral("  INNER JOIN LIT_LSKEEP ON (LIT_HERD.LSKEEP_KEY = LIT_LSKEEP.LSKEEP_KEY) ")
              << QStringLiteral("  INNER JOIN LIT_ESTAB ON (LIT_HERD.ESTAB_CDE = LIT_ESTAB.ESTAB_CDE) ")
              << QStringLiteral("WHERE (LIT_HERD.HERD_ID = :HERD) ");
    // std::map keeps references valid when later herds are inserted, so the returned reference
    // stays usable. A herd with no owner row is stored as an empty THerdOwner, so it is queried
    // only once.
    auto ownerOf = [&](const QString& herd) -> const THerdOwner& {
        auto it = owners.find(herd);
        if (it != owners.end()) return it->second;
        owner.SetParam(QStringLiteral("HERD"), herd);
        owner.Open();
        THerdOwner o;
        if (!owner.Eof()) o = {Cell(owner.Field(0)), Cell(owner.Field(1)), Cell(owner.Field(2))};
        return owners.emplace(herd, o).first->second;
    };
    struct Row {
        QString type, estab, date, permit, refEstab;
    };
    std::vector<Row> rows;
    TLookupCache lookup(dm);
    bool outOfSequence = false;
    // A far-future start means the first dated row can never be later than "previous".
    QDate previous(2099, 1, 1);
    QStringList intro;
    for (query.First(); !query.Eof(); query.Next()) {
        const QString herd = FieldText(query, QStringLiteral("HERD_ID"));
        const QString tag = FieldText(query, QStringLiteral("TAG_NO"));
        // The intro is built from the first row only, the newest transaction, so "active in herd"
        // names that row's herd.
        if (rows.empty()) {
            if (FieldText(query, QStringLiteral("ANIMAL_ACTIVE")) != QLatin1String("A")) {
                intro << QStringLiteral("Animal ") + tag +
                             QStringLiteral(" is NOT active in this OXR Database");
            } else {
                const THerdOwner& o = ownerOf(herd);
                intro << QStringLiteral("Animal ") + tag + QStringLiteral(" is active in Velmora Herd ") +
                             herd
                      << QStringLiteral("Owner: ") + o.fullName.trimmed()
                      << QStringLiteral("Establishment: ") + o.estabName
                      << QStringLiteral("Stockbrand: ") + o.sbCde;
            }
        }
        const Variant& dep = query.FieldByName(QStringLiteral("DEP_DATE"));
        // Once one pair is out of order the flag stays set and later dates are not compared. Null
        // dates are skipped.
        if (!outOfSequence && !dep.isNull()) {
            // Rows run newest first, so dates should not rise. Dates on days 10, 8 and then 9
            // raise the flag at the 9th.
            if (dep.toDate() > previous) outOfSequence = true;
            previous = dep.toDate();
        }
        const QString type = FieldText(query, QStringLiteral("REGISTER_TYPE"));
        Row r;
        // Any type other than A or D prints as "Term".
        r.type = type == QLatin1String("A")   ? QStringLiteral("Arrive")
                 : type == QLatin1String("D") ? QStringLiteral("Depart")
                                              : QStringLiteral("Term");
        // The establishment comes from the herd's owner row and is empty when the herd has no such
        // row.
        r.estab = ownerOf(herd).estabName;
        r.date = Cell(dep);
        // Termination rows leave the permit and From/To cells blank.
        if (type != QLatin1String("T")) {
            r.permit = FieldText(query, QStringLiteral("PERMIT_NO"));
            r.refEstab =
                lookup
                    .Get(QStringLiteral("LIT_ESTAB"), {QStringLiteral("ESTAB_CDE")},
                         {query.FieldByName(QStringLiteral("REF_ESTAB_CDE"))}, QStringLiteral("ESTAB_NAME"))
                    .trimmed();
        }
        rows.push_back(std::move(r));
    }
    const TColumns cols = {{0.5, 0.5, pjLeft, QStringLiteral("Type")},
                           {1.0, 2.0, pjLeft, QStringLiteral("Estab")},
                           {3.0, 0.8, pjLeft, QStringLiteral("Date")},
                           {3.8, 0.8, pjLeft, QStringLiteral("Permit No")},
                           {4.6, 3.5, pjRight, QStringLiteral("From/To")}};
    TReportDraw draw{{}, static_cast<int>(rows.size())};
    // outOfSequence is captured by value, so every page's footer shows the same decision.
    draw.paint = [rows = std::move(rows), intro, outOfSequence, cols, h](TReportCanvas& c) {
        TPages p(c, h, ReportTitle(8), false);
        // The notes stand on every page once the dates were found out of
        // order; the check is made while reading, so it covers every row.
        auto footer = [&] {
            c.SetFontSize(10);
            p.ClosingRow(cols);
            c.NewLine();
            if (outOfSequence) {
                c.PrintCenter(QStringLiteral("Movements print in reverse sequence (oldest last)"),
                              p.Centre());
                c.NewLine();
                c.PrintCenter(
                    QStringLiteral("Please note that some of the captured transaction dates on this report "
                                   "are out of sequence"),
                    p.Centre());
                c.NewLine();
                c.NewLine();
                c.PrintCenter(
                    QStringLiteral("OXR DOES NOT USE TRANSACTION DATES TO DETERMINE THE SEQUENCE OF EVENTS"),
                    p.Centre());
            }
            c.SetFontSize(8);
            c.SetBold(false);
            c.GotoXY(1, c.PageHeight() - 0.1);
            c.PrintCenter(QStringLiteral("Page %1").arg(c.CurrentPage()), p.Centre());
        };
        p.Header();
        c.NewLine();
        c.NewLine();
        c.SetFontSize(12);
        // Either the single not-active line or the four active-animal lines, each centred.
        for (const QString& line : intro) {
            c.PrintCenter(line, p.Centre());
            c.NewLine();
        }
        p.SubHeader(cols);
        for (const Row& r : rows) {
            // Room for the foot and its notes below the last row.
            p.BreakIfNeeded(9, footer, [&] { p.SubHeader(cols); });
            c.SetFontSize(9);
            PrintCells(c, {r.type, r.estab, r.date, r.permit, r.refEstab});
            c.NewLine();
        }
        // The last page gets the same foot as the others, including the notes.
        footer();
    };
    return draw;
}

TReportDraw ReadReport(TdmGlobal& dm, const TReportRequest& request, const TReportHeading& h) {
    // A visitor holding the data module and heading. Each alternative runs its reader at once, and
    // painting happens later through the returned closure.
    struct Read {
        TdmGlobal& dm;
        const TReportHeading& h;
        // An empty request reads nothing and returns a value-initialised TReportDraw.
        TReportDraw operator()(std::monostate) const { return {}; }
        TReportDraw operator()(const TActiveAnimalsReport& r) const { return Active_Animals(dm, r, h); }
        // Arrival, departure and inventory documents share one reader and are told apart by report
        // numbers 2, 3 and 4.
        TReportDraw operator()(const TArrivalRegisterReport& r) const {
            return Arrival_Departure_Register(dm, 2, r.doc, h);
        }
        TReportDraw operator()(const TDepartureRegisterReport& r) const {
            return Arrival_Departure_Register(dm, 3, r.doc, h);
        }
        TReportDraw operator()(const TInventoryRegisterReport& r) const {
            return Arrival_Departure_Register(dm, 4, r.doc, h);
        }
        TReportDraw operator()(const TTerminationRegisterReport& r) const {
            return Termination_Register(dm, r.doc, h);
        }
        TReportDraw operator()(const TAnimalSummaryReport& r) const {
            return Sum_Animals(dm, r.selection, h);
        }
        TReportDraw operator()(const TRegisterSummaryReport& r) const {
            return Register_Summary(dm, r.selection, h);
        }
        TReportDraw operator()(const TMovementHistoryReport& r) const {
            return Animal_Movement_History(dm, r.tag, h);
        }
    };
    // Every alternative has an overload, so std::visit always finds one. Any exception from a
    // reader propagates to the caller.
    return std::visit(Read{dm, h}, request);
}

}  // namespace oxr
