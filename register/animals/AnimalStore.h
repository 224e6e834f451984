#pragma once
// The one writer of new animal rows, their history rows and tag
// replacements, whatever the caller (the movement rules, animal maintenance,
// tag registration, the imports, the start-up merge). The rules for new keys
// and history numbers live here and nowhere else: NextAnimalNo is the only
// source of ANIMAL_NO, and every TRN_SEQ comes from NextMovementSeq,
// NextHistorySeq or SeqAfter.
//
// Works inside the caller's transaction on the register connection, through
// prepared statements of its own (so a caller may go on iterating any query
// while it runs), and throws FbError when the engine fails. Callers keep
// their own checks and messages; nothing here is shown to the user.
#include "TSQLQuery.h"
#include "Variant.h"

#include <QString>
#include <utility>
#include <vector>

namespace oxr {

class TdmGlobal;

// Columns of a row as name and value, in the order they are written.
using TColumnValues = std::vector<std::pair<QString, Variant>>;

// A history row (ANIMAL_TRN). TRN_TYPE 1 is a movement on a register; 2 to 5
// are changes of class, management herd, keeper and stock brand. A column
// left Null is written as Null.
struct TAnimalTrnRow {
    int animalNo = 0;
    int trnSeq = 0;  // from NextMovementSeq, NextHistorySeq or SeqAfter
    int trnType = 1;
    Variant updDate;  // UPD_DATE_TIME
    // A movement.
    Variant registerType, registerNo, refPage;
    Variant death, postMortum, remarks;  // a termination's details
    // A change.
    Variant fromRef, toRef, fromDescr, toDescr;
};

class TAnimalStore {
public:
    explicit TAnimalStore(TdmGlobal& dm);

    // --- Keys and numbers -------------------------------------------------
    // The key of a new ANIMAL row, from its sequence (KeySource.h): above
    // every existing one and never given to another workstation. 0 when the
    // keys are used up. The one source of ANIMAL_NO.
    int NextAnimalNo();
    // The number after `highest` (0 for none yet gives 1); 0 when used up.
    static int SeqAfter(qint64 highest);
    // A movement's number: movements number on across every animal row of
    // the tag, so the new (ANIMAL_NO, TRN_SEQ) key is free on whichever row
    // of the tag it lands. 0 when used up.
    int NextMovementSeq(const QString& tag);
    // A change row's number: the animal row's own numbering. 0 when used up.
    int NextHistorySeq(int animalNo);

    // --- Writes -----------------------------------------------------------
    // A new ANIMAL row with `columns` (ANIMAL_NO is added) under the key of
    // NextAnimalNo; returns that key, or 0 when none was left (nothing written).
    int InsertAnimal(const TColumnValues& columns);
    // Writes `row` with the number it carries, or, when another workstation
    // has just written that number for the row, with the next free one.
    // Returns the number written.
    int AppendHistory(TAnimalTrnRow row);
    // Writes a change row (TRN_TYPE 2 to 5) under the next number of its
    // animal row; false when none was left (nothing written).
    bool AppendChange(TAnimalTrnRow row);
    // Animal row `animalNo` carries `newTag`; TAG_REPL records the change on
    // `date`, and a registered, never applied placeholder row of the new tag
    // goes. The caller has checked that the replacement is allowed.
    void ReplaceTag(int animalNo, const QString& oldTag, const QString& newTag, const Variant& date);

    // --- Reads that rest on the key rule (a newer row has a higher key) ------
    // The newest row of each stay with the active flag `active`: the rows of
    // one tag, keeper, establishment, stock brand and source reference.
    // Columns TAG_NO, LSKEEP_KEY, ESTAB_CDE, SB_CDE, SRC_REF, ANIMAL_NO.
    ResultSet NewestRowOfEachStay(const QString& active);

    // --- The start-up merge of duplicate rows ------------------------------
    // The history of row `from` joins row `to`, numbered on after `to`'s own.
    void MoveHistory(int from, int to);
    // History row `seq` of `animalNo` takes the number `to`.
    void RenumberHistory(int animalNo, int seq, int to);

private:
    qint64 highestHistorySeq(int animalNo);  // 0 when the row has no history

    TdmGlobal& dm_;
    void insertHistory(const TAnimalTrnRow& row);

    TSQLQuery movementSeq_, historySeq_, insert_, history_, writes_;
};

}  // namespace oxr
