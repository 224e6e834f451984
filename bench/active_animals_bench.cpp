// The active-animals list and the animal export on a register database of
// 50,000 active animals of one keeper and establishment with 200,000 reader
// observations, and on the ten-year register (--data DIR: the same keeper's
// 50,000 active animals among a million with ten million readings), each next
// to the bare reads through the data layer, measured here: the list built
// with "Do NOT Check" against the raw SELECT of the same rows; the list built
// with "Animal NOT Observed" against one equivalent raw SELECT; the animal
// export against the raw SELECTs of those animals and of their newest
// observations.
//   active_animals_bench [animals] [--data DIR]
#include "BenchSupport.h"
#include "ActiveAnimals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

using namespace oxr;

namespace {

struct Figures {
    bench::Measured list, missing, exportCsv;
};

// The three figures on the active animals of keeper 1 on establishment 11,
// `animals` of them, a quarter not read on `eventDay`.
Figures measure(TdmGlobal& dm, int animals, const QDate& eventDay) {
    Figures out;
    TActiveFilter f;
    f.lsKeepEdi = 1;
    f.estabEdi = 11;
    f.eventDate = eventDay;
    const TActiveQuery all = BuildSql(f);
    TListEntries listed;
    out.list.ms = bench::BestMs(5, [&] { listed = ActiveAnimalList(dm, all); });
    if (listed.size() != animals) {
        bench::Fail("the list holds %lld of %d animals", static_cast<long long>(listed.size()), animals);
    }
    out.list.ref = bench::BestMs(5, [&] {
        dm.SQLMain.Exec(
            "SELECT ANIMAL_NO, TAG_NO FROM ANIMAL WHERE LSKEEP_EDI = :K AND ANIMAL_ACTIVE = 'A' AND "
            "ESTAB_EDI = :E "
            "ORDER BY TAG_NO",
            {{"K", 1}, {"E", 11}});
    });

    f.action = obsNotObserved;
    const TActiveQuery notObserved = BuildSql(f);
    out.missing.ms = bench::BestMs(5, [&] { listed = ActiveAnimalList(dm, notObserved); });
    if (listed.size() != animals / 4) {
        bench::Fail("not observed: %lld animals", static_cast<long long>(listed.size()));
    }
    const QDateTime day(eventDay, QTime(0, 0));
    out.missing.ref = bench::BestMs(5, [&] {
        dm.SQLMain.Exec(
            "SELECT A.ANIMAL_NO, A.TAG_NO FROM ANIMAL A WHERE A.LSKEEP_EDI = :K AND A.ANIMAL_ACTIVE = 'A' "
            "AND "
            "A.ESTAB_EDI = :E AND NOT EXISTS (SELECT 1 FROM RFID_TRN R INNER JOIN ANIMAL S ON "
            "(S.ANIMAL_NO = R.ANML_NO) WHERE S.TAG_NO = A.TAG_NO AND R.READ_DATE >= :D1 AND "
            "R.READ_DATE < :D2) ORDER BY A.TAG_NO",
            {{"K", 1}, {"E", 11}, {"D1", day}, {"D2", day.addDays(1)}});
    });

    QList<int> numbers;
    listed = ActiveAnimalList(dm, all);
    for (const TListEntry& e : listed) numbers << e.key;
    QByteArray csv;
    out.exportCsv.ms = bench::BestMs(5, [&] { csv = AnimalExportText(dm, all, numbers, eventDay); });
    if (csv.count('\n') != animals + 1) {
        bench::Fail("the export holds %lld lines", static_cast<long long>(csv.count('\n')));
    }
    // The newest observation of each listed animal: one probe per animal.
    out.exportCsv.ref = bench::BestMs(5, [&] {
        dm.SQLMain.Exec(
            "SELECT * FROM ANIMAL WHERE LSKEEP_EDI = :K AND ANIMAL_ACTIVE = 'A' AND ESTAB_EDI = :E",
            {{"K", 1}, {"E", 11}});
        dm.SQLMain.Exec(
            "SELECT R.ANML_NO, R.READ_DATE, R.WGHT, R.REMARK FROM ANIMAL A JOIN RFID_TRN R ON R.ANML_NO = "
            "A.ANIMAL_NO WHERE A.LSKEEP_EDI = :K AND A.ANIMAL_ACTIVE = 'A' AND A.ESTAB_EDI = :E AND "
            "R.READ_DATE = (SELECT MAX(R2.READ_DATE) FROM RFID_TRN R2 WHERE R2.ANML_NO = A.ANIMAL_NO)",
            {{"K", 1}, {"E", 11}});
    });
    return out;
}

}  // namespace

