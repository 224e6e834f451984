// Applies a generated run file of 100,000 herd rows with StaticImport twice,
// first into an empty table (every row an insert), then again (every row an
// update), and prints rows per second next to the rate of the data layer's
// raw prepared insert of the same rows into the same table, measured here.
//   static_import_bench [rows]
#include "ExchangeProgress.h"
#include "Schemas.h"
#include "ScriptedDialogs.h"
#include "dGlobal.h"
#include "uStaticUpdate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace oxr;

namespace {

const QStringList kColumns = {"HERD_ID", "HERD_EDI", "LSKEEP_KEY", "ESTAB_CDE", "SB_CDE", "REGION_IND"};

QString herdId(int i) {
    return QStringLiteral("H%1").arg(i, 7, 10, QLatin1Char('0'));
}

bool writeRunFile(const QString& path, int rows) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray out =
        "<TABLE_BEGIN>\r\nTABLE=LIT_CTRL\r\nKEY=UPD_RUN\r\nFIELDS=UPD_RUN,LAST_UPD_DATE_TIME\r\n"
        "<DATA_BEGIN>\r\n1,03/23/2026 05:30:00\r\n<DATA_END>\r\n"
        "<TABLE_BEGIN>\r\nTABLE=LIT_HERD\r\nKEY=HERD_ID\r\nFIELDS=" +
        kColumns.join(',').toLatin1() + "\r\n<DATA_BEGIN>\r\n";
    for (int i = 1; i <= rows; ++i)
        out += herdId(i).toLatin1() + ',' + QByteArray::number(i) + ",K" +
               QByteArray::number(100000 + i % 5000) + ",\"E" + QByteArray::number(1000 + i % 700) + "\",SB" +
               QByteArray::number(i % 900) + ",\"N\"\r\n";
    out += "<DATA_END>\r\n";
    return f.write(out) == out.size();
}

double rate(int rows, qint64 ns) {
    return rows / (static_cast<double>(ns) / 1e9);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    CreateStaticDatabase(dir.filePath("STATIC.FDB"));
    TdmGlobal dm;
    ScopedScriptedDialogs dialogs;
    if (!dm.Connect(QString(), "STATIC.FDB")) return 1;
    TSilentProgress progress;
    QDir().mkpath(kImportFolder);
    if (!writeRunFile(RunFilePath(1), rows)) return 1;

    // Raw: one statement prepared once, the row's values bound as text, one
    // transaction. Run twice and the second one timed, so that neither way is
    // charged for growing the database file.
    const QString sql =
        "INSERT INTO LIT_HERD (" + kColumns.join(", ") + ") VALUES (:" + kColumns.join(", :") + ")";
    QElapsedTimer t;
    double raw = 0;
    for (int pass = 0; pass < 2; ++pass) {
        dm.SQLLookup.StartTransaction();
        t.start();
        for (int i = 1; i <= rows; ++i) {
            const Variant v[] = {herdId(i),
                                 QString::number(i),
                                 QStringLiteral("K%1").arg(100000 + i % 5000),
                                 QStringLiteral("E%1").arg(1000 + i % 700),
                                 QStringLiteral("SB%1").arg(i % 900),
                                 "N"};
            std::vector<const Variant*> params;
            for (const Variant& x : v) params.push_back(&x);
            dm.SQLLookup.Execute(dm.SQLLookup.Prepare(sql), params);
        }
        dm.SQLLookup.Commit();
        raw = rate(rows, t.nsecsElapsed());
        dm.SQLLookup.Exec("DELETE FROM LIT_HERD");
        dm.SQLLookup.Exec("SELECT COUNT(*) FROM LIT_HERD");  // collects the deleted versions now
    }

    t.restart();
    if (!StaticImport(dm, RunFilePath(1), true, progress)) {
        std::fprintf(stderr, "insert run failed\n");
        return 1;
    }
    const double ins = rate(rows, t.nsecsElapsed());
    t.restart();
    if (!StaticImport(dm, RunFilePath(1), false, progress)) {
        std::fprintf(stderr, "update run failed\n");
        return 1;
    }
    const double upd = rate(rows, t.nsecsElapsed());

    std::printf("raw prepared insert        %9.0f rows/s\n", raw);
    std::printf("StaticImport, inserts      %9.0f rows/s  (%.0f%% of raw)\n", ins, 100 * ins / raw);
    std::printf("StaticImport, updates      %9.0f rows/s  (%.0f%% of raw)\n", upd, 100 * upd / raw);
    return 0;
}
