// The movement rules against a real register database: histories of one tag
// in, the messages shown and the rows written out.
#include "DbFixture.h"
#include "MovementService.h"
#include "uGlobFunc.h"

#include <gtest/gtest.h>

using namespace oxr;

namespace {

const char* const kTag = "100000019";  // nine digits above 100000000: no check digit applies

// Herd H1: keeper K1 (EDI 301) on establishment E1 (EDI 101) with stock brand
// SB1 (EDI 201). Herd H2: the same keeper on E2 (EDI 102).
class MovementTest : public test::DbTest {
protected:
    // Members are built in declaration order, so the fixed clock (10:30 on 2026-03-14) is in place
    // before the service exists, and every date the service writes compares against that day.
    // Herds H1 and H2 share keeper K1 but sit on different establishments.
    MovementTest() : today(QDateTime(QDate(2026, 3, 14), QTime(10, 30))), svc(dm) {
        Sql("INSERT INTO LIT_HERD (HERD_ID, HERD_EDI, LSKEEP_KEY, ESTAB_CDE, SB_CDE) VALUES ('H1', 1, 'K1', "
            "'E1', 'SB1')",
            {}, 1);
        Sql("INSERT INTO LIT_HERD (HERD_ID, HERD_EDI, LSKEEP_KEY, ESTAB_CDE, SB_CDE) VALUES ('H2', 2, 'K1', "
            "'E2', 'SB1')",
            {}, 1);
    }

    void reg(int no, const char* type, const char* stat, const char* herd, const char* permit) {
        Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO) VALUES (:N, :T, "
            ":S, :H, :P)",
            {{"N", no}, {"T", type}, {"S", stat}, {"H", herd}, {"P", permit}});
    }
    // An animal row of herd H1 (estab "E1") or H2 (estab "E2").
    void animal(int no, const char* tag, const char* estab, const char* active, const char* stat = "N") {
        // Any establishment other than "E1" gets EDI 102. Keeper, stock brand and their EDIs are
        // the same for every row, and TAG_DATE is fixed, so a later check for 2020-01-02 shows
        // that a reused row kept its tag date.
        const bool e1 = QString::fromLatin1(estab) == "E1";
        Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, ESTAB_EDI, LSKEEP_KEY, LSKEEP_EDI, SB_CDE, "
            "SB_EDI, "
            "ANIMAL_ACTIVE, ANIMAL_STAT, TAG_DATE, ANIMAL_CLASS) "
            "VALUES (:N, :T, :E, :EE, 'K1', 301, 'SB1', 201, :A, :S, '01-02-2020', 7)",
            {{"N", no}, {"T", tag}, {"E", estab}, {"EE", e1 ? 101 : 102}, {"A", active}, {"S", stat}});
    }
    // Every movement gets TRN_TYPE 1. The movement kind lives in REGISTER_TYPE, and the sequence
    // number is chosen by the caller, so a test can leave gaps or start at the highest int.
    void move(int animalNo, int seq, const char* type, int registerNo) {
        Sql("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, REGISTER_TYPE, REGISTER_NO) VALUES (:A, "
            ":S, 1, :T, :R)",
            {{"A", animalNo}, {"S", seq}, {"T", type}, {"R", registerNo}});
    }

    // The rows are a std::vector, so asking for an animal with no row throws out_of_range instead
    // of returning an empty string.
    QString active(int animalNo) {
        return Sql("SELECT ANIMAL_ACTIVE FROM ANIMAL WHERE ANIMAL_NO = :N", {{"N", animalNo}})
            .rows.at(0)
            .at(0)
            .toString();
    }
    // The movement rows of a register: ANIMAL_NO, TRN_SEQ, REGISTER_TYPE, REF_PAGE, TRN_TYPE.
    std::vector<std::vector<Variant>> movesOn(int registerNo) {
        // Ordering by animal and then sequence makes the result comparable, element by element,
        // with a literal list of Row values.
        return Sql("SELECT ANIMAL_NO, TRN_SEQ, REGISTER_TYPE, REF_PAGE, TRN_TYPE FROM ANIMAL_TRN "
                   "WHERE REGISTER_NO = :R ORDER BY ANIMAL_NO, TRN_SEQ",
                   {{"R", registerNo}})
            .rows;
    }
    using Row = std::vector<Variant>;

    // The arrival the register window saves for herd H1 (keeper K1, E1, SB1).
    static ArrivalInput arrival(const QString& tag, int registerNo = 20, const QString& permit = "PA20") {
        // These values match herd H1 as set up in the constructor. The tag is passed exactly as
        // given, so any trimming or padding is left to the service.
        ArrivalInput in;
        in.Prodtn_type = 102;
        in.Animal_Class = 5;
        in.Breed_no = 9;
        in.Sub_herd_no = 3;
        in.Estab_edi = 101;
        in.Sb_edi = 201;
        in.LsKeep_edi = 301;
        in.Register_no = registerNo;
        in.Tag_no = tag;
        in.permit = permit;
        in.Estab_cde = "E1";
        in.LSKeep_Key = "K1";
        in.sb_cde = "SB1";
        return in;
    }
    MoveResult arrive(const QString& tag, int registerNo = 20, const QString& permit = "PA20") {
        return svc.Validate_Arrival(arrival(tag, registerNo, permit));
    }

    ScopedNow today;
    MovementService svc{dm};
};

