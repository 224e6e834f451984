// oxr2-demodata <data folder> [run file folder]
// Applies the demo reference data set (default: testdata/static-demo of the
// source tree) to STATIC.FDB in the data folder, the way the static data
// update applies downloaded runs: the control file and run files are copied
// into the folder's Import (files already there are kept) and every run the
// database has not applied yet goes through StaticImport. Runs the database
// already has are left alone, so running it again changes nothing.
// Exit status 0 when every run was applied.
#include "ExchangeProgress.h"
#include "uStaticUpdate.h"

#include "Dialogs.h"
#include "dGlobal.h"
#include "uGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

private:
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

bool copyIfMissing(const QString& from, const QString& to) {
    if (QFile::exists(to)) return true;
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(from, part)) return false;
    return QFile::rename(part, to);
}

}  // namespace

int main(int argc, char** argv) {
    UsePrivateFileMode();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: oxr2-demodata <data folder> [run file folder]\n");
        return 2;
    }
    const QString source =
        QDir(args.size() > 2 ? args[2] : QStringLiteral(OXR_DEMO_DATA_DEFAULT)).absolutePath();
    if (!QDir::setCurrent(args[1])) {
        std::fprintf(stderr, "oxr2-demodata: no folder %s\n", qPrintable(args[1]));
        return 1;
    }
    ConsoleDialogs dialogs;
    SetDialogs(&dialogs);
    ConsoleProgress progress;

    QFile control(source + QStringLiteral("/CONTROL.TXT"));
    if (!control.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "oxr2-demodata: no CONTROL.TXT in %s\n", qPrintable(source));
        return 1;
    }
    const QString first = QString::fromLatin1(control.readLine()).trimmed();
    bool ok = false;
    const int newest = first.left(first.indexOf(QLatin1String("||"))).trimmed().toInt(&ok);
    if (!ok || !first.contains(QLatin1String("||"))) {
        std::fprintf(stderr, "oxr2-demodata: %s/CONTROL.TXT names no run\n", qPrintable(source));
        return 1;
    }

    TdmGlobal dm;
    if (!dm.Connect(QString(), QStringLiteral("STATIC.FDB"))) return 1;

    QDir().mkpath(kImportFolder);
    bool copied = copyIfMissing(control.fileName(), kControlFile);
    for (int n = 1; n <= newest; ++n)
        copied = copyIfMissing(source + QLatin1Char('/') + QString::number(n) + QStringLiteral(".OXR"),
                               RunFilePath(n)) &&
                 copied;
    if (!copied)
        std::fprintf(stderr, "oxr2-demodata: not every file could be copied into %s/Import\n",
                     qPrintable(args[1]));

    int status = 0;
    try {
        for (int n = ReadStaticRun(dm).run + 1; n <= newest; ++n) {
            if (!StaticImport(dm, RunFilePath(n), true, progress)) {
                status = 1;
                break;
            }
        }
    } catch (const FbError& e) {
        std::fprintf(stderr, "oxr2-demodata: %s\n", qPrintable(e.message()));
        status = 1;
    }
    SetDialogs(nullptr);
    return status;
}
