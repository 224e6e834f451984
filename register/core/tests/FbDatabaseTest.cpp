#include "FbDatabase.h"
#include "ProgramEnd.h"
#include "TSQLQuery.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace oxr;

namespace {

class FbDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        FbDatabase::CreateDatabase(tmp.file("T.FDB"));
        db.database = tmp.file("T.FDB");
        db.Open();
        db.Exec(
            "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(9), D DATE, W DOUBLE PRECISION, "
            "C CHAR(4), N NUMERIC(9,2))");
    }
    int count() { return static_cast<int>(db.Exec("SELECT COUNT(*) FROM T").rows[0][0].toInt()); }

    test::TempFolder tmp;
    FbDatabase db;
};

TEST_F(FbDatabaseTest, DatabaseIsDialectOneAndStatementsPrepareInDialectOne) {
    ResultSet r = db.Exec("SELECT MON$SQL_DIALECT FROM MON$DATABASE");
    EXPECT_EQ(r.rows[0][0].toInt(), 1);
    // In dialect 1 a double-quoted text is a string literal, not an identifier.
    r = db.Exec("SELECT \"abc\" FROM RDB$DATABASE");
    EXPECT_EQ(r.rows[0][0].toString(), "abc");
}

// The program's end closes its connections from the main thread; one used on
// a thread of its own is not closed under that thread's statement, also
// after it was opened again.
TEST_F(FbDatabaseTest, TheProgramsEndLeavesAConnectionOfAnotherThreadAlone) {
    FbDatabase other;
    other.database = db.database;
    LeaveOpenAtProgramEnd(other);
    other.Open();
    other.Close();
    other.Open();
    FbDatabase::CloseAll();
    EXPECT_FALSE(db.Connected());
    EXPECT_TRUE(other.Connected());
    EXPECT_EQ(other.Exec("SELECT COUNT(*) FROM T").rows[0][0].toInt(), 0);
}

TEST_F(FbDatabaseTest, TypedValuesRoundTrip) {
    TSQLQuery q("Q", &db);
    q.SQL << "INSERT INTO T (ID, NAME, D, W, C, N) VALUES (:ID, :NAME, :D, :W, :C, :N)";
    q.SetParam("ID", 1);
    q.SetParam("name", QString::fromUtf8("Öx é"));
    q.SetParam("D", QDateTime(QDate(2024, 2, 29), QTime(13, 5, 7)));
    q.SetParam("W", 412.5);
    q.SetParam("C", "AB");
    q.SetParam("N", 12.34);
    EXPECT_EQ(q.ExecSQL(), 1);
    q.SQL.clear();
    q.SQL << "INSERT INTO T (ID, NAME, D, W, C, N) VALUES (:ID, :NAME, :D, :W, :C, :N)";
    q.SetParam("ID", "2");          // text into an integer
    q.SetParam("NAME", 123456789);  // number into text
    q.SetParam("D", "12/31/2020");  // the database date text form
    q.SetParam("W", Variant());
    q.SetParam("C", Variant());
    q.SetParam("N", 3);
    q.ExecSQL();

    q.SQL.clear();
    q.SQL << "SELECT * FROM T ORDER BY ID";
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("NAME").toString(), QString::fromUtf8("Öx é"));
    EXPECT_EQ(q.FieldByName("D").toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 5, 7)));
    EXPECT_DOUBLE_EQ(q.FieldByName("W").toDouble(), 412.5);
    EXPECT_EQ(q.FieldByName("C").toString(), "AB  ");  // CHAR keeps its blanks
    EXPECT_DOUBLE_EQ(q.FieldByName("N").toDouble(), 12.34);
    q.Next();
    EXPECT_EQ(q.FieldByName("ID").kind(), Variant::Kind::Integer);
    EXPECT_EQ(q.FieldByName("NAME").toString(), "123456789");
    EXPECT_EQ(q.FieldByName("D").toDate(), QDate(2020, 12, 31));
    EXPECT_TRUE(q.FieldByName("W").isNull());
    q.Next();
    EXPECT_TRUE(q.Eof());
    EXPECT_THROW(q.FieldByName("NOPE"), FbError);
}

