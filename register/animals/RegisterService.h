#pragma once
// The tasks of the registers window that change registers or write files:
// saving a register header or an animal on a register, deleting either,
// closing and reopening, linking the counterpart's animals, the register file
// import and export, the weight export and batch weights; the checks run when
// a field of the window is left; and the rules of the window's commands.
//
// Each task takes what the window holds as a struct and returns what the
// window shows afterwards. A task that writes is one transaction of its own
// on SQLMain, begun by the task: "Cannot Post! Transaction exist!" when one is
// already open, "Post Error! Rollback occurred!" when a write fails, nothing
// partial left. Questions, warnings and file dialogs go through Dialogs();
// the selection window, which is a window, is asked through a callback.
#include "MovementService.h"
#include "RegisterData.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace oxr {

class TdmGlobal;

// The animal's own fields of an arrival; the rest comes from the herd and register.
struct TArrivalAnimal {
    QString tag;
    int animalClass = 0, breed = 0, subHerd = 0, prodType = 0;
};
// "Class: ...", "Breed: ...", "OXR Herd: ...", "Production: ..." of an animal, one a line.
QString AnimalDetailText(const TLinkedAnimal& a);

// An arrival of `animal` on register `registerNo` (permit `permit`) of the
// selected herd, to be linked (add_mode).
ArrivalInput MakeArrivalInput(const TRegisterHerd& herd, int registerNo, const QString& permit,
                              const TArrivalAnimal& animal);

enum class TTaskOutcome {
    Stopped,     // nothing written: another transaction was open, or an answer, a choice or a rule
                 // (its message shown) ended the task
    Committed,   // written
    RolledBack,  // a write failed or a movement was refused: nothing kept, the rollback message shown
};

struct TTaskResult {
    TTaskOutcome outcome = TTaskOutcome::Stopped;
    int registerNo = -1;       // SaveHeader: the register saved
    QString permitNo;          // SaveHeader: its permit as stored
    bool moveRefused = false;  // SaveAnimal: a movement rule refused the animal
    int linked = 0;            // AutoLink, ImportFile: animals put on the register
};

// An animal on the selected register, as the detail view holds it.
struct TRegisterAnimalInput {
    QString registerType;  // "A", "D", "T" or "I"
    TRegisterHerd herd;
    int registerNo = -1;
    QString permitNo;        // the register's permit
    bool add = true;         // false: the selected animal is modified
    int animalNo = -1;       // the selected linked animal (modify)
    TArrivalAnimal arrival;  // arrivals: the tag field and the lists
    QString tag;             // departures and terminations: the tag field
    int death = 0;           // terminations: the reason's code, post-mortem text and remarks
    QString postMortum, remarks;
};

// Asks the selection window to choose from `rows` (Select_What 1 management
// herd, 2 breed, 3 animal class); the chosen entry's key, nullopt when it was left.
using TChooseEntry = std::function<std::optional<int>(int selectWhat, const TListEntries& rows)>;

struct TOpenCloseInput {
    TRegisterHeader header;  // the selected register as shown
    QString workFolder;      // "Work" (the list of affected animals) is made in it
    std::function<void(const QString&)> openDocument;
};

struct TAutoLinkInput {
    int counterpart = -1;  // the register the permit check found
    TRegisterHerd herd;
    int registerNo = -1;  // the arrival register just saved
    QString permitNo;
    TChooseEntry choose;
};

struct TImportFileInput {
    QString registerType;  // "A" or "D"
    TRegisterHerd herd;
    int registerNo = -1;
    QString permitNo;
    QString folder;                // where the file dialog starts
    TListEntries breeds, classes;  // what an arrival offers to choose from
    TChooseEntry choose;
    std::function<void(bool)> busy;  // the import's writes begin (true) and end (false)
};

struct TExportFileInput {
    TRegisterHerd herd;
    TRegisterHeader header;
    QString folder;  // where the file dialog starts
};

