/*
 * Runs one statement the user types into the standard input box in a transaction of its own. It
 * commits and reports success, or rolls back and shows the caller's failure text when beginning,
 * executing or committing fails.
 */
#include "AdminQuery.h"

#include "Dialogs.h"
#include "TSQLQuery.h"
#include "TTransaction.h"

namespace oxr {

void RunAdminQuery(FbDatabase& db, const TAdminQuery& in) {
    // Without `discardOpen`, an open transaction is refused before `t` exists, so nothing of it is
    // touched.
    if (db.InTransaction() && !in.discardOpen) {
        Dialogs().MessageDlg(QStringLiteral("DB in Transaction. Cannot run SQL now!"), MsgType::Warning, mbOK);
        return;
    }
    TSQLQuery q(in.queryName, &db);
    TTransaction t(db);
    // With `discardOpen`, a transaction another function left open is rolled back first.
    if (!(in.discardOpen ? t.TakeOver() : t.Begin(true))) {
        Dialogs().MessageDlg(in.failed, MsgType::Warning, mbOK);
        return;
    }
    q.Close();
    q.SQL.clear();
    q.SQL << Dialogs().InputBox(QStringLiteral("Run Admin Query"),
                                QStringLiteral("Enter the query to be executed: "), QString());
    bool ok = false;
    try {
        q.ExecSQL();
        ok = t.Commit();
    } catch (const FbError&) {}
    if (!ok) {
        t.Rollback();
        Dialogs().MessageDlg(in.failed, MsgType::Warning, mbOK);
        return;
    }
    Dialogs().MessageDlg(QStringLiteral("Chap Chap!!!"), MsgType::Warning, mbOK);
}

}  // namespace oxr