// ---------------------------------------------------------------------------
// Departure

TEST_F(MovementTest, DepartureFollowsTheLatestMovement) {
    // Registers of herd H1, and the departure register 9 the animal goes on.
    reg(1, "A", "O", "H1", "PA-OPEN");
    // Registers 2 to 6 are closed, 1 and 9 are open. Register 9 is the open departure register
    // that every case departs onto, and X is a register type with no rule behind it.
    reg(2, "A", "P", "H1", "PA-CLOSED");
    reg(3, "D", "P", "H1", "PD-OLD");
    reg(4, "T", "P", "H1", "PT-OLD");
    reg(5, "I", "P", "H1", "PI-OLD");
    reg(6, "X", "P", "H1", "PX-ODD");
    reg(9, "D", "O", "H1", "PD-NEW");

    // A linked case checks the single row written on register 9. A refused case checks that no
    // movement was added and that ANIMAL_ACTIVE stays "A".
    struct Case {
        const char* name;
        const char* stat;                                  // ANIMAL_STAT
        std::vector<std::pair<const char*, int>> history;  // type and register, oldest first
        bool linked;
        QStringList messages;
        int seq;  // of the departure when linked
        const char* refPage;
    };
    // Only the latest movement decides. For example, "arrival on a closed register" has history D
    // on 3 and then A on 2, so it links with sequence 2+1 = 3 and takes REF_PAGE from register 2's
    // permit. With no movement at all, ANIMAL_STAT "A" gives REF_PAGE "Tagged" and "N" gives an
    // empty one. The unknown kind X is refused without a message.
    const std::vector<Case> cases = {
        {"arrival on an open register",
         "N",
         {{"I", 5}, {"A", 1}},
         false,
         {"The Arrival Register linked to Permit Number: PA-OPEN is still open, close it before commencing!"},
         0,
         ""},
        {"arrival on a closed register", "N", {{"D", 3}, {"A", 2}}, true, {}, 3, "PA-CLOSED"},
        {"departure",
         "N",
         {{"A", 2}, {"D", 3}},
         false,
         {"This annimal was departed from this Herd, it cannot depart again!"},
         0,
         ""},
        {"termination",
         "N",
         {{"A", 2}, {"T", 4}},
         false,
         {"This annimal was terminated, it cannot depart!"},
         0,
         ""},
        {"inventory after an open arrival", "N", {{"A", 1}, {"I", 5}}, true, {}, 3, "PI-OLD"},
        {"no movement, tagged here", "A", {}, true, {}, 1, "Tagged"},
        {"no movement, arrived", "N", {}, true, {}, 1, ""},
        {"unknown movement kind", "N", {{"X", 6}}, false, {}, 0, ""},
    };

    // Rows are not deleted between cases, so each case gets its own animal number and tag (101
    // gives 100000101, and so on). This keeps one case's history out of the next case's numbering.
    int animalNo = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++animalNo;
        const QString tag = QString::number(100000000 + animalNo);
        animal(animalNo, tag.toLatin1(), "E1", "A", c.stat);
        int seq = 0;
        for (const auto& [type, registerNo] : c.history) move(animalNo, ++seq, type, registerNo);
        // The count taken before the call lets a refused case prove that nothing was written.
        const int before = Count("ANIMAL_TRN");
        // Messages pile up across calls, so they are cleared for each case.
        dialogs.Clear();

        const MoveResult r = svc.Validate_Departure(9, tag, "E1");

        EXPECT_EQ(dialogs.Messages(), c.messages);
        // A linked departure writes one row dated by the fixed clock and sets the animal inactive.
        if (c.linked) {
            EXPECT_EQ(r.outcome, MoveOutcome::Linked);
            const auto rows =
                Sql("SELECT TRN_SEQ, REGISTER_TYPE, REF_PAGE, TRN_TYPE, UPD_DATE_TIME FROM ANIMAL_TRN "
                    "WHERE ANIMAL_NO = :A AND REGISTER_NO = 9",
                    {{"A", animalNo}})
                    .rows;
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0][0].toInt(), c.seq);
            EXPECT_EQ(rows[0][1].toString(), "D");
            EXPECT_EQ(rows[0][2].toString(), c.refPage);
            EXPECT_EQ(rows[0][3].toInt(), 1);
            EXPECT_EQ(rows[0][4].toDate(), QDate(2026, 3, 14));
            EXPECT_EQ(active(animalNo), "I");
        } else {
            EXPECT_EQ(r.outcome, MoveOutcome::Refused);
            EXPECT_FALSE(r.MayCommit());
            EXPECT_EQ(Count("ANIMAL_TRN"), before);
            EXPECT_EQ(active(animalNo), "A");
        }
    }
}

