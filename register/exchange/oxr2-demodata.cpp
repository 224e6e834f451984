// oxr2-demodata [--register] <data folder> [run file folder]
// Applies the demo reference data (default: the demo data of this program)
// to STATIC.FDB in the data folder, the way the static data update applies
// downloaded runs: the control file and run files are copied into the
// folder's Import (files already there are kept) and every run the database
// has not applied yet goes through StaticImport. Runs the database already
// has are left alone, so running it again changes nothing. With --register
// the demo register (keepers, herds, animals, tags and registers) is then
// written into an empty OXRKBV.FDB.
// Exit status 0 when everything asked for was applied.
#include "ExchangeProgress.h"
#include "InstallLayout.h"
#include "uDemoData.h"

#include "Dialogs.h"
#include "dGlobal.h"
#include "uGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

using namespace oxr;

namespace {

// Every message goes to standard error; there is nobody to answer questions.
class ConsoleDialogs : public IDialogs {
public:
    int MessageDlg(const QString& text, MsgType, unsigned buttons) override {
        print(text);
        return (buttons & mbOK) ? mrOk : mrNo;
    }
    void ShowMessage(const QString& text) override { print(text); }
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString Directory(const QString&, const QString&) override { return {}; }

    static void print(QString text) {
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
        std::fprintf(stderr, "oxr2-demodata: %s\n", qPrintable(text));
    }
};

// Lines of the progress log go to standard output.
class ConsoleProgress : public TSilentProgress {
public:
    void AddLogLine(const QString& line) override { std::printf("%s\n", qPrintable(line)); }
};

constexpr const char* kUsage =
    "usage: oxr2-demodata [--register] <data folder> [run file folder]\n"
    "Applies the demo reference data to STATIC.FDB in the data folder; with --register\n"
    "also writes the demo register (animals, tags, registers) into an empty OXRKBV.FDB.\n";

}  // namespace

int main(int argc, char** argv) {
    UsePrivateFileMode();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--help")) {
        std::printf("%s", kUsage);
        return 0;
    }
    const bool withRegister = args.value(0) == QLatin1String("--register");
    if (withRegister) args.removeFirst();
    if (args.isEmpty() || args.size() > 2 || args[0].startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    const QString source = QDir(args.size() > 1 ? args[1] : DemoStaticDataFolder()).absolutePath();
    if (!QDir::setCurrent(args[0])) {
        std::fprintf(stderr, "oxr2-demodata: no folder %s\n", qPrintable(args[0]));
        return 1;
    }
    ConsoleDialogs dialogs;
    SetDialogs(&dialogs);
    ConsoleProgress progress;

    int status = 1;
    {
        TdmGlobal dm;
        if (dm.Connect(withRegister ? QStringLiteral("OXRKBV.FDB") : QString(),
                       QStringLiteral("STATIC.FDB"))) {
            TDemoOutcome done = ApplyDemoReferenceData(dm, source, progress);
            if (done.ok && withRegister) done = ApplyDemoRegister(dm);
            if (!done.error.isEmpty()) ConsoleDialogs::print(done.error);
            status = done.ok ? 0 : 1;
        }
    }
    SetDialogs(nullptr);
    return status;
}
