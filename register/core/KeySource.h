#pragma once
// Where new keys come from when several workstations write one register.
//
// A key column listed here takes its values from a sequence of its own: the
// engine hands each value out once, outside every transaction, so two
// writers never get the same key and no writer waits for another to end.
// A key at or below the column's highest committed value (a row written by
// an older program, a restored backup, a row inserted with a key of its own)
// is never handed out: the sequence then jumps past the column's maximum.
// Keys numbered within a parent (TRN_SEQ per animal) have no sequence; the
// animal store gives them.
#include <QString>
#include <vector>

namespace oxr {

class FbDatabase;

struct KeySequence {
    const char* table;
    const char* column;
    const char* sequence;
};

// The key columns with a sequence, all in the register database. The schema
// creates the sequences and the start-up upgrade adds the ones missing
// (register/db, grep KeySequences).
const std::vector<KeySequence>& KeySequences();
// The entry for `column` of `table` (names as the engine spells them), or null.
const KeySequence* FindKeySequence(const QString& table, const QString& column);

// A new key of `key`'s column through `db`, inside or outside a transaction
// of it. 0 when the keys are used up. A database not yet upgraded (no
// sequence) gets MAX + 1. Throws FbError.
int NextKey(FbDatabase& db, const KeySequence& key);

// Raises the sequence to at least the column's highest value; never lowers
// it. Throws FbError.
void RaiseSequencePastMax(FbDatabase& db, const KeySequence& key);

}  // namespace oxr
