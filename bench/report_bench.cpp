// Renders the active animals list and a departure register of N animals
// (50,000 by default) to PDF and prints the time of reading (the query and
// every lookup) and of drawing, next to the bare SELECT of the same rows
// through the data layer, measured in the same run; with --data DIR also on
// the ten-year register (its 50,000 active animals, and its largest departure
// register of 50,000 animals among 20,000).
//   report_bench [animals] [--data DIR]
#include "BenchSupport.h"
#include "Schemas.h"
#include "TRvSystem.h"
#include "dGlobal.h"
#include "uSQLStateMents.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

using namespace oxr;

namespace {

// Times one call of f, with no repeats, and turns nanoseconds into seconds.
double secondsOf(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e9;
}

// Fills the static database with 20 breeds, 5 classes, one production type and herd H1 (edi 11).
// It then fills the main database with one sub herd, five classes, departure register 1 and
// `animals` animals, each linked to that register. Each database gets a single transaction.
void fill(TdmGlobal& dm, int animals) {
    FbDatabase& st = dm.SQLLookup;
    st.StartTransaction();
    for (int b = 1; b <= 20; ++b)
        st.Exec("INSERT INTO LIT_BREED (ANML_BREED, ANML_TYPE, BREED_DESC) VALUES (:B, 1, :D)",
                {{"B", b}, {"D", QStringLiteral("Breed %1").arg(b)}});
    for (int c = 1; c <= 5; ++c)
        st.Exec("INSERT INTO LIT_CLASS (ANML_CLASS, ANML_TYPE, CLASS_DESC) VALUES (:C, 1, :D)",
                {{"C", c}, {"D", QStringLiteral("Class %1").arg(c)}});
    st.Exec("INSERT INTO LIT_PRODTNTYPE (PRODTN_TYPE, ANML_TYPE, PRODTN_TYPE_DESC) VALUES (1, 1, 'Beef')");
    st.Exec("INSERT INTO LIT_HERD (HERD_ID, HERD_EDI, ESTAB_CDE) VALUES ('H1', 11, 'E1')");
    st.Commit();

    FbDatabase& db = dm.SQLMain;
    db.StartTransaction();
    db.Exec("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC) VALUES (1, 'E1', 'Camp North')");
    for (int c = 1; c <= 5; ++c)
        db.Exec(
            "INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, RPT_GRP, ANML_CLASS) VALUES (:C, 1, "
            ":D, "
            "'Adult', :C)",
            {{"C", c}, {"D", QStringLiteral("Class %1").arg(c)}});
    db.Exec(
        "INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, HERD_EDI, PERMIT_NO) VALUES (1, 'D', 11, 'P1')");
    // Animal i gets class i % 5 + 1 and breed i % 20 + 1, so each lookup finds a row. ESTAB_EDI
    // 101 and LSKEEP_EDI 1 match the filter used in run.
    for (int i = 1; i <= animals; ++i) {
        db.Exec(
            "INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, VID, ANIMAL_STAT, ANIMAL_ACTIVE, ANIMAL_TYPE, "
            "ANIMAL_CLASS, "
            "ANML_BREED, PRODTN_TYPE, SUB_HERD_NO, LSKEEP_EDI, ESTAB_EDI, SRC_REF) VALUES (:N, :T, :V, 'A', "
            "'A', 1, :C, :B, 1, 1, 1, 101, :R)",
            {{"N", i},
             {"T", QString::number(200000000 + i)},
             {"V", QStringLiteral("V%1").arg(i)},
             {"C", i % 5 + 1},
             {"B", i % 20 + 1},
             {"R", QStringLiteral("Ref %1").arg(i)}});
        // Every animal is put on register 1, so the departure register holds all `animals` of
        // them.
        db.Exec(
            "INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, REGISTER_TYPE, REGISTER_NO) VALUES (:N, "
            "1, 1, "
            "'D', 1)",
            {{"N", i}});
    }
    db.Commit();
}

// Times are in seconds; pages is the page count of the drawn report.
struct Figures {
    double raw, read, draw;
    int pages;
};

// The report reads its own rows: `raw` is the same SELECT on its own.
Figures measure(TdmGlobal& dm, const QStringList& sql, const std::vector<std::pair<QString, Variant>>& params,
                TRvSystem& rv, const QString& pdf) {
    Figures f{};
    TSQLQuery q(QStringLiteral("Raw"), &dm.SQLMain);
    // Closes the query, sets the text and parameters again and reopens it, so the same lambda
    // serves the warm-up and the timed run.
    auto open = [&] {
        q.Close();
        q.SQL = sql;
        for (const auto& [name, value] : params) q.SetParam(name, value);
        q.Open();
    };
    open();  // warm the caches of the engine and the statement
    // The report's own reading is warmed too, so neither timed read is a first run.
    rv.Prepare();
    f.raw = secondsOf(open);
    f.read = secondsOf([&] { rv.Prepare(); });
    // The PDF is A4 with no margins at 600 dpi. The page count is read after printing.
    f.draw = secondsOf([&] {
        QPdfWriter w(pdf);
        w.setPageSize(QPageSize(QPageSize::A4));
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        w.setResolution(600);
        TReportCanvas c(w);
        rv.RvSystemPrint(c);
        f.pages = rv.PageCount();
    });
    return f;
}

void print(const char* name, const Figures& f, const Figures* large) {
    // Converted to milliseconds: reading is compared to the raw SELECT, and read plus draw is
    // compared to it as well. With read 0.8 s, draw 2.2 s and raw 0.2 s this gives 800 against 200
    // and 3,000 against 200.
    const bench::Measured read{f.read * 1000, f.raw * 1000}, whole{(f.read + f.draw) * 1000, f.raw * 1000};
    std::printf("%s: %d pages%s\n", name, f.pages,
                large ? qPrintable(QStringLiteral(", ten years %1 pages").arg(large->pages)) : "");
    std::optional<bench::Measured> lRead, lWhole;
    if (large) {
        lRead = bench::Measured{large->read * 1000, large->raw * 1000};
        lWhole = bench::Measured{(large->read + large->draw) * 1000, large->raw * 1000};
    }
    bench::ReportSizes("  reading against the raw SELECT", read, lRead ? &*lRead : nullptr, 2);
    bench::ReportSizes("  whole PDF against the raw SELECT", whole, lWhole ? &*lWhole : nullptr, 30);
}

struct Pair {
    Figures active, departure;
};

// The active animals of keeper 1 on establishment `estabEdi` and departure
// register `reg` (of herd `herdEdi` and permit `permit`) to PDF.
Pair measureBoth(TdmGlobal& dm, int estabEdi, int reg, int herdEdi, const QString& permit,
                 const QString& folder) {
    Pair out;
    // The same filter builds the raw SELECT, so both timings cover the same rows.
    TActiveAnimalsReport list;
    list.filter.lsKeepEdi = 1;
    list.filter.estabEdi = estabEdi;
    const TActiveQuery listQuery = BuildSql(list.filter);
    TRvSystem active(dm);
    active.Request = list;
    out.active = measure(dm, listQuery.SQL, listQuery.params, active, folder + "/active.pdf");

    QStringList sql;
    // The raw departure query is the Register_Animals statement for reg, with no parameters.
    BuildSQLStatements(sql, SqlStatement::Register_Animals, reg);
    TRegisterDocInput doc;
    doc.registerNo = reg;
    doc.herdEdi = herdEdi;
    doc.permitNo = permit;
    TRvSystem dep(dm);
    dep.Request = TDepartureRegisterReport{doc};
    out.departure = measure(dm, sql, {}, dep, folder + "/departure.pdf");
    return out;
}

}  // namespace

