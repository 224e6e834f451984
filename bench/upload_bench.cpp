// Control list upload of many active animals against the stand-in Velmora
// server (scripts/ftpserver.py), next to its reference measured in the same
// run: the raw SELECT of the same rows through the data layer plus a plain
// Put of a file of the control list's size. Target: at most twice the reference.
// With --data DIR also on the ten-year register (50,000 active animals among a
// million, 100,000 tag replacements).
//   upload_bench [animals] [--data DIR]        (default 50,000)
#include "BenchSupport.h"
#include "ExchangeProgress.h"
#include "FtpClient.h"
#include "Schemas.h"
#include "ScriptedDialogs.h"
#include "VelmoraServer.h"
#include "dGlobal.h"
#include "uUpload.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace oxr;

namespace {

// Times are in seconds; animals is the row count of the raw SELECT, and bytes is the size of the
// sent control list, which also sets the size of the plain file for the reference Put.
struct Figures {
    double upload = 0, select = 0, put = 0;
    int animals = 0;
    qint64 bytes = 0;
};

// The upload of the control list of every active animal, and its reference:
// the raw SELECT of the same rows and a plain Put of a file of its size.
Figures measure(TdmGlobal& dm, ScriptedDialogs& dialogs) {
    Figures out;
    TSilentProgress progress;
    TFtpClient ftp;
    QElapsedTimer t;
    // The timer starts before the query is built, so the select figure includes preparing it as
    // well as opening it.
    t.start();
    TSQLQuery q(QStringLiteral("Q"), &dm.SQLMain);
    q.SQL << QStringLiteral(
        "SELECT ANIMAL.TAG_NO, ANIMAL.LSKEEP_KEY, ANIMAL.ESTAB_CDE, ANIMAL.SB_CDE, EXTRACT(day FROM "
        "ANIMAL.TAG_DATE) ||'/'|| EXTRACT(month FROM ANIMAL.TAG_DATE) ||'/'|| EXTRACT(year FROM "
        "ANIMAL.TAG_DATE) "
        "AS R_D, PRODTN_TYPE, ANIMAL_TYPE, ANML_BREED, ANML_CLASS.ANML_CLASS, ANIMAL.QTY, TAG_REPL.OLD_TAG "
        "FROM "
        "ANIMAL INNER JOIN ANML_CLASS ON (ANIMAL.ANIMAL_CLASS = ANML_CLASS.CLASS_NO) LEFT OUTER JOIN "
        "TAG_REPL ON "
        "(ANIMAL.TAG_NO = TAG_REPL.NEW_TAG) WHERE (ANIMAL.ANIMAL_ACTIVE = 'A') ");
    // Only animals with ANIMAL_ACTIVE 'A' and a matching ANML_CLASS row come back; the left join
    // keeps animals that have no tag replacement.
    q.Open();
    out.select = t.nsecsElapsed() / 1e9;
    out.animals = q.RecordCount();

    // Clearing first means the first message checked below can only come from this upload.
    dialogs.Clear();
    t.restart();
    bbrMenuExportControl({dm, progress, ftp, {}});
    out.upload = t.nsecsElapsed() / 1e9;
    // The upload counts as done only when the first message matches this text exactly; any other
    // first message stops the bench.
    if (dialogs.Messages().value(0) != QLatin1String("A Control List has been uploaded to the Velmora "
                                                     "System!\r\nPlease check your e-mail for a response!")) {
        bench::Fail("upload failed: %s", qPrintable(dialogs.Messages().join(" | ")));
    }
    // The first .OXC file in Export is taken as the list that was sent, and its size gives the
    // byte count.
    const QString sent = QDir(QStringLiteral("Export")).entryList({"*.OXC"}).value(0);
    out.bytes = QFileInfo(QStringLiteral("Export/") + sent).size();

    // The file of that many 'x' bytes is written before the timer restarts, so only the FTP
    // session is timed.
    QFile plain(QStringLiteral("plain.bin"));
    if (!plain.open(QIODevice::WriteOnly)) bench::Fail("cannot write plain.bin");
    plain.write(QByteArray(out.bytes, 'x'));
    plain.close();
    t.restart();
    SetVelmoraAccount(ftp, kUploadUser, kUploadPassword);
    ftp.Connect();
    ftp.ChangeDir(QStringLiteral("Import"));
    ftp.Put(QFileInfo(plain).absoluteFilePath(), QStringLiteral("plain.bin"));
    ftp.Disconnect();
    out.put = t.nsecsElapsed() / 1e9;
    return out;
}

void print(const char* what, const Figures& f) {
    std::printf("%-10s control list upload   %d animals, %lld bytes  %7.3f s\n", what, f.animals,
                static_cast<long long>(f.bytes), f.upload);
    // The reference printed is the sum of the SELECT and Put times, the figure the upload is
    // compared against.
    std::printf("%-10s reference             SELECT %7.3f s + Put %7.3f s = %7.3f s\n", what, f.select, f.put,
                f.select + f.put);
}

}  // namespace

