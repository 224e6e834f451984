/*
 * Tests RunInTransaction and TTransaction on real database files. A parameterised table runs one
 * unit of work under each combination of open transaction, result, thrown error and report mode.
 * For each, it checks the outcome, that a caller's transaction is left open, the rows left in T
 * and the messages shown. Fixture tests cover TTransaction's read scope, taking over a transaction
 * left open, and rollback when an object is destroyed. The last test makes a write collide with a
 * row locked by a second attachment and expects a bounded wait and one fixed message.
 */
#include "ScriptedDialogs.h"
#include "TTransaction.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace oxr;

namespace {

// One row of the outcome table. The last two fields have defaults, so most rows use the default
// TransactionRun.
struct Case {
    const char* name;
    bool openBefore;  // a transaction is already open on the connection
    bool workSucceeds;
    bool workThrows;
    TransactionOutcome outcome;
    int rowsAfter;        // rows of T once everything ended
    const char* message;  // what the user saw, "" for nothing
    TransactionRun how{};
    bool workFailsWithReason = false;  // throws TransactionFailed{"No key left"}
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class TransactionOutcomes : public ::testing::TestWithParam<Case> {};

// Every case gets its own database. The work always inserts two rows, then may fail in a chosen
// way. Messages are joined with "|", so an empty expectation means no dialog at all.
TEST_P(TransactionOutcomes, CommitRefuseOrRollBack) {
    const Case& c = GetParam();
    test::TempFolder tmp;
    ScopedScriptedDialogs dialogs;
    FbDatabase::CreateDatabase(tmp.file("T.FDB"));
    FbDatabase db;
    db.database = tmp.file("T.FDB");
    db.Open();
    db.Exec("CREATE TABLE T (N INTEGER)");
    if (c.openBefore) db.StartTransaction();

    const TransactionOutcome got = RunInTransaction(db, [&] {
        db.Exec("INSERT INTO T VALUES (1)");
        db.Exec("INSERT INTO T VALUES (2)");
        if (c.workThrows) db.Exec("INSERT INTO NO_SUCH_TABLE VALUES (3)");
        if (c.workFailsWithReason) throw TransactionFailed{"No key left"};
        return c.workSucceeds;
    }, c.how);
    EXPECT_EQ(got, c.outcome);
    // The refused case leaves the caller's transaction open. Rolling it back here lets the row
    // count and the final InTransaction check hold for every case.
    if (c.openBefore) {
        EXPECT_TRUE(db.InTransaction()) << "the caller's transaction is not ours to end";
        db.Rollback();
    }
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(db.Exec("SELECT COUNT(*) FROM T").rows[0][0].toInt(), c.rowsAfter);
    EXPECT_EQ(dialogs.Messages().join("|"), QString::fromUtf8(c.message));
}

// With the default run, a false return or an engine error rolls back with "Post Error!".
// RollbackReport::None rolls back silently. WithReason with its second field set turns a false
// return into Declined with no dialog. A thrown TransactionFailed adds its reason after two
// carriage returns.
INSTANTIATE_TEST_SUITE_P(
    Table, TransactionOutcomes,
    ::testing::Values(Case{"Commits", false, true, false, TransactionOutcome::Committed, 2, ""},
                      Case{"RefusedWhileOpen", true, true, false, TransactionOutcome::Refused, 0,
                           "Cannot Post! Transaction exist!"},
                      Case{"WorkFails", false, false, false, TransactionOutcome::RolledBack, 0,
                           "Post Error! Rollback occurred!"},
                      Case{"EngineError", false, true, true, TransactionOutcome::RolledBack, 0,
                           "Post Error! Rollback occurred!"},
                      Case{"QuietRollback", false, false, false, TransactionOutcome::RolledBack, 0, "",
                           {RollbackReport::None}},
                      Case{"Declines", false, false, false, TransactionOutcome::Declined, 0, "",
                           {RollbackReport::WithReason, true}},
                      Case{"FailureWithItsReason", false, true, false, TransactionOutcome::RolledBack, 0,
                           "Post Error! Rollback occurred!\r\rNo key left", {RollbackReport::WithReason, true},
                           true}),
    [](const auto& info) { return std::string(info.param.name); });

// A database with a table T of one number column.
class TransactionScopes : public ::testing::Test {
protected:
    TransactionScopes() {
        FbDatabase::CreateDatabase(tmp.file("T.FDB"));
        db.database = tmp.file("T.FDB");
        db.Open();
        db.Exec("CREATE TABLE T (N INTEGER)");
    }
    // COALESCE makes an empty table give 0 instead of null.
    int sum() { return static_cast<int>(db.Exec("SELECT COALESCE(SUM(N), 0) FROM T").rows[0][0].toInt()); }

