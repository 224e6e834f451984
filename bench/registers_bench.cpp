// The registers window and the register file import on a register database of
// 50,000 animals with a herd of 500 registers, one of them holding 2,000
// animals, each next to the bare work through the data layer, measured here:
// selecting that register in the window against the raw Reg and
// Register_Animals SELECTs; importing a 2,000-animal file into an arrival
// register (parse and Validate_Arrival per line, one transaction) against the
// raw prepared inserts of the same ANIMAL and ANIMAL_TRN rows. With --data DIR
// the same on the ten-year register, whose herd has 20,000 departure
// registers, the newest holding 2,000 animals.
//   registers_bench [--data DIR]
#include "BenchSupport.h"
#include "MovementService.h"
#include "RegisterFile.h"
#include "TTransaction.h"
#include "fRegisters.h"
#include "uSQLStateMents.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

using namespace oxr;

constexpr int kOnRegister = 2000;

namespace {

struct Figures {
    bench::Measured select, import;
};

// Selecting register `big` (after `other`) of herd H0000001 in the window,
// and importing a 2,000-animal file into a new arrival register `newRegister`;
// new animals get keys from `firstKey` on in the reference.
Figures measure(TdmGlobal& dm, int big, int bigAnimals, int other, int newRegister, int firstKey) {
    Figures out;
    TfrmRegister w(dm, "D");
    w.show();
    // Herd H0000001 (31), among the herds of every keeper linked.
    if (auto* herds = w.findChild<QComboBox*>("boxSIU")) herds->setCurrentIndex(herds->findData(31));
    auto* list = w.findChild<QListWidget*>("lbRegisters");
    auto* animalList = w.findChild<QListWidget*>("lbAnimals");
    auto rowOf = [&](int key) {
        for (int i = 0; list && i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toInt() == key) return i;
        return -1;
    };
    const int bigRow = rowOf(big), otherRow = rowOf(other);
    if (bigRow < 0 || otherRow < 0 || !animalList) {
        bench::Fail("the window does not list the herd's registers");
    }
    out.select.ms = bench::BestMs(5, [&] {
        list->setCurrentRow(otherRow);
        list->setCurrentRow(bigRow);
    });
    if (w.SelectedRegister() != big || animalList->count() != bigAnimals) {
        bench::Fail("the window shows %d animals on register %d", animalList->count(), w.SelectedRegister());
    }
    out.select.ref = bench::BestMs(5, [&] {
        for (int reg : {other, big}) {
            QStringList sql;
            BuildSQLStatements(sql, SqlStatement::Reg, 2);
            dm.SQLMain.Exec(sql.join('\n'), {{"HERD_ID", "H0000001"}});
            BuildSQLStatements(sql, SqlStatement::Register_Animals, reg);
            dm.SQLMain.Exec(sql.join('\n'));
        }
    });

    // Importing a 2,000-animal file into a new arrival register.
    TRegisterFileHeader h;
    h.contact.name = "K";
    h.exportDate = QDate(2026, 1, 1);
    h.estabCde = "E9";
    h.permitNo = "PX";
    h.movementDate = QDate(2026, 1, 1);
    QList<TRegisterFileAnimal> animals;
    for (int i = 0; i < kOnRegister; ++i)
        animals << TRegisterFileAnimal{QString::number(300000000 + i), 1, 1, 1, 1, 0};
    const QByteArray file = RegisterFileText(h, animals);
    dm.SQLMain.Exec(
        "INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO) VALUES (:R, "
        "'A', 'O', 'H0000001', 'PX')",
        {{"R", newRegister}});
    MovementService svc(dm);
    int linked = 0;
    QElapsedTimer t;
    t.start();
    {
        const TRegisterFileImport parsed = ParseRegisterFile(file, "PX");
        TTransaction tr(dm.SQLMain);
        if (!tr.Begin()) bench::Fail("no transaction for the import");
        for (const QString& tag : parsed.tags) {
            ArrivalInput in;
            in.Prodtn_type = 102;
            in.Estab_edi = 11;
            in.Sb_edi = 21;
            in.LsKeep_edi = 1;
            in.Register_no = newRegister;
            in.Tag_no = tag;
            in.permit = "PX";
            in.Estab_cde = "E1";
            in.LSKeep_Key = "K1";
            in.sb_cde = "S1";
            if (svc.Validate_Arrival(in).IsLinked()) ++linked;
        }
        tr.Rollback();
    }
    out.import.ms = t.nsecsElapsed() / 1e6;
    if (linked != kOnRegister) {
        bench::Fail("the import linked %d of %d animals", linked, kOnRegister);
    }
    t.start();
    dm.SQLMain.StartTransaction();
    {
        auto& a = dm.SQLMain.Prepare(
            "INSERT INTO ANIMAL (ANIMAL_NO, ESTAB_EDI, ESTAB_CDE, TAG_NO, LSKEEP_EDI, LSKEEP_KEY, TAG_DATE, "
            "ANIMAL_CLASS, ANML_BREED, SUB_HERD_NO, ANIMAL_STAT, ANIMAL_ACTIVE, UPD_DATE_TIME, SRC_REF, "
            "SB_EDI, "
            "SB_CDE, PRODTN_TYPE, QTY, TAG_TYPE, ANIMAL_TYPE) VALUES (:N, 11, 'E1', :T, 1, 'K1', "
            "'01-01-2026', "
            "0, 0, "
            "0, 'N', 'A', '01-01-2026', 'PX', 21, 'S1', 102, 1, 1, 1)");
        auto& m = dm.SQLMain.Prepare(
            "INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, REGISTER_TYPE, REGISTER_NO, REF_PAGE, "
            "UPD_DATE_TIME, "
            "TRN_TYPE) VALUES (:N, 1, 'A', :R, '', '01-01-2026', 1)");
        const Variant reg = newRegister;
        for (int i = 0; i < kOnRegister; ++i) {
            const Variant no = firstKey + i, tag = QString::number(300000000 + i);
            dm.SQLMain.Execute(a, {&no, &tag});
            dm.SQLMain.Execute(m, {&no, &reg});
        }
    }
    dm.SQLMain.Rollback();
    out.import.ref = t.nsecsElapsed() / 1e6;
    return out;
}

}  // namespace

