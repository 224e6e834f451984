/*
 * Guards one transaction on an FbDatabase. began_ records that this object started it, and Active
 * also needs the connection to still hold one. A write runs Begin or TakeOver, then Commit or
 * Rollback, and the destructor rolls back whatever is left. A read scope starts in the private
 * constructor and commits in the destructor. RunInTransaction drives a write through that order
 * and chooses the message shown after a rollback.
 */
#include "TTransaction.h"

#include "Dialogs.h"

namespace oxr {

namespace {
const QString kPostError = QStringLiteral("Post Error! Rollback occurred!");
}

TTransaction TTransaction::ForReads(FbDatabase& db) {
    return TTransaction(db, Mode::Reads);
}

TTransaction::TTransaction(FbDatabase& db, Mode mode) : db_(db), id_(10), mode_(mode) {
    // Otherwise began_ stays false and the destructor leaves the connection alone.
    if (mode_ != Mode::Reads || !db_.Connected() || db_.InTransaction()) return;
    try {
        db_.StartTransaction(id_);
        began_ = true;
    } catch (const FbError&) {
        // The reads then run one by one, each showing its own failure.
    }
}

TTransaction::~TTransaction() {
    // Nothing may escape a destructor; a read scope whose commit fails is rolled back instead.
    if (!Active()) return;
    if (mode_ == Mode::Reads) {
        try {
            db_.Commit();
            return;
        } catch (const FbError&) {}
    }
    try {
        db_.Rollback();
    } catch (const FbError&) {}
}

bool TTransaction::Begin(bool quiet) {
    error_.clear();
    if (db_.InTransaction()) {
        if (!quiet)
            Dialogs().MessageDlg(QStringLiteral("Cannot Post! Transaction exist!"), MsgType::Warning, mbOK);
        return false;
    }
    try {
        db_.StartTransaction(id_, reserved_);
    } catch (const FbError& e) {
        error_ = e.message();
        if (!quiet) Dialogs().Error(error_);
        return false;
    }
    began_ = true;
    return true;
}

bool TTransaction::TakeOver() {
    if (db_.InTransaction()) {
        try {
            db_.Rollback();
        } catch (const FbError& e) {
            error_ = e.message();
            return false;
        }
    }
    return Begin(true);
}

bool TTransaction::Commit() {
    if (!Active()) return false;
    try {
        db_.Commit();
        began_ = false;
        return true;
    } catch (const FbError& e) {
        error_ = e.message();
        // Rollback keeps the commit's text, because it stores its own text only into an empty
        // error_.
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
    // Cleared even when nothing was active; with report, the message is shown either way.
    began_ = false;
    if (report) ShowRollback(db_);
}

void ShowConcurrentWrite() {
    Dialogs().MessageDlg(kConcurrentWriteMessage, MsgType::Warning, mbOK);
}

void ShowRollback(const FbDatabase& db, MsgType type) {
    if (db.ConcurrentWriteSeen())
        ShowConcurrentWrite();
    else
        Dialogs().MessageDlg(kPostError, type, mbOK);
}

TransactionOutcome RunInTransaction(FbDatabase& db, const std::function<bool()>& work,
                                    const TransactionRun& how) {
    TTransaction t(db);
    if (!t.Begin()) return TransactionOutcome::Refused;
    QString reason;
    // Other exception types pass on; t's destructor then rolls back and nothing is shown.
    try {
        if (work()) {
            if (t.Commit()) return TransactionOutcome::Committed;
            reason = t.LastError();
        } else if (how.falseDeclines) {
            t.Rollback(false);
            return TransactionOutcome::Declined;
        }
    } catch (const FbError& e) {
        reason = e.message();
    } catch (const TransactionFailed& e) {
        reason = e.text;
    }
    // Reached after a failed commit, a throw, or false without falseDeclines; the last leaves the
    // reason empty.
    t.Rollback(false);
    // Checked before the reason, so a concurrent write shows its own message alone.
    if (db.ConcurrentWriteSeen()) {
        if (how.report != RollbackReport::None) ShowConcurrentWrite();
        return TransactionOutcome::RolledBack;
    }
    QString text = kPostError;
    // With WithReason and a reason of ' lock conflict ', the post error, two carriage returns and
    // 'lock conflict' are shown.
    if (how.report == RollbackReport::WithReason && !reason.trimmed().isEmpty())
        text += QStringLiteral("\r\r") + reason.trimmed();
    if (how.report != RollbackReport::None) Dialogs().MessageDlg(text, MsgType::Warning, mbOK);
    return TransactionOutcome::RolledBack;
}

TransactionOutcome RunInTransaction(FbDatabase& db, const std::function<bool()>& work, bool reportRollback) {
    return RunInTransaction(db, work,
                            TransactionRun{reportRollback ? RollbackReport::Message : RollbackReport::None});
}

}  // namespace oxr
