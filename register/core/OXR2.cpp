// Program body of the register: the application, the main window, the loop.
#include "QtDialogs.h"
#include "Schemas.h"
#include "dGlobal.h"
#include "fMain.h"
#include "uGlobal.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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

    oxr::TfrmMain frmMain(options);
    if (!frmMain.Started()) return 1;
    // An existing register database gets what this version adds to it (the
    // key indexes). A database it cannot read shows itself at the first use.
    if (oxr::dmGlobal && oxr::dmGlobal->SQLMain.Connected()) {
        try {
            oxr::UpgradeRegisterDatabase(oxr::dmGlobal->SQLMain);
        } catch (const oxr::FbError&) {}
    }
    frmMain.show();
    const int rc = app.exec();
    oxr::SetDialogs(nullptr);
    return rc;
}
