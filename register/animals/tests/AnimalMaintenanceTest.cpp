// Animal maintenance against a real register database: what the detail group
// holds in, the messages shown and the rows written out.
#include "AnimalMaintenance.h"
#include "DbFixture.h"
#include "uGlobFunc.h"

#include <gtest/gtest.h>

using namespace oxr;

namespace {

using Row = std::vector<Variant>;
using Rows = std::vector<Row>;

// Keeper K1 (EDI 301) on establishment E1 (EDI 101) with stock brands SB1
// (EDI 201, herd H1) and SB2 (EDI 202, herd H2); keeper K2 (EDI 302). Classes
// 1 "Cows", 2 "Heifers", 3 "Bulls"; management herds 1 "Camp A", 2 "Camp B".
class MaintenanceTest : public test::DbTest {
protected:
    // The constructor runs after `now` has pinned the clock to 14 Mar 2026 10:30, because `now` is
    // declared before `m`. Every date the cases expect comes from this value, such as a TAG_DATE
    // of 10:30 on that day and an UPD_DATE_TIME of that day at midnight.
    MaintenanceTest() : now(QDateTime(QDate(2026, 3, 14), QTime(10, 30))), m(dm) {
        // Each LIT_HERD row ties keeper K1 and establishment E1 to one stock brand.
        // StockBrandChosen resolves a herd from these rows, so (K1, E1, SB2) gives H2.
        // KeeperChosen lists SB1 and SB2 for keeper 301 and nothing for 302. Breeds 9 and 10 are
        // the two ends of the breed batch change.
        for (
            const char* sql :
            {"INSERT INTO LIT_HERD (HERD_ID, HERD_EDI, LSKEEP_KEY, ESTAB_CDE, SB_CDE) VALUES ('H1', 1, 'K1', "
             "'E1', 'SB1')",
             "INSERT INTO LIT_HERD (HERD_ID, HERD_EDI, LSKEEP_KEY, ESTAB_CDE, SB_CDE) VALUES ('H2', 2, 'K1', "
             "'E1', 'SB2')",
             "INSERT INTO LIT_ESTAB (ESTAB_CDE, ESTAB_EDI, ESTAB_NAME) VALUES ('E1', 101, 'Farm One')",
             "INSERT INTO LIT_SB (SB_CDE, SB_EDI) VALUES ('SB1', 201)",
             "INSERT INTO LIT_SB (SB_CDE, SB_EDI) VALUES ('SB2', 202)",
             "INSERT INTO LIT_LSKEEP (LSKEEP_KEY, LSKEEP_EDI, FULL_NAME) VALUES ('K1', 301, 'Keeper One')",
             "INSERT INTO LIT_LSKEEP (LSKEEP_KEY, LSKEEP_EDI, FULL_NAME) VALUES ('K2', 302, 'Keeper Two')",
             "INSERT INTO LIT_BREED (ANML_BREED, ANML_TYPE, BREED_DESC) VALUES (9, 1, 'Nguni')",
             "INSERT INTO LIT_BREED (ANML_BREED, ANML_TYPE, BREED_DESC) VALUES (10, 1, 'Angus')"})
            Sql(sql, {}, 1);
        // These class and sub-herd descriptions become FROM_DESCR and TO_DESCR in history rows.
        // For example, a change from class 1 to class 2 is written as "Cows" to "Heifers".
        for (const char* sql :
             {"INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC) VALUES (1, 1, 'Cows')",
              "INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC) VALUES (2, 1, 'Heifers')",
              "INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC) VALUES (3, 1, 'Bulls')",
              "INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC) VALUES (1, 'E1', "
              "'Camp A')",
              "INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC) VALUES (2, 'E1', "
              "'Camp B')"})
            Sql(sql);
    }

