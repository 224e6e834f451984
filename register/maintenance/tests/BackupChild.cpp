// oxr2-backupchild <data folder> <gbak>: a register process that backs the
// folder's register database up once with the given gbak and prints how it
// went. The backup tests kill it while gbak runs.
#include "BackupRestore.h"
#include "FbDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || !QDir::setCurrent(args[1])) {
        std::fprintf(stderr, "usage: oxr2-backupchild <data folder> <gbak>\n");
        return 2;
    }
    oxr::FbDatabase db;
    db.database = QStringLiteral("OXRKBV.FDB");
    const oxr::TBackupResult r = oxr::BackupDatabase({db, QStringLiteral("child"), args[2]});
    std::printf("%s\n", r.ok ? qPrintable(r.fileName) : qPrintable(r.error));
    return r.ok ? 0 : 1;
}
