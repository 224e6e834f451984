// The registers window and the register file import on a register database of
// 50,000 animals with a herd of 500 registers, one of them holding 2,000
// animals, each next to the bare work through the data layer, measured here:
// selecting that register in the window against the raw Reg and
// Register_Animals SELECTs; importing a 2,000-animal file into an arrival
// register (parse and Validate_Arrival per line, one transaction) against the
// raw prepared inserts of the same ANIMAL and ANIMAL_TRN rows. With --data DIR
// the same on the ten-year register, whose herd has 20,000 departure
// registers, the newest holding 2,000 animals.
// Then, on the small register, the memory of reading register files of about
// 50 MB, next to the process idle with its databases open (target under 64 MB
// above idle): one of a single permit (the reading keeps every tag), and an
// auction file whose 2,000 animals of the permit are imported from among the
// other permits'.
//   registers_bench [megabytes] [--data DIR]   (default 50; 0: no memory figures)
#include "BenchSupport.h"
#include "MovementService.h"
#include "RegisterFile.h"
#include "RegisterService.h"
#include "TTransaction.h"
#include "fRegisters.h"
#include "uSQLStateMents.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
// and importing a 2,000-animal file from `folder` into a new arrival register
// `newRegister`; new animals get keys from `firstKey` on in the reference.
Figures measure(TdmGlobal& dm, ScriptedDialogs& dialogs, const QString& folder, int big, int bigAnimals,
                int other, int newRegister, int firstKey) {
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
    const QByteArray text = RegisterFileText(h, animals);
    dm.SQLMain.Exec(
        "INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO) VALUES (:R, "
        "'A', 'O', 'H0000001', 'PX')",
        {{"R", newRegister}});
    dm.SQLMain.Exec(
        "UPDATE OR INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC) VALUES (1, 'E1', 'Camp') "
        "MATCHING (SUB_HERD_NO)");
    const QString path = QDir(folder).filePath("PX.oxr");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        bench::Fail("cannot write %s", qPrintable(path));
    file.close();
    TImportFileInput in;
    in.registerType = "A";
    in.herd.Herd_Id = "H0000001";
    in.herd.Estab_cde = "E1";
    in.herd.SB_cde = "S1";
    in.herd.Lskeep_Key = "K1";
    in.herd.Estab_Edi = 11;
    in.herd.Sb_Edi = 21;
    in.herd.LsKeep_edi = 1;
    in.registerNo = newRegister;
    in.permitNo = "PX";
    in.breeds = {{"Breed", 1}};
    in.classes = {{"Class", 1}};
    in.choose = [](int, const TListEntries& rows) { return std::optional<int>(rows.first().key); };
    dialogs.inputs = {path};
    dialogs.answers = {mrYes};
    TRegisterService svc(dm);
    QElapsedTimer t;
    t.start();
    const int linked = svc.ImportFile(in).linked;
    out.import.ms = t.nsecsElapsed() / 1e6;
    if (linked != kOnRegister) {
        bench::Fail("the import linked %d of %d animals", linked, kOnRegister);
    }
    // Rolled back, so the best of a few.
    out.import.ref = bench::BestMs(3, [&] {
        dm.SQLMain.StartTransaction();
        {
            auto& a = dm.SQLMain.Prepare(
                "INSERT INTO ANIMAL (ANIMAL_NO, ESTAB_EDI, ESTAB_CDE, TAG_NO, LSKEEP_EDI, LSKEEP_KEY, "
                "TAG_DATE, "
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
    });
    return out;
}

// The memory figures on the small register: register files of about
// `megabytes` MB read, and 2,000 animals of one imported from among the rest.
void memoryFigures(TdmGlobal& dm, const QString& folder, qint64 megabytes) {
    // "D" lines of `permit` for every `every`-th line, of other permits between.
    auto registerFile = [&](const QString& path, const QByteArray& permit, int every) {
        return bench::WriteLines(
            path, megabytes,
            [&](qint64 i) {
                const QByteArray p = i % every == 0 ? permit : "PO" + QByteArray::number(i % 97);
                return "\"D\",\"" + p + "\"," + QByteArray::number(400000000 + i) +
                       ",1,1,1,1,1,01/01/2026,0,,\r\n";
            },
            "\"H\",\"K\",\"012\",\"k@example.net\",,0,01/01/2026,\"E9\"\r\n",
            [](qint64 n) { return "\"Q\"," + QByteArray::number(n + 1) + "\r\n"; });
    };
    const QString single = QDir(folder).filePath("single.oxr");
    const qint64 singleLines = registerFile(single, "PA", 1);
    qsizetype tags = 0;
    bench::ReportMemory(qPrintable(QStringLiteral("read a register file, %1 animals").arg(singleLines)), [&] {
        QFile f(single);
        if (f.open(QIODevice::ReadOnly)) tags = ReadRegisterFile(f, single, "PA").tags.size();
    });
    if (tags != singleLines)
        std::fprintf(stderr, "the register file gave %lld tags\n", static_cast<long long>(tags));
    QFile::remove(single);

    const QString auction = QDir(folder).filePath("auction.auc");
    const qint64 auctionLines = registerFile(auction, "PM", 400);
    dm.SQLMain.Exec(
        "INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO) VALUES (901, "
        "'A', 'O', 'H0000001', 'PM')");
    int auctionLinked = 0;
    MovementService moves(dm);
    bench::ReportMemory(
        qPrintable(QStringLiteral("import 2,000 of %1 animals of a register file").arg(auctionLines)), [&] {
            QFile f(auction);
            if (!f.open(QIODevice::ReadOnly)) return;
            const TRegisterFileImport parsed = ReadRegisterFile(f, auction, "PM");
            TTransaction tr(dm.SQLMain);
            if (!tr.Begin()) return;
            for (const QString& tag : parsed.tags) {
                ArrivalInput in;
                in.Prodtn_type = 102;
                in.Estab_edi = 11;
                in.Sb_edi = 21;
                in.LsKeep_edi = 1;
                in.Register_no = 901;
                in.Tag_no = tag;
                in.permit = "PM";
                in.Estab_cde = "E1";
                in.LSKeep_Key = "K1";
                in.sb_cde = "S1";
                if (moves.Validate_Arrival(in).IsLinked()) ++auctionLinked;
            }
            tr.Commit();
        });
    if (auctionLinked != (auctionLines + 399) / 400)
        std::fprintf(stderr, "the auction file linked %d animals\n", auctionLinked);
}

}  // namespace

int run(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString data = bench::TakeDataArgument(argc, argv);
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 50;
    constexpr int kAnimals = 50000, kRegisters = 500;
    // Kept to the end: the memory figures run on it after the others.
    bench::FreshDatabases fresh;
    Figures small;
    {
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
        small = measure(dm, fresh.dialogs, fresh.dir.path(), kRegisters, kOnRegister, kRegisters - 1, 900,
                        100000);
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
        // The import's new animals take the keys after the largest.
        large = measure(ten.dm, ten.dialogs, ten.dir.path(), f.lastDeparture, f.lastDepartureAnimals,
                        f.previousDeparture, f.maxRegister + 1, f.maxAnimal + 100000);
    }
    bench::ReportSizes("select a 2,000-animal register", small.select, large ? &large->select : nullptr, 2);
    bench::ReportSizes("import a 2,000-animal register file", small.import, large ? &large->import : nullptr,
                       8);
    std::fflush(stdout);
    if (megabytes > 0) {
        dmGlobal = &fresh.dm;
        memoryFigures(fresh.dm, fresh.dir.path(), megabytes);
    }
    return 0;
}

int main(int argc, char** argv) {
    return bench::Main([&] { return run(argc, argv); });
}
