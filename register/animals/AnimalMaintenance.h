#pragma once
// The commands of the active-animals window that change animals: adding one
// by hand, modifying one (with its tag replacement and the history of class,
// herd, stock-brand and keeper changes), the checks run when a detail field
// is left, the batch breed, class and herd changes over the listed animals,
// and moves of listed animals onto an open departure, termination or
// inventory register.
//
// The window keeps its lists and edit mode (TfrmRecord) and hands over the
// values its detail group holds; this class keeps the form state those
// commands share (OldTag, Old_Class, ..., Dam_Number, ChangeTag,
// Hold_Birth_Date, ActionDate). Every message and question goes through
// Dialogs(). Every save, batch change and move is one transaction of its own
// on SQLMain: "Cannot Post! Transaction exist!" when one is already open,
// "Post Error! Rollback occurred!" when a write fails, nothing partial left.
// The field checks read outside any transaction and throw FbError when the
// engine fails.
#include "AnimalStore.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace oxr {

class TdmGlobal;

// The detail group as the window holds it. Numbers are those carried by the
// selected list items, -1 when a list has no selection; the texts are what
// the lists show.
struct TAnimalDetail {
    int animalNo = 0;  // the animal shown (modify)
    QString tag;       // the tag field
    QString vid;
    QString remark;
    QDate birthDate;  // null or 01/01/1900: no birth date
    QString dam;      // the dam field: the dam's tag number
    int herd = -1;    // SUB_HERD_NO
    QString herdText;
    int animalClass = -1;  // CLASS_NO
    QString classText;
    int breed = -1;     // ANML_BREED
    int prodType = -1;  // PRODTN_TYPE
    int keeper = -1;    // LSKEEP_EDI
    QString keeperText;
    int stockBrand = -1;  // SB_EDI
    QString stockBrandText;
    QString herdId;  // the "Herd ID" label: the Velmora herd a new animal joins
};

// What Modify remembers of the animal as it was shown.
struct TModifyState {
    QString OldTag;
    int Old_Class = -1, Old_Herd = -1, Old_Sb = -1, Old_Keeper = -1;
    QString Class_Descr, Herd_Descr, Sb_Descr, Keeper_Desc;
};

// Leaving the dam field: the text the field shows afterwards and whether the
// focus goes back to it.
struct TDamCheck {
    QString field;
    bool refocus = false;
};

struct TStockBrandItem {
    QString SB_CDE;
    int SB_EDI = -1;
};

enum class TSaveOutcome {
    Saved,       // committed
    Kept,        // nothing written; the window stays in its edit mode (the entry is kept)
    Refused,     // nothing written; a rule refused and the window leaves its edit mode
    RolledBack,  // a write failed: rolled back, "Post Error! Rollback occurred!" shown
};

struct TSaveResult {
    TSaveOutcome outcome = TSaveOutcome::Kept;
    int animalNo = 0;          // the animal added or modified
    bool rebuildList = false;  // a new animal or a new tag: the list build must run the query
    // Filters whose memory must be reset so the next list build queries again:
    // a change row of that kind was written.
    bool resetClass = false, resetHerd = false, resetSb = false, resetKeeper = false;
    bool LeaveEditMode() const { return outcome != TSaveOutcome::Kept; }
};

enum class TBatchKind { Breed, Class, Herd };

struct TBatchInput {
    TBatchKind kind = TBatchKind::Class;
    int newValue = 0;      // the chosen menu item's number
    QString newCaption;    // its caption
    bool fromMenu = true;  // false: not run by a menu item ("Not called by Menu Item.")
    int shownAnimal = 0;   // ANIMAL_NO of the selected row; 0 when no row is selected
    QString listText;      // the detail list's text: the shown animal's breed, class or herd
    QList<int> animals;    // ANIMAL_NO of every row of the list, in list order
    // Class and herd: the selection window in its action-date mode; nullopt
    // when it was cancelled.
    std::function<std::optional<QDate>()> askActionDate;
};

enum class TBatchOutcome {
    Stopped,     // nothing written; the window stays in its mode
    Ended,       // nothing written; the window leaves its edit mode
    Committed,   // written; reset the herd filter memory and run the list build
    RolledBack,  // "Post Error! Rollback occurred!" shown
};

struct TBatchResult {
    TBatchOutcome outcome = TBatchOutcome::Stopped;
    QList<int> changed;  // ANIMAL_NO of the animals changed
    bool LeaveEditMode() const { return outcome != TBatchOutcome::Stopped; }
};

struct TMoveInput {
    int registerNo = 0;          // the menu item's REGISTER_NO
    QString itemName;            // "DEPART", "TERMINATE" or "INVENT" followed by the number
    bool fromMenu = true;        // false: "Not called by Menu Item."
    bool herdFilterSet = false;  // the herd filter's number is 1 or more
    QList<int> animals;          // ANIMAL_NO of every row of the list, in list order
    QList<int> selected;         // indexes into animals of the selected rows
};