// Each row fails one condition: row 1 is active but on E2, and row 2 is on E1 but inactive. Both
// together are still refused, with no movement written and neither row changed.
TEST_F(MovementTest, DepartureNeedsTheAnimalActiveOnThatEstablishment) {
    reg(9, "D", "O", "H1", "PD-NEW");
    animal(1, kTag, "E2", "A");
    animal(2, kTag, "E1", "I");
    const MoveResult r = svc.Validate_Departure(9, kTag, "E1");
    EXPECT_EQ(r.outcome, MoveOutcome::Refused);
    EXPECT_EQ(dialogs.Messages(),
              QStringList{"Animal 100000019 is not active on this Establishment, it cannot depart!"});
    EXPECT_EQ(Count("ANIMAL_TRN"), 0);
    EXPECT_EQ(active(1), "A");
}

// Numbering runs over every row of the tag. Row 1 alone reaches 4, but row 2 reached 7, so the
// departure takes 8. Its REF_PAGE comes from row 1's latest arrival, on closed register 2. Row 3
// is active on E2 and is still set inactive along with row 1.
TEST_F(MovementTest, DepartureNumbersAcrossRowsOfTheTagAndClosesThemAll) {
    reg(2, "A", "P", "H1", "PA-CLOSED");
    reg(3, "D", "P", "H2", "PD-H2");
    reg(9, "D", "O", "H1", "PD-NEW");
    // Row 1 is the stay in H1 (movements to 4); row 2 an earlier stay in H2
    // whose movements reached 7. Row 3 is a stray active row elsewhere.
    animal(1, "01234566", "E1", "A");
    move(1, 3, "D", 3);
    move(1, 4, "A", 2);
    animal(2, "01234566", "E2", "I");
    move(2, 7, "D", 3);
    animal(3, "01234566", "E2", "A");

    // Typed without its leading zero, as an eight-character tag often is.
    const MoveResult r = svc.Validate_Departure(9, "1234566", "E1");
    EXPECT_TRUE(r.IsLinked());
    // The departure is written against row 1, the row active on E1, even though the typed tag
    // lacked its leading zero.
    EXPECT_EQ(movesOn(9), (std::vector<Row>{{1, 8, "D", "PA-CLOSED", 1}}));
    EXPECT_EQ(active(1), "I");
    EXPECT_EQ(active(3), "I");
}

// Any further number would pass the highest int. The service reports Failed without showing a
// dialog, and neither the movement nor the inactive flag is written.
TEST_F(MovementTest, NoSequenceNumberIsAFailedWrite) {
    reg(9, "D", "O", "H1", "PD-NEW");
    reg(5, "I", "P", "H1", "PI-OLD");
    animal(1, kTag, "E1", "A");
    move(1, 2147483647, "I", 5);  // no number is left after this one

    const MoveResult r = svc.Validate_Departure(9, kTag, "E1");
    EXPECT_EQ(r.outcome, MoveOutcome::Failed);
    EXPECT_FALSE(r.MayCommit());
    EXPECT_TRUE(dialogs.Messages().isEmpty());
    EXPECT_TRUE(movesOn(9).empty());
    EXPECT_EQ(active(1), "A");
}

// Dropping the history table makes the service's own SQL fail. The failure carries the engine's
// message in error, and the animal row is left active.
TEST_F(MovementTest, ADatabaseErrorIsAFailureWithTheEnginesText) {
    reg(9, "D", "O", "H1", "PD-NEW");
    animal(1, kTag, "E1", "A");
    dm.SQLMain.Exec("DROP TABLE ANIMAL_TRN");
    const MoveResult r = svc.Validate_Departure(9, kTag, "E1");
    EXPECT_EQ(r.outcome, MoveOutcome::Failed);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(active(1), "A");
}

// ---------------------------------------------------------------------------
// Arrival

