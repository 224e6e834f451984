// The active-animals list and its window against real databases with the demo
// reference data: the list query over filter combinations with observations
// and changes at midnight and in the afternoon of the event day, the skip
// rule, the detail, the exported bytes and the window's cascades.
#include "ActiveAnimals.h"
#include "MaintenanceFixture.h"
#include "TRvSystem.h"
#include "fActiveAnimals.h"
#include "uGlobFunc.h"
#include "WindowAccess.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QTreeWidget>
#include <deque>

using namespace oxr;

namespace {

// Fixes the clock at kToday and seeds one keeper, two classes and two sub-herds, then builds each
// case from the animal, observe and change helpers, which write straight into ANIMAL, RFID_TRN and
// ANIMAL_TRN. The free functions come first: BuildSql turns a TActiveFilter into the query that
// ActiveAnimalList runs, ListBuildNeeded decides whether an edited filter needs a new query, and
// ReadAnimalDetail and the export functions read back what the list holds. ActiveAnimalsWindow
// then opens TfrmActiveAnimals with a selection callback fed from a queue of dates.
// ActiveAnimalsMaintenance drives adds, modifies, batch changes and register moves through the
// window's actions, menus and fields, checking the stored rows and the messages shown.
const QDate kEventDay(2026, 3, 10);
// The fixed "now" is four days after the event day, so ages and dates the code stamps as today
// come out from 14 March 2026: an offered birth date of 14/03/2026, a tag replacement dated
// 2026-03-14, and "22 days" for a calf born on 20 February.
const QDate kToday(2026, 3, 14);

// One ANIMAL row, built positionally in the order no, tag, sub-herd, class, stock brand EDI, VID,
// active. The defaults are North camp, Cow, brand 3001, no VID and active "A". For example {66,
// "100000066", 1, 1, 3001, nullptr, "I"} differs from the defaults only in being inactive.
struct TAnimalRow {
    int no;
    const char* tag;
    int subHerd = 1, cls = 1, sbEdi = 3001;
    const char* vid = nullptr;
    const char* active = "A";
};

class ActiveAnimals : public test::MaintenanceTest {
protected:
    ActiveAnimals() {
        // Every date the code under test takes as today comes from this provider; the destructor
        // clears it so the fixed clock does not outlive the test.
        SetNowProvider([] { return QDateTime(kToday, QTime(10, 30)); });
        // The key and number match the LSKEEP_KEY and LSKEEP_EDI that animal() writes by default,
        // so the seeded animals belong to this keeper.
        Link("K100001", 100001);
        Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, SHORT_DESC, GEND, ANML_CLASS) VALUES "
            "(1, 1, 'Cow', 'COW', 'F', 1)");
        Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, SHORT_DESC, GEND, ANML_CLASS) VALUES "
            "(2, 1, 'Bull', 'BULL', 'M', 2)");
        Sql("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC, SHORT_DESC) VALUES (1, 'E1001', "
            "'North camp', 'N')");
        // The ampersand is kept in the stored name; the window's herd menu shows it as "South +
        // river".
        Sql("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC, SHORT_DESC) VALUES (2, 'E1001', "
            "'South & river', 'S')");
    }
    ~ActiveAnimals() override { SetNowProvider({}); }

    // Establishment code E1001 and stock brand code ARV1 are the same for every row; only the EDI
    // numbers vary. By default these are keeper 100001 and establishment 2001, the pair all()
    // filters on. A null VID is stored when the row gives none.
    void animal(const TAnimalRow& a, int keeperEdi = 100001, int estabEdi = 2001) {
        Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, VID, ESTAB_CDE, ESTAB_EDI, LSKEEP_KEY, LSKEEP_EDI, "
            "SB_CDE, "
            "SB_EDI, ANIMAL_ACTIVE, ANIMAL_STAT, ANIMAL_TYPE, ANIMAL_CLASS, ANML_BREED, PRODTN_TYPE, "
            "SUB_HERD_NO) "
            "VALUES (:N, :T, :V, 'E1001', :E, 'K100001', :K, 'ARV1', :S, :A, 'A', 1, :C, 2, 1, :H)",
            {{"N", a.no},
             {"T", a.tag},
             {"V", a.vid ? Variant(a.vid) : Variant()},
             {"E", estabEdi},
             {"K", keeperEdi},
             {"S", a.sbEdi},
             {"A", a.active},
             {"C", a.cls},
             {"H", a.subHerd}});
    }
    // One reading in RFID_TRN for an animal number; weight and remark stay null unless given.
    void observe(int no, const QDateTime& at, const Variant& weight = Variant(),
                 const Variant& remark = Variant()) {
        Sql("INSERT INTO RFID_TRN (ANML_NO, READ_DATE, WGHT, REMARK) VALUES (:N, :D, :W, :R)",
            {{"N", no}, {"D", at}, {"W", weight}, {"R", remark}});
    }
    // The change is stamped at 00:00 of the day. In these tests type 2 is a class change and type
    // 3 a herd change (the "class change only" and "herd change only" cases list the animals
    // seeded with them), while types 1, 4 and 5 are left out of the detail's change lists.
    void change(int no, int seq, int type, const QDate& day, const char* from = "", const char* to = "") {
        Sql("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, UPD_DATE_TIME, FROM_DESCR, TO_DESCR) "
            "VALUES (:N, "
            ":S, :T, :D, :F, :O)",
            {{"N", no}, {"S", seq}, {"T", type}, {"D", QDateTime(day, QTime(0, 0))}, {"F", from}, {"O", to}});
    }
    // Runs the query BuildSql makes for the filter and returns the entries' texts, which are tags,
    // in the order the list shows them.
    QStringList tags(const TActiveFilter& f) {
        QStringList t;
        for (const TListEntry& e : ActiveAnimalList(dm, BuildSql(f))) t << e.text;
        return t;
    }
    // Four listed animals with the fields the exports write (see the goldens).
    void exportFixture() {
        // The sixth field is the VID, and its comma makes the export quote it; the keeper name's
        // comma comes from the demo data.
        animal({101, "012345678", 1, 1, 3001, "Smith, J"});
        animal({102, "100000202", 2});
        animal({103, "100000303"});
        animal({104, "100000404", 1, 2});
        // 101 becomes the calf of 102 with a source reference and a birth date; the export writes
        // the reference as 'P-77 and the weight export writes it as P-77.
        Sql("UPDATE ANIMAL SET SRC_REF = 'P-77', BIRTH_DATE = '2024-01-15', DAM_NO = 102 WHERE ANIMAL_NO = "
            "101");
        // Breed 9 is not in the static data, so the export writes NULL in the breed column.
        Sql("UPDATE ANIMAL SET ANML_BREED = 9, REMARK = 'old cow' WHERE ANIMAL_NO = 102");
        Sql("UPDATE ANIMAL SET BIRTH_DATE = '2026-02-20' WHERE ANIMAL_NO = 103");
        Sql("UPDATE ANIMAL SET ANML_BREED = 1 WHERE ANIMAL_NO = 104");
        observe(101, QDateTime(QDate(2026, 3, 1), QTime(8, 0)), 410.5, "scale 1");
        observe(101, QDateTime(kEventDay, QTime(9, 30)), 420.0, "ok, calm");
        // A reading that weighs 0 does not count as a weighing in the weight export: 103 is left
        // out there.
        observe(103, QDateTime(kEventDay, QTime(0, 0)), 0.0);
        observe(104, QDateTime(QDate(2026, 3, 1), QTime(0, 0)), 380.0);
    }
    // Only the keeper, the establishment and the event day are set; the cases below set the other
    // fields themselves.
    static TActiveFilter all() {
        TActiveFilter f;
        f.lsKeepEdi = 100001;
        f.estabEdi = 2001;
        f.eventDate = kEventDay;
        return f;
    }
};

