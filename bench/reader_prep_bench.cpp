// The extended observation preparation without the transfer: the animals with
// their history read, the program and "RDX.$$$" made and written, for 20,000
// active animals weighed eight times each and 2,000 dams with two calves each.
// Next to it the plain SELECTs of the same rows (animals, weighings, calves)
// through the data layer, measured in the same run. With --data DIR also on
// the ten-year register: its 50,000 active animals with twenty weighings each
// among a million animals and ten million readings.
//   reader_prep_bench [animals] [dams] [--data DIR]
#include "BenchSupport.h"
#include "ReaderDatabase.h"
#include "ReaderPreparation.h"
#include "ReaderPrograms.h"
#include "ReaderTransfer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

using namespace oxr;

namespace {

// Passed to bench::BestMs as the repeat count for both the plain reads and the preparation.
constexpr int kRepeats = 3;
constexpr int kWeighings = 8;
// Sets how many calves each dam gets when the animals are numbered, and limits how many dams run
// accepts, so every calf number falls inside the animal count.
constexpr int kCalvesPerDam = 2;
// SUB_HERD rows 1..40 are inserted; each animal's sub herd, no % 40 + 1, always names one of them.
constexpr int kHerds = 40;
// The ESTAB_EDI given to every inserted animal and passed to measure, so the :E filter matches all
// of them.
constexpr int kEstab = 2001;

// prep.ref holds the time of the three plain SELECTs and prep.ms the time of the preparation;
// bytes is the size of the database text, and rawRows is the total row count of the three SELECTs.
struct Figures {
    bench::Measured prep;
    std::size_t bytes = 0, rawRows = 0;
};

// The preparation for the active animals of establishment `edi` ("E1")
// against the plain reads of the same rows: those animals, their weighings
// and their calves.
Figures measure(TdmGlobal& dm, int edi, const QString& folder) {
    Figures out;
    // The single named parameter bound to :E in all three SELECTs.
    const std::vector<std::pair<QString, Variant>> e{{"E", edi}};
    out.prep.ref = bench::BestMs(kRepeats, [&] {
        // Assigned, not added, at the start of each repeat, so rawRows ends as the count of one
        // run rather than a sum over the repeats.
        out.rawRows =
            dm.SQLMain
                .Exec(
                    "SELECT ANIMAL_NO, TAG_NO, SUB_HERD_NO, ANIMAL_CLASS, SB_CDE, VID, BIRTH_DATE, REMARK, "
                    "LSKEEP_KEY, DAM_NO FROM ANIMAL WHERE ANIMAL_ACTIVE = 'A' AND ESTAB_EDI = :E",
                    e)
                .rows.size();
        // Only readings with WGHT > 0 are counted.
        out.rawRows +=
            dm.SQLMain
                .Exec(
                    "SELECT R.ANML_NO, R.READ_DATE, R.WGHT FROM ANIMAL A JOIN RFID_TRN R ON "
                    "R.ANML_NO = A.ANIMAL_NO + 0 WHERE A.ANIMAL_ACTIVE = 'A' AND A.ESTAB_EDI = :E AND "
                    "R.WGHT > 0",
                    e)
                .rows.size();
        // Calves are found by joining each active dam of the establishment to every animal whose
        // DAM_NO points at it; the calves themselves are not filtered on ANIMAL_ACTIVE.
        out.rawRows += dm.SQLMain
                           .Exec(
                               "SELECT C.DAM_NO, C.BIRTH_DATE, C.TAG_NO, C.ANIMAL_CLASS FROM ANIMAL D JOIN "
                               "ANIMAL C ON C.DAM_NO = D.ANIMAL_NO WHERE D.ANIMAL_ACTIVE = 'A' AND "
                               "D.ESTAB_EDI = :E",
                               e)
                           .rows.size();
    });
    // Each repeat does the whole chain: the setup read, the animal read, the record and program
    // texts, and the writing of both files.
    out.prep.ms = bench::BestMs(kRepeats, [&] {
        const TObservationSetup setup = ReadObservationSetup(dm, "E1", edi);
        // The history is read only when the setup asks for weights or dams, and the same flag goes
        // to both the records and the program.
        const bool history = setup.Weights || setup.Dams;
        const QList<TExtendedAnimal> list = ReadExtendedAnimals(dm, edi, history);
        TRecordOptions o;
        o.establishment = "E1";
        o.history = history;
        // A fixed date makes the record text the same whatever day the bench runs.
        o.today = QDate(2025, 1, 1);
        const QByteArray database = ProgramText(ExtendedRecordLines(list, o));
        TObservationProgramInput in;
        in.mode = TObservationMode::Extended;
        in.herds = setup.herds;
        in.classes = setup.classes;
        in.establishment = "E1";
        in.history = history;
        in.version = "1.0";
        QString error;
        // A failed write is reported but does not stop the timing, and bytes is still set.
        if (!WriteReaderFiles(folder, ProgramText(ObservationProgram(in).lines), database, true,
                              &error))
            std::fprintf(stderr, "%s\n", qPrintable(error));
        // Only the database text is counted, not the program text.
        out.bytes = database.size();
    });
    return out;
}

}  // namespace

