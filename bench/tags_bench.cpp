// Tag registration and application on a register database of 50,000
// animals, each next to the bare work through the data layer, measured here:
// registering a range of 10,000 tags (overlap check, a key per row, the
// placeholder inserts) against the raw prepared inserts of the same rows;
// applying that range to a herd against the raw prepared updates of the same
// rows; building the registration window's list on those 10,000 placeholders
// (clean-up and runs) against the raw SELECT of them. Writes are timed inside
// their transaction and rolled back, so every round starts from the same rows.
// With --data DIR the same on the ten-year register (a million animals).
//   tags_bench [--data DIR]
#include "BenchSupport.h"
#include "TTransaction.h"
#include "TagRanges.h"
#include "fRegisterTags.h"
#include "uGlobFunc.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

using namespace oxr;

namespace {

constexpr int kAnimals = 50000, kTags = 10000, kFirstSeq = 1000000;

// Times `work` inside a transaction that is rolled back afterwards.
double rolledBack(FbDatabase& db, const std::function<void()>& work) {
    db.StartTransaction();
    QElapsedTimer t;
    t.start();
    work();
    const double ms = t.nsecsElapsed() / 1e6;
    db.Rollback();
    return ms;
}

struct Figures {
    bench::Measured reg, list, apply;
};

// The three figures on a register whose highest animal key is `maxKey`.
Figures measure(TdmGlobal& dm, int maxKey) {
    FbDatabase& db = dm.SQLMain;
    Figures out;
    QStringList tags;
    for (int i = 0; i < kTags; ++i) tags << GenCheckDigit(kFirstSeq + i);
    const TTagRange range{kFirstSeq, kFirstSeq + kTags - 1};

    // Registering.
    out.reg.ref = bench::BestOf(3, [&] {
        return rolledBack(db, [&] {
            auto& p = db.Prepare(
                "INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ANIMAL_STAT, ANIMAL_TYPE, TAG_TYPE) VALUES (:N, :T, "
                "'T', 1, "
                "1)");
            for (int i = 0; i < kTags; ++i) {
                const Variant n(maxKey + 1 + i), tag(tags[i]);
                db.Execute(p, {&n, &tag});
            }
        });
    });
    bool registered = true;
    out.reg.ms = bench::BestOf(3, [&] {
        return rolledBack(db, [&] { registered &= RegisterTags(dm, range) == TRegisterTags::Registered; });
    });
    if (!registered) {
        bench::Fail("the range was refused");
    }

    {
        TTransaction t(db);
        if (!t.Begin() || RegisterTags(dm, range) != TRegisterTags::Registered || !t.Commit())
            bench::Fail("the range was not registered");
    }

    // The window's list on the placeholders.
    TfrmRegisterTags w(dm);
    w.show();
    if (w.Runs().size() != 1 || w.Runs()[0].From != tags.first() || w.Runs()[0].To != tags.last()) {
        bench::Fail("the window lists %lld runs", static_cast<long long>(w.Runs().size()));
    }
    out.list.ms = bench::BestOf(5, [&] {
        QElapsedTimer t;
        t.start();
        w.actDataRefreshExecute();
        return t.nsecsElapsed() / 1e6;
    });
    out.list.ref = bench::BestOf(5, [&] {
        QElapsedTimer t;
        t.start();
        db.Exec("SELECT TAG_NO FROM ANIMAL WHERE ANIMAL_STAT = 'T' AND TAG_TYPE = 1 ORDER BY TAG_NO");
        return t.nsecsElapsed() / 1e6;
    });

    // Applying.
    TApplyTagsInput in;
    in.herd.Estab_cde = "E1";
    in.herd.SB_cde = "S1";
    in.herd.Lskeep_Key = "K1";
    in.herd.Estab_Edi = 11;
    in.herd.Sb_Edi = 21;
    in.herd.LsKeep_edi = 1;
    in.range = range;
    in.tagDate = QDate(2026, 3, 14);
    in.Prodtn_type = 1;
    in.Breed_no = 1;
    in.Animal_Class = 1;
    in.Sub_herd_no = 1;
    out.apply.ref = bench::BestOf(3, [&] {
        return rolledBack(db, [&] {
            auto& p = db.Prepare(
                "UPDATE ANIMAL SET ESTAB_CDE = 'E1', SB_CDE = 'S1', LSKEEP_KEY = 'K1', ESTAB_EDI = 11, "
                "SB_EDI = 21, "
                "LSKEEP_EDI = 1, TAG_DATE = '03/14/2026', SRC_REF = '14-Mar-2026', ANIMAL_STAT = 'A', "
                "PRODTN_TYPE = 1, ANML_BREED = 1, ANIMAL_CLASS = 1, SUB_HERD_NO = 1, ANIMAL_ACTIVE = 'A', "
                "UPD_DATE_TIME = '03/14/2026' WHERE TAG_NO = :T");
            for (const QString& tag : tags) {
                const Variant t(tag);
                db.Execute(p, {&t});
            }
        });
    });
    bool applied = true;
    out.apply.ms = bench::BestOf(3, [&] { return rolledBack(db, [&] { applied &= ApplyTags(dm, in); }); });
    if (!applied) {
        bench::Fail("the range was not applied");
    }
    return out;
}

}  // namespace

int run(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString data = bench::TakeDataArgument(argc, argv);
    Figures small;
    {
        bench::FreshDatabases fresh;
        TdmGlobal& dm = fresh.dm;
        if (!fresh.Connect()) return 1;
        FbDatabase& db = dm.SQLMain;
        db.StartTransaction();
        {
            auto& p = db.Prepare(
                "INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, ANIMAL_ACTIVE, ANIMAL_STAT, ANIMAL_TYPE, "
                "TAG_TYPE) "
                "VALUES (:N, :T, 'E1', 'A', 'A', 1, 1)");
            for (int i = 0; i < kAnimals; ++i) {
                const Variant n(i + 1), tag(QString::number(200000000 + i));
                db.Execute(p, {&n, &tag});
            }
        }
        db.Commit();
        small = measure(dm, kAnimals);
    }
    std::optional<Figures> large;
    if (!data.isEmpty()) {
        bench::TenYearDatabases ten(data);
        if (!ten.Connect()) return 1;
        large = measure(ten.dm, ten.facts.maxAnimal);
    }
    bench::ReportSizes("register a range of 10,000 tags", small.reg, large ? &large->reg : nullptr, 3);
    bench::ReportSizes("list 10,000 placeholders (clean-up, runs)", small.list,
                       large ? &large->list : nullptr, 2);
    bench::ReportSizes("apply a range of 10,000 tags", small.apply, large ? &large->apply : nullptr, 3);
    return 0;
}

int main(int argc, char** argv) {
    return bench::Main([&] { return run(argc, argv); });
}