TEST_F(MovementTest, ArrivalOfANewTagCreatesTheAnimal) {
    reg(20, "A", "O", "H1", "PA20");
    // With 4 the highest key in the table, the new animal gets 5.
    animal(4, "100000027", "E1", "A");  // another animal: the new one takes the next number

    // Surrounding spaces and a missing leading zero: the row is stored under "01234566", as x[3]
    // checks.
    const MoveResult r = svc.Validate_Arrival(arrival(" 1234566 "));
    EXPECT_EQ(r.outcome, MoveOutcome::Linked);
    EXPECT_TRUE(dialogs.Messages().isEmpty());
    const auto a =
        Sql("SELECT ANIMAL_NO, ESTAB_EDI, ESTAB_CDE, TAG_NO, LSKEEP_EDI, LSKEEP_KEY, TAG_DATE, ANIMAL_CLASS, "
            "ANML_BREED, SUB_HERD_NO, ANIMAL_STAT, ANIMAL_ACTIVE, UPD_DATE_TIME, SRC_REF, SB_EDI, SB_CDE, "
            "PRODTN_TYPE, QTY, TAG_TYPE, ANIMAL_TYPE FROM ANIMAL WHERE ANIMAL_NO <> 4")
            .rows;
    ASSERT_EQ(a.size(), 1u);
    const Row& x = a[0];
    // Every detail comes from the arrival input. Both dates come from the fixed clock, SRC_REF
    // holds the permit, QTY, TAG_TYPE and ANIMAL_TYPE are 1, and the new animal starts as status
    // "N" and active "A".
    EXPECT_EQ(x[0].toInt(), 5);
    EXPECT_EQ(x[1].toInt(), 101);
    EXPECT_EQ(x[2].toString(), "E1");
    EXPECT_EQ(x[3].toString(), "01234566");
    EXPECT_EQ(x[4].toInt(), 301);
    EXPECT_EQ(x[5].toString(), "K1");
    EXPECT_EQ(x[6].toDate(), QDate(2026, 3, 14));
    EXPECT_EQ(x[7].toInt(), 5);
    EXPECT_EQ(x[8].toInt(), 9);
    EXPECT_EQ(x[9].toInt(), 3);
    EXPECT_EQ(x[10].toString(), "N");
    EXPECT_EQ(x[11].toString(), "A");
    EXPECT_EQ(x[12].toDate(), QDate(2026, 3, 14));
    EXPECT_EQ(x[13].toString(), "PA20");
    EXPECT_EQ(x[14].toInt(), 201);
    EXPECT_EQ(x[15].toString(), "SB1");
    EXPECT_EQ(x[16].toInt(), 102);
    EXPECT_EQ(x[17].toInt(), 1);
    EXPECT_EQ(x[18].toInt(), 1);
    EXPECT_EQ(x[19].toInt(), 1);
    // A tag with no history starts at sequence 1, and an arrival's REF_PAGE is empty.
    EXPECT_EQ(movesOn(20), (std::vector<Row>{{5, 1, "A", "", 1}}));
}

