// The two imports of the reader's captures against the demo herds, next to
// their reference measured in the same run: the data layer's raw prepared
// inserts of the same rows into fresh databases of the same schema.
// - registrations (FILE): observations of new animals with weights, each an
//   ANIMAL row and an RFID_TRN row;
// - departures: readings of those animals on an open departure register, each
//   an ANIMAL_TRN row and an RFID_TRN row.
// Target: the registrations at least a quarter of the raw rate, the
// departures at least 0.4 of it. With --data DIR both
// again into a copy of the ten-year register, the reference into a second copy.
// Then, on the small register, the memory of each import of a file of about
// 50 MB, next to the process idle with its databases open; target under 64 MB
// above idle:
// - registrations: observations of 2,000 new animals, each read about 350
//   times (one ANIMAL row each, an RFID_TRN row a reading);
// - departures: readings of those animals on the open departure register,
//   each about 550 times (the first departs it, the rest are refused);
// - a DataMars session file of 2,000 other animals, each read about 700
//   times, listed without duplicates and imported as new animals.
//   import_bench [readings] [megabytes] [--data DIR]   (default 20,000 and 50; 0 MB: no memory figures)
#include "BenchSupport.h"
#include "ExchangeProgress.h"
#include "Schemas.h"
#include "ScriptedDialogs.h"
#include "dGlobal.h"
#include "uGlobFunc.h"
#include "uImportDataMars.h"
#include "uImportRegistrations.h"
#include "uRegisterImport.h"
#include "uStaticUpdate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace oxr;

