/*
 * Three reader menu commands follow one path. Each asks the user through Dialogs, reads the setup
 * and registers from the database, fills a program input, builds the program text and hands it to
 * SendToReader. SendToReader writes the files, runs the reader manager, and then the notes are
 * shown through PreparationMessage. Choices from the selection window are stored in the main
 * window's session selections through KeepOptions; the departure command later reads Nine_Digit
 * from there. Guarded wraps each command: it turns the menu off and shows database errors.
 */
#include "fMainReader.h"

#include "Dialogs.h"
#include "FbDatabase.h"
#include "IMainWindow.h"
#include "ReaderPreparation.h"
#include "ReaderTransfer.h"
#include "uGlobal.h"
#include "uVersion.h"

#include <QDate>

namespace oxr {

namespace {

const QString kReaderConnected = QStringLiteral("Is the RDX 3000 reader connected?");

// The program's version text alone, as the reader's title shows it.
QString ReaderVersion() {
    return ProgramVersion().fileVersion.trimmed();
}

// Writes the files and starts the reader manager on them; false (with the
// error shown) when a file could not be written or the reader manager failed.
// A failed write starts nothing and keeps the previous files. loadsAnimals: a
// preparation whose database text would hold the animals, so a stale one goes
// when there are none.
bool SendToReader(const TReaderProgram& program, const std::optional<QByteArray>& database,
                  bool loadsAnimals) {
    // Writing comes before running, so a write failure never starts the manager. loadsAnimals is
    // passed as deleteStale.
    const QString folder = DataFolder();
    QString error;
    if (!WriteReaderFiles(folder, ProgramText(program.lines), database, loadsAnimals, &error)) {
        Dialogs().Error(error);
        return false;
    }
    const TReaderManagerResult r = RunReaderManager(
        ReaderManagerPath(), SendArguments(folder, database.has_value()), ReaderManagerDataFolder());
    if (!r.ok) {
        Dialogs().Error(r.error);
        return false;
    }
    return true;
}

// Database records use the same byte format and CR LF line ends as the program.
QByteArray DatabaseText(const QStringList& lines) {
    return ProgramText(lines);
}

// True only when there is exactly one start parameter and it matches regardless of case. For
// example, "prep_in_groups" alone gives true, while the same word plus a second parameter gives
// false.
bool PrepInGroups() {
    const TStartOptions& o = StartOptions();
    return o.ParamCount() == 1 &&
           o.ParamStr(1).compare(QStringLiteral("PREP_IN_GROUPS"), Qt::CaseInsensitive) == 0;
}

void KeepOptions(IMainWindow& main, const THerdSelectResult& r) {
    TSessionSelections& s = main.Selections();
    s.Selected_Siu = r.Selected_Siu;
    s.Extended_Prep = r.Extended_Prep;
    s.Fast_Prep = r.Fast_Prep;
    s.Nine_Digit = r.Nine_Digit;
}

void PrepareObservations(TdmGlobal& dm, IMainWindow& main, const TRunHerdSelect& selectWindow,
                         const QDate& today) {
    const TStartOptions& options = StartOptions();
    THerdSelectInput input;
    input.kcr = options.kcr;
    const THerdSelectResult chosen = selectWindow(6, input);
    if (!chosen.ok) return;
    KeepOptions(main, chosen);
    const int siu = chosen.Selected_Siu;

    // A Selected_Siu of -1 and an establishment code that is not found both lead to the same
    // warning.
    const std::optional<QString> estabCde = siu == -1 ? std::nullopt : EstablishmentCode(dm, siu);
    if (!estabCde) {
        Dialogs().Warning(QStringLiteral(
            "You have to select a particular Establishment!\r\rThis can be acomplished by selecting an "
            "Establishment in the OXR Herd Maintenance function!"));
        return;
    }
    const TObservationSetup setup = ReadObservationSetup(dm, *estabCde, siu);
    if (setup.classes.isEmpty() || setup.herds.isEmpty()) {
        Dialogs().Warning(
            QStringLiteral("Incorrect static setup!\r\rFIRST CREATE OXR HERDS AND ANIMAL CLASSES!"));
        return;
    }
    // Both questions come before any file is written, so a No at either leaves the reader's
    // previous files untouched.
    if (!Dialogs().Confirm(
            QStringLiteral("This action will prepare the RDX 3000 Reader for registrations based on your "
                           "current static setup!\r\r"
                           "ALL DATA STORED ON THE READER WILL BE LOST!!!\r\rDo you want to continue?")))
        return;
    if (!Dialogs().Confirm(kReaderConnected)) return;

    TObservationProgramInput in;
    // The kcr start option wins over Extended_Prep. With both set the mode is Kcr, and
    // Extended_Prep then only decides whether animals are loaded.
    in.mode = options.kcr            ? TObservationMode::Kcr
              : chosen.Extended_Prep ? TObservationMode::Extended
                                     : TObservationMode::Basic;
    in.nineDigit = chosen.Nine_Digit;
    in.fastPrep = chosen.Fast_Prep;
    in.switches = ReaderSwitches(options.params);
    in.classes = setup.classes;
    in.keepers = setup.keepers;
    in.brands = setup.brands;
    in.herds = setup.herds;
    in.establishment = *estabCde;
    // The history screen is only offered in Extended mode, and only when the setup has weights or
    // dams.
    in.history = in.mode == TObservationMode::Extended && (setup.Weights || setup.Dams);
    in.version = ReaderVersion();

    TRecordOptions records;
    records.nineDigit = chosen.Nine_Digit;
    records.establishment = *estabCde;
    records.prepInGroups = PrepInGroups();
    records.history = in.history;
    records.today = today;

    std::optional<QByteArray> database;
    QStringList tags;
    // True even when no animals turn up. The stale RDX.$$$ is then deleted, while Basic mode
    // leaves any previous one in place.
    const bool loadsAnimals =
        (in.mode == TObservationMode::Kcr && chosen.Extended_Prep) || in.mode == TObservationMode::Extended;
    if (in.mode == TObservationMode::Kcr && chosen.Extended_Prep) {
        std::optional<int> herd;
        // Any answer other than Yes asks for a single herd. With Yes, herd stays empty and animals
        // of all sections are read.
        if (Dialogs().MessageDlg(
                QStringLiteral("Do you want to push all animals from all sections to the reader?"),
                MsgType::Confirmation, mbYesNo) != mrYes) {
            THerdSelectInput herds;
            herds.rows = EstablishmentHerdChoices(dm, *estabCde);
            if (herds.rows.isEmpty()) {
                Dialogs().Warning(QStringLiteral("First please create at least one OXR Herd?"));
                return;
            }
            const THerdSelectResult h = selectWindow(1, herds);
            // A cancelled window, or one left without a herd, ends the command before anything is
            // written.
            if (!h.ok || h.Selected_Siu == -1) return;
            herd = h.Selected_Siu;
        }
        const QList<TKcrAnimal> animals = ReadKcrAnimals(dm, siu, herd);
        for (const TKcrAnimal& a : animals) tags << a.tag;
        // With no animals the database stays empty, so nothing is written and only the program
        // goes to the reader.
        if (!animals.isEmpty()) database = DatabaseText(KcrRecordLines(animals, records));
    } else if (in.mode == TObservationMode::Extended) {
        const QList<TExtendedAnimal> animals = ReadExtendedAnimals(dm, siu, in.history);
        for (const TExtendedAnimal& a : animals) tags << a.tag;
        if (!animals.isEmpty()) database = DatabaseText(ExtendedRecordLines(animals, records));
    }
    // A 9-digit tag in the records widens the EID field whatever was chosen.
    in.nineDigitTagWritten = AnyNineDigitTag(tags, chosen.Nine_Digit);

    const TReaderProgram program = ObservationProgram(in);
    if (!SendToReader(program, database, loadsAnimals)) return;
    Dialogs().Information(PreparationMessage(program.notes));
    // This warning follows only a successful send, and only in Extended mode with 9-digit tags
    // chosen.
    if (in.mode == TObservationMode::Extended && chosen.Nine_Digit)
        Dialogs().Warning(
            QStringLiteral("THE READER IS PREPARED TO ACCEPT 9 DIGIT TAGS\r\r") +
            QStringLiteral(
                "PLEASE ENSURE TO PRE-FIX ANY 8 DIGIT TAG WITH AN EXTRA 0 WHEN TYPING ON THE READER (KEY "
                "ANIMAL FUNCTION)") +
            QStringLiteral("\r\r") +
            QStringLiteral(
                "THE READER WILL NOT FIND THE TAG IN MEMORY WITHOUT THE EXTRA 0 IN FRONT WHICH WILL RESULT "
                "IN DUPLICATIONS AND DATA CORRUPTION!"));
}

void PrepareDepartures(TdmGlobal& dm, IMainWindow& main) {
    if (!Dialogs().Confirm(QStringLiteral(
            "This action will prepare the RDX 3000 Reader for capturing of Departure Registers!\r\r"
            "ALL DATA STORED ON THE READER WILL BE LOST!!!\r\rDo you want to continue?")))
        return;
    TDepartureProgramInput in;
    // Permits are read before the "connected" question, so with none open the user is warned and
    // never asked.
    in.permits = DeparturePermits(ReadDepartureRegisters(dm), ReadExcludedHerds(dm));
    if (in.permits.isEmpty()) {
        Dialogs().Warning(
            QStringLiteral("No open permits found!\r\rFIRST CREATE ONE OR MORE DEPARTURE PERMITS!"));
        return;
    }
    if (!Dialogs().Confirm(kReaderConnected)) return;
    // No selection window opens here: the value is the one an earlier observation or arrival
    // preparation kept.
    in.nineDigit = main.Selections().Nine_Digit;
    in.switches = ReaderSwitches(StartOptions().params);
    in.version = ReaderVersion();
    const TReaderProgram program = DepartureProgram(in);
    // No database is written and deleteStale is false, so any existing RDX.$$$ stays as it was.
    if (!SendToReader(program, std::nullopt, false)) return;
    Dialogs().Information(PreparationMessage(program.notes));
}

void PrepareArrivals(TdmGlobal& dm, IMainWindow& main, const TRunHerdSelect& selectWindow) {
    THerdSelectInput input;
    input.kcr = StartOptions().kcr;
    THerdSelectResult chosen = selectWindow(7, input);
    if (!chosen.ok) return;
    // Both are cleared before KeepOptions, so after an arrival preparation the session holds them
    // off; a following departure preparation then reads Nine_Digit as false.
    chosen.Extended_Prep = false;
    chosen.Nine_Digit = false;
    KeepOptions(main, chosen);

    // Without an establishment no permit lies on it.
    const std::optional<QString> estabCde =
        chosen.Selected_Siu == -1 ? std::nullopt : EstablishmentCode(dm, chosen.Selected_Siu);
    TArrivalProgramInput in;
    in.permits = ArrivalPermits(ReadArrivalRegisters(dm, estabCde.value_or(QString())));
    if (in.permits.isEmpty()) {
        Dialogs().Warning(
            QStringLiteral("No open permits found!\r\rFIRST CREATE ONE OR MORE ARRIVAL PERMITS!"));
        return;
    }
    in.herds = ReadArrivalHerds(dm, *estabCde);
    in.classes = ReadClasses(dm);
    // The herd and class fields are choices: the reader cannot take an empty list.
    if (in.herds.isEmpty() || in.classes.isEmpty()) {
        Dialogs().Warning(
            QStringLiteral("Incorrect static setup!\r\rFIRST CREATE OXR HERDS AND ANIMAL CLASSES!"));
        return;
    }
    if (!Dialogs().Confirm(QStringLiteral(
            "This action will prepare the RDX 3000 Reader for capturing of Arrival Registers!\r\r"
            "ALL DATA STORED ON THE READER WILL BE LOST!!!\r\rDo you want to continue?")))
        return;
    if (!Dialogs().Confirm(kReaderConnected)) return;
    // Arrivals always use the narrower tag field, whatever was chosen before.
    in.nineDigit = false;
    in.fastPrep = chosen.Fast_Prep;
    in.switches = ReaderSwitches(StartOptions().params);
    in.version = ReaderVersion();
    const TReaderProgram program = ArrivalProgram(in);
    if (!SendToReader(program, std::nullopt, false)) return;
    Dialogs().Information(PreparationMessage(program.notes));
}

// Database failures end the command with the engine's message; nothing has
// been written by then. The reader manager runs while the event loop keeps
// the window painted: the menu stays off until the command has said how it
// ended.
template <typename F>
void Guarded(IMainWindow& main, F&& run) {
    // The menu guard lives until Guarded returns, including while the error dialog is shown. Only
    // FbError is caught; any other exception passes through with the menu restored.
    const TMenuOff menuOff(&main);
    try {
        run();
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
}

}  // namespace

// Each note follows two carriage returns. For example, notes {"A","B"} give " Please note the
// following:\r\rA\r\rB".
QString PreparationMessage(const QStringList& notes) {
    if (notes.isEmpty()) return QStringLiteral("Preparation is completed.");
    QString text = QStringLiteral(" Please note the following:");
    for (const QString& n : notes) text += QStringLiteral("\r\r") + n;
    return text;
}

void bbrMenuPrepRDXRegistrations(TdmGlobal& dm, IMainWindow& main, const TRunHerdSelect& selectWindow,
                                 const QDate& today) {
    // The lambda captures by reference and runs at once, inside Guarded's try block.
    Guarded(main, [&] { PrepareObservations(dm, main, selectWindow, today); });
}

void bbrMenuPrepRDXDeptRegisters(TdmGlobal& dm, IMainWindow& main) {
    Guarded(main, [&] { PrepareDepartures(dm, main); });
}

void bbrMenuPrepRDXArrRegisters(TdmGlobal& dm, IMainWindow& main, const TRunHerdSelect& selectWindow) {
    Guarded(main, [&] { PrepareArrivals(dm, main, selectWindow); });
}

}  // namespace oxr
