// Program body of the register: the application, the main window, the loop.
#include "ProgramEnd.h"
#include "QtDialogs.h"
#include "dGlobal.h"
#include "fMain.h"
#include "uGlobal.h"
#include "uVersion.h"

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Before any window or database: the program update asks a downloaded program this.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", qPrintable(oxr::ProgramVersion().fileVersion));
        return 0;
    }
    // SIGTERM, SIGINT and SIGHUP end the program from here on, whatever is
    // open; the threads the application starts keep them blocked.
    oxr::InstallEndingSignals();
    QApplication app(argc, argv);
    oxr::AcceptEndingSignals();
    struct LeaveMainThread {
        ~LeaveMainThread() { oxr::EndingSignalsLeaveMainThread(); }
    } leaveOnReturn;  // before the application object goes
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
