#pragma once
// The register's recurring SELECT statements, produced on demand by number.
// The library only writes text: the caller makes the lines its query's SQL,
// binds the named parameters and opens the query on the connection that
// SQLStatementDatabase names. It touches no database and keeps no state.
#include <QList>
#include <QString>
#include <QStringList>

namespace oxr {

// Statement numbers as the callers pass them. The numbers are part of every
// caller's code: never renumber; a new statement takes a new number and an
// entry in the table of uSQLStateMents.cpp.
namespace SqlStatement {
inline constexpr int Keeper_For_Estab = 1;
inline constexpr int Sb_Active = 4;
inline constexpr int Cde_Gender = 7;
inline constexpr int Breed_ = 8;
inline constexpr int Sb_Siu_Act = 9;
inline constexpr int Act_Anml = 12;
inline constexpr int Reg = 14;
inline constexpr int Register_Animals = 18;
inline constexpr int Animals_On_Register = 20;
inline constexpr int Term = 21;
inline constexpr int Anml_Class = 27;
inline constexpr int Sum_Animals = 29;
inline constexpr int LsKeep = 30;
inline constexpr int HerdLink = 31;
inline constexpr int SubHerds = 32;
inline constexpr int EstabLink = 33;
inline constexpr int Velmora_Class = 35;
inline constexpr int ProdType_ = 38;
}  // namespace SqlStatement

// Clears SQLList and appends the lines of statement SqlType, each as stored
// (most end in one blank). IntParam picks the variant or is written into the
// text in decimal, as each statement needs; IntParam2 is unused (callers pass
// 0). An unknown SqlType, or a variant a statement does not have, leaves the
// list empty, so the caller's open fails instead of running other SQL.
QStringList& BuildSQLStatements(QStringList& SQLList, int SqlType, int IntParam, int IntParam2 = 0);

// The database a statement runs on, as the generic record operations select
// it: 0 the register database (SQLMain), 1 the static database (SQLLookup);
// -1 for a number that is not a statement.
int SQLStatementDatabase(int SqlType);

// The statement's name ("Act_Anml"), empty for an unknown number.
QString SQLStatementName(int SqlType);

// Every statement number, ascending.
const QList<int>& SQLStatementNumbers();

}  // namespace oxr
