#pragma once
// Schemas of the register database ("OXRKBV.FDB") and the static reference
// database ("STATIC.FDB"), and their creation.
#include <QString>
#include <QStringList>
#include <vector>

namespace oxr {

class FbDatabase;

const QStringList& RegisterSchema();  // DDL statements, in order
const QStringList& RegisterTables();
const QStringList& RegisterCodeRows();  // INSERTs of the code table for a new database
const QStringList& StaticSchema();
const QStringList& StaticTables();

// Every key column GEN_KEY or the animal store numbers has a descending
// index: the engine reads a maximum from a descending index only, and scans
// the whole table otherwise. Keys with a sequence (KeySequences) read it to
// stay past rows written with keys of their own; TRN_SEQ is numbered per
// animal from it.
struct KeyIndex {
    const char* name;
    const char* table;
    const char* columns;  // the key column, after the columns GEN_KEY selects by
};
const std::vector<KeyIndex>& RegisterKeyIndexes();
QString CreateKeyIndexSql(const KeyIndex& index);
struct KeySequence;
QString CreateKeySequenceSql(const KeySequence& key);
// One placeholder row (ANIMAL_STAT "T", TAG_TYPE 1) per tag: two workstations
// registering one tag at once cannot both commit. Other rows index as Null,
// which a unique index lets repeat.
inline constexpr const char* kPlaceholderIndex = "IDX_ANIMAL_PLACEHOLDER";
QString CreatePlaceholderIndexSql();

// Start-up upgrade of an existing register database, run after connecting
// and on a restored database before it goes live: creates the key indexes,
// key sequences and the placeholder index it lacks, each in its own
// transaction, and raises every key sequence past its column's highest key
// (rows written by an older program). Before the placeholder index, a tag's
// surplus placeholders go (they hold nothing but the tag, and no tag with two
// could ever be applied); one that holds more keeps the index away, and the
// next start tries again.
// Running it again creates nothing. Returns the names of the indexes and
// sequences created; one the engine refuses (for example another process made
// it at the same moment) is left for the next start. Throws FbError when the
// database cannot be read.
QStringList UpgradeRegisterDatabase(FbDatabase& db);

// Creates a new database at `path` with the schema. The file appears only
// when complete: it is built under a temporary name and renamed. Throws FbError.
// With `withCodeRows` (new databases of the program) the code table gets
// RegisterCodeRows.
void CreateRegisterDatabase(const QString& path, bool withCodeRows = false);
void CreateStaticDatabase(const QString& path);

// The two database files of a data folder.
inline const QString kRegisterDatabaseFile = QStringLiteral("OXRKBV.FDB");
inline const QString kStaticDatabaseFile = QStringLiteral("STATIC.FDB");
// Makes the folder when missing and in it the register database (with its
// code rows) and the static database that are not there yet; existing files
// are never touched. Returns the paths made, in that order. Throws FbError,
// also when the folder cannot be made.
QStringList CreateMissingDatabases(const QString& folder);

}  // namespace oxr
