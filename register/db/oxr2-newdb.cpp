// oxr2-newdb <folder>: makes the register and static databases in <folder>
// when they are not there yet. Existing databases are never touched.
#include "FbDatabase.h"
#include "Schemas.h"
#include "uGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv) {
    oxr::UsePrivateFileMode();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: oxr2-newdb <data folder>\n");
        return 2;
    }
    QDir dir(args[1]);
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make the folder %s\n", qPrintable(args[1]));
        return 1;
    }
    try {
        const QString reg = dir.absoluteFilePath(QStringLiteral("OXRKBV.FDB"));
        const QString stat = dir.absoluteFilePath(QStringLiteral("STATIC.FDB"));
        if (!QFileInfo::exists(reg)) {
            oxr::CreateRegisterDatabase(reg, true);
            std::printf("created %s\n", qPrintable(reg));
        }
        if (!QFileInfo::exists(stat)) {
            oxr::CreateStaticDatabase(stat);
            std::printf("created %s\n", qPrintable(stat));
        }
    } catch (const oxr::FbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