    // An active animal of herd H1 in class `cls` and management herd `herd`.
    void animal(int no, const QString& tag, int cls = 1, int herd = 1, const char* stat = "A",
                const char* active = "A") {
        // Every animal gets E1/101, K1/301, SB1/201, breed 9 and production type 101, the same
        // values shown() fills in. A Modify that keeps these values therefore writes no history
        // row. Passing active "I" makes an earlier, inactive stay whose tag still counts as used.
        Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, ESTAB_EDI, LSKEEP_KEY, LSKEEP_EDI, SB_CDE, "
            "SB_EDI, "
            "ANIMAL_ACTIVE, ANIMAL_STAT, ANIMAL_CLASS, SUB_HERD_NO, ANML_BREED, PRODTN_TYPE, TAG_TYPE) "
            "VALUES (:N, :T, 'E1', 101, 'K1', 301, 'SB1', 201, :A, :S, :C, :H, 9, 101, 1)",
            {{"N", no}, {"T", tag}, {"A", active}, {"S", stat}, {"C", cls}, {"H", herd}});
    }
    // The row has a tag and status 'T' but no establishment, keeper or class. Add refuses its tag,
    // the dam lookup treats it as unknown, and Modify may take its tag over.
    void placeholder(int no, const QString& tag) {
        Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ANIMAL_STAT, ANIMAL_TYPE, TAG_TYPE) VALUES (:N, :T, 'T', "
            "1, 1)",
            {{"N", no}, {"T", tag}});
    }
    void reg(int no, const char* type, const char* stat, const char* permit) {
        Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO) VALUES (:N, :T, "
            ":S, "
            "'H1', :P)",
            {{"N", no}, {"T", type}, {"S", stat}, {"P", permit}});
    }
    // The row is a register link (TRN_TYPE 1) with a fixed update date earlier than the pinned
    // now. changes() leaves it out because it only reads TRN_TYPE 2 and up.
    void move(int animalNo, int seq, const char* type, int registerNo) {
        Sql("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, REGISTER_TYPE, REGISTER_NO, "
            "UPD_DATE_TIME) "
            "VALUES (:A, :S, 1, :T, :R, '01/02/2026')",
            {{"A", animalNo}, {"S", seq}, {"T", type}, {"R", registerNo}});
    }
    // Animal 99 is never inserted, so only the old/new tag pair matters for the checks.
    void replaced(const char* oldTag, const char* newTag) {
        Sql("INSERT INTO TAG_REPL (OLD_TAG, NEW_TAG, ANIMAL_NO) VALUES (:O, :N, 99)",
            {{"O", oldTag}, {"N", newTag}});
    }

    // The animal as Modify found it shown.
    static TAnimalDetail shown(int no, const QString& tag, int cls = 1, int herd = 1) {
        // shown() builds the detail exactly as animal() stored it, so only the fields a case
        // overrides count as changes. Any class other than 1 or 2 maps to "Bulls" and any herd
        // other than 1 maps to "Camp B". That is why a caller passing herd -1 clears herdText
        // itself.
        TAnimalDetail d;
        d.animalNo = no;
        d.tag = tag;
        d.animalClass = cls;
        d.classText = cls == 1 ? "Cows" : cls == 2 ? "Heifers" : "Bulls";
        d.herd = herd;
        d.herdText = herd == 1 ? "Camp A" : "Camp B";
        d.breed = 9;
        d.prodType = 101;
        d.keeper = 301;
        d.keeperText = "Keeper One";
        d.stockBrand = 201;
        d.stockBrandText = "SB1";
        d.herdId = "H1";
        return d;
    }

    // Rows of a table, for the checks that nothing was written.
    Rows all(const QString& table, const QString& order) {
        // The table and order names are spliced into the SQL text as given. Only the fixed names
        // from snapshot() pass through here.
        return Sql("SELECT * FROM " + table + " ORDER BY " + order).rows;
    }
    // The defaulted == compares all three tables row by row. An equal snapshot after a refused
    // action proves that no insert, update or delete reached them.
    struct Snapshot {
        Rows animals, history, replacements;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() {
        return {all("ANIMAL", "ANIMAL_NO"), all("ANIMAL_TRN", "ANIMAL_NO, TRN_SEQ"),
                all("TAG_REPL", "OLD_TAG")};
    }
    // TRN_TYPE 2 and up are the field-change rows: 2 for class, 3 for herd, 4 for stock brand and
    // 5 for keeper. Ordering by TRN_SEQ makes the expected lists follow the order in which the
    // rows were written.
    Rows changes(int animalNo) {
        return Sql("SELECT TRN_SEQ, TRN_TYPE, FROM_REF, FROM_DESCR, TO_REF, TO_DESCR, UPD_DATE_TIME FROM "
                   "ANIMAL_TRN "
                   "WHERE ANIMAL_NO = :A AND TRN_TYPE >= 2 ORDER BY TRN_SEQ",
                   {{"A", animalNo}})
            .rows;
    }
    // at(0) on rows assumes the animal exists. A missing ANIMAL_NO does not give an empty string.
    QString column(int animalNo, const char* name) {
        return Sql(QStringLiteral("SELECT ") + name + " FROM ANIMAL WHERE ANIMAL_NO = :N", {{"N", animalNo}})
            .rows.at(0)
            .at(0)
            .toString();
    }

    // `now` must stay declared before `m`, because members are built in declaration order. This
    // pins the clock before the maintenance object exists.
    ScopedNow now;
    TAnimalMaintenance m;
};

// ---------------------------------------------------------------------------
// Add

