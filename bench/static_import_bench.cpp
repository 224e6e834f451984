// Two figures of the static data update:
// - memory: applies a generated run file of 200 MB of keeper rows and prints
//   the peak resident memory it took next to the program's idle figure (the
//   same process with both passes not yet run); target: under 64 MB above idle.
// - speed: applies a generated run file of 100,000 herd rows twice, first into
//   an empty table (every row an insert), then again (every row an update),
//   and prints rows per second next to the rate of the data layer's raw
//   prepared insert of the same rows into the same table, measured here.
//   static_import_bench [rows] [megabytes]     (megabytes 0: no memory figure)
#include "BenchSupport.h"
#include "ExchangeProgress.h"
#include "Schemas.h"
#include "ScriptedDialogs.h"
#include "dGlobal.h"
#include "uStaticUpdate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

using namespace oxr;

namespace {

const QStringList kColumns = {"HERD_ID", "HERD_EDI", "LSKEEP_KEY", "ESTAB_CDE", "SB_CDE", "REGION_IND"};

QString herdId(int i) {
    return QStringLiteral("H%1").arg(i, 7, 10, QLatin1Char('0'));
}

bool writeRunFile(const QString& path, int run, int rows) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray out =
        "<TABLE_BEGIN>\r\nTABLE=LIT_CTRL\r\nKEY=UPD_RUN\r\nFIELDS=UPD_RUN,LAST_UPD_DATE_TIME\r\n"
        "<DATA_BEGIN>\r\n" +
        QByteArray::number(run) +
        ",03/23/2026 05:30:00\r\n<DATA_END>\r\n"
        "<TABLE_BEGIN>\r\nTABLE=LIT_HERD\r\nKEY=HERD_ID\r\nFIELDS=" +
        kColumns.join(',').toLatin1() + "\r\n<DATA_BEGIN>\r\n";
    for (int i = 1; i <= rows; ++i)
        out += herdId(i).toLatin1() + ',' + QByteArray::number(i) + ",K" +
               QByteArray::number(100000 + i % 5000) + ",\"E" + QByteArray::number(1000 + i % 700) + "\",SB" +
               QByteArray::number(i % 900) + ",\"N\"\r\n";
    out += "<DATA_END>\r\n";
    return f.write(out) == out.size();
}

// A run file of about `megabytes` MB of LIT_LSKEEP rows with every column
// filled, written a block at a time so that the writing holds little memory.
bool writeLargeRunFile(const QString& path, int run, qint64 megabytes, qint64& rows) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(
        "<TABLE_BEGIN>\r\nTABLE=LIT_CTRL\r\nKEY=UPD_RUN\r\nFIELDS=UPD_RUN,LAST_UPD_DATE_TIME\r\n"
        "<DATA_BEGIN>\r\n" +
        QByteArray::number(run) +
        ",03/23/2026 05:30:00\r\n<DATA_END>\r\n"
        "<TABLE_BEGIN>\r\nTABLE=LIT_LSKEEP\r\nKEY=LSKEEP_KEY\r\nFIELDS=LSKEEP_KEY,LSKEEP_EDI,FULL_NAME,"
        "SURNAME,FIRST_NAMES,INITIALS,ID_NO,LSKEEP_STAT,POST_ADDR_1,POST_ADDR_2,POST_ADDR_3,POST_ADDR_4,"
        "PHYS_ADDR_1,PHYS_ADDR_2,PHYS_ADDR_3,TEL_NO,FAX_NO,MOBILE_NO,EMAIL,MEAT_PROD_NO\r\n<DATA_BEGIN>\r\n");
    rows = 0;
    QByteArray chunk;
    while (f.size() + chunk.size() < megabytes * 1024 * 1024) {
        const QByteArray n = QByteArray::number(++rows);
        chunk += "K" + n + "," + n + ",\"Vandermerwe, Johannes Petrus " + n +
                 "\",Vandermerwe,Johannes Petrus,JP,7001015009087,\"yes\",PO Box " + n +
                 ",Rietfontein,Northern District,0001,Plot " + n +
                 " Rietfontein Road,Rietfontein,Northern District,012 555 0100,012 555 0101,082 555 0102,"
                 "jp.vandermerwe" +
                 n + "@example.net,MP" + n + "\r\n";
        if (chunk.size() > (1 << 20)) {
            if (f.write(chunk) != chunk.size()) return false;
            chunk.clear();
        }
    }
    chunk += "<DATA_END>\r\n";
    return f.write(chunk) == chunk.size();
}

double rate(int rows, qint64 ns) {
    return rows / (static_cast<double>(ns) / 1e9);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const qint64 megabytes = argc > 2 ? std::atoll(argv[2]) : 200;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    CreateStaticDatabase(dir.filePath("STATIC.FDB"));
    TdmGlobal dm;
    ScopedScriptedDialogs dialogs;
    if (!dm.Connect(QString(), "STATIC.FDB")) return 1;
    TSilentProgress progress;
    QDir().mkpath(kImportFolder);
    int run = 1;

    if (megabytes > 0) {
        qint64 keepers = 0;
        if (!writeLargeRunFile(RunFilePath(run), run, megabytes, keepers)) return 1;
        ReadStaticRun(dm);  // the connection has done its first work
        const qint64 idle = bench::MemoryKiB("VmRSS:");
        const bool peakReset = bench::ResetPeakMemory();
        QElapsedTimer t;
        t.start();
        if (!StaticImport(dm, RunFilePath(run), true, progress)) {
            std::fprintf(stderr, "large run failed\n");
            return 1;
        }
        const double secs = static_cast<double>(t.nsecsElapsed()) / 1e9;
        const qint64 peak = bench::MemoryKiB("VmHWM:");
        std::printf("run file of %lld MB (%lld keeper rows) applied in %.0f s (%.0f rows/s)\n",
                    static_cast<long long>(QFileInfo(RunFilePath(run)).size() / (1024 * 1024)),
                    static_cast<long long>(keepers), secs, keepers / secs);
        std::printf("idle resident memory       %9.1f MB\n", idle / 1024.0);
        std::printf("peak while applying        %9.1f MB%s\n", peak / 1024.0,
                    peakReset ? "" : "  (peak of the whole process: could not reset it)");
        std::printf("above idle                 %9.1f MB  (target < 64 MB, %.2f of it)\n",
                    (peak - idle) / 1024.0, (peak - idle) / 1024.0 / 64.0);
        QFile::remove(RunFilePath(run));
        ++run;
    }

    if (!writeRunFile(RunFilePath(run), run, rows)) return 1;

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
    if (!StaticImport(dm, RunFilePath(run), true, progress)) {
        std::fprintf(stderr, "insert run failed\n");
        return 1;
    }
    const double ins = rate(rows, t.nsecsElapsed());
    t.restart();
    if (!StaticImport(dm, RunFilePath(run), false, progress)) {
        std::fprintf(stderr, "update run failed\n");
        return 1;
    }
    const double upd = rate(rows, t.nsecsElapsed());

    std::printf("raw prepared insert        %9.0f rows/s\n", raw);
    std::printf("StaticImport, inserts      %9.0f rows/s  (%.0f%% of raw)\n", ins, 100 * ins / raw);
    std::printf("StaticImport, updates      %9.0f rows/s  (%.0f%% of raw)\n", upd, 100 * upd / raw);
    return 0;
}