int run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString data = bench::TakeDataArgument(argc, argv);
    // With no count given, 50,000 animals are generated.
    const int animals = argc > 1 ? std::atoi(argv[1]) : 50000;
    QTemporaryDir serverDir;
    ScriptedDialogs dialogs;
    SetDialogs(&dialogs);

    // The stand-in server, on a port of its own.
    QProcess server;
    // Port 0 leaves the choice of port to the server, which reports it on its first output line.
    server.start("/usr/bin/python3",
                 {QStringLiteral(OXR_SOURCE_DIR "/scripts/ftpserver.py"), "--root", serverDir.filePath("ftp"),
                  "--port", "0", "--watch-pid", QString::number(QCoreApplication::applicationPid())});
    // The bench waits up to 10 s for that line and returns 1 if it does not come.
    if (!server.waitForStarted() || !server.waitForReadyRead(10000)) return 1;
    qputenv(kFtpServerVariable, "127.0.0.1:" + server.readLine().trimmed());
    // The same key goes into OXR.EDI under the server's upload folder and into SYS_ADDR.OXR_KEY
    // below, so both sides hold one value.
    const QString key = QStringLiteral("0A1B2C3D");
    QFile access(serverDir.filePath("ftp/upload/OXR.EDI"));
    if (!access.open(QIODevice::WriteOnly)) return 1;
    access.write(key.toLatin1());
    access.close();

    Figures small;
    {
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        CreateRegisterDatabase(dir.filePath("OXRKBV.FDB"));
        CreateStaticDatabase(dir.filePath("STATIC.FDB"));
        TdmGlobal dm;
        if (!dm.Connect("OXRKBV.FDB", "STATIC.FDB")) return 1;
        dm.SQLMain.Exec(QStringLiteral("INSERT INTO SYS_ADDR (ADDR_NO, NAME, TEL_WRK, E_MAIL, OXR_KEY) "
                                       "VALUES (0, 'Bench', '011', 'b@x.org', :K)"),
                        {{QStringLiteral("K"), key}});
        // Class 1 matches ANIMAL_CLASS 1 of every inserted animal, so the inner join in measure
        // keeps all of them.
        dm.SQLMain.Exec(
            QStringLiteral("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, ANML_CLASS) VALUES (1, 1, 5)"));
        // All inserts share one transaction, committed once the loop ends; tag numbers run from
        // 100000001 upward.
        dm.SQLMain.StartTransaction();
        const QString ins = QStringLiteral(
            "INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ANIMAL_ACTIVE, ANIMAL_TYPE, ANIMAL_CLASS, ANML_BREED, "
            "PRODTN_TYPE, "
            "LSKEEP_KEY, ESTAB_CDE, SB_CDE, TAG_DATE, QTY) VALUES (:A, :T, 'A', 1, 1, 3, 2, 'K1', 'E1', "
            "'S1', "
            "'01/05/2025', 1)");
        for (int i = 1; i <= animals; ++i)
            dm.SQLMain.Exec(
                ins, {{QStringLiteral("A"), i}, {QStringLiteral("T"), QString::number(100000000 + i)}});
        dm.SQLMain.Commit();
        small = measure(dm, dialogs);
    }
    std::optional<Figures> large;
    if (!data.isEmpty()) {
        bench::TenYearDatabases ten(data);
        if (!ten.Connect()) return 1;
        large = measure(ten.dm, ten.dialogs);
    }
    print("", small);
    if (large) print("ten years", *large);
    // Seconds become milliseconds here: the upload is the measured figure and SELECT plus Put is
    // its reference, for a target of twice the reference.
    const bench::Measured s{small.upload * 1000, (small.select + small.put) * 1000};
    std::optional<bench::Measured> l;
    if (large) l = bench::Measured{large->upload * 1000, (large->select + large->put) * 1000};
    bench::ReportSizes("control list upload against SELECT + Put", s, l ? &*l : nullptr, 2);
    // Stopping the server and waiting for it ends the child process before SetDialogs(nullptr)
    // detaches the local dialogs, which then go out of scope.
    server.kill();
    server.waitForFinished();
    SetDialogs(nullptr);
    return 0;
}

int main(int argc, char** argv) {
    return bench::Main([&] { return run(argc, argv); });
}