// Observations and changes at 00:00 and 14:00 of the event day, the day
// before and the day after; each case names the tags it must list.
TEST_F(ActiveAnimals, ListQueryOverFilterCombinations) {
    animal({11, "100000011", 1, 1, 3001, "RED-1"});
    animal({22, "100000022", 1, 2, 3001, "RED-2"});
    animal({33, "100000033", 2, 1, 3001, "BLU-3"});
    // 44 has no VID and is the only active animal on stock brand 3002; 88, which shares its tag,
    // is inactive.
    animal({44, "100000044", 2, 2, 3002});
    animal({55, "100000055", 1, 1});
    animal({66, "100000066", 1, 1, 3001, nullptr, "I"});  // gone
    animal({77, "100000077"}, 100002, 2002);              // another keeper's
    animal({88, "100000044", 2, 2, 3002, nullptr, "I"});  // an earlier stay of 44's tag
    observe(11, QDateTime(kEventDay, QTime(0, 0)));
    observe(22, QDateTime(kEventDay, QTime(14, 0)));
    // 23:00 on the day before: missed by "on", caught by "on or before".
    observe(33, QDateTime(kEventDay.addDays(-1), QTime(23, 0)));
    observe(55, QDateTime(kEventDay.addDays(1), QTime(0, 0)));
    observe(66, QDateTime(kEventDay, QTime(0, 0)));
    observe(88, QDateTime(kEventDay, QTime(10, 0)));  // 44's tag read under its earlier row
    change(33, 1, 2, kEventDay);                      // class and herd changes are stored at midnight
    change(44, 1, 3, kEventDay);
    change(55, 1, 2, kEventDay.addDays(1));

    struct Case {
        const char* name;
        int action, relation;
        int subHerd, cls, sb;
        const char* vid;
        QStringList expected;
        int variant;
    };
    const QStringList everyone = {"100000011", "100000022", "100000033", "100000044", "100000055"};
    const Case cases[] = {
        {"no check", obsDoNotCheck, relOn, 0, 0, 0, "", everyone, 1},
        {"observed on: midnight and afternoon",
         obsObserved,
         relOn,
         0,
         0,
         0,
         "",
         {"100000011", "100000022"},
         1},
        // 44 came back under a new row; its tag was read on the day under the earlier one.
        {"not observed on", obsNotObserved, relOn, 0, 0, 0, "", {"100000033", "100000055"}, 1},
        {"observed on or before includes the day",
         obsObserved,
         relOnOrBefore,
         0,
         0,
         0,
         "",
         {"100000011", "100000022", "100000033"},
         1},
        {"observed on or after",
         obsObserved,
         relOnOrAfter,
         0,
         0,
         0,
         "",
         {"100000011", "100000022", "100000055"},
         1},
        {"not observed on or before", obsNotObserved, relOnOrBefore, 0, 0, 0, "", {"100000055"}, 1},
        {"class change only on", obsClassChangeOnly, relOn, 0, 0, 0, "", {"100000033"}, 1},
        {"class change only on or after",
         obsClassChangeOnly,
         relOnOrAfter,
         0,
         0,
         0,
         "",
         {"100000033", "100000055"},
         1},
        {"herd change only on", obsHerdChangeOnly, relOn, 0, 0, 0, "", {"100000044"}, 1},
        {"observed and class change on", obsObservedClassChange, relOn, 0, 0, 0, "", {}, 1},
        {"observed and class change on or before",
         obsObservedClassChange,
         relOnOrBefore,
         0,
         0,
         0,
         "",
         {"100000033"},
         1},
        {"observed and herd change on or before", obsObservedHerdChange, relOnOrBefore, 0, 0, 0, "", {}, 1},
        {"herd", obsDoNotCheck, relOn, 1, 0, 0, "", {"100000011", "100000022", "100000055"}, 6},
        {"class", obsDoNotCheck, relOn, 0, 1, 0, "", {"100000011", "100000033", "100000055"}, 4},
        {"herd and class", obsDoNotCheck, relOn, 1, 1, 0, "", {"100000011", "100000055"}, 7},
        {"stock brand", obsDoNotCheck, relOn, 0, 0, 3002, "", {"100000044"}, 1},
        {"visual ID prefix", obsDoNotCheck, relOn, 0, 0, 0, " RED ", {"100000011", "100000022"}, 1},
        {"herd, class and observed", obsObserved, relOn, 1, 1, 0, "", {"100000011"}, 7},
    };
    // Each case starts from all() and sets every filter field, so no case depends on the one
    // before; the case name is printed with any mismatch.
    for (const Case& c : cases) {
        TActiveFilter f = all();
        f.action = c.action;
        f.relation = c.relation;
        f.subHerdNo = c.subHerd;
        f.classNo = c.cls;
        f.sbEdi = c.sb;
        f.vid = QString::fromLatin1(c.vid);
        // The variant number BuildSql reports is checked alongside the tags.
        EXPECT_EQ(BuildSql(f).variant, c.variant) << c.name;
        EXPECT_EQ(tags(f), c.expected) << c.name;
    }

    // The list agrees with the detail of 44, which shows the reading of the day.
    const TShownAnimal back = ReadAnimalDetail(dm, 44, kEventDay);
    ASSERT_EQ(back.observations.size(), 1);
    EXPECT_EQ(back.observations[0].date, QDateTime(kEventDay, QTime(10, 0)));

    // Without an establishment nothing is listed and no query is made.
    TActiveFilter none = all();
    none.estabEdi = -1;
    // Variant 0 means BuildSql built no query, and the list then stays empty without querying.
    EXPECT_EQ(BuildSql(none).variant, 0);
    EXPECT_TRUE(tags(none).isEmpty());
}

// With a check, a herd and a VID set, the history lines repeat the list's FROM and conditions,
// with the VID prefix condition last. The ORDER BY stays only on the list query.
TEST_F(ActiveAnimals, HistoryLinesSelectTheListedAnimalsAgain) {
    TActiveFilter f = all();
    f.action = obsNotObserved;
    f.subHerdNo = 1;
    f.vid = "X";
    const TActiveQuery q = BuildSql(f);
    ASSERT_FALSE(q.SQLHist.isEmpty());
    EXPECT_TRUE(q.SQLHist.first().contains("FROM"));
    EXPECT_EQ(q.SQLHist.last(), "   AND ANIMAL.VID STARTING WITH :VID ");
    EXPECT_EQ(q.SQL.last(), "ORDER BY ANIMAL.TAG_NO ");
    EXPECT_FALSE(q.SQLHist.join('\n').contains("ORDER"));
}

// The last filters have every selection at 0, no check, relation "on" and the event day; each case
// edits a copy and asks whether the list must be built again.
TEST_F(ActiveAnimals, SkipRuleIgnoresWhatCannotChangeTheList) {
    TFilterMemory last;
    last.Keeper = last.Estab = last.Herd = last.Clas = last.Sb = 0;
    last.FilterA = obsDoNotCheck;
    last.FilterH = relOn;
    last.EDate = kEventDay;
    struct Case {
        const char* name;
        std::function<void(TFilterMemory&)> edit;
        bool changeTag;
        bool needed;
    };
    const Case cases[] = {
        {"same filters", [](TFilterMemory&) {}, false, false},
        {"tag changed", [](TFilterMemory&) {}, true, true},
        {"event date without a check", [](TFilterMemory& m) { m.EDate = m.EDate.addDays(1); }, false, false},
        {"relation without a check", [](TFilterMemory& m) { m.FilterH = relOnOrAfter; }, false, false},
        {"nothing selected counts as the same", [](TFilterMemory& m) { m.Herd = -1; }, false, false},
        {"class", [](TFilterMemory& m) { m.Clas = 1; }, false, true},
        {"keeper", [](TFilterMemory& m) { m.Keeper = 1; }, false, true},
        {"visual ID", [](TFilterMemory& m) { m.VID = "R"; }, false, true},
        {"action", [](TFilterMemory& m) { m.FilterA = obsObserved; }, false, true},
    };
    for (const Case& c : cases) {
        TFilterMemory now = last;
        c.edit(now);
        EXPECT_EQ(ListBuildNeeded(last, now, c.changeTag), c.needed) << c.name;
    }
    // Once an observation check is on, the event date decides the list, so moving it by one day
    // needs a new query.
    last.FilterA = obsObserved;
    TFilterMemory now = last;
    now.EDate = now.EDate.addDays(1);
    EXPECT_TRUE(ListBuildNeeded(last, now, false)) << "event date with a check";
}