TEST_F(MaintenanceTest, AddWritesTheAnimalOfTheVelmoraHerd) {
    // The highest existing ANIMAL_NO is 7, so the new animal is expected to get 8.
    animal(7, "100000007");
    animal(5, "100000077");  // the dam
    TAnimalDetail d;
    // The surrounding blanks are trimmed before the tag is checked and stored, so TAG_NO is read
    // back as "100000124".
    d.tag = " 100000124 ";
    d.herd = 2;
    d.animalClass = 3;
    d.breed = 10;
    d.prodType = 102;
    d.keeper = 301;
    d.stockBrand = 202;
    // The herd id is resolved from LIT_HERD, (K1, E1, SB2) giving H2. The saved row then carries
    // E1/101 and SB2/202.
    d.herdId = m.StockBrandChosen("K1", "E1", "SB2");
    d.vid = "Red 12";
    d.remark = "Bought in";
    d.birthDate = QDate(2025, 8, 1);
    // The dam is given by tag and stored as DAM_NO 5, the number of the animal that holds tag
    // 100000077.
    d.dam = "100000077";
    EXPECT_EQ(d.herdId, "H2");
    // BeginAdd puts the maintenance object into add mode before the static SaveCheck and SaveAdd
    // run.
    m.BeginAdd();
    EXPECT_TRUE(TAnimalMaintenance::SaveCheck(d));

    const TSaveResult r = m.SaveAdd(d);
    EXPECT_EQ(r.outcome, TSaveOutcome::Saved);
    EXPECT_TRUE(r.LeaveEditMode());
    EXPECT_TRUE(r.rebuildList);
    EXPECT_EQ(r.animalNo, 8);
    EXPECT_TRUE(dialogs.Messages().isEmpty());
    const Rows a =
        Sql("SELECT ANIMAL_NO, TAG_NO, ESTAB_CDE, ESTAB_EDI, ANIMAL_STAT, LSKEEP_KEY, LSKEEP_EDI, SB_CDE, "
            "SB_EDI, TAG_DATE, SRC_REF, ANML_BREED, PRODTN_TYPE, ANIMAL_ACTIVE, SUB_HERD_NO, ANIMAL_CLASS, "
            "ANIMAL_TYPE, TAG_TYPE, UPD_DATE_TIME, VID, REMARK, BIRTH_DATE, DAM_NO "
            "FROM ANIMAL WHERE ANIMAL_NO = 8")
            .rows;
    ASSERT_EQ(a.size(), 1u);
    const Row& x = a[0];
    EXPECT_EQ(x[1].toString(), "100000124");
    EXPECT_EQ(x[2].toString(), "E1");
    EXPECT_EQ(x[3].toInt(), 101);
    EXPECT_EQ(x[4].toString(), "A");
    EXPECT_EQ(x[5].toString(), "K1");
    EXPECT_EQ(x[6].toInt(), 301);
    EXPECT_EQ(x[7].toString(), "SB2");
    EXPECT_EQ(x[8].toInt(), 202);
    // TAG_DATE keeps the full pinned time, UPD_DATE_TIME keeps only the date, and SRC_REF holds
    // that date as the text "14-Mar-2026".
    EXPECT_EQ(x[9].toDateTime(), QDateTime(QDate(2026, 3, 14), QTime(10, 30)));
    EXPECT_EQ(x[10].toString(), "14-Mar-2026");
    EXPECT_EQ(x[11].toInt(), 10);
    EXPECT_EQ(x[12].toInt(), 102);
    EXPECT_EQ(x[13].toString(), "A");
    EXPECT_EQ(x[14].toInt(), 2);
    EXPECT_EQ(x[15].toInt(), 3);
    EXPECT_EQ(x[16].toInt(), 1);
    EXPECT_EQ(x[17].toInt(), 1);
    EXPECT_EQ(x[18].toDate(), QDate(2026, 3, 14));
    EXPECT_EQ(x[19].toString(), "Red 12");
    EXPECT_EQ(x[20].toString(), "Bought in");
    EXPECT_EQ(x[21].toDate(), QDate(2025, 8, 1));
    EXPECT_EQ(x[22].toInt(), 5);
    // An add writes only the ANIMAL row and no ANIMAL_TRN history.
    EXPECT_EQ(Count("ANIMAL_TRN"), 0);
}

TEST_F(MaintenanceTest, AddRefusesATagUsedBeforeAndKeepsTheEntry) {
    // A tag is refused in four situations: an inactive earlier stay holds it, a placeholder holds
    // it, or it appears as either the old or the new side of a replacement.
    animal(1, "100000017", 1, 1, "A", "I");  // an earlier stay, gone
    placeholder(2, "100000025");             // registered, not yet applied
    replaced("100000033", "100000041");

    const struct {
        const char* tag;
        QStringList messages;
    } cases[] = {
        {"100000017", {"Tag 100000017 was used previously, it cannot be used again!"}},
        {"100000025", {"Tag 100000025 was used previously, it cannot be used again!"}},
        {"100000033", {"Tag 100000033 was used previously, it cannot be used again!"}},
        {"100000041", {"Tag 100000041 was used previously, it cannot be used again!"}},
        {"1234", {"Not enough carracters - Incorrect Number!"}},
        {"12345675", {"12345675: The Check Digit have failed - Incorrect Number!"}},
    };
    // The snapshot is taken once. Each case is compared against it, so no single refusal may leave
    // a row behind.
    const Snapshot before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        dialogs.Clear();
        // Animal number 0 stands for an animal not yet in the table.
        TAnimalDetail d = shown(0, c.tag);
        const TSaveResult r = m.SaveAdd(d);
        // The Kept outcome leaves edit mode on, so the user can correct the entry instead of
        // losing it.
        EXPECT_EQ(r.outcome, TSaveOutcome::Kept);
        EXPECT_FALSE(r.LeaveEditMode());
        EXPECT_EQ(dialogs.Messages(), c.messages);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(MaintenanceTest, AddFailuresWriteNothing) {
    // A Velmora herd the static data does not know: rolled back.
    TAnimalDetail d = shown(0, "100000124");
    // An unknown herd id passes the field checks and fails only while posting. The transaction is
    // therefore rolled back and ANIMAL stays empty.
    d.herdId = "NOHERD";
    TSaveResult r = m.SaveAdd(d);
    EXPECT_EQ(r.outcome, TSaveOutcome::RolledBack);
    EXPECT_EQ(dialogs.Messages(), QStringList{"Post Error! Rollback occurred!"});
    EXPECT_EQ(Count("ANIMAL"), 0);

    // Another transaction open: refused, the entry kept.
    dialogs.Clear();
    // The transaction is opened on the same connection SaveAdd uses. SaveAdd refuses to post
    // rather than join it, and the rollback afterwards closes it for the next steps.
    dm.SQLMain.StartTransaction(10);
    r = m.SaveAdd(shown(0, "100000124"));
    dm.SQLMain.Rollback();
    EXPECT_EQ(r.outcome, TSaveOutcome::Kept);
    EXPECT_EQ(dialogs.Messages(), QStringList{"Cannot Post! Transaction exist!"});
    EXPECT_EQ(Count("ANIMAL"), 0);
}

// ---------------------------------------------------------------------------
// Field checks

TEST_F(MaintenanceTest, DamFieldLinksAKnownDamOnly) {
    // Every case expects the own-dam check against 100000017, the tag passed as the second
    // argument of DamFieldExit.
    animal(1, "100000017");                  // the animal being edited
    // The typed "83" is padded to eight digits, "00000083", which finds animal 2.
    animal(2, "00000083");                   // an eight-digit tag, typed short
    // Of the two rows holding 100000033, only the active one (number 4) is linked.
    animal(3, "100000033", 1, 1, "A", "I");  // an earlier stay of a dam ...
    animal(4, "100000033");                  // ... and her current one
    placeholder(5, "100000041");             // registered, not an animal
    const struct {
        const char* typed;
        TDamCheck field;
        int damNumber;
        QStringList messages;
    } cases[] = {
        {"83", {"00000083", false}, 2, {}},
        {"100000033", {"100000033", false}, 4, {}},
        {"100000017", {"", true}, 0, {"Oops, I cannot be my own Dam!"}},
        {"100000041", {"", true}, 0, {"Dam unknown to OXR, link not possible"}},
        {"100000058", {"", true}, 0, {"Dam unknown to OXR, link not possible"}},
        {"12345675", {"12345675", true}, 9, {"12345675: The Check Digit have failed - Incorrect Number!"}},
        {"0", {"", false}, 0, {}},     // removes the link
        {"  ", {"  ", false}, 9, {}},  // the link stays as it is
    };
    // Dam_Number starts at 9 in every case, so an expected 9 means the link was left alone. A
    // failed check digit keeps the typed text and asks for refocus. Typing "0" empties both the
    // field and the number, and blanks leave both as they are.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.Clear();
        m.SetDam_Number(9);
        const TDamCheck r = m.DamFieldExit(c.typed, "100000017");
        EXPECT_EQ(r.field, c.field.field);
        EXPECT_EQ(r.refocus, c.field.refocus);
        EXPECT_EQ(m.Dam_Number(), c.damNumber);
        EXPECT_EQ(dialogs.Messages(), c.messages);
    }
}

