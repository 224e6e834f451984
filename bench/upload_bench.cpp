// Control list upload of many active animals against the stand-in Velmora
// server (scripts/ftpserver.py), next to its reference measured in the same
// run: the raw SELECT of the same rows through the data layer plus a plain
// Put of a file of the control list's size. Target: at most twice the reference.
//   upload_bench [animals]        (default 50,000)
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

using namespace oxr;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int animals = argc > 1 ? std::atoi(argv[1]) : 50000;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    CreateRegisterDatabase(dir.filePath("OXRKBV.FDB"));
    CreateStaticDatabase(dir.filePath("STATIC.FDB"));
    ScriptedDialogs dialogs;
    SetDialogs(&dialogs);
    TdmGlobal dm;
    if (!dm.Connect("OXRKBV.FDB", "STATIC.FDB")) return 1;

    // The stand-in server, on a port of its own.
    QProcess server;
    server.start("/usr/bin/python3",
                 {QStringLiteral(OXR_SOURCE_DIR "/scripts/ftpserver.py"), "--root", dir.filePath("ftp"),
                  "--port", "0", "--watch-pid", QString::number(QCoreApplication::applicationPid())});
    if (!server.waitForStarted() || !server.waitForReadyRead(10000)) return 1;
    qputenv(kFtpServerVariable, "127.0.0.1:" + server.readLine().trimmed());
    const QString key = QStringLiteral("0A1B2C3D");
    QFile access(dir.filePath("ftp/upload/OXR.EDI"));
    if (!access.open(QIODevice::WriteOnly)) return 1;
    access.write(key.toLatin1());
    access.close();

    dm.SQLMain.Exec(QStringLiteral("INSERT INTO SYS_ADDR (ADDR_NO, NAME, TEL_WRK, E_MAIL, OXR_KEY) "
                                   "VALUES (0, 'Bench', '011', 'b@x.org', :K)"),
                    {{QStringLiteral("K"), key}});
    dm.SQLMain.Exec(
        QStringLiteral("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, ANML_CLASS) VALUES (1, 1, 5)"));
    dm.SQLMain.StartTransaction();
    const QString ins = QStringLiteral(
        "INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ANIMAL_ACTIVE, ANIMAL_TYPE, ANIMAL_CLASS, ANML_BREED, "
        "PRODTN_TYPE, "
        "LSKEEP_KEY, ESTAB_CDE, SB_CDE, TAG_DATE, QTY) VALUES (:A, :T, 'A', 1, 1, 3, 2, 'K1', 'E1', 'S1', "
        "'01/05/2025', 1)");
    for (int i = 1; i <= animals; ++i)
        dm.SQLMain.Exec(ins,
                        {{QStringLiteral("A"), i}, {QStringLiteral("T"), QString::number(100000000 + i)}});
    dm.SQLMain.Commit();

    TSilentProgress progress;
    TFtpClient ftp;
    QElapsedTimer t;
    // Reference: the same rows through the data layer, and a plain Put of as many bytes.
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
    q.Open();
    const double select = t.nsecsElapsed() / 1e9;

    t.restart();
    bbrMenuExportControl({dm, progress, ftp, {}});
    const double upload = t.nsecsElapsed() / 1e9;
    if (dialogs.Messages().value(0) != QLatin1String("A Control List has been uploaded to the Velmora "
                                                     "System!\r\nPlease check your e-mail for a response!")) {
        std::printf("upload failed: %s\n", qPrintable(dialogs.Messages().join(" | ")));
        return 1;
    }
    const QString sent = QDir(QStringLiteral("Export")).entryList({"*.OXC"}).value(0);
    const qint64 bytes = QFileInfo(QStringLiteral("Export/") + sent).size();

    QFile plain(dir.filePath("plain.bin"));
    if (!plain.open(QIODevice::WriteOnly)) return 1;
    plain.write(QByteArray(bytes, 'x'));
    plain.close();
    t.restart();
    SetVelmoraAccount(ftp, kUploadUser, kUploadPassword);
    ftp.Connect();
    ftp.ChangeDir(QStringLiteral("Import"));
    ftp.Put(plain.fileName(), QStringLiteral("plain.bin"));
    ftp.Disconnect();
    const double put = t.nsecsElapsed() / 1e9;
    std::printf("control list upload   %d animals, %lld bytes  %7.3f s\n", q.RecordCount(),
                static_cast<long long>(bytes), upload);
    std::printf("reference             SELECT %7.3f s + Put %7.3f s = %7.3f s\n", select, put, select + put);
    std::printf("ratio                 %.2f (target: at most 2)\n", upload / (select + put));
    server.kill();
    server.waitForFinished();
    SetDialogs(nullptr);
    return 0;
}