TEST_F(MovementTest, ArrivalFollowsTheHistoryInTheReceivingHerd) {
    reg(20, "A", "O", "H1", "PA20");  // the register the animal arrives on
    reg(21, "D", "P", "H1", "PD21");
    reg(22, "D", "O", "H1", "PD22");
    reg(23, "A", "P", "H1", "PA23");
    reg(24, "T", "P", "H1", "PT24");
    reg(25, "I", "P", "H1", "PI25");
    reg(30, "D", "P", "H2", "PD30");

    // Every case whose existing row is active shows this message first, before the message that
    // gives the reason.
    const QString taken = "Annimal 100000019 : cannot be linked, a tag with the same number exists!!";
    const QString confirm =
        "Animal 100000019  have previously arrived in this Velmora Herd but have never departed, it cannot "
        "arrive "
        "again!\r\nThis may have been caused by historic data integrity issues!\r\nYou may now choose to "
        "flag this "
        "animal active again. The animal will however not be linked on this arrival register!\r\nDo you now "
        "want to "
        "flag this animal as active?";
    const QString inconsistent =
        "Annimal 100000019 :  Inconsistent movement history found. Cannot create movement!";

    struct Case {
        const char* name;
        const char* estab;   // where the existing row is
        const char* active;  // its ANIMAL_ACTIVE
        std::vector<std::pair<const char*, int>> history;
        std::deque<int> answers;
        MoveOutcome outcome;
        QStringList messages;
        int seq;  // of the arrival row when linked (row 1 reused)
        const char* activeAfter;
    };
    // Each case starts from row 1 alone. "inactive here, departed" (A 23, D 21) reuses row 1 with
    // sequence 3. "no movement in this herd" (only D on H2's register 30) links with sequence 2.
    // Answering yes to the confirmation flags the row active and ends as Repaired, but it links
    // nothing, so no movement is added.
    const std::vector<Case> cases = {
        {"active in another herd",
         "E2",
         "A",
         {{"D", 30}},
         {},
         MoveOutcome::Refused,
         {taken, "Animal 100000019 is active on the Establishment, it cannot arrive!"},
         0,
         "A"},
        {"active, already on this register",
         "E1",
         "A",
         {{"A", 20}},
         {},
         MoveOutcome::Refused,
         {taken, "Annimal 100000019 :  cannot be linked more than once on the same Register!"},
         0,
         "A"},
        {"active, departed on an open register",
         "E1",
         "A",
         {{"A", 23}, {"D", 22}},
         {},
         MoveOutcome::Refused,
         {taken,
          "The Arrival Register: 100000019 for this animal is still open, close it before commencing!"},
         0,
         "A"},
        {"active, departed on a closed register",
         "E1",
         "A",
         {{"A", 23}, {"D", 21}},
         {},
         MoveOutcome::Refused,
         {taken},
         0,
         "A"},
        {"active, terminated",
         "E1",
         "A",
         {{"A", 23}, {"T", 24}},
         {},
         MoveOutcome::Refused,
         {taken, "Animal 100000019 was terminated from this Velmora Herd, it cannot arrive!"},
         0,
         "A"},
        {"active, arrived and never left, not flagged",
         "E1",
         "A",
         {{"A", 23}},
         {mrNo},
         MoveOutcome::Refused,
         {taken, confirm},
         0,
         "A"},
        {"active, arrived and never left, flagged",
         "E1",
         "A",
         {{"A", 23}},
         {mrYes},
         MoveOutcome::Repaired,
         {taken, confirm},
         0,
         "A"},
        {"inactive here, departed", "E1", "I", {{"A", 23}, {"D", 21}}, {}, MoveOutcome::Linked, {}, 3, "A"},
        {"inactive here, no movement in this herd",
         "E1",
         "I",
         {{"D", 30}},
         {},
         MoveOutcome::Linked,
         {},
         2,
         "A"},
        {"inactive here, arrived and never left",
         "E1",
         "I",
         {{"A", 23}},
         {},
         MoveOutcome::Repaired,
         {"Annimal 100000019 :  Inconsistent status detected and fixed. Animal is now active!"},
         0,
         "A"},
        {"inactive here, terminated",
         "E1",
         "I",
         {{"A", 23}, {"T", 24}},
         {},
         MoveOutcome::Refused,
         {inconsistent, "Animal 100000019 was terminated from this Velmora Herd, it cannot arrive!"},
         0,
         "I"},
        {"inactive here, inventory last",
         "E1",
         "I",
         {{"A", 23}, {"I", 25}},
         {},
         MoveOutcome::Refused,
         {inconsistent},
         0,
         "I"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied because every case uses the same tag and animal number 1.
        Sql("DELETE FROM ANIMAL_TRN");
        Sql("DELETE FROM ANIMAL");
        animal(1, kTag, c.estab, c.active);
        int seq = 0;
        for (const auto& [type, registerNo] : c.history) move(1, ++seq, type, registerNo);
        const int before = Count("ANIMAL_TRN");
        dialogs.Clear();
        // Queued answers feed the confirmation dialogs in order. Only the two "never left" active
        // cases ask a question.
        dialogs.answers = c.answers;

        const MoveResult r = arrive(kTag);

        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(dialogs.Messages(), c.messages);
        EXPECT_EQ(active(1), c.activeAfter);
        // A linked arrival reuses the E1 row rather than adding one. It resets ANIMAL_STAT to "N",
        // takes SUB_HERD_NO 3 from the input and keeps the 2020 tag date.
        if (c.outcome == MoveOutcome::Linked) {
            // The earlier stay on this establishment is reused, its tag date kept.
            EXPECT_EQ(Count("ANIMAL"), 1);
            EXPECT_EQ(movesOn(20), (std::vector<Row>{{1, c.seq, "A", "", 1}}));
            const Row a =
                Sql("SELECT ANIMAL_STAT, TAG_DATE, SUB_HERD_NO FROM ANIMAL WHERE ANIMAL_NO = 1").rows.at(0);
            // a[1] is compared with itself so that the whole row can be checked at once, with the
            // date then checked on its own.
            EXPECT_EQ(a, (Row{"N", a[1], 3}));
            EXPECT_EQ(a[1].toDate(), QDate(2020, 1, 2));
        } else {
            EXPECT_EQ(Count("ANIMAL"), 1);
            EXPECT_EQ(Count("ANIMAL_TRN"), before);
        }
    }
}

// The only row of the tag is on E2, so the H1 arrival creates row 2 rather than reusing row 1. Its
// sequence continues the tag's numbering, 5+1 = 6, and it stores the padded tag.
TEST_F(MovementTest, PaddedTagContinuesTheNumberingOfItsEarlierRows) {
    reg(20, "A", "O", "H1", "PA20");
    reg(30, "D", "P", "H2", "PD30");
    animal(1, "01234566", "E2", "I");
    move(1, 4, "A", 30);
    move(1, 5, "D", 30);

    const MoveResult r = arrive("1234566");
    EXPECT_TRUE(r.IsLinked());
    EXPECT_EQ(movesOn(20), (std::vector<Row>{{2, 6, "A", "", 1}}));
    EXPECT_EQ(Sql("SELECT TAG_NO FROM ANIMAL WHERE ANIMAL_NO = 2").rows.at(0).at(0).toString(), "01234566");
}

TEST_F(MovementTest, ArrivalTakesOverDetailsRecordedOnTheDepartureSide) {
    reg(20, "A", "O", "H1", "PX-77");
    // Matching is by permit across the keeper's herds. Row 1 departed on register 30 and its
    // details carry over. Row 2 left on the same register but has another tag, and its VID does
    // not appear.
    reg(30, "D", "P", "H2", "PX-77");  // the same permit, recorded on the keeper's other herd
    Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, ESTAB_EDI, ANIMAL_ACTIVE, BIRTH_DATE, VID, "
        "REMARK, DAM_NO) "
        "VALUES (1, '100000019', 'E2', 102, 'I', '11-30-2024', 'Red 12', 'quiet', 44)");
    move(1, 1, "D", 30);
    Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, ESTAB_EDI, ANIMAL_ACTIVE, VID) "
        "VALUES (2, '100000027', 'E2', 102, 'I', 'Blue 3')");
    move(2, 1, "D", 30);

    // Rows 1 and 2 exist, so the arriving animal gets row 3, and its sequence follows row 1's
    // movement 1.
    ASSERT_TRUE(arrive(kTag, 20, "PX-77").IsLinked());
    const Row a =
        Sql("SELECT BIRTH_DATE, VID, REMARK, DAM_NO, SRC_REF FROM ANIMAL WHERE ANIMAL_NO = 3").rows.at(0);
    EXPECT_EQ(a[0].toDate(), QDate(2024, 11, 30));
    EXPECT_EQ(a[1].toString(), "Red 12");
    EXPECT_EQ(a[2].toString(), "quiet");
    EXPECT_EQ(a[3].toInt(), 44);
    EXPECT_EQ(a[4].toString(), "PX-77");
    EXPECT_EQ(movesOn(20), (std::vector<Row>{{3, 2, "A", "", 1}}));
}