namespace {

// Herd H0001 of the demo data: keeper K100001 on E1001 (2001) with brand ARV1 (3001).
constexpr int kKeeperEdi = 100001, kEstabEdi = 2001, kBrandEdi = 3001, kBreed = 3;
const QString kEstab = QStringLiteral("E1001"), kKeeper = QStringLiteral("K100001"),
              kBrand = QStringLiteral("ARV1");

// Nine-digit Velmora numbers: no check digit, no leading zero.
QString tagOf(int i) {
    return QString::number(200000000 + i);
}
int weightOf(int i) {
    return 250 + i % 200;
}
// One reading a second from 06:00.
QDateTime readOf(const QDate& day, int i) {
    return QDateTime(day, QTime(6, 0)).addSecs(i);
}

const QDate kObserved(2026, 3, 14), kDeparted(2026, 3, 15);

bool writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QByteArray observations(int n) {
    QByteArray out;
    for (int i = 1; i <= n; ++i)
        out += tagOf(i).toLatin1() + ";Camp1;Cow;" +
               readOf(kObserved, i).toString("dd/MM/yyyy;HH:mm:ss").toLatin1() + ';' +
               QByteArray::number(weightOf(i)) + ".4;;obs;E1001;K100001;ARV1;\r\n";
    return out;
}
QByteArray departures(int n) {
    QByteArray out;
    for (int i = 1; i <= n; ++i)
        out += "PD1;" + tagOf(i).toLatin1() + ';' +
               readOf(kDeparted, i).toString("dd/MM/yyyy;HH:mm:ss").toLatin1() + ';' +
               QByteArray::number(weightOf(i)) + ";;dep;\r\n";
    return out;
}

// Keys of the rows below: past those of the database they go into.
struct Keys {
    int animal = 0, subHerd = 1, animalClass = 1, departureRegister = 1;
};

// The register rows both sides start from: keeper linked, management herd,
// class, the open departure register.
void registerRows(FbDatabase& db, const Keys& k) {
    db.Exec(QStringLiteral("INSERT INTO LSKEEP (LSKEEP_KEY, LSKEEP_EDI) VALUES (:K, :E)"),
            {{QStringLiteral("K"), kKeeper}, {QStringLiteral("E"), kKeeperEdi}});
    db.Exec(QStringLiteral("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC, SHORT_DESC) VALUES "
                           "(:N, 'E1001', 'Camp one', 'Camp1')"),
            {{QStringLiteral("N"), k.subHerd}});
    db.Exec(
        QStringLiteral("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, SHORT_DESC) VALUES (:N, 1, "
                       "'Cow', 'Cow')"),
        {{QStringLiteral("N"), k.animalClass}});
    db.Exec(QStringLiteral("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO) "
                           "VALUES (:N, 'D', 'O', 'H0001', 'PD1')"),
            {{QStringLiteral("N"), k.departureRegister}});
}

double rate(int rows, qint64 ns) {
    return rows / (static_cast<double>(ns) / 1e9);
}

struct Raw {
    double registrations = 0, departures = 0;
};

// The same rows the imports write, each statement prepared once, one
// transaction per file.
Raw rawInserts(const QString& path, int n, const Keys& k) {
    FbDatabase db;
    db.database = path;
    db.embeddedOnly = true;
    db.Open();
    registerRows(db, k);
    Raw r;
    const QString today = DB_Date(Date());
    QElapsedTimer t;

    FbDatabase::Prepared& animal = db.Prepare(QStringLiteral(
        "INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, ESTAB_EDI, ANIMAL_STAT, LSKEEP_KEY, "
        "LSKEEP_EDI, SB_CDE, SB_EDI, TAG_DATE, SRC_REF, ANML_BREED, PRODTN_TYPE, ANIMAL_ACTIVE, "
        "SUB_HERD_NO, ANIMAL_CLASS, ANIMAL_TYPE, TAG_TYPE, UPD_DATE_TIME, QTY) VALUES (:N, :T, :E, "
        ":EE, 'A', :K, :KE, :S, :SE, :TD, :SR, :B, 102, 'A', :H, :C, 1, 1, :U, 1)"));
    FbDatabase::Prepared& weighing = db.Prepare(
        QStringLiteral("INSERT INTO RFID_TRN (ANML_NO, READ_DATE, WGHT, REMARK) VALUES (:N, :D, :W, :R)"));
    FbDatabase::Prepared& movement = db.Prepare(
        QStringLiteral("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, REGISTER_TYPE, REGISTER_NO, REF_PAGE, "
                       "UPD_DATE_TIME, TRN_TYPE) VALUES (:N, 1, 'D', :R, :P, :U, 1)"));
    auto run = [&](FbDatabase::Prepared& s, std::initializer_list<Variant> values) {
        std::vector<const Variant*> p;
        for (const Variant& v : values) p.push_back(&v);
        db.Execute(s, p);
    };

    t.start();
    db.StartTransaction();
    for (int i = 1; i <= n; ++i) {
        const QDateTime read = readOf(kObserved, i);
        run(animal, {k.animal + i, tagOf(i), kEstab, kEstabEdi, kKeeper, kKeeperEdi, kBrand, kBrandEdi,
                     DB_DateTime(read), QLocale::c().toString(read.date(), QStringLiteral("dd-MMM-yyyy")),
                     kBreed, k.subHerd, k.animalClass, today});
        run(weighing, {k.animal + i, DB_DateTime(read), weightOf(i), QStringLiteral("obs")});
    }
    db.Commit();
    r.registrations = rate(n, t.nsecsElapsed());

    t.restart();
    db.StartTransaction();
    for (int i = 1; i <= n; ++i) {
        run(movement, {k.animal + i, k.departureRegister, QString(), today});
        run(weighing, {k.animal + i, DB_DateTime(readOf(kDeparted, i)), weightOf(i), QStringLiteral("dep")});
    }
    db.Commit();
    r.departures = rate(n, t.nsecsElapsed());
    return r;
}

int count(TdmGlobal& dm, const char* sql) {
    return static_cast<int>(dm.SQLMain.Exec(QString::fromLatin1(sql)).rows.at(0).at(0).toInt());
}

// The memory figures: each import of a file of about `megabytes` MB.
void memoryFigures(TdmGlobal& dm, const QString& folder, qint64 megabytes) {
    constexpr int kHerd = 2000;
    const QString reader = QDir(folder).filePath("RDX.$$$$");
    bench::QuietDialogs quiet;

    const qint64 observed = bench::WriteLines(reader, megabytes, [&](qint64 i) {
        return tagOf(100000 + static_cast<int>(i % kHerd)).toLatin1() + ";Camp1;Cow;" +
               readOf(kObserved, static_cast<int>(i)).toString("dd/MM/yyyy;HH:mm:ss").toLatin1() + ';' +
               QByteArray::number(weightOf(static_cast<int>(i))) + ";;obs;E1001;K100001;ARV1;\r\n";
    });
    TRegistrationImportInput reg{dm};
    reg.folder = folder;
    reg.fileOnly = true;
    reg.breed = kBreed;
    reg.HerdLink = TLinkOption::Apply;
    reg.ClassLink = TLinkOption::Apply;
    TRegistrationImportResult r1;
    bench::ReportMemory(qPrintable(QStringLiteral("registrations, %1 readings").arg(observed)),
                        [&] { r1 = ImportRegistrations(reg); });
    if (r1.outcome != TRegistrationImportResult::Outcome::Committed || r1.inserted != kHerd)
        std::fprintf(stderr, "the registration import of the large file failed\n");

    const qint64 departing = bench::WriteLines(reader, megabytes, [&](qint64 i) {
        return "PD1;" + tagOf(100000 + static_cast<int>(i % kHerd)).toLatin1() + ';' +
               readOf(kDeparted, static_cast<int>(i)).toString("dd/MM/yyyy;HH:mm:ss").toLatin1() + ';' +
               QByteArray::number(weightOf(static_cast<int>(i))) + ";;dep;\r\n";
    });
    TRegisterImportResult r2;
    bench::ReportMemory(qPrintable(QStringLiteral("departures, %1 readings").arg(departing)), [&] {
        r2 = bbrMenuIportNewRegisters({dm, folder, true, {}, {}, {}});
    });
    if (r2.outcome != TRegisterImportResult::Outcome::Committed || r2.linked != kHerd)
        std::fprintf(stderr, "the departure import of the large file failed\n");

    const QString session = QDir(folder).filePath("session.csv");
    const qint64 sessionReadings = bench::WriteLines(
        session, megabytes,
        [&](qint64 i) {
            const QDateTime at = readOf(kObserved, static_cast<int>(i));
            return at.toString("ddMMyyyy,HHmmss").toLatin1() + ",555 0000 " +
                   GenCheckDigit(3000000 + static_cast<int>(i % kHerd)).toLatin1() + "\r\n";
        },
        "DATE,TIME,TAG\r\n");
    TDataMarsImportResult r3;
    bench::ReportMemory(qPrintable(QStringLiteral("session file, %1 readings").arg(sessionReadings)), [&] {
        const TDataMarsFile file = ReadDataMarsFile(dm, session);
        TDataMarsImportInput in{dm};
        in.action = TDataMarsAction::AllAnimals;
        in.defaults.herdEdi = 4001;  // H0001
        in.defaults.prodType = 102;
        in.defaults.breed = kBreed;
        in.defaults.subHerd = 1;
        in.defaults.animalClass = 1;
        in.rows = BuildList(file.readings, false);
        r3 = ImportDataMars(in);
    });
    if (r3.outcome != TDataMarsImportResult::Outcome::Committed || r3.inserted != kHerd)
        std::fprintf(stderr, "the session import of the large file failed\n");
}

struct Rates {
    Raw raw;
    double registrations = 0, departures = 0;
};

// Both imports into the databases of `folder` (a fresh pair, or a copy of the
// ten-year ones with `raw` a second copy of its register), next to the raw
// inserts of their rows into `raw`.
Rates measure(const QString& folder, const QString& rawDatabase, int n, const Keys& keys,
              ScriptedDialogs& dialogs) {
    Rates out;
    out.raw = rawInserts(rawDatabase, n, keys);
    TdmGlobal dm;
    if (!dm.Connect("OXRKBV.FDB", "STATIC.FDB")) bench::Fail("cannot connect the databases");
    TSilentProgress progress;
    for (const char* run : {"1.OXR", "2.OXR", "3.OXR"})
        if (!StaticImport(dm, QStringLiteral(OXR_SOURCE_DIR "/testdata/static-demo/") + QLatin1String(run),
                          false, progress)) {
            bench::Fail("demo run %s not applied: %s", run, qPrintable(dialogs.Texts().join(" | ")));
        }
    registerRows(dm.SQLMain, keys);
    dialogs.Clear();
    QElapsedTimer t;

    if (!writeFile(QDir(folder).filePath("RDX.$$$$"), observations(n))) bench::Fail("cannot write RDX.$$$$");
    TRegistrationImportInput reg{dm};
    reg.folder = folder;
    reg.fileOnly = true;
    reg.breed = kBreed;
    reg.HerdLink = TLinkOption::Apply;
    reg.ClassLink = TLinkOption::Apply;
    dialogs.answers = {mrYes};
    t.start();
    const TRegistrationImportResult r1 = ImportRegistrations(reg);
    out.registrations = rate(n, t.nsecsElapsed());
    if (r1.outcome != TRegistrationImportResult::Outcome::Committed || r1.inserted != n ||
        r1.weighings != n) {
        bench::Fail("registration import failed: %s", qPrintable(dialogs.Texts().join(" | ")));
    }

    if (!writeFile(QDir(folder).filePath("RDX.$$$$"), departures(n))) bench::Fail("cannot write RDX.$$$$");
    dialogs.Clear();
    dialogs.answers = {mrYes};
    t.restart();
    const TRegisterImportResult r2 = bbrMenuIportNewRegisters({dm, folder, true, {}, {}, {}});
    out.departures = rate(n, t.nsecsElapsed());
    if (r2.outcome != TRegisterImportResult::Outcome::Committed || r2.linked != n || r2.weighings != n ||
        count(dm, "SELECT COUNT(*) FROM ANIMAL WHERE ANIMAL_ACTIVE = 'A' AND LSKEEP_KEY = 'K100001'") != 0) {
        bench::Fail("departure import failed: %s", qPrintable(dialogs.Texts().join(" | ")));
    }
    return out;
}

void print(const char* what, const Rates& r) {
    std::printf(
        "%-10s registrations (FILE)  %8.0f readings/s  raw ANIMAL + RFID_TRN inserts     %8.0f readings/s  "
        "ratio %.2f (target >= 0.25)\n",
        what, r.registrations, r.raw.registrations, r.registrations / r.raw.registrations);
    std::printf(
        "%-10s departures            %8.0f readings/s  raw ANIMAL_TRN + RFID_TRN inserts %8.0f readings/s  "
        "ratio %.2f (target >= 0.4)\n",
        what, r.departures, r.raw.departures, r.departures / r.raw.departures);
}

}  // namespace