// What the register file exchange does for the selected register in header
// view: arrival registers import while open (asking first when animals are
// on it) and export once closed with animals; departure registers import
// while open and empty, else export.
enum class TExchange { None, Import, Export, Ask };
struct TExchangeCommand {
    TExchange action = TExchange::None;
    bool enabled = false;
    QString caption = QStringLiteral("Import/Export Register");
};
TExchangeCommand RegisterExchange(const QString& type, bool hasRegister, bool open, int movements);

// The window's commands while browsing.
struct TRegisterCommandState {
    QString type;
    bool animalView = false;
    bool hasRegister = false, open = false;  // a register is selected; it is open
    bool hasAnimal = false;                  // an animal on it is selected
    int registers = 0, animals = 0;          // the lists' lengths
    int movements = 0;                       // Anmls
};
struct TRegisterCommands {
    bool add = false, modify = false, remove = false, openClose = false, print = false;
    bool velmoraList = false, exportWeights = false, batchWeights = false;
    TExchangeCommand exchange;
};
TRegisterCommands RegisterCommands(const TRegisterCommandState& s);

// A field check's verdict. Refused: its message was shown and the focus goes
// back to the field; Unread: the database could not be read (its text shown).
enum class TFieldCheck { Ok, Refused, Unread };

struct TPermitField {
    bool read = false;  // false: the check could not read (its text shown); nothing changes
    TPermitCheck check;
    TEstabType ownType;  // leaving, for a counterpart: the own herd's establishment type
};

class TRegisterService {
public:
    explicit TRegisterService(TdmGlobal& dm);

    // Add or modify; the register and permit as stored come back.
    TTaskResult SaveHeader(const TRegisterHeaderInput& in);
    // Arrivals link or change, departures link, terminations terminate or change.
    TTaskResult SaveAnimal(const TRegisterAnimalInput& in);
    // After a Yes; refused while an animal is linked.
    TTaskResult DeleteHeader(int registerNo);
    // After a Yes; refused when the animal has moved on since.
    TTaskResult DeleteAnimal(const TRemoveLinkInput& in);
    // Closes an open register (offering another upload when it was sent), or
    // reopens a closed one (warning twice, with the affected animals' list,
    // when some have moved on since).
    TTaskResult OpenClose(const TOpenCloseInput& in);
    // Offers the counterpart's animals that are active nowhere; links them to
    // the management herd chosen.
    TTaskResult AutoLink(const TAutoLinkInput& in);
    // The register file of the counterpart: chosen, checked, confirmed and
    // (arrivals) given a management herd, breed and class; every animal
    // through the movement rules, all or nothing.
    TTaskResult ImportFile(const TImportFileInput& in);
    void ExportFile(const TExportFileInput& in);
    void ExportWeights(int registerNo, const QString& folder);
    // One average weight, entered as a total, for every movement on the register.
    TTaskResult BatchWeights(int registerNo, const QDate& movementDate);

    // --- Field checks: reads outside any transaction ---------------------------
    // The reference entered: a herd other than the own one ("From and to Herds
    // must be different!") or an establishment. Only an identifier of eight
    // characters is looked up.
    bool ReferenceValid(bool byHerd, const QString& id, const QString& ownHerdId);
    // The permit check, when the permit field is left (`leaving`) and at Save;
    // a permit another register holds is refused with its warning.
    TPermitField CheckPermitField(const QString& permit, const QString& herdId, int excludeRegister,
                                  bool leaving);
    // Leaving an arrival's tag field: the check digit, then an animal
    // terminated or active on another establishment cannot arrive.
    TFieldCheck ArrivalTagLeft(const QString& tag, const QString& estabCde);
    // The animal active in the herd with the tag (found false when none, or
    // when it cannot be read: the engine's text shown).
    TLinkedAnimal HerdAnimal(const QString& tag, const TRegisterHerd& herd);
    // Leaving the tag field of a departure or termination: the check digit,
    // then an animal active in the herd.
    TFieldCheck HerdTagLeft(const QString& tag, const TRegisterHerd& herd);

private:
    enum class Step { Done, Stop, Fail };
    TTaskOutcome run(const std::function<Step()>& work);
    std::optional<TListEntries> camps(const TRegisterHerd& herd, const char* noneMessage);

    TdmGlobal& dm_;
    MovementService movements_;
};

}  // namespace oxr