TEST_F(MaintenanceTest, TagAndStockBrandFields) {
    // The tag has seven digits after trimming, which is too short. The good tag, passed by
    // reference, is trimmed in place and adds no message.
    QString tag = " 1234567";
    EXPECT_FALSE(m.TagFieldExit(tag));
    QString good = " 12345674 ";
    EXPECT_TRUE(m.TagFieldExit(good));
    EXPECT_EQ(good, "12345674");
    EXPECT_EQ(dialogs.Messages(), QStringList{"Not enough carracters - Incorrect Number!"});

    // The stock brands come from the herds of keeper EDI 301 on establishment EDI 101. The codes
    // are sorted here, so the check does not depend on the order they are returned in.
    const QList<TStockBrandItem> sbs = m.KeeperChosen(301, 101);
    QStringList codes;
    for (const TStockBrandItem& s : sbs) codes << s.SB_CDE + "=" + QString::number(s.SB_EDI);
    codes.sort();
    EXPECT_EQ(codes, (QStringList{"SB1=201", "SB2=202"}));
    EXPECT_TRUE(m.KeeperChosen(302, 101).isEmpty());
    // An unknown stock brand resolves to an empty herd id and not to an error.
    EXPECT_EQ(m.StockBrandChosen("K1", "E1", "SB9"), "");

    TAnimalDetail d = shown(0, "100000124");
    // A stock brand of -1 makes SaveCheck fail, which blocks the save before anything is posted.
    d.stockBrand = -1;  // emptied by the keeper change
    EXPECT_FALSE(TAnimalMaintenance::SaveCheck(d));
}

// ---------------------------------------------------------------------------
// Modify