// The day and time numbers are decoded here, not by the client: each date
// must read back as the engine itself spells it, and stay a DateTime.
TEST_F(FbDatabaseTest, DatesReadBackAsTheEngineSpellsThem) {
    const char* texts[] = {"11/17/1858 00:00:00", "12/30/1899 00:00:00", "02/29/2000 23:59:59",
                           "03/01/2024 06:00:00", "12/31/2099 12:34:56", "01/01/1800 00:00:01"};
    int id = 0;
    for (const char* t : texts) db.Exec("INSERT INTO T (ID, D) VALUES (:ID, :D)", {{"ID", ++id}, {"D", t}});
    const ResultSet r = db.Exec(
        "SELECT D, EXTRACT(YEAR FROM D), EXTRACT(MONTH FROM D), EXTRACT(DAY FROM D), EXTRACT(HOUR FROM D), "
        "EXTRACT(MINUTE FROM D), EXTRACT(SECOND FROM D) FROM T ORDER BY ID");
    ASSERT_EQ(r.rows.size(), std::size(texts));
    for (size_t i = 0; i < r.rows.size(); ++i) {
        const auto& row = r.rows[i];
        const QDate day(row[1].toInt(), row[2].toInt(), row[3].toInt());
        const QTime time(row[4].toInt(), row[5].toInt(), static_cast<int>(row[6].toDouble()));
        EXPECT_EQ(row[0].kind(), Variant::Kind::DateTime) << texts[i];
        EXPECT_EQ(row[0].toDate(), day) << texts[i];
        EXPECT_EQ(row[0].toTime(), time) << texts[i];
        EXPECT_EQ(row[0].toDateTime(), QDateTime(day, time)) << texts[i];
        EXPECT_EQ(row[0].toDateTime().timeSpec(), Qt::LocalTime) << texts[i];
        EXPECT_EQ(row[0], Variant(QDateTime(day, time))) << texts[i];
        // What was read goes back in unchanged.
        EXPECT_EQ(db.Exec("SELECT COUNT(*) FROM T WHERE D = :D", {{"D", row[0]}}).rows[0][0].toInt(), 1)
            << texts[i];
    }
    EXPECT_EQ(r.rows[3][0].toString(), "03/01/2024 06:00:00");
    EXPECT_EQ(r.rows[1][0].toString(), "12/30/1899");
    // Milliseconds survive the round trip.
    const QDateTime ms(QDate(2024, 5, 6), QTime(7, 8, 9, 123));
    db.Exec("INSERT INTO T (ID, D) VALUES (99, :D)", {{"D", ms}});
    EXPECT_EQ(db.Exec("SELECT D FROM T WHERE ID = 99").rows[0][0].toDateTime(), ms);
    // A date that is no date goes in as none.
    db.Exec("INSERT INTO T (ID, D) VALUES (100, :D)", {{"D", QDate()}});
    EXPECT_TRUE(db.Exec("SELECT D FROM T WHERE ID = 100").rows[0][0].isNull());
}

TEST_F(FbDatabaseTest, TooLongTextIsAnErrorNotATruncation) {
    EXPECT_THROW(db.Exec("INSERT INTO T (ID, NAME) VALUES (1, :N)", {{"N", "1234567890"}}), FbError);
    EXPECT_EQ(count(), 0);
}

TEST_F(FbDatabaseTest, SameNameTwiceAndUnknownNames) {
    db.Exec("INSERT INTO T (ID, W) VALUES (:X, :X)", {{"X", 7}});
    EXPECT_EQ(db.Exec("SELECT W FROM T WHERE ID = 7").rows[0][0].toDouble(), 7.0);
    TSQLQuery q("Q", &db);
    q.SQL << "SELECT * FROM T WHERE ID = :ID";
    EXPECT_THROW(q.SetParam("OTHER", 1), FbError);
    EXPECT_THROW(q.Open(), FbError);  // :ID has no value
}