// 102 is born in 2020 and has two calves: 101, a cow born in January 2024, and 105, an inactive
// bull born in February 2025. 102 also gets one change of each type 1 to 5.
TEST_F(ActiveAnimals, DetailShowsCalvesWithIntervalsAndOnlyClassAndHerdChanges) {
    exportFixture();
    Sql("UPDATE ANIMAL SET BIRTH_DATE = '2020-06-01' WHERE ANIMAL_NO = 102");
    animal({105, "100000505", 1, 2, 3001, nullptr, "I"});
    Sql("UPDATE ANIMAL SET BIRTH_DATE = '2025-02-01', DAM_NO = 102 WHERE ANIMAL_NO = 105");
    change(102, 1, 1, QDate(2025, 1, 1));
    change(102, 2, 2, QDate(2025, 5, 1), "Heifer", "Cow");
    change(102, 3, 3, QDate(2025, 6, 1), "North camp", "South & river");
    change(102, 4, 4, QDate(2025, 7, 1), "ARV1", "BRN7");
    change(102, 5, 5, QDate(2025, 8, 1), "K1", "K2");

    const TShownAnimal dam = ReadAnimalDetail(dm, 102, kToday);
    ASSERT_TRUE(dam.found);
    // From 2020-06-01 to 2026-03-14 is 5 years and 9 months; the remaining 13 days are not shown.
    EXPECT_EQ(dam.age, "5 year(s), 9 month(s)");
    ASSERT_EQ(dam.calves.size(), 2);
    EXPECT_EQ(dam.calves[0].tag, "012345678");
    EXPECT_EQ(dam.calves[0].birth, "Jan 24");
    EXPECT_EQ(dam.calves[0].gender, "F");
    // From 2020-06-01 to 101's birth on 2024-01-15 is 3 years and 7 months.
    EXPECT_EQ(dam.calves[0].ageAtCalf, "3 year(s), 7 month(s)");
    // The first calf has no earlier calf, so its interval is empty.
    EXPECT_EQ(dam.calves[0].interval, "");
    EXPECT_EQ(dam.calves[1].gender, "M");
    // Calves run oldest first. From 2024-01-15 to 2025-01-15 is 366 days (2024 has 29 February),
    // plus 17 days to 2025-02-01, giving 383.
    EXPECT_EQ(dam.calves[1].interval, "383");
    // Of the five changes only type 2 lands in the class changes and only type 3 in the herd
    // changes; dates are shown as DD/MM/YYYY.
    ASSERT_EQ(dam.classChanges.size(), 1);
    EXPECT_EQ(dam.classChanges[0].date, "01/05/2025");
    EXPECT_EQ(dam.classChanges[0].to, "Cow");
    ASSERT_EQ(dam.herdChanges.size(), 1);
    EXPECT_EQ(dam.herdChanges[0].from, "North camp");

    const TShownAnimal calf = ReadAnimalDetail(dm, 101, kToday);
    EXPECT_EQ(calf.damTag, "100000202");
    ASSERT_EQ(calf.observations.size(), 2);
    // The 420.0 reading is written without decimals.
    EXPECT_EQ(calf.observations[0].weight, "420");  // newest first
    EXPECT_EQ(calf.observations[0].comment, "ok, calm");
    // Keeper key, establishment code and stock brand code lead to herd H0001, the herd the window
    // shows for these animals.
    EXPECT_EQ(AnimalHerdId(dm, "K100001", "E1001", "ARV1"), "H0001");
    EXPECT_FALSE(ReadAnimalDetail(dm, 999, kToday).found);
}

// Expected bytes written by hand from the field tables: a tag starting with
// "0", a VID and a keeper name holding a comma, an animal without
// observations (",,,"), a breed the static data does not know ("NULL").
TEST_F(ActiveAnimals, AnimalExportBytes) {
    exportFixture();
    // Each row follows the field tables. A tag with a leading zero is written as ="…", and fields
    // holding commas are quoted. 101's age is 2 year(s)  1 month(s) with two spaces, and 103's age
    // runs from 20 February to 14 March, 8 + 14 = 22 days. 102 has no birth date, so its age is
    // empty, and it has no readings, so its observation fields are ",,,".
    const TActiveQuery q = BuildSql(all());
    // clang-format off
    const QByteArray expected =
        "Tag Number,VID,Class,Breed,Establishment,Estab Code,Livestock Keeper,Keeper Code,Stockbrand,Herd,"
        "Arrival permit # / Tag Date, Birth Date, Remark ,Last Observation, Last Weight, Last Comment, Dam, Age\r\n"
        "=\"012345678\",\"Smith, J\",Cow,ORVANE LONGHORN,ARVELO DOWNS,E1001,\"ARVELO, TAMSIN\",K100001,ARV1,North camp,'P-77,15/01/2024,,10/03/2026,420,\"ok, calm\",100000202,2 year(s)  1 month(s)\r\n"
        "100000202,,Cow,NULL,ARVELO DOWNS,E1001,\"ARVELO, TAMSIN\",K100001,ARV1,South & river,,,old cow,,,,,\r\n"
        "100000303,,Cow,ORVANE LONGHORN,ARVELO DOWNS,E1001,\"ARVELO, TAMSIN\",K100001,ARV1,North camp,,20/02/2026,,10/03/2026,0,,,0 years(s) 22 days\r\n"
        "100000404,,Bull,VELMORAN RED,ARVELO DOWNS,E1001,\"ARVELO, TAMSIN\",K100001,ARV1,North camp,,,,01/03/2026,380,,,\r\n";
    // clang-format on
    EXPECT_EQ(AnimalExportText(dm, q, {101, 102, 103, 104}, kToday).toStdString(), expected.toStdString());
    // Only the listed animals, in the list's order.
    const QList<QByteArray> lines = AnimalExportText(dm, q, {104, 101}, kToday).split('\n');
    // Splitting at '\n' after the final line end leaves one empty piece, so two animals give four
    // pieces.
    ASSERT_EQ(lines.size(), 4);  // header, two animals, nothing after the last line end
    EXPECT_TRUE(lines[1].startsWith("100000404,"));
    EXPECT_TRUE(lines[2].startsWith("=\"012345678\","));
}

// The day the window starts from is the newest reading of all, found in the
// last week, quarter or years first, else in all of them.
TEST_F(ActiveAnimals, NewestObservationIsTheLatestReadingHoweverOld) {
    // With no readings at all the result is an invalid date time.
    EXPECT_FALSE(NewestObservation(dm).isValid());
    struct Step {
        QDateTime read;  // added to those before
        QDateTime newest;
    };
    const QDateTime old(kToday.addDays(-2000), QTime(9, 15)), quarter(kToday.addDays(-50), QTime(7, 0)),
        week(kToday.addDays(-3), QTime(16, 45, 30)), ahead(kToday.addDays(6), QTime(6, 0));
    // Readings pile up from step to step, all for animal number 1, which needs no ANIMAL row. An
    // older reading leaves the newest as it is, and a reading six days after today still counts as
    // the newest.
    const Step steps[] = {
        {old, old}, {old.addDays(-1), old}, {quarter, quarter}, {week, week}, {ahead, ahead}};
    for (const Step& s : steps) {
        Sql("INSERT INTO RFID_TRN (ANML_NO, READ_DATE, WGHT) VALUES (1, :D, 300)", {{"D", s.read}});
        EXPECT_EQ(NewestObservation(dm), s.newest) << s.read.toString().toStdString();
    }
}

