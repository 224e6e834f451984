#pragma once
// Schemas of the register database ("OXRKBV.FDB") and the static reference
// database ("STATIC.FDB"), and their creation.
#include <QString>
#include <QStringList>

namespace oxr {

const QStringList& RegisterSchema();  // DDL statements, in order
const QStringList& RegisterTables();
const QStringList& RegisterCodeRows();  // INSERTs of the code table for a new database
const QStringList& StaticSchema();
const QStringList& StaticTables();

// Creates a new database at `path` with the schema. The file appears only
// when complete: it is built under a temporary name and renamed. Throws FbError.
// With `withCodeRows` (new databases of the program) the code table gets
// RegisterCodeRows.
void CreateRegisterDatabase(const QString& path, bool withCodeRows = false);
void CreateStaticDatabase(const QString& path);

}  // namespace oxr