enum class TMoveOutcome {
    Stopped,     // nothing written: no row selected, not from a menu, or another transaction open
    Refused,     // an animal was refused with its message: none moved
    Moved,       // committed
    RolledBack,  // a write failed: "Post Error! Rollback occurred!" shown
};

struct TMoveResult {
    TMoveOutcome outcome = TMoveOutcome::Stopped;
    QList<int> moved;      // ANIMAL_NO of the animals put on the register
    QList<int> remaining;  // the list's rows afterwards (an inventory keeps every row)
    int selectIndex = -1;  // the row of `remaining` to select; -1 none
};

class TAnimalMaintenance {
public:
    explicit TAnimalMaintenance(TdmGlobal& dm);

    // --- Form state -------------------------------------------------------
    const TModifyState& State() const { return state_; }
    int Dam_Number() const { return Dam_Number_; }
    void SetDam_Number(int animalNo) { Dam_Number_ = animalNo; }  // showing an animal sets its DAM_NO
    bool ChangeTag() const { return ChangeTag_; }
    QDate Hold_Birth_Date() const { return Hold_Birth_Date_; }
    QDateTime ActionDate() const { return ActionDate_; }

    // The window was activated: an empty birth date is offered as today.
    void Activate();
    // Add began: nothing is remembered of the animal shown before.
    void BeginAdd();
    // Modify began on the animal as shown: remembers OldTag and the numbers
    // and texts of class, herd, stock brand and keeper.
    void BeginModify(const TAnimalDetail& shown);
    // Cancel: the remembered state is dropped; the window shows the animal again.
    void Cancel();

    // --- Field checks -----------------------------------------------------
    // Leaving the tag field; false: the focus goes back to it. `tag` may be
    // rewritten by the check-digit rules (a reader's form).
    bool TagFieldExit(QString& tag);
    // Add mode: whether Save may be enabled (a tag and every list selected).
    static bool SaveCheck(const TAnimalDetail& detail);
    // Leaving the dam field (the animal's own tag is `ownTag`); sets Dam_Number.
    TDamCheck DamFieldExit(const QString& damText, const QString& ownTag);
    // Choosing a keeper: the stock brands of that keeper on the establishment
    // (estabEdi -1 when none), for the detail list, which stays unselected.
    QList<TStockBrandItem> KeeperChosen(int keeperEdi, int estabEdi);
    // Choosing a stock brand in add mode: the "Herd ID" of the keeper,
    // establishment and stock brand; empty when the static data has none.
    QString StockBrandChosen(const QString& keeperKey, const QString& estabCde, const QString& sbCde);
    // Entering the birth date field: the date to show (Hold_Birth_Date when
    // it holds none). Leaving it: remembered for the next empty one.
    QDate BirthDateEnter(const QDate& shown) const;
    void BirthDateExit(const QDate& date);

    // --- Save -------------------------------------------------------------
    TSaveResult SaveAdd(const TAnimalDetail& detail);
    TSaveResult SaveModify(const TAnimalDetail& detail);

    // --- Batch changes ----------------------------------------------------
    // A batch menu opens: tells the user what it does (`listText` is the
    // detail list's text).
    void BatchMenuOpened(TBatchKind kind, const QString& listText);
    TBatchResult BatchChange(const TBatchInput& in);

    // --- Moves onto a register --------------------------------------------
    // "D", "T" or "I" from a register item's name.
    static QString RegisterTypeOfItem(const QString& itemName);
    TMoveResult MoveToRegister(const TMoveInput& in);

private:
    bool tagPassesCheckDigit(QString tag);
    int damAnimal(const QString& tag);
    bool tagUsed(const QString& tag);
    bool insertAnimal(const TAnimalDetail& detail, const QString& tag, int& animalNo);
    bool modifyWrites(const TAnimalDetail& detail, const QString& tag, TSaveResult& r);
    // A change row of the animal's history: TRN_TYPE 2 class, 3 management
    // herd, 4 stock brand, 5 keeper; from and to as reference and description.
    struct Change {
        int animalNo = 0;
        int type = 0;
        Variant fromRef;
        QString fromDescr;
        Variant toRef;
        QString toDescr;
        QString date;  // UPD_DATE_TIME
    };
    bool insertChange(const Change& c);
    QString description(TBatchKind kind, const Variant& value);
    Variant staticValue(const QString& sql, const QString& param, const Variant& value);
    Variant registerValue(const QString& sql, const QString& param, const Variant& value);

    enum class MoveStep { Moved, Refused, Failed };
    MoveStep moveOne(int animalNo, int registerNo, const QString& type);

    TdmGlobal& dm_;
    TAnimalStore store_;
    TSQLQuery main_, lookup_;
    TModifyState state_;
    int Dam_Number_ = 0;
    bool ChangeTag_ = false;
    QDate Hold_Birth_Date_;
    QDateTime ActionDate_;
};

}  // namespace oxr
