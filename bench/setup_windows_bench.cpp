// The keeper window's refresh and the selection window's Velmora herd list
// (mode 8) on a static database of 20,000 herds with 50 linked keepers, each
// next to the raw reads of the same rows through the data layer, measured
// here: LIT_LSKEEP by key for every linked keeper (and HerdLink of the first
// one, which the refresh shows), and HerdLink for every linked keeper. With
// --data DIR also on the ten-year databases (20,000 herds, 51 linked keepers).
//   setup_windows_bench [herds] [linked keepers] [--data DIR]
#include "BenchSupport.h"
#include "fHerdSelect.h"
#include "fSelectSB.h"
#include "uSQLStateMents.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

using namespace oxr;

namespace {

constexpr int kHerdsPerKeeper = 20;
constexpr int kRepeats = 5;

QString keeperKey(int k) {
    return QStringLiteral("K%1").arg(k, 7, 10, QLatin1Char('0'));
}

struct Figures {
    bench::Measured refresh, mode8;
    int listed = 0;
};

// The keeper window's refresh and selection mode 8 on the keepers linked in
// `dm`'s register, each against the raw reads of the same rows.
Figures measure(TdmGlobal& dm, ScriptedDialogs& dialogs) {
    Figures out;
    // Raw reads of the same rows, each statement prepared once per run as the
    // data layer caches it.
    auto rawKeepers = [&] {
        const ResultSet ls = dm.SQLMain.Exec("SELECT * FROM LSKEEP");
        for (const auto& r : ls.rows)
            dm.SQLLookup.Exec("SELECT * FROM LIT_LSKEEP WHERE LSKEEP_KEY = :K", {{"K", r.at(0)}});
    };
    auto rawHerdLink = [&](int edi) {
        QStringList sql;
        dm.SQLLookup.Exec(BuildSQLStatements(sql, SqlStatement::HerdLink, edi).join('\n'));
    };
    // The refresh shows the herds of the first keeper in the window's order.
    const int firstEdi =
        static_cast<int>(dm.SQLMain.Exec("SELECT FIRST 1 LSKEEP_EDI FROM LSKEEP ORDER BY LSKEEP_KEY")
                             .rows.at(0)
                             .at(0)
                             .toInt());
    out.refresh.ref = bench::BestMs(kRepeats, [&] {
        rawKeepers();
        rawHerdLink(firstEdi);
    });
    out.mode8.ref = bench::BestMs(kRepeats, [&] {
        dm.SQLMain.Exec("SELECT * FROM HERD_EXCLUDE");
        const ResultSet ls = dm.SQLMain.Exec("SELECT * FROM LSKEEP");
        for (const auto& r : ls.rows) rawHerdLink(static_cast<int>(r.at(1).toInt()));
    });

    TfrmSelectSB keeperWindow(dm);
    out.refresh.ms = bench::BestMs(kRepeats, [&] { keeperWindow.actDataRefreshExecute(); });
    out.mode8.ms = bench::BestMs(kRepeats, [&] {
        TfrmHerdSelect w(dm, 8);
        out.listed = w.findChild<QComboBox*>("boxSIU")->count();
    });
    if (!dialogs.shown.empty()) {
        bench::Fail("unexpected message: %s", qPrintable(dialogs.Texts().join('\n')));
    }
    return out;
}

}  // namespace

int run(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString data = bench::TakeDataArgument(argc, argv);
    const int herds = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int linked = argc > 2 ? std::atoi(argv[2]) : 50;
    const int keepers = std::max(linked, herds / kHerdsPerKeeper);
    Figures small;
    {
        bench::FreshDatabases fresh;
        TdmGlobal& dm = fresh.dm;
        if (!fresh.Connect()) return 1;

        bench::InsertRows(
            dm.SQLLookup,
            "INSERT INTO LIT_LSKEEP (LSKEEP_KEY, LSKEEP_EDI, FULL_NAME, ID_NO, LSKEEP_STAT) VALUES (:P1, "
            ":P2, :P3, :P4, 'Y')",
            keepers, [](int k) -> std::vector<Variant> {
                return {keeperKey(k), 100000 + k, QStringLiteral("KEEPER %1").arg(k),
                        QString::number(7000000 + k)};
            });
        bench::InsertRows(
            dm.SQLLookup, "INSERT INTO LIT_ESTAB (ESTAB_CDE, ESTAB_EDI, ESTAB_NAME) VALUES (:P1, :P2, :P3)",
            500, [](int e) -> std::vector<Variant> {
                return {QStringLiteral("E%1").arg(e), 2000 + e, QStringLiteral("FARM %1").arg(e)};
            });
        bench::InsertRows(
            dm.SQLLookup,
            "INSERT INTO LIT_HERD (HERD_ID, HERD_EDI, LSKEEP_KEY, ESTAB_CDE, SB_CDE) VALUES (:P1, :P2, "
            ":P3, :P4, :P5)",
            herds, [keepers](int h) -> std::vector<Variant> {
                return {QStringLiteral("H%1").arg(h, 7, 10, QLatin1Char('0')), 400000 + h,
                        keeperKey(h % keepers), QStringLiteral("E%1").arg(h % 500),
                        QStringLiteral("SB%1").arg(h % 900)};
            });
        // Linked keepers spread over the table; one herd of each excluded.
        const int step = keepers / linked;
        bench::InsertRows(dm.SQLMain, "INSERT INTO LSKEEP (LSKEEP_KEY, LSKEEP_EDI) VALUES (:P1, :P2)", linked,
                          [step](int i) -> std::vector<Variant> {
                              return {keeperKey(i * step), 100000 + i * step};
                          });
        bench::InsertRows(
            dm.SQLMain, "INSERT INTO HERD_EXCLUDE (HERD_ID, LSKEEP_KEY) VALUES (:P1, :P2)", linked,
            [step](int i) -> std::vector<Variant> {
                return {QStringLiteral("H%1").arg(i * step, 7, 10, QLatin1Char('0')), keeperKey(i * step)};
            });

        small = measure(fresh.dm, fresh.dialogs);
    }
    std::printf("%d static herds, %d keepers, %d linked; mode 8 lists %d herds; best of %d\n", herds, keepers,
                linked, small.listed, kRepeats);
    std::optional<Figures> large;
    if (!data.isEmpty()) {
        bench::TenYearDatabases ten(data);
        if (!ten.Connect()) return 1;
        large = measure(ten.dm, ten.dialogs);
        std::printf("ten years: mode 8 lists %d herds\n", large->listed);
    }
    bench::ReportSizes("keeper window refresh against raw reads", small.refresh,
                       large ? &large->refresh : nullptr, 2);
    bench::ReportSizes("selection mode 8 against raw reads", small.mode8, large ? &large->mode8 : nullptr, 2);
    return 0;
}

int main(int argc, char** argv) {
    return bench::Main([&] { return run(argc, argv); });
}
