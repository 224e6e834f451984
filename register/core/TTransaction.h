#pragma once
// The one way a multi-row write runs on a connection. Never nested: Begin
// refuses while the connection already has a transaction open. What is not
// committed when the object ends is rolled back, so no path leaves a
// transaction open.
#include "FbDatabase.h"

#include <functional>

namespace oxr {

class TTransaction {
public:
    explicit TTransaction(FbDatabase& db, int transactionId = 10) : db_(db), id_(transactionId) {}
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;

    // Starts the transaction. Refuses with "Cannot Post! Transaction exist!"
    // (shown unless `quiet`) when one is open; an engine failure shows its text.
    bool Begin(bool quiet = false);
    // Commits. An engine failure rolls back, keeps its text in LastError and
    // returns false; nothing is shown.
    bool Commit();
    // Rolls back what this object began; with `report`, shows
    // "Post Error! Rollback occurred!".
    void Rollback(bool report = false);

    bool Active() const { return began_ && db_.InTransaction(); }
    const QString& LastError() const { return error_; }
    FbDatabase& Database() { return db_; }

private:
    FbDatabase& db_;
    int id_;
    bool began_ = false;
    QString error_;
};

enum class TransactionOutcome { Committed, Refused, RolledBack };

// Begin, then `work`; commits when it returns true, otherwise (false, an
// FbError, or a failed commit) rolls back and, with `reportRollback`, shows
// "Post Error! Rollback occurred!".
TransactionOutcome RunInTransaction(FbDatabase& db, const std::function<bool()>& work,
                                    bool reportRollback = true);

}  // namespace oxr
