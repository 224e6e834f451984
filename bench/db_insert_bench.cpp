// Inserts 100,000 rows of ten columns in one transaction three ways and prints
// rows per second: a statement prepared once through the data layer, INS_REC
// in a loop, and a statement prepared anew for every row.
//   db_insert_bench [rows] [raw|ins|naive]   (one way only, for profiling)
#include "Schemas.h"
#include "dGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace oxr;

namespace {

const QStringList kColumns = {"ANIMAL_NO", "TAG_NO",      "VID",       "ANIMAL_STAT", "ANIMAL_ACTIVE",
                              "TAG_TYPE",  "ANIMAL_TYPE", "ESTAB_CDE", "TAG_DATE",    "QTY"};

Variant rowValues(int i) {
    return Variant::List({i, QString::number(100000000 + i), QStringLiteral("V%1").arg(i), "A", "A", 1, 1,
                          "E100", QDate(2024, 1, 1).addDays(i % 365), 1});
}

double timed(TdmGlobal& dm, int rows, const char* label, const std::function<bool(int)>& insert) {
    dm.SQLMain.Exec(QStringLiteral("DELETE FROM ANIMAL"));
    // A full read collects the deleted versions now, so that garbage of the
    // previous way is not charged to this one.
    dm.SQLMain.Exec(QStringLiteral("SELECT COUNT(*) FROM ANIMAL"));
    dm.SQLMain.StartTransaction();
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= rows; ++i)
        if (!insert(i)) {
            std::fprintf(stderr, "%s: insert %d failed\n", label, i);
            return 0;
        }
    dm.SQLMain.Commit();
    const double secs = t.nsecsElapsed() / 1e9;
    const double rate = rows / secs;
    std::printf("%-28s %8d rows  %7.2f s  %9.0f rows/s\n", label, rows, secs, rate);
    return rate;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    auto want = [&](const char* w) { return only.isEmpty() || only == QLatin1String(w); };
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    CreateRegisterDatabase(dir.filePath("OXRKBV.FDB"));
    CreateStaticDatabase(dir.filePath("STATIC.FDB"));
    TdmGlobal dm;
    if (!dm.Connect("OXRKBV.FDB", "STATIC.FDB")) return 1;

    const QString sql =
        "INSERT INTO ANIMAL (" + kColumns.join(", ") + ") VALUES (:" + kColumns.join(", :") + ")";
    const Variant names = Variant::Names(kColumns);

    double raw = 1, ins = 1, naive = 1;
    if (want("raw"))
        raw = timed(dm, rows, "raw prepared statement", [&](int i) {
            FbDatabase::Prepared& p = dm.SQLMain.Prepare(sql);
            Variant v = rowValues(i);
            std::vector<const Variant*> params;
            for (int c = 0; c < kColumns.size(); ++c) params.push_back(&v[c]);
            dm.SQLMain.Execute(p, params);
            return true;
        });
    if (want("ins"))
        ins = timed(dm, rows, "INS_REC loop",
                    [&](int i) { return dm.INS_REC("ANIMAL", names, rowValues(i), 0); });
    if (want("naive"))
        naive = timed(dm, rows, "prepared per row", [&](int i) {
            dm.SQLMain.ClearStatementCache();
            TSQLQuery& q = dm.QueryN(1);
            q.SQL = QStringList{sql};
            Variant v = rowValues(i);
            for (int c = 0; c < kColumns.size(); ++c) q.SetParam(kColumns[c], v[c]);
            q.ExecSQL();
            return true;
        });
    if (only.isEmpty())
        std::printf("INS_REC / raw = %.2f   raw / per-row prepare = %.2f\n", ins / raw, raw / naive);
    return 0;
}
