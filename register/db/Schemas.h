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

// Keys GEN_KEY makes as MAX(column) + 1 each have a descending index: the
// engine reads a maximum from a descending index only, and scans the whole
// table otherwise.
struct KeyIndex {
    const char* name;
    const char* table;
    const char* columns;  // the key column, after the columns GEN_KEY selects by
};
const std::vector<KeyIndex>& RegisterKeyIndexes();
QString CreateKeyIndexSql(const KeyIndex& index);

// Columns the start-up checks, the lists and the imports select rows by. A
// register of many years holds mostly animals long gone: without these, each
// look at the animals still here reads every row there ever was.
const std::vector<KeyIndex>& RegisterFilterIndexes();  // ascending
QString CreateFilterIndexSql(const KeyIndex& index);

// Start-up upgrade of an existing register database, run after connecting:
// creates the key and filter indexes it lacks, each in its own transaction.
// Running it again finds nothing to do. Returns the names of the indexes
// created; an index the engine refuses (for example another process made it
// at the same moment) is left for the next start. Throws FbError when the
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
