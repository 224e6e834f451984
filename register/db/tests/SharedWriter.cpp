// oxr2-sharedwriter <data folder> <prefix> <rows>: a second register process
// for the shared-engine tests. Connects a data module to the folder's two
// databases as the program does, prints "connected", writes <rows> keepers
// named <prefix><n> in a transaction each, prints "written", and keeps its
// attachments until its standard input ends.
#include "ScriptedDialogs.h"
#include "dGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 || !QDir::setCurrent(args[1])) {
        std::fprintf(stderr, "usage: oxr2-sharedwriter <data folder> <prefix> <rows>\n");
        return 2;
    }
    oxr::ScopedScriptedDialogs dialogs;
    oxr::TdmGlobal dm;
    if (!dm.Connect(QStringLiteral("OXRKBV.FDB"), QStringLiteral("STATIC.FDB"))) {
        std::fprintf(stderr, "%s\n", qPrintable(dialogs.Texts().join(QLatin1Char('\n'))));
        return 1;
    }
    std::printf("connected\n");
    std::fflush(stdout);
    const int rows = args[3].toInt();
    for (int i = 1; i <= rows; ++i) {
        dm.SQLMain.StartTransaction();
        if (!dm.INS_REC(QStringLiteral("LSKEEP"), oxr::Variant::List({"LSKEEP_KEY", "LSKEEP_EDI"}),
                        oxr::Variant::List({args[2] + QString::number(i), i}), 0)) {
            std::fprintf(stderr, "insert %d failed\n", i);
            return 1;
        }
        dm.SQLMain.Commit();
    }
    std::printf("written\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {}
    return 0;
}