TEST_F(ActiveAnimals, WeightExportBytesCoverExactlyTheListedAnimals) {
    exportFixture();
    // One column per reading date, newest first. 101 has both readings; 104 has none on 10/03 and
    // gets 0 there. 103, whose only reading weighs 0, and 102, with no reading, are left out.
    EXPECT_EQ(
        ActiveWeightExportText(dm, BuildSql(all())),
        QByteArray("Tag Number,VID,Class,Breed,Establishment,Herd,Arrival permit # / Tag Date, Birth Date, "
                   "Remark,10/03/2026,01/03/2026\r\n"
                   "=\"012345678\",\"Smith, J\",Cow,ORVANE LONGHORN,ARVELO DOWNS,North "
                   "camp,P-77,15/01/2024,,420,410.5\r\n"
                   "100000404,,Bull,VELMORAN RED,ARVELO DOWNS,North camp,,,,0,380\r\n"));

    // Listed when not observed on the event day: 102 and 104; only 104 was weighed.
    TActiveFilter f = all();
    f.action = obsNotObserved;
    // Only 01/03/2026 remains as a column because 104, the one weighed animal listed, was read
    // only then.
    EXPECT_EQ(
        ActiveWeightExportText(dm, BuildSql(f)),
        QByteArray("Tag Number,VID,Class,Breed,Establishment,Herd,Arrival permit # / Tag Date, Birth Date, "
                   "Remark,01/03/2026\r\n"
                   "100000404,,Bull,VELMORAN RED,ARVELO DOWNS,North camp,,,,380\r\n"));
    f.action = obsObserved;
    f.eventDate = QDate(2026, 2, 1);
    // When no animal is listed the text is empty, without even the header line.
    EXPECT_TRUE(ActiveWeightExportText(dm, BuildSql(f)).isEmpty());
}

TEST_F(ActiveAnimals, EstablishmentsLeaveOutThoseWhoseHerdsAreAllExcluded) {
    // K100001 keeps H0001 on ARVELO DOWNS and H0004 on Marrow Creek.
    EXPECT_EQ(KeeperEstablishments(dm, 100001).size(), 2);
    Sql("INSERT INTO HERD_EXCLUDE (HERD_ID, LSKEEP_KEY) VALUES ('H0004', 'K100001')");
    // Once H0004 is excluded for the keeper, Marrow Creek has no herd left and drops out; only
    // ARVELO DOWNS with EDI 2001 remains.
    EXPECT_EQ(KeeperEstablishments(dm, 100001), (TListEntries{{"ARVELO DOWNS", 2001}}));
}

// --- The window ------------------------------------------------------------------------

class ActiveAnimalsWindow : public ActiveAnimals {
protected:
    std::unique_ptr<TfrmActiveAnimals> open() {
        // The selection window answers from `actionDates` ("Exit" when none is left).
        auto w = std::make_unique<TfrmActiveAnimals>(dm, &main, tmp.path(), [this](int mode) {
            selectModes.push_back(mode);
            THerdSelectResult r;
            if (!actionDates.empty()) {
                r.From_Date = actionDates.front();
                r.ok = r.From_Date.isValid();
                actionDates.pop_front();
            }
            return r;
        });
        // Shown at once so the window loads its keepers, establishments and list before the test
        // looks.
        w->show();
        return w;
    }
    template <class T>
    static T* child(TfrmActiveAnimals& w, const char* name) {
        // A missing child is reported as a failure but still returned as null, and the caller's
        // next dereference then crashes.
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
    static QStringList listed(TfrmActiveAnimals& w) {
        QStringList t;
        auto* l = child<QListWidget>(w, "lbAnimals");
        for (int i = 0; i < l->count(); ++i) t << l->item(i)->text();
        return t;
    }
    static QString header(TfrmActiveAnimals& w) { return child<QLabel>(w, "lblHeader")->text(); }
    test::TMainWindowStub main;
    std::deque<QDate> actionDates;  // an invalid date: "Exit"
    // The modes the window passed to the selection callback, in call order; a batch class change
    // asks with mode 9.
    std::vector<int> selectModes;
};

TEST_F(ActiveAnimalsWindow, OpensOnTheFirstKeeperAndEstablishmentWithItsReferences) {
    exportFixture();
    // K999999 has no keeper data behind it, so opening the window reports it as no longer
    // available.
    Link("K999999", 999999);
    Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO, DEP_DATE) VALUES "
        "(7, 'D', "
        "'O', 'H0001', 'P1', '2026-03-12')");
    Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO, DEP_DATE) VALUES "
        "(8, 'I', "
        "'O', 'H0001', 'X', '2026-03-12')");
    // Register 9 has status 'P', and the register menu offers only the open registers 7 and 8.
    Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO, DEP_DATE) VALUES "
        "(9, 'D', "
        "'P', 'H0001', 'P2', '2026-03-12')");
    auto w = open();
    EXPECT_EQ(dialogs.Messages(), QStringList{"Livestock Keeper K999999 is no longer available on "
                                              "Velmora2!\r\rPlease take this up with DAZ!"});
    // The newest observation's day is the event date.
    EXPECT_EQ(child<QDateEdit>(*w, "edEventDate")->date(), kEventDay);
    EXPECT_EQ(child<QComboBox>(*w, "boxKeeper")->currentText(), "ARVELO, TAMSIN");
    EXPECT_EQ(child<QComboBox>(*w, "boxEstab")->currentText(), "ARVELO DOWNS");
    EXPECT_EQ(child<QComboBox>(*w, "boxHerdFilter")->itemText(0), "All Herds");
    // The class filter lists "All" and then the classes of the listed animals.
    EXPECT_EQ(child<QComboBox>(*w, "boxClassFilter")->count(), 3);  // All, Bull, Cow
    EXPECT_EQ(listed(*w), (QStringList{"012345678", "100000202", "100000303", "100000404"}));
    EXPECT_EQ(header(*w), "4 Active Animals");
    EXPECT_EQ(test::Panel(*w, "statFunction")->text(), "ACT");
    EXPECT_EQ(child<QLabel>(*w, "lblKeeperKey")->text(), "K100001");
    EXPECT_EQ(child<QLabel>(*w, "lblEstabCde")->text(), "E1001");
    EXPECT_EQ(child<QLabel>(*w, "lblHerdId")->text(), "H0001");
    EXPECT_EQ(child<QLineEdit>(*w, "edDam")->text(), "100000202");
    EXPECT_EQ(child<QComboBox>(*w, "boxSubHerd")->currentText(), "North camp");
    QStringList menu;
    for (QAction* a : child<QMenu>(*w, "mnuRegisters")->actions()) menu << a->objectName() + "|" + a->text();
    // The item names are the register type word and its number. A departure names its permit
    // number and an inventory its date; the spelling is what the window shows.
    EXPECT_EQ(menu, (QStringList{"DEPART7|Add to Departure Regsiter for Permit Number: P1",
                                 "INVENT8|Add to Inventory Regsiter for: 12-Mar-2026"}));
    QStringList herdMenu;
    for (QAction* a : child<QMenu>(*w, "mnuHerd")->actions()) herdMenu << a->text();
    EXPECT_EQ(herdMenu, (QStringList{"North camp", "South + river"}));
    // While browsing the detail is disabled: Modify is on, Save is off, and with the first row
    // shown Prior is off and Next is on.
    EXPECT_FALSE(child<QWidget>(*w, "grpDetail")->isEnabled());
    EXPECT_TRUE(test::Action(*w, "actDataModify")->isEnabled());
    EXPECT_FALSE(test::Action(*w, "actTransSave")->isEnabled());
    EXPECT_FALSE(test::Action(*w, "actNavPrior")->isEnabled());
    EXPECT_TRUE(test::Action(*w, "actNavNext")->isEnabled());

    // Filters cascade: a herd narrows the classes and the list.
    child<QComboBox>(*w, "boxHerdFilter")->setCurrentIndex(2);  // South & river
    EXPECT_EQ(listed(*w), QStringList{"100000202"});
    EXPECT_EQ(child<QComboBox>(*w, "boxClassFilter")->count(), 2);

    w->close();
    // Closing writes the establishment's EDI into the main window's selections.
    EXPECT_EQ(main.selections.Selected_Siu, 2001);
}