int run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString data = bench::TakeDataArgument(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
    const qint64 megabytes = argc > 2 ? std::atoll(argv[2]) : 50;
    ScopedScriptedDialogs dialogs;
    // Kept to the end: the memory figures run on it after the rates.
    QTemporaryDir smallDir;
    QDir::setCurrent(smallDir.path());
    CreateRegisterDatabase(smallDir.filePath("RAW.FDB"), true);
    CreateRegisterDatabase(smallDir.filePath("OXRKBV.FDB"), true);
    CreateStaticDatabase(smallDir.filePath("STATIC.FDB"));
    const Rates small = measure(smallDir.path(), smallDir.filePath("RAW.FDB"), n, Keys{}, dialogs);
    std::optional<Rates> large;
    if (!data.isEmpty()) {
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        if (!bench::CopyTenYearData(data, dir.path()) ||
            !QFile::copy(dir.filePath("OXRKBV.FDB"), dir.filePath("RAW.FDB")))
            return 1;
        const bench::TenYearFacts f = bench::ReadTenYearFacts(dir.filePath("OXRKBV.FDB"));
        large = measure(
            dir.path(), dir.filePath("RAW.FDB"), n,
            Keys{f.maxAnimal, bench::TenYear::kSubHerds + 1, bench::TenYear::kClasses + 1, f.maxRegister + 1},
            dialogs);
    }
    std::printf("%d readings each\n", n);
    print("", small);
    if (large) {
        print("ten years", *large);
        std::printf("growth: registrations %.2f, departures %.2f (limit 1.25)\n",
                    (large->raw.registrations / large->registrations) /
                        (small.raw.registrations / small.registrations),
                    (large->raw.departures / large->departures) / (small.raw.departures / small.departures));
    }
    std::fflush(stdout);
    if (megabytes > 0) {
        QDir::setCurrent(smallDir.path());
        TdmGlobal dm;
        if (!dm.Connect("OXRKBV.FDB", "STATIC.FDB")) bench::Fail("cannot connect the databases");
        memoryFigures(dm, smallDir.path(), megabytes);
    }
    return 0;
}

int main(int argc, char** argv) {
    return bench::Main([&] { return run(argc, argv); });
}
