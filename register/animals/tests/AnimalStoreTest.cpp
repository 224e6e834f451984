// The animal store against a real register database: the keys of new rows,
// the numbers of history rows (a tag's movements against a row's changes),
// tag replacement and the start-up merge's renumbering.
#include "AnimalStore.h"
#include "DbFixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace oxr;

namespace {

constexpr int kLast = std::numeric_limits<int>::max();

class AnimalStoreTest : public test::DbTest {
protected:
    AnimalStoreTest() : store(dm) {}

    void animal(int no, const QString& tag, const QString& stat = "A") {
        Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ANIMAL_STAT, TAG_TYPE) VALUES (:N, :T, :S, 1)",
            {{"N", no}, {"T", tag}, {"S", stat}});
    }
    void history(int no, int seq, int type = 1) {
        Sql("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE) VALUES (:N, :S, :Y)",
            {{"N", no}, {"S", seq}, {"Y", type}});
    }
    QStringList historyOf(int no) {
        QStringList out;
        for (const auto& r :
             Sql("SELECT TRN_SEQ, TRN_TYPE FROM ANIMAL_TRN WHERE ANIMAL_NO = :N ORDER BY TRN_SEQ",
                 {{"N", no}})
                 .rows)
            out << r[0].toString() + u'/' + r[1].toString();
        return out;
    }

    TAnimalStore store;
};

// Keys come from the key's sequence, which stays past the highest key of
// the table (rows written with keys of their own, by older programs).
TEST_F(AnimalStoreTest, NewRowsTakeAKeyPastTheHighest) {
    struct Case {
        const char* name;
        std::vector<int> existing;
        int next;
    };
    const std::vector<Case> cases = {
        {"an empty register starts at 1", {}, 1},
        {"gaps are not reused", {3, 7}, 8},
        {"the last key is used up", {5, kLast}, 0},
    };
    for (const Case& c : cases) {
        Sql("DELETE FROM ANIMAL");
        for (int no : c.existing) animal(no, QString::number(100000000 + no % 1000));
        const int before = Count("ANIMAL");
        const int no =
            store.InsertAnimal({{"TAG_NO", "123456789"}, {"ANIMAL_STAT", "T"}, {"ANIMAL_TYPE", 1}});
        EXPECT_EQ(no, c.next) << c.name;
        EXPECT_EQ(Count("ANIMAL"), before + (c.next ? 1 : 0))
            << c.name << ": nothing is written without a key";
        if (!no) continue;
        const auto row =
            Sql("SELECT TAG_NO, ANIMAL_STAT, ANIMAL_TYPE, TAG_TYPE FROM ANIMAL WHERE ANIMAL_NO = :N",
                {{"N", no}})
                .rows;
        ASSERT_EQ(row.size(), 1u) << c.name;
        EXPECT_EQ(row[0][0].toString(), "123456789") << c.name;
        EXPECT_EQ(row[0][1].toString(), "T") << c.name;
        EXPECT_EQ(row[0][2].toInt(), 1) << c.name;
        EXPECT_TRUE(row[0][3].isNull()) << c.name << ": a column not given stays Null";
        // The new row is now the highest; a key handed out is never handed out again.
        EXPECT_EQ(store.NextAnimalNo(), c.next + 1) << c.name;
        EXPECT_EQ(store.NextAnimalNo(), c.next + 2) << c.name;
    }
}