int run(int argc, char** argv) {
    // An existing platform setting is kept; otherwise offscreen is used.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QString data = bench::TakeDataArgument(argc, argv);
    const int animals = argc > 1 ? std::atoi(argv[1]) : 50000;
    Pair small;
    {
        QTemporaryDir dir;
        // Made current so that Connect can open the two databases by their bare file names.
        QDir::setCurrent(dir.path());
        CreateRegisterDatabase(dir.filePath("OXRKBV.FDB"));
        CreateStaticDatabase(dir.filePath("STATIC.FDB"));
        TdmGlobal dm;
        if (!dm.Connect("OXRKBV.FDB", "STATIC.FDB")) return 1;
        std::printf("filling %d animals ...\n", animals);
        fill(dm, animals);
        // 101, 1, 11 and "P1" are the establishment, register, herd edi and permit written by
        // fill.
        small = measureBoth(dm, 101, 1, 11, "P1", dir.path());
    }
    std::optional<Pair> large;
    if (!data.isEmpty()) {
        bench::TenYearDatabases ten(data);
        if (!ten.Connect()) return 1;
        const bench::TenYearFacts& f = ten.facts;
        std::printf("ten years: %d active animals, departure register %d of %d animals\n", f.shape.active,
                    f.bigDeparture, f.bigDepartureAnimals);
        // The permit is P followed by the register number padded to six digits, so register 1234
        // gives P001234.
        large =
            measureBoth(ten.dm, bench::TenYear::kEstabEdi, f.bigDeparture, bench::TenYear::kHerdEdi,
                        QStringLiteral("P%1").arg(f.bigDeparture, 6, 10, QLatin1Char('0')), ten.dir.path());
    }
    print("Active animals", small.active, large ? &large->active : nullptr);
    print("Departure register", small.departure, large ? &large->departure : nullptr);
    return 0;
}

int main(int argc, char** argv) {
    return bench::Main([&] { return run(argc, argv); });
}