TEST_F(ActiveAnimalsWindow, UnchangedFiltersRunNoQuery) {
    exportFixture();
    auto w = open();
    ASSERT_EQ(listed(*w).size(), 4);
    // 106 is in the database but shows only if the list query runs again.
    animal({106, "100000606"});                                           // only a query shows it
    child<QDateEdit>(*w, "edEventDate")->setDate(kEventDay.addDays(-3));  // "Do NOT Check"
    auto* vid = child<QLineEdit>(*w, "edVidFilter");
    // An empty VID whose edit finishes changes nothing either.
    emit vid->editingFinished();
    child<QComboBox>(*w, "boxRelation")->setCurrentIndex(relOnOrAfter);
    EXPECT_EQ(listed(*w).size(), 4);
    // ChangeTag makes BuildList query even though the filters match the last ones, and this picks
    // up 106.
    w->ChangeTag = true;
    w->BuildList();
    EXPECT_EQ(listed(*w).size(), 5);
    w->ChangeTag = false;
    child<QComboBox>(*w, "boxAction")->setCurrentIndex(obsObserved);  // on or after 07/03
    // Observed on or after 7 March: 101 and 103 were read on 10 March, 104 only on 1 March, and
    // 102 and 106 never.
    EXPECT_EQ(listed(*w), (QStringList{"012345678", "100000303"}));
}

TEST_F(ActiveAnimalsWindow, SearchNavigationAndAKeeperWithoutEstablishments) {
    exportFixture();
    Link("K100003", 100003);
    // The keeper's only herd is excluded, so it has no establishment to offer.
    Sql("INSERT INTO HERD_EXCLUDE (HERD_ID, LSKEEP_KEY) VALUES ('H0003', 'K100003')");
    auto w = open();
    auto* list = child<QListWidget>(*w, "lbAnimals");
    auto* search = child<QLineEdit>(*w, "edSearchTag");
    search->setText("1000003");
    emit search->returnPressed();
    // 100000303 is the first tag that matches "1000003", and selecting it also shows its detail.
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(child<QLineEdit>(*w, "edTag")->text(), "100000303");
    EXPECT_EQ(child<QLabel>(*w, "lblAge")->text(), "22 days");
    search->setText("9");
    emit search->returnPressed();
    // No tag matches "9", so the selection stays where it was; an empty search goes back to the
    // first row.
    EXPECT_EQ(list->currentRow(), 2);
    search->clear();
    emit search->returnPressed();
    EXPECT_EQ(list->currentRow(), 0);
    w->actNavLastExecute();
    EXPECT_EQ(child<QLineEdit>(*w, "edTag")->text(), "100000404");
    EXPECT_FALSE(test::Action(*w, "actNavNext")->isEnabled());

    // Marrow's only herd is excluded: no establishment, and no animals of Arvelo left on screen.
    auto* keepers = child<QComboBox>(*w, "boxKeeper");
    // The keeper is chosen by its display name from the demo data.
    keepers->setCurrentIndex(keepers->findText("MARROW, ILSE"));
    EXPECT_EQ(child<QComboBox>(*w, "boxEstab")->count(), 0);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(header(*w), "0 Active Animals");
    EXPECT_TRUE(child<QLineEdit>(*w, "edTag")->text().isEmpty());
    EXPECT_FALSE(test::Action(*w, "actVelmoraList")->isEnabled());
    w->close();
    // With no establishment chosen, closing writes -1.
    EXPECT_EQ(main.selections.Selected_Siu, -1);
}

TEST_F(ActiveAnimalsWindow, VelmoraListOfTenTagsAndTheExportFiles) {
    // Ten active cows of the default keeper, tags 100000900 to 100000909, none of them observed.
    for (int i = 0; i < 10; ++i) animal({200 + i, qPrintable(QString::number(100000900 + i))});
    auto w = open();
    w->actVelmoraListExecute();
    // Every tag is followed by a comma except the last, and the tenth tag starts a new line after
    // "\r\n".
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "100000900,100000901,100000902,100000903,100000904,100000905,100000906,100000907,100000908,\r\n"
              "100000909");
    EXPECT_EQ(dialogs.Messages().value(0),
              "A list of animals has been pasted on your Windows clipboard.\r\n"
              "Open the 90/40 days Validation screen on the Velmora website then\r\n"
              "paste the list in the Tag No: Edit Box.");

    dialogs.Clear();
    w->actExportWeightsExecute();
    // None of these animals was weighed, so there is nothing to write and the message says so.
    EXPECT_EQ(dialogs.Messages(), QStringList{"No weights found!"});

    dialogs.Clear();
    // The queued input answers the window's file prompt with the path to save to.
    dialogs.inputs.push_back(tmp.file("animals.csv"));
    w->actExportAnimalsExecute();
    EXPECT_EQ(dialogs.Messages(), QStringList{"Animal list have been saved!"});
    const QByteArray file = tmp.read("animals.csv");
    // One header line and ten animal lines, each ending in "\r\n".
    EXPECT_EQ(file.count("\r\n"), 11);
    EXPECT_TRUE(file.contains("\r\n100000909,,Cow,ORVANE LONGHORN,"));
}

// "Print List" prints what the list shows: the list query run again for report 1.
TEST_F(ActiveAnimalsWindow, PrintListDeliversTheListedAnimals) {
    exportFixture();
    auto w = open();
    QString pdf, failure;
    int pages = 0;
    // The hook takes the report in place of the preview, saves it as PDF and records any error and
    // the page count.
    w->SetReportHook([&](TRvSystem& rv) {
        pdf = tmp.file("list.pdf");
        if (!rv.SaveAsPdf(pdf)) failure = rv.Error();
        pages = rv.PageCount();
    });
    ASSERT_TRUE(test::Action(*w, "actPrint")->isEnabled());
    child<QComboBox>(*w, "boxHerdFilter")->setCurrentIndex(2);  // South & river: one animal
    test::Action(*w, "actPrint")->trigger();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(pages, 1);
    QProcess p;
    // Reading the PDF's text needs the pdftotext tool on the path; the wait is bounded at 30
    // seconds.
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("100000202")) << text.toStdString();
    EXPECT_FALSE(text.contains("100000303"));
    EXPECT_TRUE(text.contains("ARVELO DOWNS")) << text.toStdString();
    EXPECT_TRUE(dialogs.Messages().isEmpty()) << dialogs.Messages().join('\n').toStdString();

    test::Action(*w, "actDataModify")->trigger();
    // Print is disabled while an animal is being modified; cancelling the modify enables it again.
    EXPECT_FALSE(test::Action(*w, "actPrint")->isEnabled());  // not while an animal is being edited
    test::Action(*w, "actTransCancel")->trigger();
    EXPECT_TRUE(test::Action(*w, "actPrint")->isEnabled());
}