int run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString data = bench::TakeDataArgument(argc, argv);
    const int animals = argc > 1 ? std::atoi(argv[1]) : 20000;
    // Dams are capped at animals / 3: with 20,000 animals at most 6,666 dams, whose 13,332 calves
    // take numbers 6,667..19,998.
    const int dams = argc > 2 ? std::min(std::atoi(argv[2]), animals / (kCalvesPerDam + 1)) : 2000;
    Figures small;
    {
        // Scoped so these databases are released before the ten-year run.
        bench::FreshDatabases fresh;
        TdmGlobal& dm = fresh.dm;
        if (!fresh.Connect()) return 1;

        bench::InsertRows(
            dm.SQLMain,
            "INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC, SHORT_DESC) VALUES (:P1, 'E1', "
            ":P2, :P3)",
            kHerds, [](int h) -> std::vector<Variant> {
                return {h + 1, QStringLiteral("Camp %1").arg(h + 1), QStringLiteral("C%1").arg(h + 1)};
            });
        // Classes 1..4, where c % 2 makes classes 2 and 4 "M" and 1 and 3 "F".
        bench::InsertRows(
            dm.SQLMain,
            "INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, SHORT_DESC, GEND) VALUES (:P1, 1, :P2, "
            ":P2, :P3)",
            4, [](int c) -> std::vector<Variant> {
                return {c + 1, QStringLiteral("CLASS%1").arg(c + 1), QStringLiteral("CLASS%1").arg(c + 1),
                        c % 2 ? QStringLiteral("M") : QStringLiteral("F")};
            });
        // Animals 1..dams are the dams; the next dams * 2 their calves.
        bench::InsertRows(
            dm.SQLMain,
            "INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, VID, ANIMAL_ACTIVE, ANIMAL_TYPE, SUB_HERD_NO, "
            "ANIMAL_CLASS, LSKEEP_KEY, ESTAB_CDE, ESTAB_EDI, SB_CDE, BIRTH_DATE, REMARK, DAM_NO) VALUES "
            "(:P1, "
            ":P2, :P3, 'A', 1, :P4, :P5, 'K1', 'E1', :P6, 'SB1', :P7, :P8, :P9)",
            animals, [dams](int i) -> std::vector<Variant> {
                const int no = i + 1;
                // With 2,000 dams, numbers 2,001..6,000 are calves.
                const bool calf = no > dams && no <= dams * (kCalvesPerDam + 1);
                // A calf's DAM_NO is (no - dams - 1) / 2 + 1: with 2,000 dams, 2,001 and 2,002 get
                // dam 1, and 2,003 gets dam 2. Every other animal gets 0.
                return {no,
                        QString::number(100000000 + no),
                        QStringLiteral("%1-%2").arg(no % 100, 2, 10, QLatin1Char('0')).arg(no % 10000),
                        no % kHerds + 1,
                        no % 4 + 1,
                        kEstab,
                        QDate(2015, 1, 1).addDays(no % 3000),
                        QStringLiteral("remark %1").arg(no),
                        calf ? (no - dams - 1) / kCalvesPerDam + 1 : 0};
            });
        // Row i belongs to animal i / 8 + 1. Its eight readings are 30 days apart from 2024-01-01,
        // and the weights run 150 to 237.5 in steps of 12.5, so all pass WGHT > 0.
        bench::InsertRows(dm.SQLMain,
                          "INSERT INTO RFID_TRN (ANML_NO, READ_DATE, WGHT) VALUES (:P1, :P2, :P3)",
                          animals * kWeighings, [](int i) -> std::vector<Variant> {
                              return {i / kWeighings + 1, QDate(2024, 1, 1).addDays(i % kWeighings * 30),
                                      150.0 + i % kWeighings * 12.5};
                          });
        small = measure(dm, kEstab, fresh.dir.path());
        // Any dialog shown while filling or measuring is treated as a failure and ends the run
        // with 1.
        if (!fresh.dialogs.shown.empty()) {
            std::fprintf(stderr, "unexpected message: %s\n", qPrintable(fresh.dialogs.Texts().join('\n')));
            return 1;
        }
    }
    std::printf("%d animals, %d weighings each, %d dams with %d calves; RDX.$$$ %zu bytes; best of %d\n",
                animals, kWeighings, dams, kCalvesPerDam, small.bytes, kRepeats);
    std::optional<Figures> large;
    // The ten-year figures are taken only when a data folder was given.
    if (!data.isEmpty()) {
        bench::TenYearDatabases ten(data);
        if (!ten.Connect()) return 1;
        large = measure(ten.dm, bench::TenYear::kEstabEdi, ten.dir.path());
        if (!ten.dialogs.shown.empty()) {
            std::fprintf(stderr, "unexpected message: %s\n", qPrintable(ten.dialogs.Texts().join('\n')));
            return 1;
        }
        std::printf("ten years: %d active animals of %d, RDX.$$$ %zu bytes, plain reads %zu rows\n",
                    ten.facts.shape.active, ten.facts.shape.animals, large->bytes, large->rawRows);
    }
    bench::ReportSizes("extended preparation against plain SELECTs", small.prep,
                       large ? &large->prep : nullptr, 0);
    return 0;
}

int main(int argc, char** argv) {
    return bench::Main([&] { return run(argc, argv); });
}
