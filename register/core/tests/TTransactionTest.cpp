#include "ScriptedDialogs.h"
#include "TTransaction.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace oxr;

namespace {

struct Case {
    const char* name;
    bool openBefore;  // a transaction is already open on the connection
    bool workSucceeds;
    bool workThrows;
    TransactionOutcome outcome;
    int rowsAfter;        // rows of T once everything ended
    const char* message;  // what the user saw, "" for nothing
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class TransactionOutcomes : public ::testing::TestWithParam<Case> {};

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
        return c.workSucceeds;
    });
    EXPECT_EQ(got, c.outcome);
    if (c.openBefore) {
        EXPECT_TRUE(db.InTransaction()) << "the caller's transaction is not ours to end";
        db.Rollback();
    }
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(db.Exec("SELECT COUNT(*) FROM T").rows[0][0].toInt(), c.rowsAfter);
    EXPECT_EQ(dialogs.Messages().join("|"), QString::fromUtf8(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Table, TransactionOutcomes,
    ::testing::Values(Case{"Commits", false, true, false, TransactionOutcome::Committed, 2, ""},
                      Case{"RefusedWhileOpen", true, true, false, TransactionOutcome::Refused, 0,
                           "Cannot Post! Transaction exist!"},
                      Case{"WorkFails", false, false, false, TransactionOutcome::RolledBack, 0,
                           "Post Error! Rollback occurred!"},
                      Case{"EngineError", false, true, true, TransactionOutcome::RolledBack, 0,
                           "Post Error! Rollback occurred!"}),
    [](const auto& info) { return std::string(info.param.name); });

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