TEST_F(MaintenanceTest, ModifyReplacesTheTagAndRecordsTheChanges) {
    // Herd -1 stands for an unset management herd. The existing history row with TRN_SEQ 4 makes
    // the new change rows start at 5.
    animal(1, "100000017", 1, -1);  // no management herd set
    placeholder(2, "100000124");    // the new tag, registered but not applied
    animal(3, "100000033");         // the dam
    Sql("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE) VALUES (1, 4, 1)");

    TAnimalDetail before = shown(1, "100000017", 1, -1);
    before.herdText = "";
    // BeginModify records the old tag for the replacement and, for the empty herd text, a
    // Herd_Descr that later becomes the herd change's FROM_DESCR.
    m.BeginModify(before);
    EXPECT_EQ(m.State().OldTag, "100000017");
    EXPECT_EQ(m.State().Herd_Descr, "Invalid - Fix");

    TAnimalDetail d = before;
    d.tag = "100000124";
    d.animalClass = 2;
    d.classText = "Heifers";
    d.herd = 2;
    d.herdText = "Camp B";
    d.stockBrand = 202;
    d.stockBrandText = "SB2";
    d.keeper = 302;
    // The keeper text is longer than forty characters, and its TO_DESCR is expected cut to its
    // first forty: "Keeper Two with a name longer than forty".
    d.keeperText = "Keeper Two with a name longer than forty characters";
    d.vid = "V1";
    d.remark = "R1";
    d.birthDate = QDate(2024, 5, 6);
    d.dam = "100000033";
    const TSaveResult r = m.SaveModify(d);

    EXPECT_EQ(r.outcome, TSaveOutcome::Saved);
    EXPECT_TRUE(dialogs.Messages().isEmpty());
    EXPECT_TRUE(r.rebuildList);
    EXPECT_TRUE(m.ChangeTag());
    // Each of the four tracked fields changed, so all four reset flags come back set.
    EXPECT_TRUE(r.resetClass && r.resetHerd && r.resetSb && r.resetKeeper);
    // The keeper key K2 is derived from EDI 302, and DAM_NO 3 from the dam's tag.
    EXPECT_EQ(
        Sql("SELECT TAG_NO, ANIMAL_CLASS, SUB_HERD_NO, SB_EDI, SB_CDE, LSKEEP_EDI, LSKEEP_KEY, VID, REMARK, "
            "BIRTH_DATE, DAM_NO, UPD_DATE_TIME FROM ANIMAL WHERE ANIMAL_NO = 1")
            .rows,
        (Rows{{"100000124", 2, 2, 202, "SB2", 302, "K2", "V1", "R1",
               QDateTime(QDate(2024, 5, 6), QTime(0, 0)), 3, QDateTime(QDate(2026, 3, 14), QTime(0, 0))}}));
    // The replacement is logged from 100000017 to 100000124, dated today, with no upload run set.
    EXPECT_EQ(Sql("SELECT OLD_TAG, NEW_TAG, ANIMAL_NO, REPL_DATE, UP_LOAD_RUN FROM TAG_REPL").rows,
              (Rows{{"100000017", "100000124", 1, QDateTime(QDate(2026, 3, 14), QTime(0, 0)), Variant()}}));
    // After the replacement only one ANIMAL row holds the new tag, so the placeholder no longer
    // keeps it.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM ANIMAL WHERE TAG_NO = '100000124'").rows.at(0).at(0).toInt(), 1);
    const QDateTime today(QDate(2026, 3, 14), QTime(0, 0));
    // The history has exactly four rows: class (type 2), herd (3), stock brand (4) and keeper (5).
    // The VID, remark, birth date and dam changes add none. The herd row keeps "-1" and the
    // recorded description as its from side.
    EXPECT_EQ(changes(1),
              (Rows{{5, 2, "1", "Cows", "2", "Heifers", today},
                    {6, 3, "-1", "Invalid - Fix", "2", "Camp B", today},
                    {7, 4, "201", "SB1", "202", "SB2", today},
                    {8, 5, "301", "Keeper One", "302", "Keeper Two with a name longer than forty", today}}));
}

// Animal 2 holds 100000025 while active, so taking that tag fails during posting. The replacement
// pairs make 100000033 a replaced old tag and 100000066 a replaced new tag.
TEST_F(MaintenanceTest, ModifyRefusalsWriteNothing) {
    animal(1, "100000017");
    animal(2, "100000025");  // active: its tag cannot be taken
    animal(3, "100000033");  // carries a tag replaced elsewhere
    replaced("100000033", "100000041");
    replaced("100000058", "100000066");
    const QString post = "Post Error! Rollback occurred!";
    const struct {
        int animalNo;
        const char* oldTag;
        const char* newTag;
        TSaveOutcome outcome;
        QStringList messages;
    } cases[] = {
        {1,
         "100000017",
         "100000025",
         TSaveOutcome::RolledBack,
         {"Animal or Tag Exist! Tag replacement not allowed!", post}},
        {3,
         "100000033",
         "100000074",
         TSaveOutcome::Refused,
         {"The old tag: 100000033 was replaced previously. Tag replacement not allowed!"}},
        {1,
         "100000017",
         "100000066",
         TSaveOutcome::Refused,
         {"The new tag: 100000066 was replaced previously. Tag replacement not allowed!"}},
        {1, "100000017", "00000000", TSaveOutcome::Refused, {"Sorry but 00000000 is not a valid tag!"}},
        {1,
         "100000017",
         "12345675",
         TSaveOutcome::Kept,
         {"12345675: The Check Digit have failed - Incorrect Number!"}},
    };
    const Snapshot before = snapshot();
    // In every case the class changes along with the tag. Nothing may be written, and no
    // transaction may stay open, whether the outcome is a rollback, a refusal or a kept entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newTag);
        dialogs.Clear();
        m.BeginModify(shown(c.animalNo, c.oldTag));
        TAnimalDetail d = shown(c.animalNo, c.newTag, 2);  // a class change rides along
        const TSaveResult r = m.SaveModify(d);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(dialogs.Messages(), c.messages);
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(dm.SQLMain.InTransaction());
    }
}

// A tag that is the new side of an earlier replacement may itself be replaced. This builds the
// chain 100000033, 100000041, 100000058.
TEST_F(MaintenanceTest, ModifyMayReplaceTheNewTagOfAnEarlierReplacement) {
    animal(1, "100000041");
    replaced("100000033", "100000041");
    m.BeginModify(shown(1, "100000041"));
    const TSaveResult r = m.SaveModify(shown(1, "100000058"));
    EXPECT_EQ(r.outcome, TSaveOutcome::Saved);
    EXPECT_EQ(Sql("SELECT OLD_TAG, NEW_TAG FROM TAG_REPL ORDER BY OLD_TAG").rows,
              (Rows{{"100000033", "100000041"}, {"100000041", "100000058"}}));
    // shown() keeps every other field as animal() stored it, so no change rows appear beside the
    // replacement.
    EXPECT_TRUE(changes(1).empty());  // nothing else changed
}