TEST_F(ActiveAnimalsWindow, AFailedListQueryShowsTheEnginesText) {
    exportFixture();
    auto w = open();
    dm.SQLMain.ClearStatementCache();  // prepared statements hold the table
    Sql("DROP TABLE RFID_TRN");
    dialogs.Clear();
    // Checking observations makes the list query read the dropped RFID_TRN table, so the query
    // fails.
    child<QComboBox>(*w, "boxAction")->setCurrentIndex(obsObserved);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "Error");
    // One error dialog carries the database engine's own text, which names the missing table.
    EXPECT_TRUE(dialogs.shown[0].text.contains("RFID_TRN")) << dialogs.shown[0].text.toStdString();
    // After the failure the list is emptied while the header keeps its earlier count.
    EXPECT_NE(header(*w), "0 Active Animals");
    EXPECT_EQ(child<QListWidget>(*w, "lbAnimals")->count(), 0);
}

// --- Animal maintenance through the window ----------------------------------------------

class ActiveAnimalsMaintenance : public ActiveAnimalsWindow {
protected:
    static void leave(QLineEdit* e, const QString& text) {
        // Emitting editingFinished runs the field's exit handling as leaving the field would.
        e->setText(text);
        emit e->editingFinished();
    }
    static void choose(QComboBox* box, const QString& text) {
        // Picks the item by its text and fails the test if no item has it.
        box->setCurrentIndex(box->findText(text));
        EXPECT_GE(box->currentIndex(), 0) << text.toStdString();
    }
    static QAction* menuItem(QMenu* menu, const QString& nameOrText) {
        // Matches an item by object name (such as DEPART7) or by its text.
        for (QAction* a : menu->actions())
            if (a->objectName() == nameOrText || a->text() == nameOrText) return a;
        ADD_FAILURE() << "no menu item " << nameOrText.toStdString();
        return nullptr;
    }
    // Selecting rows shows the first one, which rebuilds the register menu.
    static void selectRows(QListWidget* list, std::initializer_list<int> rows) {
        // Clearing first drops the earlier selection. The first row becomes current before the
        // rest are selected, because the current row is the one the window shows.
        list->clearSelection();
        list->setCurrentRow(*rows.begin());
        for (int r : rows) list->item(r)->setSelected(true);
    }
    // Each register belongs to herd H0001 with a departure date of 12 March; type and status vary.
    void reg(int no, const char* type, const char* stat, const char* permit) {
        Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO, DEP_DATE) "
            "VALUES (:N, :T, :S, 'H0001', :P, '2026-03-12')",
            {{"N", no}, {"T", type}, {"S", stat}, {"P", permit}});
    }
    // A type 1 transaction that places the animal on the given register, dated 1 February.
    void movement(int animalNo, int seq, const char* type, int registerNo) {
        Sql("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, REGISTER_TYPE, REGISTER_NO, "
            "UPD_DATE_TIME) "
            "VALUES (:A, :S, 1, :T, :R, '2026-02-01')",
            {{"A", animalNo}, {"S", seq}, {"T", type}, {"R", registerNo}});
    }
    QStringList rows(const QString& sql) {
        QStringList out;
        for (const auto& r : Sql(sql).rows) {
            QStringList fields;
            for (const Variant& v : r)
                fields << (v.isDate() ? v.toDateTime().date().toString(Qt::ISODate) : v.toString().trimmed());
            out << fields.join('|');
        }
        return out;
    }
};

TEST_F(ActiveAnimalsMaintenance, AddAnAnimalThenReplaceItsTagAndChangeItsClass) {
    animal({101, "100000101"});
    // 150 has a tag but no keeper, establishment or active flag, so the list does not show it; its
    // tag can be taken over later.
    Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ANIMAL_STAT, ANIMAL_TYPE, TAG_TYPE) VALUES (150, "
        "'100000150', "
        "'T', 1, 1)");  // registered, not yet applied
    auto w = open();
    auto* tag = child<QLineEdit>(*w, "edTag");
    auto* sb = child<QComboBox>(*w, "boxSb");

    test::Action(*w, "actDataAdd")->trigger();
    EXPECT_EQ(header(*w), "Add Animal");
    EXPECT_TRUE(child<QWidget>(*w, "grpDetail")->isEnabled());
    EXPECT_TRUE(tag->text().isEmpty());
    // Add keeps the class of the animal that was shown but clears the tag.
    EXPECT_EQ(child<QComboBox>(*w, "boxClass")->currentText(), "Cow");  // kept from the animal shown
    EXPECT_EQ(child<QComboBox>(*w, "boxKeeper2")->currentData().toInt(), 100001);
    // The keeper's only stock brand on the establishment is chosen, with its
    // herd; Save waits for the tag and the status bar says so.
    EXPECT_EQ(sb->currentText(), "ARV1");
    EXPECT_EQ(child<QLabel>(*w, "lblHerdId")->text(), "H0001");
    EXPECT_FALSE(test::Action(*w, "actTransSave")->isEnabled());
    EXPECT_EQ(test::Panel(*w, "statSave")->text(), "Enter the Tag Number");
    EXPECT_FALSE(test::Action(*w, "actDataRefresh")->isEnabled());

    // A tag in use is refused and the entry stays to be corrected.
    leave(tag, "100000101");
    ASSERT_TRUE(test::Action(*w, "actTransSave")->isEnabled());
    test::Action(*w, "actTransSave")->trigger();
    EXPECT_EQ(dialogs.Messages(), QStringList{"Tag 100000101 was used previously, it cannot be used again!"});
    // The refused save leaves the window in add mode with the entry still in place.
    EXPECT_EQ(w->AppFunc(), fnAdd);

    dialogs.Clear();
    leave(tag, "100000202");
    test::Action(*w, "actTransSave")->trigger();
    EXPECT_TRUE(dialogs.Messages().isEmpty()) << dialogs.Messages().join('\n').toStdString();
    EXPECT_EQ(w->AppFunc(), fnNone);
    EXPECT_EQ(listed(*w), (QStringList{"100000101", "100000202"}));
    EXPECT_EQ(tag->text(), "100000202");  // the new animal is shown
    // The new animal is numbered 151, after the 150 already stored. It takes the keeper,
    // establishment, stock brand, herd and class shown, breed 2 and production type 1, and starts
    // active.
    EXPECT_EQ(rows("SELECT ANIMAL_NO, ESTAB_CDE, LSKEEP_KEY, SB_CDE, ANIMAL_CLASS, SUB_HERD_NO, ANML_BREED, "
                   "PRODTN_TYPE, ANIMAL_ACTIVE, ANIMAL_STAT FROM ANIMAL WHERE TAG_NO = '100000202'"),
              QStringList{"151|E1001|K100001|ARV1|1|1|2|1|A|A"});

    // Modify onto the registered tag, and to another class: the class filter
    // offers it at once.
    auto* classFilter = child<QComboBox>(*w, "boxClassFilter");
    // No bull is listed yet, so the class filter does not offer Bull.
    EXPECT_EQ(classFilter->findText("Bull"), -1);
    test::Action(*w, "actDataModify")->trigger();
    EXPECT_EQ(header(*w), "Modify Animal");
    leave(tag, "100000150");
    choose(child<QComboBox>(*w, "boxClass"), "Bull");
    test::Action(*w, "actTransSave")->trigger();
    EXPECT_TRUE(dialogs.Messages().isEmpty()) << dialogs.Messages().join('\n').toStdString();
    EXPECT_EQ(w->AppFunc(), fnNone);
    EXPECT_EQ(listed(*w), (QStringList{"100000101", "100000150"}));
    EXPECT_EQ(child<QListWidget>(*w, "lbAnimals")->currentRow(), 1);
    EXPECT_EQ(tag->text(), "100000150");
    // Moving onto the registered tag records one replacement row dated today, the old and new tags
    // of 151.
    EXPECT_EQ(rows("SELECT OLD_TAG, NEW_TAG, ANIMAL_NO, REPL_DATE FROM TAG_REPL"),
              QStringList{"100000202|100000150|151|2026-03-14"});
    // Only 151 carries the tag after the save.
    EXPECT_EQ(rows("SELECT ANIMAL_NO FROM ANIMAL WHERE TAG_NO = '100000150'"), QStringList{"151"});
    EXPECT_EQ(
        rows("SELECT TRN_TYPE, FROM_REF, FROM_DESCR, TO_REF, TO_DESCR FROM ANIMAL_TRN WHERE ANIMAL_NO = "
             "151"),
        QStringList{"2|1|Cow|2|Bull"});
    EXPECT_EQ(child<QTreeWidget>(*w, "lvClassHistory")->topLevelItemCount(), 1);
    EXPECT_GE(classFilter->findText("Bull"), 0);
}

