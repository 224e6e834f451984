/*
 * Tests TdmGlobal's generic record helpers against two fresh database files in a temporary folder.
 * Covered are the where-clause and field-list builders, GEN_KEY, INS_REC, GET_REC, REC_EXIST,
 * DEL_REC and UPD_REC. The tests check the exact SQL these helpers leave in SQLQ or USQLQ, their
 * sentinel returns and their error-log files. Further tests cover rollback through TTransaction,
 * statement reuse in loops, and the clock callbacks.
 */
#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "TTransaction.h"
#include "dGlobal.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace oxr;

namespace {

using L = QStringList;

// Members are built in declaration order and destroyed in reverse, so dm closes its connections
// before tmp deletes the folder.
class GenericOps : public ::testing::Test {
protected:
    void SetUp() override {
        FbDatabase::CreateDatabase(tmp.file("OXRKBV.FDB"));
        FbDatabase::CreateDatabase(tmp.file("STATIC.FDB"));
        // The bare file names resolve against the current directory that tmp has just set.
        ASSERT_TRUE(dm.Connect("OXRKBV.FDB", "STATIC.FDB"));
        dm.SQLMain.Exec(
            "CREATE TABLE ANIMAL (ANIMAL_NO INTEGER NOT NULL PRIMARY KEY, TAG_NO VARCHAR(9), "
            "ESTAB_CDE VARCHAR(10), REMARK VARCHAR(40), TAG_DATE DATE)");
        // ANIMAL exists only in the main database and LIT_SB only in the static one, so a wrong
        // database choice makes a query fail.
        dm.SQLLookup.Exec("CREATE TABLE LIT_SB (SB_CDE VARCHAR(10) NOT NULL PRIMARY KEY, SB_EDI INTEGER)");
    }
    void addAnimal(int no, const char* tag, const char* estab) {
        dm.SQLMain.Exec("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE) VALUES (:N, :T, :E)",
                        {{"N", no}, {"T", tag}, {"E", estab}});
    }
    int animals() {
        return static_cast<int>(dm.SQLMain.Exec("SELECT COUNT(*) FROM ANIMAL").rows[0][0].toInt());
    }