// ---------------------------------------------------------------------------
// Batch changes

TEST_F(MaintenanceTest, BatchClassChangeAsksOnceForAnotherClass) {
    // Shown: animal 1 of "Cows". Animals 2 and 4 are "Cows" too; 3 and 5 "Heifers".
    for (int no = 1; no <= 5; ++no)
        animal(no, QString::number(100000000 + no * 11), no == 3 || no == 5 ? 2 : 1);
    // Animal 4 has a history row after the chosen date: its change is dated then.
    Sql("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, UPD_DATE_TIME) VALUES (4, 1, 3, "
        "'03/10/2026')");

    // The trailing blank in "Cows " does not appear in the message.
    m.BatchMenuOpened(TBatchKind::Class, "Cows ");
    EXPECT_EQ(
        dialogs.Messages(),
        (QStringList{"You are about to change all the animals of class \"Cows\" in the current selection to "
                     "another class",
                     "Please select the new class!"}));
    dialogs.Clear();
    // The answers are used in order: yes applies the change, and no declines extending it to the
    // other class, "Heifers".
    dialogs.answers = {mrYes, mrNo};  // apply; not for "Heifers"
    TBatchInput in;
    in.kind = TBatchKind::Class;
    in.newValue = 3;
    in.newCaption = "Bulls";
    in.shownAnimal = 1;
    in.listText = "Cows";
    in.animals = {1, 2, 3, 4, 5};
    int asked = 0;
    // The counter proves that the action date is asked once for the whole batch, not once per
    // animal.
    in.askActionDate = [&] {
        ++asked;
        return std::optional<QDate>(QDate(2026, 3, 1));
    };
    const TBatchResult r = m.BatchChange(in);

    EXPECT_EQ(r.outcome, TBatchOutcome::Committed);
    EXPECT_EQ(asked, 1);
    // The question names how many listed animals share the shown one's class,
    // and the new class; the end says how many changed.
    EXPECT_EQ(dialogs.Messages(),
              (QStringList{"Do you want to apply the change?\r\n3 listed animal(s) of class \"Cows\" change to "
                           "class \"Bulls\".",
                           "Do you want to apply the change for Heifers as well?",
                           "A total of 3 animals have been changed!"}));
    EXPECT_EQ(r.changed, (QList<int>{1, 2, 4}));
    // Animal 4 already has a row dated 10 Mar, after the chosen 1 Mar. Its change row therefore
    // takes that later date and follows with TRN_SEQ 2.
    EXPECT_EQ(Sql("SELECT ANIMAL_NO, TRN_SEQ, FROM_REF, FROM_DESCR, TO_REF, TO_DESCR, UPD_DATE_TIME FROM "
                  "ANIMAL_TRN "
                  "WHERE TRN_TYPE = 2 ORDER BY ANIMAL_NO")
                  .rows,
              (Rows{{1, 1, "1", "Cows", "3", "Bulls", QDateTime(QDate(2026, 3, 1), QTime(0, 0))},
                    {2, 1, "1", "Cows", "3", "Bulls", QDateTime(QDate(2026, 3, 1), QTime(0, 0))},
                    {4, 2, "1", "Cows", "3", "Bulls", QDateTime(QDate(2026, 3, 10), QTime(0, 0))}}));
    // Animals 3 and 5 keep class 2 because the extension to "Heifers" was declined.
    EXPECT_EQ(Sql("SELECT ANIMAL_CLASS FROM ANIMAL ORDER BY ANIMAL_NO").rows,
              (Rows{{3}, {3}, {2}, {3}, {2}}));
}

TEST_F(MaintenanceTest, BatchHerdChangeInTheFutureRecordsToday) {
    animal(1, "100000017", 1, 1);
    animal(2, "100000025", 1, 2);  // already in the new herd
    dialogs.answers = {mrYes};
    TBatchInput in;
    in.kind = TBatchKind::Herd;
    in.newValue = 2;
    in.newCaption = "Camp B";
    in.shownAnimal = 1;
    in.listText = "Camp A";
    in.animals = {1, 2};
    // The chosen date, 20 Apr, lies after the pinned 14 Mar, so the herd change row is dated 14
    // Mar instead.
    in.askActionDate = [] { return std::optional<QDate>(QDate(2026, 4, 20)); };
    const TBatchResult r = m.BatchChange(in);
    EXPECT_EQ(r.outcome, TBatchOutcome::Committed);
    EXPECT_EQ(changes(1),
              (Rows{{1, 3, "1", "Camp A", "2", "Camp B", QDateTime(QDate(2026, 3, 14), QTime(0, 0))}}));
    // Animal 2 is already in herd 2, so it gets no change row.
    EXPECT_TRUE(changes(2).empty());
}

TEST_F(MaintenanceTest, BatchBreedChangeWritesNoHistory) {
    animal(1, "100000017");
    animal(2, "100000025");
    dialogs.answers = {mrYes};
    // No askActionDate is set here, and the breed change still commits, updating ANML_BREED
    // without history.
    TBatchInput in;
    in.kind = TBatchKind::Breed;
    in.newValue = 10;
    in.newCaption = "Angus";
    in.shownAnimal = 1;
    in.listText = "Nguni";
    in.animals = {1, 2};
    EXPECT_EQ(m.BatchChange(in).outcome, TBatchOutcome::Committed);
    EXPECT_EQ(Sql("SELECT ANML_BREED FROM ANIMAL ORDER BY ANIMAL_NO").rows, (Rows{{10}, {10}}));
    EXPECT_EQ(Count("ANIMAL_TRN"), 0);
}