TEST_F(MovementTest, ArrivalRefusesAnInvalidTagNumber) {
    reg(20, "A", "O", "H1", "PA20");
    // A check digit is tested for this tag, and the refusal writes neither an animal nor a
    // movement.
    const MoveResult r = arrive("12345675");
    EXPECT_EQ(r.outcome, MoveOutcome::Refused);
    EXPECT_EQ(dialogs.Messages(), QStringList{"12345675: The Check Digit have failed - Incorrect Number!"});
    EXPECT_EQ(Count("ANIMAL"), 0);
    EXPECT_EQ(Count("ANIMAL_TRN"), 0);
}

// In modify mode, Key 1 names the row to change. The row is reset to status "N" and active "A",
// takes the new class, breed, sub-herd and production type, and keeps its tag date.
TEST_F(MovementTest, ModifyReplacesTheDetailsAndWritesNoMovement) {
    reg(20, "A", "O", "H1", "PA20");
    animal(1, kTag, "E1", "I", "A");
    move(1, 1, "A", 20);

    ArrivalInput in = arrival(kTag);
    in.Key = 1;
    in.Prodtn_type = 101;
    in.Animal_Class = 6;
    in.Breed_no = 8;
    in.Sub_herd_no = 2;
    in.add_mode = false;
    const MoveResult r = svc.Validate_Arrival(in);
    EXPECT_EQ(r.outcome, MoveOutcome::Changed);
    EXPECT_FALSE(r.IsLinked());
    EXPECT_TRUE(r.MayCommit());
    const Row a =
        Sql("SELECT ANIMAL_STAT, ANIMAL_ACTIVE, ANIMAL_CLASS, ANML_BREED, SUB_HERD_NO, PRODTN_TYPE, TAG_DATE "
            "FROM ANIMAL WHERE ANIMAL_NO = 1")
            .rows.at(0);
    EXPECT_EQ((Row{a[0], a[1], a[2], a[3], a[4], a[5]}), (Row{"N", "A", 6, 8, 2, 101}));
    EXPECT_EQ(a[6].toDate(), QDate(2020, 1, 2));
    // Only the movement set up earlier remains: a modify writes no movement.
    EXPECT_EQ(Count("ANIMAL_TRN"), 1);
}