TEST_F(ActiveAnimalsMaintenance, BatchClassAndHerdChangesFromTheDetailMenus) {
    Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, SHORT_DESC, GEND, ANML_CLASS) VALUES "
        "(3, 1, 'Heifer', 'HEI', 'F', 3)");
    // Animals 1 to 5 with tags 100000001 to 100000005; 2 and 4 are bulls and the rest cows.
    for (int i = 1; i <= 5; ++i)
        animal({i, qPrintable(QString::number(100000000 + i)), 1, i == 2 || i == 4 ? 2 : 1});
    auto w = open();
    auto* cls = child<QComboBox>(*w, "boxClass");
    auto* mnuClass = child<QMenu>(*w, "mnuClass");

    // While browsing the detail menus do not open.
    emit cls->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(dialogs.Messages().isEmpty());

    test::Action(*w, "actDataModify")->trigger();
    emit cls->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(
        dialogs.Messages(),
        (QStringList{"You are about to change all the animals of class \"Cow\" in the current selection "
                     "to another class",
                     "Please select the new class!"}));
    // The menu opened by the request is closed so the test can trigger its items directly.
    mnuClass->hide();

    // "Exit" in the selection window changes nothing and keeps the modify.
    dialogs.Clear();
    dialogs.answers = {mrYes};
    actionDates = {QDate()};
    // An invalid date from the selection window stops the change: nothing is written and the
    // modify goes on.
    menuItem(mnuClass, "Heifer")->trigger();
    EXPECT_EQ(selectModes, std::vector<int>{9});
    EXPECT_EQ(w->AppFunc(), fnModify);
    EXPECT_EQ(Count("ANIMAL_TRN"), 0);

    // 3 cows and 2 bulls listed; the bulls are declined.
    dialogs.Clear();
    // The second answer declines Bull; the date chosen in the selection window is stored on each
    // transaction.
    dialogs.answers = {mrYes, mrNo};
    actionDates = {QDate(2026, 3, 11)};
    menuItem(mnuClass, "Heifer")->trigger();
    // Cows 1, 3 and 5 change to Heifer. The question about Bull comes because bulls are listed
    // too, and the final count covers the three cows only.
    EXPECT_EQ(dialogs.Messages(),
              (QStringList{"Do you want to apply the change?\r\n3 listed animal(s) of class \"Cow\" change to "
                           "class \"Heifer\".",
                           "Do you want to apply the change for Bull as well?", "A total of 3 animals have been changed!"}));
    EXPECT_EQ(rows("SELECT ANIMAL_NO, FROM_REF, FROM_DESCR, TO_REF, TO_DESCR, UPD_DATE_TIME FROM ANIMAL_TRN "
                   "WHERE TRN_TYPE = 2 ORDER BY ANIMAL_NO"),
              (QStringList{"1|1|Cow|3|Heifer|2026-03-11", "3|1|Cow|3|Heifer|2026-03-11",
                           "5|1|Cow|3|Heifer|2026-03-11"}));
    EXPECT_EQ(w->AppFunc(), fnNone);
    // The change ends the modify and shows the first animal again, now as a Heifer.
    EXPECT_EQ(child<QLineEdit>(*w, "edTag")->text(), "100000001");
    EXPECT_EQ(cls->currentText(), "Heifer");

    // A herd change dated in the future is recorded today, and the list of the
    // herd filter is built again.
    child<QComboBox>(*w, "boxHerdFilter")->setCurrentIndex(1);  // North camp
    // All five animals are in North camp, so filtering on it keeps all of them.
    EXPECT_EQ(listed(*w).size(), 5);
    test::Action(*w, "actDataModify")->trigger();
    emit child<QComboBox>(*w, "boxSubHerd")->customContextMenuRequested(QPoint(5, 5));
    child<QMenu>(*w, "mnuHerd")->hide();
    dialogs.Clear();
    dialogs.answers = {mrYes};
    actionDates = {kToday.addDays(10)};
    // The date ten days ahead is what the selection window answers; the herd change is stored as
    // today, as the dates checked below show.
    menuItem(child<QMenu>(*w, "mnuHerd"), "South + river")->trigger();
    EXPECT_EQ(dialogs.Messages(),
              (QStringList{"Do you want to apply the change?\r\n5 listed animal(s) of OXR herd \"North camp\" "
                           "change to OXR herd \"South + river\".",
                           "A total of 5 animals have been changed!"}));
    EXPECT_EQ(
        rows("SELECT COUNT(*), MIN(UPD_DATE_TIME), MAX(UPD_DATE_TIME) FROM ANIMAL_TRN WHERE TRN_TYPE = 3"),
        QStringList{"5|2026-03-14|2026-03-14"});
    // Every listed animal left North camp, so the list built again for the herd filter is empty.
    EXPECT_TRUE(listed(*w).isEmpty());
}

// The list's own menu offers the batch change while browsing.
TEST_F(ActiveAnimalsMaintenance, BatchClassChangeFromTheListMenu) {
    // Three animals: 1 and 2 are cows, 3 is a bull.
    for (int i = 1; i <= 3; ++i) animal({i, qPrintable(QString::number(100000000 + i)), 1, i == 3 ? 2 : 1});
    auto w = open();
    auto* list = child<QListWidget>(*w, "lbAnimals");
    list->setCurrentRow(0);  // a cow
    // The current row is a cow, so the list's menu offers to change Cow.
    emit list->customContextMenuRequested(QPoint(5, 5));
    auto* mnuList = child<QMenu>(*w, "mnuList");
    mnuList->hide();
    QStringList offered;
    for (QAction* a : mnuList->actions()) offered << a->text();
    EXPECT_TRUE(offered.contains("Change Class \"Cow\" to")) << offered.join('|').toStdString();

    dialogs.answers = {mrYes, mrNo};
    actionDates = {QDate(2026, 3, 12)};
    menuItem(child<QMenu>(*w, "mnuListClass"), "Bull")->trigger();
    // Only two cows are listed under Cow and the target is Bull itself, so no question about other
    // classes is asked and the queued mrNo is left unused.
    EXPECT_EQ(dialogs.Messages(),
              (QStringList{"Do you want to apply the change?\r\n2 listed animal(s) of class \"Cow\" change to "
                           "class \"Bull\".",
                           "A total of 2 animals have been changed!"}));
    // After the change all three animals are bulls.
    EXPECT_EQ(rows("SELECT ANIMAL_NO FROM ANIMAL WHERE ANIMAL_CLASS = 2 ORDER BY ANIMAL_NO"),
              (QStringList{"1", "2", "3"}));
    EXPECT_EQ(w->AppFunc(), fnNone);
}