// The same input is reused across cases. Each case sets newValue, fromMenu and the date callback
// again.
TEST_F(MaintenanceTest, BatchChangeStopsBeforeWriting) {
    animal(1, "100000017");
    TBatchInput in;
    in.kind = TBatchKind::Class;
    in.newValue = 1;  // the shown animal's own class
    in.newCaption = "Cows";
    in.shownAnimal = 1;
    in.listText = "Cows";
    in.animals = {1};
    in.askActionDate = [] { return std::optional<QDate>(QDate(2026, 3, 1)); };
    // The question text follows newCaption, which stays "Cows", while the same-class check follows
    // newValue. That is why the question reads "Cows" to "Cows" in every case.
    const QString apply =
        "Do you want to apply the change?\r\n1 listed animal(s) of class \"Cows\" change to class \"Cows\".";
    const struct {
        const char* name;
        std::deque<int> answers;
        int newValue;
        bool fromMenu;
        bool dateChosen;
        TBatchOutcome outcome;
        QStringList messages;
    } cases[] = {
        {"declined", {mrNo}, 2, true, true, TBatchOutcome::Stopped, {apply}},
        {"no date chosen", {mrYes}, 2, true, false, TBatchOutcome::Stopped, {apply}},
        {"same class",
         {mrYes},
         1,
         true,
         true,
         TBatchOutcome::Stopped,
         {apply, "Please select a different class!"}},
        {"not from a menu",
         {mrYes},
         2,
         false,
         true,
         TBatchOutcome::Ended,
         {apply, "Not called by Menu Item."}},
    };
    const Snapshot before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.Clear();
        dialogs.answers = c.answers;
        in.newValue = c.newValue;
        in.fromMenu = c.fromMenu;
        // The lambda captures the current case by reference and is only called within that
        // iteration.
        in.askActionDate = [&] {
            return c.dateChosen ? std::optional<QDate>(QDate(2026, 3, 1)) : std::nullopt;
        };
        EXPECT_EQ(m.BatchChange(in).outcome, c.outcome);
        EXPECT_EQ(dialogs.Messages(), c.messages);
        EXPECT_EQ(snapshot(), before);
    }
}

// ---------------------------------------------------------------------------
// Moves onto a register

TEST_F(MaintenanceTest, MoveOntoADepartureRegister) {
    // Register 2 is a closed arrival register and register 9 an open departure register.
    reg(2, "A", "P", "PA-CLOSED");
    reg(9, "D", "O", "PD-NEW");
    animal(1, "100000017");             // tagged here, never moved
    animal(2, "100000025", 1, 1, "N");  // arrived on a closed register
    move(2, 1, "A", 2);
    animal(3, "100000033");                  // not selected
    // Animal 4 is an earlier stay under animal 2's tag, and its history row has TRN_SEQ 5.
    animal(4, "100000025", 1, 1, "N", "I");  // an earlier stay of animal 2's tag
    move(4, 5, "D", 2);

    TMoveInput in;
    in.registerNo = 9;
    in.itemName = "DEPART9";
    in.animals = {1, 2, 3};
    // The selection holds indexes into the animals list: 1 and 0 pick animals 2 and 1. They are
    // moved in list order, and animal 3 remains at index 0.
    in.selected = {1, 0};
    const TMoveResult r = m.MoveToRegister(in);

    EXPECT_EQ(r.outcome, TMoveOutcome::Moved);
    EXPECT_TRUE(dialogs.Messages().isEmpty());
    EXPECT_EQ(r.moved, (QList<int>{1, 2}));
    EXPECT_EQ(r.remaining, QList<int>{3});
    EXPECT_EQ(r.selectIndex, 0);
    // Animal 1 has no history, so its REF_PAGE is "Tagged" and its TRN_SEQ is 1. Animal 2 takes
    // the arrival register's permit and TRN_SEQ 6, one above the 5 of the earlier stay under its
    // tag.
    EXPECT_EQ(
        Sql("SELECT ANIMAL_NO, TRN_SEQ, REGISTER_TYPE, REF_PAGE, TRN_TYPE, UPD_DATE_TIME FROM ANIMAL_TRN "
            "WHERE REGISTER_NO = 9 ORDER BY ANIMAL_NO")
            .rows,
        (Rows{{1, 1, "D", "Tagged", 1, QDateTime(QDate(2026, 3, 14), QTime(0, 0))},
              {2, 6, "D", "PA-CLOSED", 1, QDateTime(QDate(2026, 3, 14), QTime(0, 0))}}));
    // The moved animals become inactive, and animal 4 stays inactive.
    EXPECT_EQ(Sql("SELECT ANIMAL_ACTIVE FROM ANIMAL ORDER BY ANIMAL_NO").rows,
              (Rows{{"I"}, {"I"}, {"A"}, {"I"}}));
}