// The caller's transaction decides: a failure after the animal row was
// written leaves nothing once the caller rolls back; a success stays after
// its commit.
TEST_F(MovementTest, CallerRollsBackAFailureAndCommitsASuccess) {
    // Row 1 is on E2, so the arrival first inserts a new animal row and only then fails to number
    // the movement. Rolling back removes that insert.
    reg(20, "A", "O", "H1", "PA20");
    animal(1, kTag, "E2", "I");
    move(1, 2147483647, "A", 20);  // the tag has no movement number left

    dm.SQLMain.StartTransaction(10);
    const MoveResult failed = arrive(kTag);
    EXPECT_EQ(failed.outcome, MoveOutcome::Failed);
    EXPECT_EQ(Count("ANIMAL"), 2);  // the new row, still inside the transaction
    dm.SQLMain.Rollback();
    EXPECT_EQ(Count("ANIMAL"), 1);
    EXPECT_EQ(Count("ANIMAL_TRN"), 1);

    // Clearing the history frees the numbers again, so the second arrival succeeds inside a new
    // transaction that the service leaves open.
    Sql("DELETE FROM ANIMAL_TRN");
    dm.SQLMain.StartTransaction(10);
    EXPECT_TRUE(arrive(kTag).IsLinked());
    EXPECT_TRUE(dm.SQLMain.InTransaction());  // never ended by the operation
    dm.SQLMain.Commit();
    EXPECT_EQ(Count("ANIMAL"), 2);
    // Key 2 went with the rolled-back row: a key is handed out once.
    EXPECT_EQ(movesOn(20), (std::vector<Row>{{3, 1, "A", "", 1}}));
}

// ---------------------------------------------------------------------------
// Termination

TerminateInput termination(TerminateInput::Mode mode, const char* tag) {
    // Death, Post_Mortum and Remarks are copied into the termination's movement row.
    TerminateInput in;
    in.AppFunc = mode;
    in.Tag_No = tag;
    in.LSKeep_Key = "K1";
    in.Estab_cde = "E1";
    in.sb_cde = "SB1";
    in.Register_no = 40;
    in.Death = 3;
    in.Post_Mortum = "heart";
    in.Remarks = "found in camp 2";
    return in;
}

// Row 1 has only closed arrival 23, so it is terminated with sequence 2 and REF_PAGE from register
// 23's permit. Row 2 carries the same tag on E2 and stays active.
TEST_F(MovementTest, TerminationEndsOnlyTheRowInTheHerd) {
    reg(23, "A", "P", "H1", "PA23");
    reg(40, "T", "O", "H1", "PT40");
    animal(1, kTag, "E1", "A");
    move(1, 1, "A", 23);
    animal(2, kTag, "E2", "A");

    const MoveResult r = svc.Validate_Terminate(termination(TerminateInput::Mode::Add, kTag));
    EXPECT_TRUE(r.IsLinked());
    const auto rows =
        Sql("SELECT ANIMAL_NO, TRN_SEQ, REGISTER_TYPE, REF_PAGE, DEATH, POST_MORTUM, REMARKS, TRN_TYPE "
            "FROM ANIMAL_TRN WHERE REGISTER_NO = 40")
            .rows;
    EXPECT_EQ(rows, (std::vector<Row>{{1, 2, "T", "PA23", 3, "heart", "found in camp 2", 1}}));
    EXPECT_EQ(active(1), "I");
    EXPECT_EQ(active(2), "A");
}

