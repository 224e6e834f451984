/*
 * Runs the start on a data folder that lacks one or both databases. FirstStart checks the folder
 * for the register and static database files. While either is missing, it asks through question
 * whether to create them, choose another folder or end the program. On Yes it makes the missing
 * files with CreateMissingDatabases, and loadDemoData offers demo data when both files were new.
 * The folder the loop ends in becomes the current directory and data folder, and it is passed to
 * rememberFolder when it differs from the folder the start began with.
 */
#include "uFirstStart.h"

#include "Dialogs.h"
#include "ExchangeProgress.h"
#include "FbDatabase.h"
#include "Schemas.h"
#include "dGlobal.h"
#include "uDemoData.h"
#include "uGlobal.h"

#include <QDir>
#include <QFileInfo>

namespace oxr {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Builds the Yes/No/Cancel text. With neither file there, it offers a new register. With one file
// there, it names the file that is present, names the absent one, and offers to make the absent
// database; for example, a register file alone leads to the offer of a static reference database.
QString question(const QString& folder, bool registerThere, bool staticThere) {
    QString text;
    if (!registerThere && !staticThere)
        text = QStringLiteral("There is no register in the folder") + kCrLf + folder + kCrLf +
               QStringLiteral("Do you want to create a new register there?");
    else
        text = QStringLiteral("The folder") + kCrLf + folder + kCrLf + QStringLiteral("holds ") +
               (registerThere ? kRegisterDatabaseFile : kStaticDatabaseFile) + QStringLiteral(" but no ") +
               (registerThere ? kStaticDatabaseFile : kRegisterDatabaseFile) + QLatin1Char('.') + kCrLf +
               QStringLiteral("Do you want to create a new, empty ") +
               (registerThere ? QStringLiteral("static reference database")
                              : QStringLiteral("register database")) +
               QStringLiteral(" there?");
    return text + kCrLf + kCrLf + QStringLiteral("No: choose another folder. Cancel: end the program.");
}

// Both questions are asked before anything is opened. A No to the first leaves the new databases
// empty.
void loadDemoData(const TFirstStartInput& in) {
    if (!Dialogs().Confirm(
            QStringLiteral("Do you want to load the demo data?") + kCrLf +
            QStringLiteral("It holds invented keepers, herds and establishments to try the program with. "
                           "A real register gets its reference data with the first static data update "
                           "instead.")))
        return;
    const bool withRegister = Dialogs().Confirm(
        QStringLiteral("Do you also want invented animals, tags and registers in the new register, to look "
                       "at?"));
    // Used when the caller gave no progress, so ApplyDemoReferenceData always has an object to
    // report to.
    TSilentProgress silent;
    TdmGlobal dm;
    if (!dm.Connect(kRegisterDatabaseFile, kStaticDatabaseFile)) return;  // the engine's text was shown
    TDemoOutcome done = ApplyDemoReferenceData(dm, in.demoSource, in.progress ? *in.progress : silent);
    // The demo register is tried only after the reference data loaded without error. Either
    // failure ends in one warning with its error text.
    if (done.ok && withRegister) done = ApplyDemoRegister(dm);
    if (!done.ok)
        Dialogs().Warning(QStringLiteral("The demo data was not loaded completely:") + kCrLf + done.error);
}

}  // namespace

// Each pass reads again which files exist, so a folder chosen with No, or one where creation
// failed, is checked from scratch. Only Ready, a successful creation or a cancel leaves the loop.
TFirstStartResult FirstStart(const TFirstStartInput& in) {
    TFirstStartResult result;
    QString folder = QDir(in.folder).absolutePath();
    for (;;) {
        const QDir dir(folder);
        const bool registerThere = QFileInfo::exists(dir.filePath(kRegisterDatabaseFile));
        const bool staticThere = QFileInfo::exists(dir.filePath(kStaticDatabaseFile));
        if (registerThere && staticThere) {
            result.outcome = TFirstStartResult::Outcome::Ready;
            break;
        }
        const int answer = Dialogs().MessageDlg(question(folder, registerThere, staticThere),
                                                MsgType::Confirmation, mbYesNoCancel);
        if (answer == mrNo) {
            const QString chosen =
                Dialogs().Directory(QStringLiteral("Choose the folder of the register"), folder);
            // An empty choice, as when the chooser is dismissed, keeps the same folder, and the
            // question is asked again.
            if (!chosen.isEmpty()) folder = QDir(chosen).absolutePath();
            continue;
        }
        // Any answer other than Yes or No returns the default Cancelled outcome, and the data
        // folder and current directory are left unchanged.
        if (answer != mrYes) return result;  // Cancelled
        QStringList made;
        try {
            made = CreateMissingDatabases(folder);
        } catch (const FbError& e) {
            Dialogs().Error(QStringLiteral("The register could not be created in ") + folder + kCrLf +
                            e.message());
            // After an error is shown, the same folder is asked about again.
            continue;
        }
        // Set before loadDemoData because the demo import works relative to the current folder; it
        // is set again after the loop for the Ready path.
        QDir::setCurrent(folder);  // the demo data is applied through the folder's Import
        result.outcome = TFirstStartResult::Outcome::Created;
        // Demo data is offered only when both databases are new, not when one was added beside an
        // existing one.
        if (made.size() == 2) loadDemoData(in);
        break;
    }
    result.folder = folder;
    QDir::setCurrent(folder);
    SetDataFolder(folder);
    // Only a folder that differs from the starting one, compared as absolute paths, is remembered.
    // A missing callback skips this step. A false result only warns with the choice file's name
    // and does not end the start.
    if (folder != QDir(in.folder).absolutePath() && in.rememberFolder && !in.rememberFolder(folder))
        Dialogs().Warning(QStringLiteral("The folder could not be remembered for the next start: ") +
                          DataFolderChoiceFile());
    return result;
}

}  // namespace oxr
