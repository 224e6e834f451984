// Makes the ten-year register and static databases the benchmarks reuse
// with `--data DIR`:
//   tenyear_data DIR            1,000,000 animals (50,000 active), 10,000,000
//                               readings, 2,000,000 history rows, 50,000
//                               registers, 100,000 tag replacements
//   tenyear_data DIR --small    the same keeper with 50,000 animals, all active
#include "TenYearData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

using namespace oxr::bench;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tenyear_data DIR [--small]\n");
        return 2;
    }
    const QString dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const bool small = argc > 2 && std::strcmp(argv[2], "--small") == 0;
    if (QFileInfo::exists(dir + "/OXRKBV.FDB") || QFileInfo::exists(dir + "/STATIC.FDB")) {
        std::fprintf(stderr, "%s already holds databases\n", qPrintable(dir));
        return 1;
    }
    QString error;
    const bool ok =
        MakeTenYearData(dir, small ? TenYearShape::Small() : TenYearShape(), &error, [](const QString& line) {
            std::printf("%s\n", qPrintable(line));
            std::fflush(stdout);
        });
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("register %lld MB, static %lld MB in %s\n", QFileInfo(dir + "/OXRKBV.FDB").size() >> 20,
                QFileInfo(dir + "/STATIC.FDB").size() >> 20, qPrintable(dir));
    return 0;
}