// One refusal per case, each with exactly one message and nothing on register 40. A stock brand
// outside herd H1 is refused before any movement is looked at.
TEST_F(MovementTest, TerminationRefusals) {
    reg(1, "A", "O", "H1", "PA-OPEN");
    reg(3, "D", "P", "H1", "PD-OLD");
    reg(4, "T", "P", "H1", "PT-OLD");
    reg(40, "T", "O", "H1", "PT40");
    struct Case {
        const char* name;
        const char* sb;  // stock brand of the animal row
        const char* latest;
        int registerNo;
        QString message;
    };
    const std::vector<Case> cases = {
        {"another stock brand", "SB9", nullptr, 0,
         "This animal is not active in this Velmora Herd, it cannot terminate!"},
        {"departed", "SB1", "D", 3, "This annimal was departed from this Velmora Herd, it cannot terminate!"},
        {"terminated", "SB1", "T", 4, "This annimal was terminated, it cannot terminate!"},
        {"arrival still open", "SB1", "A", 1,
         "The Arrival Register linked to Permit Number: PA-OPEN is still open, close it before commencing!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sql("DELETE FROM ANIMAL_TRN");
        Sql("DELETE FROM ANIMAL");
        animal(1, kTag, "E1", "A");
        // The UPDATE has no WHERE, but after the deletes only row 1 exists.
        Sql("UPDATE ANIMAL SET SB_CDE = :S", {{"S", c.sb}});
        if (c.latest) move(1, 1, c.latest, c.registerNo);
        dialogs.Clear();
        const MoveResult r = svc.Validate_Terminate(termination(TerminateInput::Mode::Add, kTag));
        EXPECT_EQ(r.outcome, MoveOutcome::Refused);
        EXPECT_EQ(dialogs.Messages(), QStringList{c.message});
        EXPECT_TRUE(movesOn(40).empty());
        EXPECT_EQ(active(1), "A");
    }
}

// Mode Other is refused without showing a message. Modify overwrites the existing termination
// row's details and date instead of adding a row.
TEST_F(MovementTest, TerminationModifyAndOtherModes) {
    reg(40, "T", "O", "H1", "PT40");
    animal(1, kTag, "E1", "I");
    Sql("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, REGISTER_TYPE, REGISTER_NO, DEATH, "
        "POST_MORTUM, "
        "REMARKS, UPD_DATE_TIME) VALUES (1, 1, 1, 'T', 40, 1, 'old', 'old', '01-02-2025')");

    TerminateInput in = termination(TerminateInput::Mode::Other, kTag);
    EXPECT_EQ(svc.Validate_Terminate(in).outcome, MoveOutcome::Refused);
    EXPECT_TRUE(dialogs.Messages().isEmpty());

    in.AppFunc = TerminateInput::Mode::Modify;
    in.Animal_No = 1;
    const MoveResult r = svc.Validate_Terminate(in);
    EXPECT_EQ(r.outcome, MoveOutcome::Changed);
    const Row t = Sql("SELECT DEATH, POST_MORTUM, REMARKS, UPD_DATE_TIME FROM ANIMAL_TRN").rows.at(0);
    EXPECT_EQ((Row{t[0], t[1], t[2]}), (Row{3, "heart", "found in camp 2"}));
    EXPECT_EQ(t[3].toDate(), QDate(2026, 3, 14));
    EXPECT_EQ(Count("ANIMAL_TRN"), 1);
}

}  // namespace

namespace {

// Another workstation removed what was being modified: the edit is not
// passed off as saved, and the caller rolls back.
TEST_F(MovementTest, AModifyThatFindsItsRowGoneFails) {
    reg(20, "A", "O", "H1", "PA20");
    reg(40, "T", "O", "H1", "PT40");
    ArrivalInput in = arrival(kTag);
    // Key 7 and Animal_No 7 match no row. Each call fails with its own message, MayCommit is
    // false, and neither call creates a row.
    in.Key = 7;  // no such row
    in.add_mode = false;
    MoveResult r = svc.Validate_Arrival(in);
    EXPECT_EQ(r.outcome, MoveOutcome::Failed);
    EXPECT_FALSE(r.MayCommit());
    EXPECT_EQ(dialogs.Messages(),
              QStringList{QString("Animal ") + kTag + " is no longer on record; nothing was changed!"});

    dialogs.Clear();
    TerminateInput t = termination(TerminateInput::Mode::Modify, kTag);
    t.Animal_No = 7;
    r = svc.Validate_Terminate(t);
    EXPECT_EQ(r.outcome, MoveOutcome::Failed);
    EXPECT_EQ(dialogs.Messages(), QStringList{QString("The termination of animal ") + kTag +
                                              " is no longer on record; nothing was changed!"});
    EXPECT_EQ(Count("ANIMAL"), 0);
    EXPECT_EQ(Count("ANIMAL_TRN"), 0);
}

// A window lists from the pooled queries and validates from inside the loop:
// the service reads through its own queries, so the list keeps its rows.
TEST_F(MovementTest, ACallersPooledQueriesKeepTheirRows) {
    reg(20, "A", "O", "H1", "PA20");
    // Each pooled query is left open on register 20, the only register. After the arrival, each
    // must still sit on that first row, which shows the service did not reopen or move these
    // queries.
    for (TSQLQuery* q : {&dm.QueryN(1), &dm.QueryN(2), &dm.QueryN(10), &dm.QueryN(11)}) {
        q->Close();
        q->SQL = QStringList{"SELECT REGISTER_NO FROM REGISTER"};
        q->Open();
    }
    dm.LQuery1.Close();
    dm.LQuery1.SQL = QStringList{"SELECT COUNT(*) FROM LIT_HERD"};
    dm.LQuery1.Open();

    EXPECT_TRUE(arrive(kTag).IsLinked());
    for (TSQLQuery* q : {&dm.QueryN(1), &dm.QueryN(2), &dm.QueryN(10), &dm.QueryN(11)}) {
        ASSERT_FALSE(q->Eof()) << q->Name().toStdString();
        EXPECT_EQ(q->Field(0), Variant(20));
    }
    EXPECT_FALSE(dm.LQuery1.Eof());
}

}  // namespace
