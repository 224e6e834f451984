/*
 * Checks the translation of named SQL parameters and the Variant conversions the database layer
 * depends on. Each table case gives input SQL, the expected text with ? markers, and the parameter
 * name for each marker in order. The Variant tests cover arrays and bounds, numbers, day counts,
 * date text and the difference between Null and the text "NULL".
 */
#include "FbDatabase.h"
#include "Variant.h"

#include <gtest/gtest.h>

using namespace oxr;

TEST(NamedParams, TranslatesNamesToMarkersOutsideQuotesAndComments) {
    struct Case {
        const char* sql;
        const char* text;
        QStringList positions;
    };
    const Case cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :b", "SELECT * FROM T WHERE A = ? AND B = ?", {"A", "B"}},
        {"UPDATE T SET A = :UA WHERE A = :A OR X = :A",
         "UPDATE T SET A = ? WHERE A = ? OR X = ?",
         {"UA", "A", "A"}},
        {"SELECT 'a:b', ':NOT' FROM T WHERE C = :C", "SELECT 'a:b', ':NOT' FROM T WHERE C = ?", {"C"}},
        {"SELECT 'it''s :X' FROM T WHERE Y=:Y", "SELECT 'it''s :X' FROM T WHERE Y=?", {"Y"}},
        {"SELECT \"A:B\" FROM T -- :COMMENT\nWHERE Z = :Z_1$",
         "SELECT \"A:B\" FROM T -- :COMMENT\nWHERE Z = ?",
         {"Z_1$"}},
        {"SELECT /* :C */ 1 FROM T WHERE D=:D", "SELECT /* :C */ 1 FROM T WHERE D=?", {"D"}},
        {"SELECT 'unterminated :X", "SELECT 'unterminated :X", {}},
        {"SELECT 1 FROM T WHERE A = : A", "SELECT 1 FROM T WHERE A = : A", {}},
    };
    for (const Case& c : cases) {
        NamedSql n = TranslateNamedParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(n.text, c.text) << c.sql;
        // positions has one entry per marker, repeats included: ":UA … :A … :A" gives UA, A, A.
        EXPECT_EQ(n.positions, c.positions) << c.sql;
    }
    // names lists each distinct name once, in the order first seen.
    EXPECT_EQ(TranslateNamedParams("x :A :B :A").names, (QStringList{"A", "B"}));
}

TEST(VariantType, ConversionsAndBounds) {
    Variant list = Variant::List({"TAG_NO", "ESTAB_CDE"});
    EXPECT_TRUE(list.isArray());
    // highBound of a two-element list is 1; a scalar reports 0.
    EXPECT_EQ(list.highBound(), 1);
    EXPECT_EQ(Variant(5).highBound(), 0);
    EXPECT_EQ(Variant("12").toInt(), 12);
    bool ok = true;
    // Non-numeric text clears ok instead of throwing.
    Variant("x").toInt(&ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Variant(QDate(2020, 12, 31)).toString(), "12/31/2020");
    // Day 0 is 30 Dec 1899, so 1 Jan 1900 is 2.
    EXPECT_EQ(Variant(QDate(1900, 1, 1)).toInt(), 2);  // day count from 30 Dec 1899
    EXPECT_EQ(Variant().toString(), "");
    EXPECT_TRUE(Variant("NULL") == "NULL");
    // A Null Variant is not equal to the text "NULL".
    EXPECT_FALSE(Variant() == "NULL");
}

// A local date and time keeps its kind, text and value whether it came as a
// QDateTime or as the wall clock the database layer reads.
TEST(VariantType, LocalDateTimesCompareAndPrintAlike) {
    const QDate d(2024, 3, 31);
    const QTime t(2, 30, 15);
    const Variant wall(d, t), local(QDateTime(d, t)), utc(QDateTime(d, t, Qt::UTC));
    EXPECT_EQ(wall.kind(), Variant::Kind::DateTime);
    EXPECT_EQ(local.kind(), Variant::Kind::DateTime);
    EXPECT_EQ(utc.kind(), Variant::Kind::DateTime);
    EXPECT_EQ(wall, local);
    EXPECT_EQ(wall.toString(), "03/31/2024 02:30:15");
    EXPECT_EQ(Variant(d, QTime(0, 0)).toString(), "03/31/2024");
    EXPECT_EQ(utc.toDateTime().timeSpec(), Qt::UTC);
    EXPECT_EQ(utc.toTime(), t);
    // A UTC value and its local conversion are the same instant, so they compare equal.
    EXPECT_EQ(utc == Variant(utc.toDateTime().toLocalTime()), true);
    // toInt of a date and time keeps only the whole days and drops the time.
    EXPECT_EQ(wall.toInt(), QDate(1899, 12, 30).daysTo(d));
    // A date with a time is not equal to the bare date.
    EXPECT_FALSE(wall == Variant(d));
    EXPECT_EQ(Variant(d).toTime(), QTime(0, 0));
}