    test::TempFolder tmp;
    ScopedScriptedDialogs dialogs;
    TdmGlobal dm;
};

TEST(GenericHelpers, WhereClauseFieldNamesAndValidParams) {
    EXPECT_EQ(TdmGlobal::GenWhereClause(Variant::List({"TAG_NO", "ESTAB_CDE"})),
              "WHERE TAG_NO = :TAG_NO AND ESTAB_CDE = :ESTAB_CDE ");
    // A leading "!" turns the condition into <>. A list ends with a trailing space, while a single
    // name (the next-but-one case) does not.
    EXPECT_EQ(TdmGlobal::GenWhereClause(Variant::List({"!ANIMAL_NO", "TAG_NO"})),
              "WHERE ANIMAL_NO <> :ANIMAL_NO AND TAG_NO = :TAG_NO ");
    EXPECT_EQ(TdmGlobal::GenWhereClause(Variant::List({"TAG_NO"})), "WHERE TAG_NO = :TAG_NO ");
    EXPECT_EQ(TdmGlobal::GenWhereClause("TAG_NO"), "WHERE TAG_NO = :TAG_NO");
    // A Null field list gives no clause at all.
    EXPECT_EQ(TdmGlobal::GenWhereClause(Variant()), "");
    EXPECT_EQ(TdmGlobal::FieldNames(false, Variant::List({"A", "B"})), "A, B");
    EXPECT_EQ(TdmGlobal::FieldNames(true, Variant::List({"A", "B"})), ":A, :B");

    EXPECT_TRUE(TdmGlobal::ValidParams("A", 1));
    EXPECT_TRUE(
        TdmGlobal::ValidParams(Variant::List({"A"}), Variant::List({1, 2})));  // one element never rejected
    EXPECT_TRUE(TdmGlobal::ValidParams(Variant::List({"A", "B"}), Variant::List({1, 2})));
    EXPECT_FALSE(TdmGlobal::ValidParams(Variant::List({"A", "B"}), Variant::List({1})));
    // A list of names with a scalar value is rejected.
    EXPECT_FALSE(TdmGlobal::ValidParams(Variant::List({"A", "B"}), 1));
}

TEST_F(GenericOps, GenKey) {
    // This database has no key sequences: keys as older programs made them.
    EXPECT_EQ(dm.GEN_KEY(" animal ", "animal_no ", Variant(), Variant(), 0), 1);
    addAnimal(41, "100000019", "E1");
    addAnimal(7, "100000027", "E2");
    // The key is the highest key plus one, not a row count: max 41 gives 42.
    EXPECT_EQ(dm.GEN_KEY("ANIMAL", "ANIMAL_NO", Variant(), Variant(), 0), 42);
    // Only rows with ESTAB_CDE E2 count: max 7 gives 8.
    EXPECT_EQ(dm.GEN_KEY("ANIMAL", "ANIMAL_NO", "ESTAB_CDE", "E2", 0), 8);
    EXPECT_EQ(dm.SQLQ.SQL, (L{"SELECT MAX(ANIMAL_NO) AS ID FROM ANIMAL ", "WHERE ESTAB_CDE = :ESTAB_CDE"}));
    // No row matches both conditions, so the maximum is Null and the key is 1.
    EXPECT_EQ(dm.GEN_KEY("ANIMAL", "ANIMAL_NO", Variant::List({"ESTAB_CDE", "TAG_NO"}),
                         Variant::List({"E2", "X"}), 0),
              1);
    // Invalid arguments and a failing query both give 0, which callers treat as a failed write.
    EXPECT_EQ(dm.GEN_KEY("ANIMAL", "ANIMAL_NO", Variant::List({"ESTAB_CDE", "TAG_NO"}), "E2", 0), 0);
    EXPECT_EQ(dm.GEN_KEY("NO_SUCH_TABLE", "ANIMAL_NO", Variant(), Variant(), 0), 0);
    // DB 1 is the static database; another value keeps the previous connection.
    EXPECT_EQ(dm.GEN_KEY("LIT_SB", "SB_EDI", Variant(), Variant(), 1), 1);
    EXPECT_EQ(dm.GEN_KEY("LIT_SB", "SB_EDI", Variant(), Variant(), 7), 1);
    // Value 7 kept the static connection from the calls above, which has no ANIMAL table, so the
    // query fails and gives 0.
    EXPECT_EQ(dm.GEN_KEY("ANIMAL", "ANIMAL_NO", Variant(), Variant(), 7), 0);
}

// Two workstations taking keys at once, each in its own open transaction,
// never get the same one; a key is past every committed row, also one
// written with a key of its own.
TEST_F(GenericOps, KeysFromTheKeySequenceNeverCollideAcrossWorkstations) {
    // Once this sequence exists, GEN_KEY takes keys from it instead of from the maximum.
    dm.SQLMain.Exec("CREATE SEQUENCE SEQ_ANIMAL_NO");
    TdmGlobal other;
    ASSERT_TRUE(other.Connect("OXRKBV.FDB", "STATIC.FDB"));
    dm.SQLMain.StartTransaction();
    other.SQLMain.StartTransaction();
    const int mine = dm.GEN_KEY("ANIMAL", "ANIMAL_NO", Variant(), Variant(), 0);
    addAnimal(mine, "100000019", "E1");
    // Reading the maximum here would miss dm's uncommitted row; the sequence is what keeps the two
    // keys apart.
    const int theirs = other.GEN_KEY("ANIMAL", "ANIMAL_NO", Variant(), Variant(), 0);
    ASSERT_NE(mine, theirs);
    other.SQLMain.Exec("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO) VALUES (:N, '100000027')", {{"N", theirs}});
    other.SQLMain.Commit();
    dm.SQLMain.Commit();
    EXPECT_EQ(animals(), 2);

    addAnimal(500, "100000035", "E1");
    EXPECT_EQ(other.GEN_KEY("ANIMAL", "ANIMAL_NO", Variant(), Variant(), 0), 501);
    // After a committed row with its own key of 500, the next keys continue past it in order
    // across both attachments.
    EXPECT_EQ(dm.GEN_KEY("ANIMAL", "ANIMAL_NO", Variant(), Variant(), 0), 502);
}

TEST_F(GenericOps, InsertExactSqlAndFailures) {
    // The lowercase table name appears uppercased in the generated INSERT.
    EXPECT_TRUE(dm.INS_REC("animal", Variant::List({"ANIMAL_NO", "TAG_NO", "TAG_DATE"}),
                           Variant::List({1, "100000019", QDate(2024, 5, 1)}), 0));
    EXPECT_EQ(dm.USQLQ.SQL, (L{"INSERT INTO ANIMAL ", "(ANIMAL_NO, TAG_NO, TAG_DATE) ",
                               "VALUES (:ANIMAL_NO, :TAG_NO, :TAG_DATE)"}));
    EXPECT_TRUE(dm.INS_REC("LIT_SB", "SB_CDE", "AB12", 1));
    EXPECT_EQ(dm.USQLQ.SQL, (L{"INSERT INTO LIT_SB ", "(SB_CDE) ", "VALUES (:SB_CDE)"}));

    // Lists of different lengths: False, nothing touched, no log written.
    EXPECT_FALSE(dm.INS_REC("ANIMAL", Variant::List({"ANIMAL_NO", "TAG_NO"}), Variant::List({2}), 0));
    // The leading-space log file is absent, so the check failed before any statement ran.
    EXPECT_FALSE(QFile::exists(tmp.file(" SQL Error Log.txt")));
    EXPECT_EQ(animals(), 1);

    // A one-element list adds no column list, so the statement fails.
    EXPECT_FALSE(dm.INS_REC("ANIMAL", Variant::List({"ANIMAL_NO"}), Variant::List({3}), 0));
    // Only the first SQL line is built, and that incomplete statement fails.
    EXPECT_EQ(dm.USQLQ.SQL, (L{"INSERT INTO ANIMAL "}));
    EXPECT_EQ(animals(), 1);
}

TEST_F(GenericOps, FailedInsertWritesBothLogsByteForByte) {
    ASSERT_TRUE(dm.INS_REC("ANIMAL", Variant::List({"ANIMAL_NO", "TAG_NO"}), Variant::List({7, "X"}), 0));
    // Key 7 now exists, so the same insert fails on the primary key and writes both logs.
    EXPECT_FALSE(dm.INS_REC("ANIMAL", Variant::List({"ANIMAL_NO", "TAG_NO"}), Variant::List({7, "X"}), 0));
    EXPECT_EQ(tmp.read(" SQL Error Log.txt"),
              "INSERT INTO ANIMAL \r\n(ANIMAL_NO, TAG_NO) \r\nVALUES (:ANIMAL_NO, :TAG_NO)\r\n7\r\nX\r\n");
    EXPECT_EQ(tmp.read("SQL Error Log.txt"),
              "INSERT INTO ANIMAL \r\n(ANIMAL_NO, TAG_NO) \r\nVALUES (:ANIMAL_NO, :TAG_NO)\r\n7, X,");
    // Dates go in their whole-number (day count) form; each failure replaces the files.
    EXPECT_FALSE(dm.INS_REC("ANIMAL", Variant::List({"ANIMAL_NO", "TAG_DATE"}),
                            Variant::List({7, QDate(1900, 1, 1)}), 0));
    // The date 1 Jan 1900 is logged as day count 2.
    EXPECT_TRUE(tmp.read("SQL Error Log.txt").endsWith("\r\n7,2,"));
    // The X from the earlier failure is gone because each failure replaces the file.
    EXPECT_FALSE(tmp.read(" SQL Error Log.txt").contains("X"));
}

TEST_F(GenericOps, GetRec) {
    addAnimal(1, "100000019", "E1");
    addAnimal(2, "100000027", "E1");
    // A single column gives its value directly, not an array.
    EXPECT_EQ(dm.GET_REC("animal", "ANIMAL_NO", 2, "TAG_NO", 0), Variant("100000027"));
    EXPECT_EQ(dm.USQLQ.SQL, (L{"SELECT TAG_NO ", "FROM ANIMAL ", "WHERE ANIMAL_NO = :ANIMAL_NO"}));

    Variant all =
        dm.GET_REC("ANIMAL", Variant::List({"ANIMAL_NO", "ESTAB_CDE"}), Variant::List({1, "E1"}), "*", 0);
    ASSERT_TRUE(all.isArray());
    EXPECT_EQ(all.lowBound(), 1);
    // "*" gives a 1-based array over all five columns in table order, so element 4 is the Null
    // REMARK.
    EXPECT_EQ(all.highBound(), 5);
    EXPECT_EQ(all[1], Variant(1));
    EXPECT_EQ(all[2], Variant("100000019"));
    EXPECT_TRUE(all[4].isNull());

    Variant two = dm.GET_REC("ANIMAL", "ANIMAL_NO", 2, Variant::List({"TAG_NO", "ESTAB_CDE"}), 0);
    EXPECT_EQ(dm.USQLQ.SQL.first(), "SELECT TAG_NO, ESTAB_CDE ");
    EXPECT_EQ(two[1], Variant("100000027"));
    EXPECT_EQ(two[2], Variant("E1"));

    EXPECT_TRUE(dm.GET_REC("ANIMAL", "ANIMAL_NO", 1, "REMARK", 0).isNull());         // a Null column
    // A missing row gives the text "NULL", which is not a Null Variant, so callers must compare
    // against the text.
    EXPECT_EQ(dm.GET_REC("ANIMAL", "ANIMAL_NO", 99, "TAG_NO", 0), Variant("NULL"));  // no row: the text
    EXPECT_EQ(dm.GET_REC("ANIMAL", Variant::List({"ANIMAL_NO", "TAG_NO"}), 1, "TAG_NO", 0),
              Variant("Call Error"));
    // Mismatched parameters give "Call Error"; a failing query gives "Exe Error".
    EXPECT_EQ(dm.GET_REC("ANIMAL", "ANIMAL_NO", 1, "NO_COLUMN", 0), Variant("Exe Error"));
}

TEST_F(GenericOps, RecExistCountsWithInequalityPrefix) {
    addAnimal(1, "100000019", "E1");
    addAnimal(2, "100000019", "E2");
    addAnimal(3, "100000027", "E1");
    EXPECT_EQ(dm.REC_EXIST("ANIMAL", Variant(), Variant(), 0), 3);
    // With Null lists, the where line stays in SQL as an empty string.
    EXPECT_EQ(dm.SQLQ.SQL, (L{"SELECT COUNT(*) AS CNT ", "FROM ANIMAL ", ""}));
    EXPECT_EQ(
        dm.REC_EXIST("ANIMAL", Variant::List({"TAG_NO", "!ANIMAL_NO"}), Variant::List({"100000019", 1}), 0),
        1);
    // "!ANIMAL_NO" is bound to the ANIMAL_NO parameter, so the inequality takes the value 1.
    EXPECT_EQ(dm.SQLQ.SQL.last(), "WHERE TAG_NO = :TAG_NO AND ANIMAL_NO <> :ANIMAL_NO ");
    EXPECT_EQ(dm.REC_EXIST("ANIMAL", "TAG_NO", "999", 0), 0);
    // -1 means the names and values don't pair up; -2 (the next line) means the query failed.
    EXPECT_EQ(dm.REC_EXIST("ANIMAL", Variant::List({"TAG_NO", "ESTAB_CDE"}), Variant::List({"1"}), 0), -1);
    EXPECT_EQ(dm.REC_EXIST("NO_TABLE", Variant(), Variant(), 0), -2);
}

TEST_F(GenericOps, DelRec) {
    addAnimal(1, "100000019", "E1");
    addAnimal(2, "100000027", "E1");
    addAnimal(3, "100000035", "E2");
    // Success is 1 whatever the number of rows deleted.
    EXPECT_EQ(dm.DEL_REC("ANIMAL", "ANIMAL_NO", 99, 0), 1);  // no match still 1
    EXPECT_EQ(dm.USQLQ.SQL, (L{"DELETE FROM ANIMAL ", "WHERE ANIMAL_NO = :ANIMAL_NO"}));
    EXPECT_EQ(
        dm.DEL_REC("ANIMAL", Variant::List({"ESTAB_CDE", "TAG_NO"}), Variant::List({"E1", "100000019"}), 0),
        1);
    EXPECT_EQ(animals(), 2);
    EXPECT_EQ(dm.DEL_REC("ANIMAL", Variant::List({"ESTAB_CDE", "TAG_NO"}), "E1", 0), -1);
    EXPECT_EQ(dm.DEL_REC("NO_TABLE", Variant(), Variant(), 0), -2);
    // A Null list builds no WHERE, so every row goes.
    EXPECT_EQ(dm.DEL_REC("ANIMAL", Variant(), Variant(), 0), 1);  // Null list: every row
    EXPECT_EQ(animals(), 0);
}

TEST_F(GenericOps, UpdRecUsesThePrefixedSetParameters) {
    addAnimal(1, "100000019", "E1");
    addAnimal(2, "100000027", "E1");
    EXPECT_TRUE(dm.UPD_REC("ANIMAL", Variant::List({"ESTAB_CDE", "REMARK"}), Variant::List({"E9", "moved"}),
                           "ESTAB_CDE", "E1", 0));
    // The U prefix on SET parameters lets ESTAB_CDE take a new value and a filter value in the
    // same statement.
    EXPECT_EQ(dm.USQLQ.SQL, (L{"UPDATE ANIMAL ", "SET ESTAB_CDE = :UESTAB_CDE , REMARK = :UREMARK ",
                               "WHERE ESTAB_CDE = :ESTAB_CDE"}));
    EXPECT_EQ(dm.REC_EXIST("ANIMAL", "ESTAB_CDE", "E9", 0), 2);
    EXPECT_TRUE(dm.UPD_REC("ANIMAL", "REMARK", "one", "ANIMAL_NO", 2, 0));
    EXPECT_EQ(dm.USQLQ.SQL, (L{"UPDATE ANIMAL ", "SET REMARK = :UREMARK", "WHERE ANIMAL_NO = :ANIMAL_NO"}));
    EXPECT_EQ(dm.GET_REC("ANIMAL", "ANIMAL_NO", 2, "REMARK", 0), Variant("one"));
    // Matching no row still counts as success.
    EXPECT_TRUE(dm.UPD_REC("ANIMAL", "REMARK", "none", "ANIMAL_NO", 77, 0));  // no match is still True

    EXPECT_FALSE(dm.UPD_REC("ANIMAL", Variant::List({"A", "B"}), "x", "ANIMAL_NO", 1, 0));
    // TAG_NO is VARCHAR(9), so ten characters fail at execution.
    EXPECT_FALSE(dm.UPD_REC("ANIMAL", "TAG_NO", "1234567890", "ANIMAL_NO", 1, 0));  // too long for the column
    EXPECT_EQ(
        tmp.read(" SQL Error Log.txt"),
        "UPDATE ANIMAL \r\nSET TAG_NO = :UTAG_NO\r\nWHERE ANIMAL_NO = :ANIMAL_NO\r\n1234567890\r\nEnd!\r\n");
    // A failed update writes only the leading-space log, which ends with "End!".
    EXPECT_FALSE(QFile::exists(tmp.file("SQL Error Log.txt")));
}

TEST_F(GenericOps, UnknownParameterNameEscapesToTheCaller) {
    // Only REC_EXIST binds "!NAME" as NAME; elsewhere the name is unknown.
    EXPECT_THROW(dm.DEL_REC("ANIMAL", Variant::List({"!ANIMAL_NO", "TAG_NO"}), Variant::List({1, "x"}), 0),
                 FbError);
}

TEST_F(GenericOps, RollbackLeavesNothingHalfWritten) {
    {
        TTransaction guard(dm.SQLMain);
        ASSERT_TRUE(guard.Begin());
        EXPECT_TRUE(dm.INS_REC("ANIMAL", Variant::List({"ANIMAL_NO", "TAG_NO"}), Variant::List({1, "A"}), 0));
        EXPECT_FALSE(
            dm.INS_REC("ANIMAL", Variant::List({"ANIMAL_NO", "TAG_NO"}), Variant::List({1, "B"}), 0));
        // The caller stops at the failure; the guard rolls back.
    }
    // Leaving the scope without Commit ended the transaction, taking the first row with it.
    EXPECT_FALSE(dm.SQLMain.InTransaction());
    EXPECT_EQ(animals(), 0);
}

TEST_F(GenericOps, InsertInALoopIsPreparedOnce) {
    const int before = dm.SQLMain.prepareCount;
    dm.SQLMain.StartTransaction();
    for (int i = 1; i <= 200; ++i)
        ASSERT_TRUE(dm.INS_REC("ANIMAL", Variant::List({"ANIMAL_NO", "TAG_NO"}), Variant::List({i, "T"}), 0));
    dm.SQLMain.Commit();
    // The same SQL text is executed 200 times but prepared only once.
    EXPECT_EQ(dm.SQLMain.prepareCount, before + 1);
    EXPECT_EQ(animals(), 200);
}

TEST_F(GenericOps, ClockWritesOnlyAssignedPanels) {
    QString time, date;
    // With no display callbacks set, Tick changes nothing.
    dm.Tick();  // nothing assigned: nothing happens
    dm.SetTimeDisplay([&](const QString& s) { time = s; });
    dm.Tick();
    // The time panel gets HH:MM:SS; the date panel stays untouched until its own callback is set.
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(time).hasMatch()) << time.toStdString();
    EXPECT_TRUE(date.isEmpty());
    dm.SetDateDisplay([&](const QString& s) { date = s; });
    dm.Tick();
    // The date text takes the form day-month-year with a three-letter month, such as 05-Mar-2024.
    EXPECT_TRUE(QRegularExpression("^\\d\\d-[A-Z][a-z]{2}-\\d{4}$").match(date).hasMatch())
        << date.toStdString();
}

}  // namespace
