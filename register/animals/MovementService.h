#pragma once
// The movement rules of the register: every arrival, departure and termination
// an animal makes on a register passes through here, whoever records it (the
// register window, the register file import, the reader import).
//
// Each operation works inside the caller's transaction on the register
// connection and never starts, commits or rolls one back: the caller commits
// when the result says MayCommit() and rolls back otherwise, so a refusal or
// a failed write leaves nothing of what the call wrote before it.
// Refusals are shown to the user here, through Dialogs(); a failed write shows
// nothing (the caller reports its rollback), except a modify that found its
// row gone, which names the animal.
//
// The service reads through queries of its own, so a caller may go on
// iterating any query while it runs.
#include "AnimalStore.h"
#include "TSQLQuery.h"
#include "Variant.h"

#include <QString>
#include <array>
#include <optional>

namespace oxr {

class TdmGlobal;

enum class MoveOutcome {
    Refused,   // a rule refused the movement; its message was shown
    Failed,    // a write or a read of the database failed (or no key could be made)
    Linked,    // the animal was put on the register: a movement row was written
    Changed,   // details of an animal already on the register were replaced; no movement
    Repaired,  // an inconsistent active flag was set back; the animal is NOT on the register
};

struct MoveResult {
    MoveOutcome outcome = MoveOutcome::Refused;
    QString error;  // the engine's text when outcome is Failed because of a database error

    // Whether the caller may commit what the call wrote.
    bool MayCommit() const {
        return outcome == MoveOutcome::Linked || outcome == MoveOutcome::Changed ||
               outcome == MoveOutcome::Repaired;
    }
    // Whether the animal is now on the register; imports count only these.
    bool IsLinked() const { return outcome == MoveOutcome::Linked; }
};

// What the register window holds when a termination is saved. The window maps
// its edit mode: fnAdd to Add, fnModify to Modify, anything else to Other.
struct TerminateInput {
    enum class Mode { Other, Add, Modify };
    Mode AppFunc = Mode::Other;
    QString Tag_No;      // the tag field (Add)
    QString LSKeep_Key;  // the selected herd's keeper key, establishment and stock brand (Add)
    QString Estab_cde;
    QString sb_cde;
    int Register_no = 0;  // the selected register
    int Death = 0;        // the selected termination reason's code
    QString Post_Mortum;
    QString Remarks;
    int Animal_No = 0;  // the selected linked animal (Modify)
};

// An arrival as the callers hold it. add_mode true links the tag to the
// register (Key is ignored); false replaces the details of animal row Key.
struct ArrivalInput {
    int Key = 0;
    int Prodtn_type = 0;
    int Animal_Class = 0;
    int Breed_no = 0;
    int Sub_herd_no = 0;
    int Estab_edi = 0;
    int Sb_edi = 0;
    int LsKeep_edi = 0;
    int Register_no = 0;
    QString Tag_no;
    QString permit;
    QString Estab_cde;
    QString LSKeep_Key;
    QString sb_cde;
    bool add_mode = true;
};

class MovementService {
public:
    explicit MovementService(TdmGlobal& dm);

    // Puts the animal active on establishment Estab_cde with tag Tag_No on the
    // departure register Register_no.
    MoveResult Validate_Departure(int Register_no, const QString& Tag_No, const QString& Estab_cde);

    // add_mode true: links the animal with Tag_no to the arrival register
    // Register_no (creating or reusing its animal row).
    // add_mode false: replaces the details of animal row Key; no movement is
    // written, and a row that is gone is Failed.
    // The result can be Repaired: the animal's active flag was put right but
    // the animal was not linked.
    MoveResult Validate_Arrival(const ArrivalInput& in);

    // Add: terminates the animal active in the selected herd on the selected
    // register. Modify: replaces reason, post-mortem text and remarks of the
    // selected animal's termination (Failed when it is gone). Other modes:
    // Refused, nothing shown or written. On Refused the window clears its
    // reason selection.
    MoveResult Validate_Terminate(const TerminateInput& in);

private:
    // The latest movement (highest TRN_SEQ) of an animal row.
    struct Latest {
        bool found = false;
        QString type;     // REGISTER_TYPE
        QString permit;   // the register's PERMIT_NO
        QString regStat;  // the register's REG_STAT
    };
    // Over all its registers, or with `herdId` only those of that Velmora herd.
    Latest latestMovement(int animalNo, const Variant* herdId = nullptr);

    // What a departure and a termination share once the active row is found.
    struct Leaving {
        int animalNo = 0;
        QString animalStat;
        QString tag;
        int Register_no = 0;
        QString registerType;  // "D" or "T"
        QString departedText, terminatedText;
        Variant death, postMortum, remarks;  // a termination's details
        bool allRowsOfTag = false;           // a departure ends every stay of the tag
        bool seqRead = false;                // nextSeq was read with the tag's rows
        int nextSeq = 0;                     // 0: the numbers are used up
    };
    MoveResult leave(const Leaving& l);
    MoveResult deactivate(const Leaving& l);

    MoveResult departure(int Register_no, const QString& Tag_No, const QString& Estab_cde);
    MoveResult arrival(const ArrivalInput& in);
    MoveResult terminate(const TerminateInput& in);
    MoveResult arrivalFollowUp(int animalNo, const QString& rowTag, const QString& rowActive, int Register_no,
                               const ArrivalInput& in, const QString& Tag_no);
    Variant receivingHerd(const ArrivalInput& in);

    // The rows of one tag as an arrival sees them.
    struct TagRow {
        int animalNo = 0;
        QString tag, active;
    };
    struct TagRows {
        std::optional<TagRow> active;             // the lowest active row
        std::optional<TagRow> stay;               // the latest row on the receiving establishment
        qint64 highestSeq = 0;                    // over every row of the tag; 0 when none moved
        bool departed = false;                    // a row departed on the arrival's permit
        std::array<Variant, 4> departureDetails;  // that row's BIRTH_DATE, VID, REMARK, DAM_NO
    };
    TagRows readTagRows(const QString& tag, int estabEdi, const QString& permit);
    bool refusedByLatest(int animalNo, const QString& animalStat, const QString& departedText,
                         const QString& terminatedText, QString& reference);
    MoveResult modified(bool ok, const QString& what);

    TdmGlobal& dm_;
    TSQLQuery animals_, history_, herds_, leaving_;
    TAnimalStore store_;
};

}  // namespace oxr
