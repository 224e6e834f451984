// The register's start as the program runs it: the main window made (the two
// databases connected, the schema upgrades of a connection), shown, and the
// start-up checks run at its first idle moment, until the window is ready for
// the user. On the keeper's own 50,000-animal register (all active, made by
// the ten-year generator's small shape) and, with --data DIR, on the ten-year
// register. Reference, measured in the same run: the bare attachment of both
// databases. Targets: ready within 2 s on the ten-year register and within 1.5
// times the 50,000-animal figure.
// Apart, the periodic deep check with its automatic backup (gbak alone on the
// same file is its reference): the window is ready as soon, the check goes on
// behind it, and the longest the event loop waited meanwhile is printed.
//   startup_bench [runs] [--data DIR]
#include "BackupRestore.h"
#include "BenchSupport.h"
#include "fMain.h"
#include "uGlobFunc.h"
#include "uGlobal.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace oxr;

namespace {

bool writeDateLine(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    f.write(Date().toString(QStringLiteral("dd/MM/yyyy")).toLatin1() + '\n');
    return true;
}

struct Start {
    double connect = 0, ready = 0;  // ms from the start
    double deepDone = 0;            // ms from the start until the deep check ended (when it ran)
    double longestStall = 0;        // ms the event loop waited at most while it ran
    QStringList messages;
};

// One start of the register on the databases in the current folder.
Start startOnce(bool deepCheckDue) {
    Start s;
    ScopedScriptedDialogs dialogs;  // a start on sound data asks nothing
    if (deepCheckDue)
        QFile::remove(QString::fromLatin1(kDataCheckMarker));
    else
        writeDateLine(QString::fromLatin1(kDataCheckMarker));
    // The update check is not due: no FTP server is asked.
    writeDateLine(QCoreApplication::applicationDirPath() + QStringLiteral("/Update/OXR.CHK"));

    bool ran = false;
    TfrmMain::ActivationHook() = [&](TfrmMain& m) {
        m.Activation();
        ran = true;
    };
    QElapsedTimer t;
    t.start();
    TfrmMain main(ParseCommandLine({}));
    s.connect = t.nsecsElapsed() / 1e6;
    if (!main.Started()) {
        bench::Fail("the register did not start: %s", qPrintable(dialogs.Texts().join(" | ")));
    }
    main.show();
    while (!ran) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    s.ready = t.nsecsElapsed() / 1e6;
    if (deepCheckDue) {
        // The user's side meanwhile: how long the event loop is kept from its turn.
        QElapsedTimer tick;
        tick.start();
        while (main.DeepCheckRunning()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            s.longestStall = std::max(s.longestStall, tick.nsecsElapsed() / 1e6);
            tick.restart();
        }
        QCoreApplication::processEvents();
        s.deepDone = t.nsecsElapsed() / 1e6;
    }
    s.messages = dialogs.Texts();
    return s;
}

double bareConnect() {
    QElapsedTimer t;
    t.start();
    FbDatabase a, b;
    a.database = QDir::current().absoluteFilePath("OXRKBV.FDB");
    b.database = QDir::current().absoluteFilePath("STATIC.FDB");
    a.embeddedOnly = b.embeddedOnly = true;
    a.Open();
    b.Open();
    return t.nsecsElapsed() / 1e6;
}

double gbakAlone(const QString& folder) {
    const QString target = QDir(folder).filePath("plain.fbk");
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("gbak"), {"-B", QDir::current().absoluteFilePath("OXRKBV.FDB"), target, "-USER",
                                     "sysdba", "-PASSWORD", "pinecrest"});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        bench::Fail("gbak: %s", p.readAll().constData());
    }
    const double ms = t.nsecsElapsed() / 1e6;
    QFile::remove(target);
    return ms;
}

struct Figures {
    double first = 0;  // the first start: the upgrades an older register still needs included
    std::vector<double> ready, connect, bare;
    Start deep;
    double gbak = 0;
};

Figures measure(const QString& folder, int runs) {
    Figures f;
    for (int i = 0; i < runs; ++i) {
        f.bare.push_back(bareConnect());
        const Start s = startOnce(false);
        if (i == 0) f.first = s.ready;
        f.ready.push_back(s.ready);
        f.connect.push_back(s.connect);
        if (!s.messages.isEmpty())
            std::printf("  messages at start: %s\n", qPrintable(s.messages.join(" | ")));
    }
    f.deep = startOnce(true);
    f.gbak = gbakAlone(folder);
    for (const QString& name : QDir(QString::fromLatin1(kBackupFolder)).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(QString::fromLatin1(kBackupFolder) + "/" + name);
    std::sort(f.ready.begin(), f.ready.end());
    std::sort(f.connect.begin(), f.connect.end());
    std::sort(f.bare.begin(), f.bare.end());
    return f;
}

double median(const std::vector<double>& v) {
    return v[v.size() / 2];
}

void print(const char* what, const Figures& f) {
    std::printf("%s\n", what);
    std::printf(
        "  window ready   median %8.1f ms (%.1f to %.1f over %zu runs); connected after %.1f ms; "
        "the first start %.1f ms\n",
        median(f.ready), f.ready.front(), f.ready.back(), f.ready.size(), median(f.connect), f.first);
    std::printf("  reference      bare attachment of both databases %8.1f ms; ratio %.1f\n", median(f.bare),
                median(f.ready) / median(f.bare));
    std::printf(
        "  deep check due: window ready %8.1f ms; the check with its backup ended %.1f s later in the "
        "background; longest wait of the event loop %.1f ms\n",
        f.deep.ready, (f.deep.deepDone - f.deep.ready) / 1000, f.deep.longestStall);
    std::printf("  gbak -b alone on the same file %8.1f ms\n", f.gbak);
    if (!f.deep.messages.isEmpty())
        std::printf("  messages of the deep check: %s\n", qPrintable(f.deep.messages.join(" | ")));
}

}  // namespace

int run(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString data = bench::TakeDataArgument(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    Figures small;
    {
        QTemporaryDir dir;
        QString error;
        if (!bench::MakeTenYearData(dir.path(), bench::TenYearShape::Small(), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QDir::setCurrent(dir.path());
        small = measure(dir.path(), runs);
    }
    print("50,000 animals, all active", small);
    if (!data.isEmpty()) {
        QTemporaryDir dir;
        if (!bench::CopyTenYearData(data, dir.path())) return 1;
        QDir::setCurrent(dir.path());
        const Figures large = measure(dir.path(), runs);
        print("ten years: 1,000,000 animals, 50,000 active", large);
        std::printf("ten years against 50,000 animals: %.2f (limit 1.5); ready %.2f s (limit 2)\n",
                    median(large.ready) / median(small.ready), median(large.ready) / 1000);
    }
    return 0;
}

int main(int argc, char** argv) {
    return bench::Main([&] { return run(argc, argv); });
}