int run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString data = bench::TakeDataArgument(argc, argv);
    const int kAnimals = argc > 1 ? std::max(1000, atoi(argv[1])) : 50000;
    const int kObservations = 4 * kAnimals;
    const QDate eventDay(2026, 3, 10);
    Figures small;
    {
        bench::FreshDatabases fresh;
        TdmGlobal& dm = fresh.dm;
        if (!fresh.Connect()) return 1;

        dm.SQLLookup.Exec(
            "INSERT INTO LIT_LSKEEP (LSKEEP_KEY, LSKEEP_EDI, FULL_NAME, LSKEEP_STAT) VALUES ('K1', 1, "
            "'Keeper', "
            "'Y')");
        dm.SQLLookup.Exec(
            "INSERT INTO LIT_ESTAB (ESTAB_CDE, ESTAB_EDI, ESTAB_NAME) VALUES ('E1', 11, 'Farm')");
        dm.SQLLookup.Exec("INSERT INTO LIT_BREED (ANML_BREED, ANML_TYPE, BREED_DESC) VALUES (1, 1, 'Breed')");
        dm.SQLMain.Exec(
            "INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, SHORT_DESC, GEND, ANML_CLASS) VALUES "
            "(1, "
            "1, "
            "'Cow', 'COW', 'F', 1)");
        dm.SQLMain.Exec(
            "INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC, SHORT_DESC) VALUES (1, 'E1', "
            "'Camp', "
            "'C')");
        bench::InsertRows(
            dm.SQLMain,
            "INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, VID, ESTAB_CDE, ESTAB_EDI, LSKEEP_KEY, LSKEEP_EDI, "
            "SB_CDE, "
            "SB_EDI, ANIMAL_ACTIVE, ANIMAL_STAT, ANIMAL_TYPE, ANIMAL_CLASS, ANML_BREED, PRODTN_TYPE, "
            "SUB_HERD_NO, BIRTH_DATE, SRC_REF, DAM_NO) VALUES (:N, :T, :V, 'E1', 11, 'K1', 1, 'S1', 21, 'A', "
            "'A', 1, 1, 1, 1, 1, :B, 'P-1', :D)",
            kAnimals, [](int i) -> std::vector<Variant> {
                return {i + 1, QString::number(100000000 + i), QStringLiteral("V%1").arg(i),
                        QDate(2020, 1, 1).addDays(i % 1500), i > 10 ? i / 10 : 0};
            });
        // Four observations per animal over four weeks; a quarter of the animals
        // were not read on the event day.
        bench::InsertRows(
            dm.SQLMain, "INSERT INTO RFID_TRN (ANML_NO, READ_DATE, WGHT, REMARK) VALUES (:N, :D, :W, :R)",
            kObservations, [&](int i) -> std::vector<Variant> {
                const int animal = i / 4 + 1, week = i % 4;
                const int day = week == 3 && animal % 4 == 0 ? 1 : 0;  // skips the event day
                return {animal,
                        QDateTime(eventDay.addDays(7 * (week - 3) + day), QTime(8, 0).addSecs(animal)),
                        300.0 + week, QStringLiteral("read")};
            });
        small = measure(dm, kAnimals, eventDay);
    }
    std::optional<Figures> large;
    if (!data.isEmpty()) {
        bench::TenYearDatabases ten(data);
        if (!ten.Connect()) return 1;
        large = measure(ten.dm, ten.facts.shape.active, bench::TenYear::EventDay());
    }
    bench::ReportSizes("list, Do NOT Check", small.list, large ? &large->list : nullptr, 2);
    bench::ReportSizes("list, Animal NOT Observed", small.missing, large ? &large->missing : nullptr, 2);
    bench::ReportSizes("animal export (18 fields)", small.exportCsv, large ? &large->exportCsv : nullptr, 3);
    return 0;
}

int main(int argc, char** argv) {
    return bench::Main([&] { return run(argc, argv); });
}