TEST_F(MaintenanceTest, MoveAllOfAHerdOntoATermination) {
    reg(8, "T", "O", "PT-NEW");
    animal(1, "100000017");
    animal(2, "100000025");
    dialogs.answers = {mrYes};
    TMoveInput in;
    in.registerNo = 8;
    in.itemName = "TERMINATE8";
    // With the herd filter set, the user is asked to move the whole selection. The yes answer
    // moves both animals, even though only index 1 is selected.
    in.herdFilterSet = true;
    in.animals = {1, 2};
    in.selected = {1};
    const TMoveResult r = m.MoveToRegister(in);
    EXPECT_EQ(r.outcome, TMoveOutcome::Moved);
    EXPECT_EQ(dialogs.Messages(), QStringList{"Move all animals in this selection?"});
    EXPECT_TRUE(r.remaining.isEmpty());
    EXPECT_EQ(r.selectIndex, -1);
    // Termination rows get the fixed values 98 and "Unknown". A selectIndex of -1 means nothing is
    // left to select.
    EXPECT_EQ(
        Sql("SELECT ANIMAL_NO, REGISTER_TYPE, DEATH, POST_MORTUM, REMARKS FROM ANIMAL_TRN ORDER BY ANIMAL_NO")
            .rows,
        (Rows{{1, "T", 98, "Unknown", "Unknown"}, {2, "T", 98, "Unknown", "Unknown"}}));
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM ANIMAL WHERE ANIMAL_ACTIVE = 'A'").rows.at(0).at(0).toInt(), 0);
}

TEST_F(MaintenanceTest, OneRefusedAnimalMovesNone) {
    reg(1, "A", "O", "PA-OPEN");
    reg(9, "D", "O", "PD-NEW");
    animal(1, "100000017");
    animal(2, "100000025", 1, 1, "N");
    // An arrival register with status O blocks animal 2's departure. Because of that refusal,
    // animals 1 and 3 do not move either.
    move(2, 1, "A", 1);  // still on an open arrival register
    animal(3, "100000033");
    const Snapshot before = snapshot();
    TMoveInput in;
    in.registerNo = 9;
    in.itemName = "DEPART9";
    in.animals = {1, 2, 3};
    in.selected = {0, 1, 2};
    const TMoveResult r = m.MoveToRegister(in);
    EXPECT_EQ(r.outcome, TMoveOutcome::Refused);
    EXPECT_EQ(
        dialogs.Messages(),
        QStringList{"The Arrival Register linked to Permit Number: PA-OPEN is still open, close it before "
                    "commencing!"});
    EXPECT_TRUE(r.moved.isEmpty());
    EXPECT_EQ(r.remaining, (QList<int>{1, 2, 3}));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MaintenanceTest, MoveOntoAnInventoryRegister) {
    reg(2, "A", "P", "PA-CLOSED");
    reg(5, "I", "P", "PI-OLD");
    reg(6, "I", "O", "PI-NEW");
    animal(1, "100000017");             // moves
    animal(2, "100000025", 1, 1, "N");  // arrived: never on an inventory
    animal(3, "100000033");
    move(3, 1, "I", 5);  // on another inventory
    animal(4, "100000041");
    move(4, 1, "I", 6);  // on this one already
    animal(5, "100000058");
    move(5, 1, "I", 6);  // on this one, arrival since
    move(5, 2, "A", 2);

    TMoveInput in;
    in.registerNo = 6;
    in.itemName = "INVENT6";
    in.animals = {1, 2, 3, 4, 5};
    in.selected = {0};
    // Moving onto an inventory register keeps the animal active and in the list. REF_PAGE is again
    // "Tagged".
    TMoveResult r = m.MoveToRegister(in);
    EXPECT_EQ(r.outcome, TMoveOutcome::Moved);
    EXPECT_EQ(r.remaining, in.animals);  // still in the herd and listed
    EXPECT_EQ(
        Sql("SELECT TRN_SEQ, REGISTER_TYPE, REF_PAGE, TRN_TYPE FROM ANIMAL_TRN WHERE ANIMAL_NO = 1").rows,
        (Rows{{1, "I", "Tagged", 1}}));
    EXPECT_EQ(column(1, "ANIMAL_ACTIVE"), "A");

    const struct {
        int index;
        const char* message;
    } refusals[] = {
        {1,
         "This animal was not tagged on this Establishment. It cannot be linked to an Inventory Register!"},
        {2, "This animal is linked to another Inventory Register, it cannot be linked again!"},
        {3, "This animal is linked to this Inventory Register, it cannot be linked again!"},
        {4, "This animal is linked to this Inventory Register, it cannot be linked again!"},
    };
    const Snapshot before = snapshot();
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.index);
        dialogs.Clear();
        in.selected = {c.index};
        r = m.MoveToRegister(in);
        EXPECT_EQ(r.outcome, TMoveOutcome::Refused);
        EXPECT_EQ(dialogs.Messages(), QStringList{c.message});
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(MaintenanceTest, AMoveWithAnotherTransactionOpenWritesNothing) {
    reg(9, "D", "O", "PD-NEW");
    animal(1, "100000017");
    TMoveInput in;
    in.registerNo = 9;
    in.itemName = "DEPART9";
    in.animals = {1};
    in.selected = {0};
    // MoveToRegister stops instead of joining the open transaction, and the rollback afterwards
    // closes it.
    dm.SQLMain.StartTransaction(10);
    const TMoveResult r = m.MoveToRegister(in);
    dm.SQLMain.Rollback();
    EXPECT_EQ(r.outcome, TMoveOutcome::Stopped);
    EXPECT_EQ(dialogs.Messages(), QStringList{"Cannot Post! Transaction exist!"});
    EXPECT_EQ(Count("ANIMAL_TRN"), 0);

    dialogs.Clear();
    // An empty selection stops the move without showing any message.
    in.selected = {};
    EXPECT_EQ(m.MoveToRegister(in).outcome, TMoveOutcome::Stopped);
    EXPECT_TRUE(dialogs.Messages().isEmpty());
}

}  // namespace
