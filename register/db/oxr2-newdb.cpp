// oxr2-newdb <folder>: makes the register and static databases in <folder>
// when they are not there yet. Existing databases are never touched.
#include "FbDatabase.h"
#include "Schemas.h"
#include "uGlobal.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    oxr::UsePrivateFileMode();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 || args[1].startsWith(QLatin1Char('-'))) {
        std::fprintf(args.value(1) == QLatin1String("--help") ? stdout : stderr,
                     "usage: oxr2-newdb <data folder>\n"
                     "Makes OXRKBV.FDB and STATIC.FDB in the folder when they are not there yet.\n");
        return args.value(1) == QLatin1String("--help") ? 0 : 2;
    }
    try {
        for (const QString& made : oxr::CreateMissingDatabases(args[1]))
            std::printf("created %s\n", qPrintable(made));
    } catch (const oxr::FbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