    test::TempFolder tmp;
    ScopedScriptedDialogs dialogs;
    FbDatabase db;
};

// With WithReason, the engine's own text follows the two carriage returns, so the failing table
// name is visible.
TEST_F(TransactionScopes, AnEngineFailureIsShownWithItsText) {
    const TransactionOutcome got = RunInTransaction(
        db, [&] { return db.Exec("INSERT INTO NO_SUCH_TABLE VALUES (3)").rows.empty(); },
        TransactionRun{RollbackReport::WithReason});
    EXPECT_EQ(got, TransactionOutcome::RolledBack);
    ASSERT_EQ(dialogs.Messages().size(), 1);
    EXPECT_TRUE(dialogs.Messages()[0].startsWith("Post Error! Rollback occurred!\r\r"));
    EXPECT_TRUE(dialogs.Messages()[0].contains("NO_SUCH_TABLE"));
}

// A read scope shares one transaction between reads: it begins only when the
// connection has none, leaves a caller's transaction to the caller, commits
// its own at the end and never refuses or shows anything.
TEST_F(TransactionScopes, AReadScopeStartsOnlyWhereNoneIsOpen) {
    // Never opened, so a read scope on it must stay inactive.
    FbDatabase closed;
    {
        const TTransaction reads = TTransaction::ForReads(db);
        EXPECT_TRUE(reads.Active());
        db.Exec("INSERT INTO T VALUES (1)");
        // The outer scope already holds the transaction, so this one does not start another.
        const TTransaction nested = TTransaction::ForReads(db);
        EXPECT_FALSE(nested.Active());
        const TTransaction none = TTransaction::ForReads(closed);
        EXPECT_FALSE(none.Active());
    }
    EXPECT_FALSE(db.InTransaction());
    // The insert made inside the read scope was committed when the scope ended.
    EXPECT_EQ(sum(), 1);

    db.StartTransaction();
    {
        const TTransaction reads = TTransaction::ForReads(db);
        EXPECT_FALSE(reads.Active());
    }
    EXPECT_TRUE(db.InTransaction()) << "the caller's transaction is not the scope's to end";
    db.Rollback();
    EXPECT_TRUE(dialogs.Messages().isEmpty());
}

// Taking over rolls back what another function left open, then begins.
TEST_F(TransactionScopes, TakingOverRollsBackWhatWasLeftOpen) {
    // A transaction holding one uncommitted row. TakeOver must roll it back, not adopt it, so only
    // the second insert is committed and the sum is 2.
    db.StartTransaction();
    db.Exec("INSERT INTO T VALUES (1)");
    TTransaction t(db);
    ASSERT_TRUE(t.TakeOver());
    db.Exec("INSERT INTO T VALUES (2)");
    ASSERT_TRUE(t.Commit());
    EXPECT_EQ(sum(), 2);
    EXPECT_TRUE(dialogs.Messages().isEmpty());
}

// A begun TTransaction destroyed without Commit rolls back without showing anything, so the insert
// is gone.
TEST(Transaction, AnObjectLeftUncommittedRollsBack) {
    test::TempFolder tmp;
    ScopedScriptedDialogs dialogs;
    FbDatabase::CreateDatabase(tmp.file("T.FDB"));
    FbDatabase db;
    db.database = tmp.file("T.FDB");
    db.Open();
    db.Exec("CREATE TABLE T (N INTEGER)");
    {
        TTransaction t(db);
        ASSERT_TRUE(t.Begin());
        db.Exec("INSERT INTO T VALUES (1)");
    }
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(db.Exec("SELECT COUNT(*) FROM T").rows[0][0].toInt(), 0);
    EXPECT_TRUE(dialogs.Messages().isEmpty());
}

}  // namespace

// A write that meets rows another workstation holds waits a bounded time,
// then ends with one message saying so, and nothing of it stays; whether the
// work let the engine's error through or kept it to itself. The connection
// writes again once the other workstation is done.
TEST(ConcurrentWrites, AWriteMeetingAnotherWorkstationEndsWithOneMessageAndNothingWritten) {
    test::TempFolder tmp;
    ScopedScriptedDialogs dialogs;
    FbDatabase::CreateDatabase(tmp.file("T.FDB"));
    FbDatabase db;
    db.database = tmp.file("T.FDB");
    // A lock timeout of 1 keeps the wait on the held row short.
    db.lockTimeout = 1;
    db.Open();
    db.Exec("CREATE TABLE T (N INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
    db.Exec("INSERT INTO T VALUES (1, 0)");
    // The work either lets the engine error escape or catches it and returns false. Both paths
    // must end in the same rollback and the same message.
    for (const bool errorKept : {false, true}) {
        dialogs.Clear();
        test::OtherWorkstation other(tmp.file("T.FDB"));
        // The other attachment keeps row 1 updated without committing, so the update in the work
        // must wait and then fail.
        other.Hold("UPDATE T SET V = 9 WHERE N = 1");
        auto work = [&] {
            db.Exec("INSERT INTO T VALUES (2, 2)");
            try {
                db.Exec("UPDATE T SET V = 2 WHERE N = 1");
            } catch (const FbError& e) {
                if (!errorKept) throw;
                EXPECT_TRUE(e.IsConcurrent()) << e.message().toStdString();
                return false;
            }
            return true;
        };
        EXPECT_EQ(RunInTransaction(db, work), TransactionOutcome::RolledBack);
        other.Release();
        EXPECT_EQ(dialogs.Messages(), QStringList{kConcurrentWriteMessage});
        // One row with V 0: the inserted row 2 and the update were both rolled back.
        EXPECT_EQ(db.Exec("SELECT COUNT(*), SUM(V) FROM T").rows[0], (std::vector<Variant>{1, 0}));

        dialogs.Clear();
        // After Release the same work commits. Row 2 is then deleted and V reset so the next loop
        // pass starts from the same state.
        EXPECT_EQ(RunInTransaction(db, work), TransactionOutcome::Committed);
        EXPECT_TRUE(dialogs.Messages().isEmpty());
        db.Exec("DELETE FROM T WHERE N = 2");
        db.Exec("UPDATE T SET V = 0");
    }
}