int run(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString data = bench::TakeDataArgument(argc, argv);
    constexpr int kAnimals = 50000, kRegisters = 500;
    Figures small;
    {
        bench::FreshDatabases fresh;
        TdmGlobal& dm = fresh.dm;
        if (!fresh.Connect()) return 1;

        dm.SQLLookup.Exec(
            "INSERT INTO LIT_LSKEEP (LSKEEP_KEY, LSKEEP_EDI, FULL_NAME, LSKEEP_STAT) VALUES ('K1', 1, "
            "'Keeper', 'Y')");
        dm.SQLLookup.Exec(
            "INSERT INTO LIT_ESTAB (ESTAB_CDE, ESTAB_EDI, ESTAB_NAME) VALUES ('E1', 11, 'Farm')");
        dm.SQLLookup.Exec("INSERT INTO LIT_SB (SB_CDE, SB_EDI) VALUES ('S1', 21)");
        dm.SQLLookup.Exec(
            "INSERT INTO LIT_HERD (HERD_ID, HERD_EDI, LSKEEP_KEY, ESTAB_CDE, SB_CDE) VALUES ('H0000001', "
            "31, 'K1', 'E1', 'S1')");
        dm.SQLMain.Exec("INSERT INTO LSKEEP (LSKEEP_KEY, LSKEEP_EDI) VALUES ('K1', 1)");
        bench::InsertRows(
            dm.SQLMain,
            "INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, HERD_EDI, PERMIT_NO, "
            "DEP_DATE, PERMIT_DATE) VALUES (:N, 'D', 'P', 'H0000001', 31, :P, :D, :D)",
            kRegisters, [](int i) -> std::vector<Variant> {
                const QDate d = QDate(2020, 1, 1).addDays(i);
                return {i + 1, QStringLiteral("P%1").arg(i + 1), d, d};
            });
        bench::InsertRows(
            dm.SQLMain,
            "INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, ANIMAL_ACTIVE, ANIMAL_TYPE) VALUES (:N, :T, "
            "'E1', 'I', 1)",
            kAnimals, [](int i) -> std::vector<Variant> {
                return {i + 1, QString::number(200000000 + i)};
            });
        // Register 500 (the newest) holds 2,000 animals; the rest spread over the others.
        bench::InsertRows(dm.SQLMain,
                          "INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, REGISTER_TYPE, REGISTER_NO) "
                          "VALUES (:N, 1, "
                          "1, 'D', :R)",
                          kAnimals, [](int i) -> std::vector<Variant> {
                              return {i + 1, i < kOnRegister ? kRegisters : 1 + i % (kRegisters - 1)};
                          });
        small = measure(dm, kRegisters, kOnRegister, kRegisters - 1, 900, 100000);
    }
    std::optional<Figures> large;
    if (!data.isEmpty()) {
        bench::TenYearDatabases ten(data);
        if (!ten.Connect()) return 1;
        const bench::TenYearFacts& f = ten.facts;
        if (f.lastDepartureAnimals != kOnRegister) {
            std::fprintf(stderr, "the newest departure register holds %d animals\n", f.lastDepartureAnimals);
            return 1;
        }
        large = measure(ten.dm, f.lastDeparture, f.lastDepartureAnimals, f.previousDeparture,
                        f.maxRegister + 1, f.maxAnimal + 1);
    }
    bench::ReportSizes("select a 2,000-animal register", small.select, large ? &large->select : nullptr, 2);
    bench::ReportSizes("import a 2,000-animal register file", small.import, large ? &large->import : nullptr,
                       8);
    return 0;
}

int main(int argc, char** argv) {
    return bench::Main([&] { return run(argc, argv); });
}
