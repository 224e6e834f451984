#include "TTransaction.h"

#include "Dialogs.h"

namespace oxr {

TTransaction::~TTransaction() {
    if (Active()) {
        try {
            db_.Rollback();
        } catch (const FbError&) {}
    }
}

bool TTransaction::Begin(bool quiet) {
    error_.clear();
    if (db_.InTransaction()) {
        if (!quiet)
            Dialogs().MessageDlg(QStringLiteral("Cannot Post! Transaction exist!"), MsgType::Warning, mbOK);
        return false;
    }
    try {
        db_.StartTransaction(id_);
    } catch (const FbError& e) {
        error_ = e.message();
        if (!quiet) Dialogs().Error(error_);
        return false;
    }
    began_ = true;
    return true;
}

bool TTransaction::Commit() {
    if (!Active()) return false;
    try {
        db_.Commit();
        began_ = false;
        return true;
    } catch (const FbError& e) {
        error_ = e.message();
        Rollback(false);
        return false;
    }
}

void TTransaction::Rollback(bool report) {
    if (Active()) {
        try {
            db_.Rollback();
        } catch (const FbError& e) {
            if (error_.isEmpty()) error_ = e.message();
        }
    }
    began_ = false;
    if (report)
        Dialogs().MessageDlg(QStringLiteral("Post Error! Rollback occurred!"), MsgType::Warning, mbOK);
}

TransactionOutcome RunInTransaction(FbDatabase& db, const std::function<bool()>& work, bool reportRollback) {
    TTransaction t(db);
    if (!t.Begin()) return TransactionOutcome::Refused;
    bool ok = false;
    try {
        ok = work();
    } catch (const FbError&) {
        ok = false;
    }
    if (ok && t.Commit()) return TransactionOutcome::Committed;
    t.Rollback(reportRollback);
    return TransactionOutcome::RolledBack;
}

}  // namespace oxr