TEST_F(FbDatabaseTest, ParametersBelongToTheirTextAndDatesGoInAsMidnight) {
    TSQLQuery q("Q", &db);
    q.SQL << "INSERT INTO T (ID, D) VALUES (:ID, :D)";
    q.SetParam("id", 5);
    q.SetParam("D", QDate(2024, 3, 1));
    EXPECT_EQ(q.Param("ID").toInt(), 5);
    q.ExecSQL();
    EXPECT_EQ(db.Exec("SELECT D FROM T WHERE ID = 5").rows[0][0].toDateTime(),
              QDateTime(QDate(2024, 3, 1), QTime(0, 0)));

    // A new text keeps the values of the names it shares and nothing else.
    q.SQL.clear();
    q.SQL << "SELECT COUNT(*) FROM T WHERE ID = :ID AND D = :D2";
    EXPECT_THROW(q.Open(), FbError);  // :D2 has no value
    EXPECT_TRUE(q.Param("D").isNull());
    q.SetParam("D2", QDate(2024, 3, 1));
    q.Open();
    EXPECT_EQ(q.Field(0).toInt(), 1);
    q.ClearParams();
    EXPECT_THROW(q.Open(), FbError);
}

TEST_F(FbDatabaseTest, TransactionsCommitAndRollBack) {
    EXPECT_FALSE(db.InTransaction());
    db.StartTransaction(10);
    EXPECT_TRUE(db.InTransaction());
    EXPECT_EQ(db.TransactionId(), 10);
    db.Exec("INSERT INTO T (ID) VALUES (1)");
    db.Exec("INSERT INTO T (ID) VALUES (2)");
    // A failing statement inside the transaction, then the caller's rollback.
    EXPECT_THROW(db.Exec("INSERT INTO T (ID) VALUES (1)"), FbError);
    db.Rollback();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(count(), 0);

    db.StartTransaction();
    EXPECT_THROW(db.StartTransaction(), FbError);  // never nested
    db.Exec("INSERT INTO T (ID) VALUES (3)");
    db.Commit();
    EXPECT_EQ(count(), 1);

    // Outside a transaction each statement commits by itself: another
    // attachment sees it at once.
    db.Exec("INSERT INTO T (ID) VALUES (4)");
    FbDatabase other;
    other.database = db.database;
    other.Open();
    EXPECT_EQ(other.Exec("SELECT COUNT(*) FROM T").rows[0][0].toInt(), 2);
}

TEST_F(FbDatabaseTest, ReadCommittedSeesOtherCommitsInsideATransaction) {
    FbDatabase other;
    other.database = db.database;
    other.Open();
    db.StartTransaction();
    EXPECT_EQ(count(), 0);
    other.Exec("INSERT INTO T (ID) VALUES (9)");
    EXPECT_EQ(count(), 1);
    db.Commit();
}

TEST_F(FbDatabaseTest, PreparedStatementsAreCachedBySqlText) {
    const int before = db.prepareCount;
    for (int i = 1; i <= 50; ++i)
        db.Exec("INSERT INTO T (ID, NAME) VALUES (:ID, :NAME)", {{"ID", i}, {"NAME", "x"}});
    EXPECT_EQ(db.prepareCount, before + 1);
    // A value of another kind gets its own message layout, not another prepare.
    db.Exec("INSERT INTO T (ID, NAME) VALUES (:ID, :NAME)", {{"ID", "51"}, {"NAME", 5}});
    EXPECT_EQ(db.prepareCount, before + 1);
    EXPECT_EQ(count(), 51);
}

TEST_F(FbDatabaseTest, DdlDropsCachedStatements) {
    db.Exec("INSERT INTO T (ID) VALUES (1)");
    db.Exec("ALTER TABLE T ADD EXTRA INTEGER");
    EXPECT_EQ(db.CachedStatements(), 0u);
    db.Exec("UPDATE T SET EXTRA = 5");
    EXPECT_EQ(db.Exec("SELECT EXTRA FROM T").rows[0][0].toInt(), 5);
}

TEST(FbDatabaseOpen, MissingFileGivesTheEngineText) {
    test::TempFolder tmp;
    FbDatabase db;
    db.database = tmp.file("NOPE.FDB");
    try {
        db.Open();
        FAIL() << "opened a missing database";
    } catch (const FbError& e) {
        EXPECT_TRUE(e.message().contains("NOPE.FDB")) << e.message().toStdString();
    }
    EXPECT_FALSE(db.Connected());
}

}  // namespace