// The birth date takes a date typed as DD/MM/YYYY over the one offered, or
// nothing; an impossible date is refused naming the field.
TEST_F(ActiveAnimalsMaintenance, BirthDateTypedOverTheOfferedOneOrEmpty) {
    animal({1, "100000001"});
    auto w = open();
    auto* birth = child<QLineEdit>(*w, "edBirthDate");
    auto* save = test::Action(*w, "actTransSave");
    test::Action(*w, "actDataModify")->trigger();
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    // Entering an empty birth date offers today's date.
    QApplication::sendEvent(birth, &in);
    EXPECT_EQ(birth->text(), "14/03/2026");
    // Queued events are handled before the typing starts.
    QApplication::processEvents();
    QTest::keyClicks(birth, "31022026");
    // Eight digits are shown with the slashes of DD/MM/YYYY in place.
    EXPECT_EQ(birth->text(), "31/02/2026");
    EXPECT_FALSE(save->isEnabled());
    // While the typed date is impossible, Save stays off and the status bar names the field and
    // the format.
    EXPECT_EQ(test::Panel(*w, "statSave")->text(), "Birth Date: not a date (DD/MM/YYYY)");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // Leaving the field with an impossible date shows the message once.
    QApplication::sendEvent(birth, &out);
    EXPECT_EQ(dialogs.Messages(),
              QStringList{"Birth Date: 31/02/2026 is not a date. Type it as DD/MM/YYYY, or leave it empty."});

    birth->selectAll();
    QTest::keyClicks(birth, "28022026");
    ASSERT_TRUE(save->isEnabled());
    save->trigger();
    EXPECT_EQ(rows("SELECT BIRTH_DATE FROM ANIMAL WHERE ANIMAL_NO = 1"), QStringList{"2026-02-28"});

    test::Action(*w, "actDataModify")->trigger();
    birth->clear();
    ASSERT_TRUE(save->isEnabled());
    save->trigger();
    // An empty birth date is stored as null, and no further message has been shown since the
    // impossible date.
    EXPECT_EQ(rows("SELECT BIRTH_DATE FROM ANIMAL WHERE ANIMAL_NO = 1"), QStringList{""});
    EXPECT_EQ(dialogs.Messages().size(), 1);
}

TEST_F(ActiveAnimalsMaintenance, MovesOntoOpenRegistersOfTheHerd) {
    for (int i = 1; i <= 5; ++i) animal({i, qPrintable(QString::number(100000000 + i))});
    reg(5, "A", "P", "ARR-1");
    reg(6, "A", "O", "ARR-OPEN");
    reg(7, "D", "O", "P1");
    reg(8, "I", "O", "X");
    movement(2, 1, "A", 5);
    movement(4, 1, "A", 6);
    auto w = open();
    auto* list = child<QListWidget>(*w, "lbAnimals");
    auto* menu = child<QMenu>(*w, "mnuRegisters");

    // Three selected where the second is on an open arrival register: none moves.
    selectRows(list, {2, 3, 4});
    menuItem(menu, "DEPART7")->trigger();
    EXPECT_EQ(dialogs.Messages(),
              QStringList{"The Arrival Register linked to Permit Number: ARR-OPEN is still "
                          "open, close it before commencing!"});
    EXPECT_EQ(listed(*w).size(), 5);
    // Only the two movements seeded above exist, so nothing was written.
    EXPECT_EQ(Count("ANIMAL_TRN"), 2);

    // Two onto the departure register.
    dialogs.Clear();
    selectRows(list, {0, 1});
    menuItem(menu, "DEPART7")->trigger();
    EXPECT_TRUE(dialogs.Messages().isEmpty()) << dialogs.Messages().join('\n').toStdString();
    EXPECT_EQ(rows("SELECT ANIMAL_NO, TRN_SEQ, REGISTER_TYPE, REF_PAGE, TRN_TYPE, UPD_DATE_TIME FROM "
                   "ANIMAL_TRN WHERE REGISTER_NO = 7 ORDER BY ANIMAL_NO"),
              (QStringList{"1|1|D|Tagged|1|2026-03-14", "2|2|D|ARR-1|1|2026-03-14"}));
    EXPECT_EQ(rows("SELECT ANIMAL_NO FROM ANIMAL WHERE ANIMAL_ACTIVE = 'I' ORDER BY ANIMAL_NO"),
              (QStringList{"1", "2"}));
    // Departed animals turn inactive and leave the list, and the first remaining animal is shown.
    EXPECT_EQ(listed(*w), (QStringList{"100000003", "100000004", "100000005"}));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(child<QLineEdit>(*w, "edTag")->text(), "100000003");

    // An inventory: the animal stays in the herd and on the list.
    selectRows(list, {0});
    menuItem(menu, "INVENT8")->trigger();
    EXPECT_TRUE(dialogs.Messages().isEmpty()) << dialogs.Messages().join('\n').toStdString();
    EXPECT_EQ(rows("SELECT ANIMAL_NO, REGISTER_TYPE, REF_PAGE FROM ANIMAL_TRN WHERE REGISTER_NO = 8"),
              QStringList{"3|I|Tagged"});
    // An inventory records the animal on the register but leaves it active.
    EXPECT_EQ(rows("SELECT ANIMAL_ACTIVE FROM ANIMAL WHERE ANIMAL_NO = 3"), QStringList{"A"});
    EXPECT_EQ(listed(*w).size(), 3);
}

TEST_F(ActiveAnimalsMaintenance, FieldExitsWhileModifying) {
    animal({1, "100000001"});
    animal({2, "100000002"});
    auto w = open();
    auto* tag = child<QLineEdit>(*w, "edTag");
    auto* dam = child<QLineEdit>(*w, "edDam");
    auto* birth = child<QLineEdit>(*w, "edBirthDate");
    test::Action(*w, "actDataModify")->trigger();

    // Each case types into a field and leaves it, then checks the text left in the field and the
    // messages shown.
    const struct {
        QLineEdit* field;
        const char* typed;
        const char* shown;
        QStringList messages;
    } cases[] = {
        {tag, "1234", "1234", {"Not enough carracters - Incorrect Number!"}},
        {tag, "100000001", "100000001", {}},
        {dam, "100000001", "", {"Oops, I cannot be my own Dam!"}},
        {dam, "0", "", {}},
        {dam, "100000002", "100000002", {}},
    };
    for (const auto& c : cases) {
        dialogs.Clear();
        leave(c.field, c.typed);
        EXPECT_EQ(c.field->text(), c.shown) << c.typed;
        EXPECT_EQ(dialogs.Messages(), c.messages) << c.typed;
    }

    // An empty birth date is offered as today when entered.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(birth, &in);
    EXPECT_EQ(birth->text(), "14/03/2026");

    // Choosing the keeper again: the keeper's stock brands, none chosen.
    auto* keeper = child<QComboBox>(*w, "boxKeeper2");
    auto* sb = child<QComboBox>(*w, "boxSb");
    EXPECT_EQ(sb->currentText(), "ARV1");
    // Clearing first turns the reselection into an index change, since Qt signals no change when
    // the same index is set again. Choosing the keeper then clears the stock brand but still
    // offers ARV1.
    keeper->setCurrentIndex(-1);
    choose(keeper, keeper->itemText(keeper->findData(100001)));
    EXPECT_EQ(sb->currentIndex(), -1);
    EXPECT_GE(sb->findText("ARV1"), 0);
    choose(sb, "ARV1");

    dialogs.Clear();
    test::Action(*w, "actTransSave")->trigger();
    EXPECT_TRUE(dialogs.Messages().isEmpty()) << dialogs.Messages().join('\n').toStdString();
    // The dam is stored as animal 2 and the offered birth date as today.
    EXPECT_EQ(rows("SELECT DAM_NO, BIRTH_DATE FROM ANIMAL WHERE ANIMAL_NO = 1"), QStringList{"2|2026-03-14"});
}

}  // namespace
