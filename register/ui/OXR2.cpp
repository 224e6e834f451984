// Program body of the register: the application, the main window, the loop.
#include "InstallLayout.h"
#include "ProgramEnd.h"
#include "QtDialogs.h"
#include "dGlobal.h"
#include "fMain.h"
#include "uFirstStart.h"
#include "uGlobal.h"
#include "uVersion.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

namespace {

void printUsage() {
    std::printf(
        "Usage: oxr2 [DB_NAME=<connection> ST_NAME=<connection>] [NOCHECKDIGIT | KCR | UPDATED | FILE ...]\n"
        "       oxr2 --version | --help\n"
        "The livestock register. Without arguments it opens OXRKBV.FDB and STATIC.FDB in its data\n"
        "folder with the embedded engine; on a folder without them it offers to create a new register.\n"
        "\n"
        "  DB_NAME=<c> ST_NAME=<c>  multi-user start: both databases through a Firebird server\n"
        "  NOCHECKDIGIT             (first) tag numbers are taken without their check digit checked\n"
        "  KCR, SCALE, BTSEND       (first) variants of the reader programs\n"
        "  PREP_IN_GROUPS           (only) the reader gets each animal's management herd\n"
        "  FILE                     import the reader file already in the data folder, without rdx\n"
        "  UPDATED                  given by the program update to the new program's first start\n"
        "\n"
        "Environment: OXR2_DATA (data folder), OXR2_FTP_SERVER (host[:port] of the Velmora server),\n"
        "OXR2_RDX (the reader manager), FIREBIRD_LOCK (the engine's lock folder).\n"
        "\n"
        "Data folder:           %s\n"
        "Engine configuration:  %s\n"
        "User guide:            %s\n",
        qPrintable(oxr::DataFolder()), qPrintable(oxr::EngineConfigFolder()),
        qPrintable(oxr::UserGuideFile()));
}

}  // namespace

int main(int argc, char** argv) {
    // Before any window or database: the program update asks a downloaded program this.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", qPrintable(oxr::ProgramVersion().fileVersion));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        printUsage();
        return 0;
    }
    oxr::UsePrivateFileMode();
    // SIGTERM, SIGINT and SIGHUP end the program from here on, whatever is
    // open; the threads the application starts keep them blocked.
    oxr::InstallEndingSignals();
    QApplication app(argc, argv);
    oxr::AcceptEndingSignals();
    struct LeaveMainThread {
        ~LeaveMainThread() { oxr::EndingSignalsLeaveMainThread(); }
    } leaveOnReturn;  // before the application object goes
    QGuiApplication::setDesktopFileName(QStringLiteral("org.herdvane.oxr2"));
    // Every relative file name of the program (databases, logs, import and
    // backup folders) lives in the data folder.
    const QString data = oxr::DataFolder();
    if (!QDir().mkpath(data) || !QDir::setCurrent(data)) {
        std::fprintf(stderr, "cannot use the data folder %s\n", qPrintable(data));
        return 1;
    }
    oxr::QtDialogs dialogs;
    oxr::SetDialogs(&dialogs);
    oxr::TStartOptions options = oxr::ParseCommandLine(app.arguments().mid(1));
    oxr::SetStartOptions(options);
    // A data folder without databases: a new register, or another folder.
    if (!options.multiUser || QFileInfo::exists(QString::fromLatin1(oxr::kEmbeddedMarker))) {
        oxr::TFirstStartInput first;
        first.folder = data;
        first.demoSource = oxr::DemoStaticDataFolder();
        first.rememberFolder = oxr::RememberDataFolder;
        if (oxr::FirstStart(first).outcome == oxr::TFirstStartResult::Outcome::Cancelled) return 0;
    }

    oxr::TfrmMain::ActivationHook() = [](oxr::TfrmMain& m) { m.Activation(); };
    oxr::TfrmMain frmMain(options);
    if (!frmMain.Started()) return 1;
    frmMain.show();
    const int rc = app.exec();
    oxr::EndingSignalsLeaveMainThread();
    // What is not committed is rolled back and both connections closed before
    // the window goes.
    frmMain.DataModule().SQLMain.Close();
    frmMain.DataModule().SQLLookup.Close();
    oxr::SetDialogs(nullptr);
    return rc;
}
