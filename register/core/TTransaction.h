#pragma once
// The one way a transaction runs on a connection.
//
// A write (the default) is never nested: Begin refuses while the connection
// already has a transaction open. What is not committed when the object ends
// is rolled back, so no path leaves a transaction open.
//
// A read scope (ForReads) lets a run of reads share one transaction: outside
// one, every statement starts and commits a transaction of its own, and those
// commits cost more than the reads. It starts one only when the connection is
// open and has none (a caller's write is left to it), never refuses, shows
// nothing, and commits what it started when it ends. It holds no lock a
// writer waits for (read committed, record versions).
#include "Dialogs.h"
#include "FbDatabase.h"

#include <QString>
#include <functional>

namespace oxr {

class TTransaction {
public:
    explicit TTransaction(FbDatabase& db, int transactionId = 10) : db_(db), id_(transactionId) {}
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;

    // A read scope on `db`, begun at once.
    static TTransaction ForReads(FbDatabase& db);

    // Tables Begin reserves for this transaction's writes
    // (FbDatabase::StartTransaction): set before Begin.
    void Reserve(const QStringList& tables) { reserved_ = tables; }

    // Starts the transaction. Refuses with "Cannot Post! Transaction exist!"
    // (shown unless `quiet`) when one is open; an engine failure shows its text.
    bool Begin(bool quiet = false);
    // Rolls back a transaction another function left open on the connection,
    // then starts this one. Shows nothing; false when the engine failed.
    bool TakeOver();
    // Commits. An engine failure rolls back, keeps its text in LastError and
    // returns false; nothing is shown.
    bool Commit();
    // Rolls back what this object began; with `report`, shows
    // "Post Error! Rollback occurred!" (ShowRollback).
    void Rollback(bool report = false);

    bool Active() const { return began_ && db_.InTransaction(); }
    const QString& LastError() const { return error_; }
    FbDatabase& Database() { return db_; }

private:
    enum class Mode { Write, Reads };
    TTransaction(FbDatabase& db, Mode mode);

    FbDatabase& db_;
    int id_;
    Mode mode_ = Mode::Write;
    bool began_ = false;
    QStringList reserved_;
    QString error_;
};

enum class TransactionOutcome {
    Committed,
    Refused,     // a transaction was already open: "Cannot Post! Transaction exist!" was shown
    RolledBack,  // the work failed, threw, or the commit failed
    Declined,    // the work declined (TransactionRun::falseDeclines): rolled back, nothing shown
};

// What `work` throws to roll everything back with a reason the user is shown
// after "Post Error! Rollback occurred!" (with RollbackReport::WithReason).
struct TransactionFailed {
    QString text;
};

enum class RollbackReport {
    None,        // nothing shown
    Message,     // "Post Error! Rollback occurred!"
    WithReason,  // the same, then the engine's text or TransactionFailed's
};

struct TransactionRun {
    RollbackReport report = RollbackReport::Message;
    // `work` returning false means the user declined or nothing is to be
    // written: rolled back quietly as Declined. Otherwise false is a failure.
    bool falseDeclines = false;
};

// What a write that met another workstation's writes shows instead of
// "Post Error! Rollback occurred!": it was rolled back whole, and doing it
// again after the other workstation is done works.
inline const QString kConcurrentWriteMessage = QStringLiteral(
    "Another workstation is changing the same records at this moment. Nothing was saved; "
    "please try again.");
void ShowConcurrentWrite();
// The message of a rollback on `db`: kConcurrentWriteMessage when another
// transaction's writes caused it, otherwise "Post Error! Rollback occurred!".
void ShowRollback(const FbDatabase& db, MsgType type = MsgType::Warning);

// Begin, then `work`; commits when it returns true. False (unless it
// declines), an FbError, TransactionFailed or a failed commit roll back and
// report as `how` says; when another transaction held the rows
// (FbDatabase::ConcurrentWriteSeen, also when `work` kept the error to
// itself), the report is kConcurrentWriteMessage alone. Refused when a
// transaction was already open.
TransactionOutcome RunInTransaction(FbDatabase& db, const std::function<bool()>& work,
                                    const TransactionRun& how);
// The same with RollbackReport::Message, or None when !reportRollback.
TransactionOutcome RunInTransaction(FbDatabase& db, const std::function<bool()>& work,
                                    bool reportRollback = true);

}  // namespace oxr
