// Replaces the register's program file with a downloaded one:
//   oxr2-upgrade <old name> <program name> <new program> <register pid>
// run in the program folder. Going back by hand: see README.
#include "uUpgrade.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    bool ok = args.size() == 4;
    oxr::TUpgradeInput in;
    if (ok) {
        in.folder = QDir::currentPath();
        in.oldName = args[0];
        in.currentName = args[1];
        in.newName = args[2];
        in.registerPid = args[3].toLongLong(&ok);
    }
    if (!ok) {
        std::fprintf(stderr, "usage: oxr2-upgrade <old name> <program name> <new program> <register pid>\n");
        return 2;
    }
    const oxr::TUpgradeResult r = oxr::RunUpgrade(in);
    if (r.ok) return 0;
    std::fprintf(stderr, "%s\n", qPrintable(r.message));
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QMessageBox::warning(nullptr, QStringLiteral("Program update"), r.message);
    return 1;
}
