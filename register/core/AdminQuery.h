#pragma once
// The administrator's query: one statement typed into the standard input
// box, run in a read-committed transaction of its own on the register
// database. "Chap Chap!!!" is shown only once it is committed; anything that
// goes wrong rolls back and shows the command's failure warning.
#include <QString>

namespace oxr {

class FbDatabase;

struct TAdminQuery {
    QString queryName;  // the query it runs on: "SQLQ" (menu), "USQLQ" (shortcut)
    QString failed;     // "Query have failed!!!" (menu), "Query have failed" (shortcut)
    // The menu command first rolls back a transaction another function left
    // open; the shortcut refuses then ("DB in Transaction. Cannot run SQL now!").
    bool discardOpen = false;
};

void RunAdminQuery(FbDatabase& db, const TAdminQuery& in);

}  // namespace oxr