// A tag's movements number on across every row of the tag (an animal that
// came back gets a new row); a change row numbers on within its own row.
TEST_F(AnimalStoreTest, MovementsNumberAcrossTheTagChangesWithinTheRow) {
    animal(1, "100000019");
    animal(2, "100000019");  // the same tag back on another stay
    animal(3, "100000027");  // another tag
    animal(4, "100000035");  // no history yet
    history(1, 1);
    history(1, 2, 3);  // a change row counts: it holds a number of the row
    history(2, 5);
    history(3, 40);
    struct Case {
        const char* name;
        int movement;  // NextMovementSeq of the row's tag
        int change;    // NextHistorySeq of the row
        int row;
        const char* tag;
    };
    const std::vector<Case> cases = {
        {"first stay", 6, 3, 1, "100000019"},
        {"second stay", 6, 6, 2, "100000019"},
        {"another tag's numbers do not count", 41, 41, 3, "100000027"},
        {"no history", 1, 1, 4, "100000035"},
        {"a tag with no row", 1, 1, 99, "100000043"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.NextMovementSeq(c.tag), c.movement) << c.name;
        EXPECT_EQ(store.NextHistorySeq(c.row), c.change) << c.name;
    }

    TAnimalTrnRow change;
    change.animalNo = 1;
    change.trnType = 2;
    change.fromRef = 7;
    change.toRef = 8;
    change.fromDescr = "Cows";
    change.toDescr = "Heifers";
    change.updDate = QDate(2026, 3, 14);
    ASSERT_TRUE(store.AppendChange(change));
    EXPECT_EQ(historyOf(1), (QStringList{"1/1", "2/3", "3/2"}));
    const auto written = Sql("SELECT FROM_REF, TO_REF, FROM_DESCR, TO_DESCR, UPD_DATE_TIME, REGISTER_NO FROM "
                             "ANIMAL_TRN WHERE ANIMAL_NO = 1 AND TRN_SEQ = 3")
                             .rows;
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0][0].toString(), "7");
    EXPECT_EQ(written[0][1].toString(), "8");
    EXPECT_EQ(written[0][2].toString(), "Cows");
    EXPECT_EQ(written[0][3].toString(), "Heifers");
    EXPECT_EQ(written[0][4].toDate(), QDate(2026, 3, 14));
    EXPECT_TRUE(written[0][5].isNull());

    // Numbers used up: nothing is written.
    history(4, kLast);
    EXPECT_EQ(store.NextMovementSeq("100000035"), 0);
    change.animalNo = 4;
    EXPECT_FALSE(store.AppendChange(change));
    EXPECT_EQ(historyOf(4), QStringList{QString::number(kLast) + "/1"});
}

// Two workstations number one animal row's history at the same moment: the
// second, after a bounded wait, takes the number after the one the first
// holds, and both rows stay.
TEST_F(AnimalStoreTest, AHistoryNumberAnotherWorkstationHoldsIsPassedOver) {
    animal(1, "100000019");
    history(1, 1);
    dm.SQLMain.lockTimeout = 1;
    test::OtherWorkstation other(tmp.file("OXRKBV.FDB"));
    other.Hold("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE) VALUES (1, 2, 1)");
    TAnimalTrnRow change;
    change.animalNo = 1;
    change.trnType = 2;
    dm.SQLMain.StartTransaction();
    EXPECT_TRUE(store.AppendChange(change));
    dm.SQLMain.Commit();
    EXPECT_FALSE(dm.SQLMain.ConcurrentWriteSeen());
    other.Commit();
    EXPECT_EQ(historyOf(1), (QStringList{"1/1", "2/1", "3/2"}));
}

TEST_F(AnimalStoreTest, AReplacedTagIsRecordedAndItsPlaceholderGoes) {
    animal(1, "100000019");
    animal(2, "100000027", "T");  // the new tag, registered and never applied
    animal(3, "100000035", "T");  // another registered tag
    store.ReplaceTag(1, "100000019", "100000027", "03-14-2026");
    const auto rows = Sql("SELECT ANIMAL_NO, TAG_NO FROM ANIMAL ORDER BY ANIMAL_NO").rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].toInt(), 1);
    EXPECT_EQ(rows[0][1].toString(), "100000027");
    EXPECT_EQ(rows[1][0].toInt(), 3);
    const auto repl = Sql("SELECT OLD_TAG, ANIMAL_NO, NEW_TAG, REPL_DATE, UP_LOAD_RUN FROM TAG_REPL").rows;
    ASSERT_EQ(repl.size(), 1u);
    EXPECT_EQ(repl[0][0].toString(), "100000019");
    EXPECT_EQ(repl[0][1].toInt(), 1);
    EXPECT_EQ(repl[0][2].toString(), "100000027");
    EXPECT_EQ(repl[0][3].toDate(), QDate(2026, 3, 14));
    EXPECT_TRUE(repl[0][4].isNull()) << "not yet told to the server";
}

TEST_F(AnimalStoreTest, TheMergeNumbersTheMovedHistoryAfterTheTargetsOwn) {
    animal(1, "100000019");
    animal(2, "100000019");
    history(1, 1);
    history(1, 2);
    history(2, 1);
    history(2, 3, 2);
    store.MoveHistory(2, 1);
    EXPECT_EQ(historyOf(1), (QStringList{"1/1", "2/1", "3/1", "5/2"}));
    EXPECT_TRUE(historyOf(2).isEmpty());
    store.RenumberHistory(1, 2, store.NextHistorySeq(1));
    EXPECT_EQ(historyOf(1), (QStringList{"1/1", "3/1", "5/2", "6/1"}));
}

}  // namespace
