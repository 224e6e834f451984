// The DataMars reader's session files: lines to rows or refusals, the list
// with and without duplicates, the admission check and each action of the
// import on the demo herds, one outcome per import.
#include "DataMarsFixture.h"

#include <gtest/gtest.h>

using namespace oxr;
using oxr::test::DataMarsTest;

namespace {

// Each case's line is read as the third line of a file that also holds a leading blank line, the
// header, a repeated header and a line of blanks. Those extra lines must yield neither a reading
// nor a refusal, so each case sees at most one of each.
TEST_F(DataMarsTest, FileLinesGiveARowOrARefusal) {
    const QString good = GenCheckDigit(1234567);
    // The first seven characters of good followed by its last digit plus one, modulo 10 (a final 9
    // becomes 0), so the check digit can never match.
    const QString bad = good.left(7) + QString::number((good.right(1).toInt() + 1) % 10);
    struct Case {
        const char* name;
        QString line;
        // listed: the file gives exactly one reading, and tag and readTime are compared only then;
        // an empty tag means the reading is kept without a valid tag.
        bool listed;
        QString tag, readTime;  // when listed
        // refused: exactly one refusal text, which must also appear in the last dialog. A line
        // that is neither listed nor refused, such as another country's animal or one with no tag
        // field, is skipped without a word.
        bool refused;
    };
    // Read times come out as yyyy/mm/dd, two blanks, then hh:mm:ss, so 01032011 and 142530 give
    // 2011/03/01  14:25:30. The area-coded case turns 012 345 123456 into KV123456, while areas
    // 099 and 014 are refused.
    const std::vector<Case> cases = {
        {"national number with blanks", "01032011,142530,555 0000" + good, true, good, "2011/03/01  14:25:30",
         false},
        {"trimmed line and fields", "  31122010 , 000001 ,555000 0" + good + "  ", true, good,
         "2010/12/31  00:00:01", false},
        {"country code of a reader in front", "01032011,142530,999 555 0000" + good, true, good,
         "2011/03/01  14:25:30", false},
        {"area-coded number", "01032011,142530,555 012 345 123456", true, "KV123456", "2011/03/01  14:25:30",
         false},
        {"wrong check digit: listed without a tag", "01032011,142530,555 0000" + bad, true, "",
         "2011/03/01  14:25:30", false},
        {"another country's animal", "01032011,142530,826 000012345678", false, "", "", false},
        {"no tag field", "01032011,142530", false, "", "", false},
        {"fewer than 15 digits from 555", "01032011,142530,555 00001234", false, "", "", true},
        {"letters in the number", "01032011,142530,555 0000A2345678", false, "", "", true},
        {"no such day", "32012011,142530,555 0000" + good, false, "", "", true},
        {"no such hour", "01032011,250000,555 0000" + good, false, "", "", true},
        {"time without seconds", "01032011,1425,555 0000" + good, false, "", "", true},
        {"date with separators", "01/03/2011,142530,555 0000" + good, false, "", "", true},
        {"unknown area", "01032011,142530,555 099 345 123456", false, "", "", true},
        {"area of three letters", "01032011,142530,555 014 345 123456", false, "", "", true},
    };
    for (const Case& c : cases) {
        dialogs.Clear();
        const TDataMarsFile f = ReadDataMarsLines(dm, {"", "DATE,TIME,TAG", c.line, "DATE,TIME,TAG", "  "});
        ASSERT_TRUE(f.compatible) << c.name;
        ASSERT_EQ(f.readings.size(), c.listed ? 1u : 0u) << c.name;
        if (c.listed) {
            EXPECT_EQ(f.readings[0].tag, c.tag) << c.name;
            EXPECT_EQ(f.readings[0].readTime, c.readTime) << c.name;
            EXPECT_EQ(f.readings[0].line, 3) << c.name;
        }
        ASSERT_EQ(f.refused.size(), c.refused ? 1 : 0) << c.name;
        if (c.refused) {
            EXPECT_TRUE(f.refused[0].startsWith("Line 3: ")) << c.name;
            ASSERT_FALSE(dialogs.Texts().isEmpty()) << c.name;
            EXPECT_TRUE(dialogs.Texts().last().contains(f.refused[0])) << c.name;
        }
    }
    // A wrong check digit is not a refusal, yet reading the file still warns about that number by
    // name.
    dialogs.Clear();
    ReadDataMarsLines(dm, {"DATE,TIME,TAG", "01032011,142530,555 0000" + bad});
    EXPECT_TRUE(dialogs.Texts().contains(bad + " is invalid, it will not be loaded"));
}

// Three files without the comma-separated header: data with no header, a header with semicolons
// after a blank line, and no lines at all. Each one gives an incompatible file, no readings and
// exactly one warning.
TEST_F(DataMarsTest, AFileWithoutItsFirstLineIsRefused) {
    for (const QStringList& lines :
         {QStringList{"01032011,142530,555 0000" + GenCheckDigit(1)},
          QStringList{"", "DATE;TIME;TAG", "01032011,142530,555 0000" + GenCheckDigit(1)}, QStringList{}}) {
        dialogs.Clear();
        const TDataMarsFile f = ReadDataMarsLines(dm, lines);
        EXPECT_FALSE(f.compatible);
        EXPECT_TRUE(f.readings.empty());
        EXPECT_EQ(dialogs.Texts(), QStringList{"This seems not to be a compatible data file!"});
    }
}

// Each reading is a file line number, a tag and a read time.
TEST_F(DataMarsTest, DuplicatesKeepTheLatestReadTimeUnlessShown) {
    const TDataMarsReadings readings = {
        {2, "11111111", "2011/03/01  14:25:30"}, {3, "22222222", "2011/03/01  09:00:00"},
        {4, "11111111", "2011/03/02  08:00:00"}, {5, "", "2011/03/03  08:00:00"},
        {6, "11111111", "2011/03/01  15:00:00"}, {7, "KV1234567", "2011/03/01  15:00:00"},
    };
    // Without duplicates, 11111111 is read three times and keeps its 2 March 08:00 reading over
    // both 1 March ones, although that reading is neither the first nor the last. The empty tag
    // and the KV1234567 reading are absent from the expected list.
    EXPECT_EQ(BuildList(readings, false), (std::vector<TDataMarsRow>{{"11111111", "2011/03/02  08:00:00"},
                                                                     {"22222222", "2011/03/01  09:00:00"}}));
    // With duplicates shown nothing is merged or dropped: every reading, the empty tag included,
    // comes back in input order with its own tag and time.
    const std::vector<TDataMarsRow> all = BuildList(readings, true);
    ASSERT_EQ(all.size(), readings.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].tag, readings[i].tag);
        EXPECT_EQ(all[i].readTime, readings[i].readTime);
    }
}

// Register 20 is an open departure register of herd H0001. The context pairs the herd with EDI
// 4001 with the herd read from that register, which the departure cases are judged against.
TEST_F(DataMarsTest, TheAdmissionCheckOfEachAction) {
    Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO) VALUES (20, 'D', "
        "'O', "
        "'H0001', 'PD1')");
    TDataMarsContext ctx;
    ctx.herd = HerdByEdi(dm, 4001);
    ctx.registerHerd = ReadDataMarsRegister(dm, 20).herd;
    using A = TDataMarsAction;
    struct Case {
        A action;
        QString tag;
        // kept: the verdict of CheckAnimal, which must be the same whether or not it shows its
        // message.
        bool kept;
        QString message;  // shown unless silent; empty: none
    };
    // ListOnly admits nothing and says nothing, not even for an active animal. NewAnimals admits
    // active and other-brand animals and new tags silently. AllAnimals admits other-brand and
    // other-keeper animals but warns that their herd or keeper will change.
    const std::vector<Case> cases = {
        {A::ListOnly, kActive, false, ""},
        {A::NewAnimals, kActive, true, ""},
        {A::NewAnimals, kOtherBrand, true, ""},
        {A::NewAnimals, kGone, false,
         kGone + " was previously active on one of your Establishments - it cannot be "
                 "registered/updated again!!"},
        {A::NewAnimals, kElsewhere, false,
         kElsewhere + " is currently on another Establishment - it cannot be registered/updated!!"},
        {A::NewAnimals, kRegistered, false,
         kRegistered +
             " has been registered as a tag and cannot be imported, please apply the tag manualy!!"},
        {A::NewAnimals, kNew, true, ""},
        {A::NewAnimals, "", false, "This reading has no valid tag - it cannot be imported!"},
        {A::AllAnimals, kOtherBrand, true,
         kOtherBrand + " is currently in another Velmora Herd - this will be changed!!"},
        {A::AllAnimals, kOtherKeeper, true,
         kOtherKeeper + " is currently belonging to another Keeper - the ownership will be changed!!"},
        {A::AllAnimals, kGone, false,
         kGone + " was previously active on one of your Establishments - it cannot be "
                 "registered/updated again!!"},
        {A::Arrival, kActive, false,
         kActive + " is currently active on one of your Establishments - it cannot be arrive again!!"},
        {A::Arrival, kGone, true, ""},
        {A::Arrival, kNew, true, ""},
        {A::Departure, kActive, true, ""},
        {A::Departure, kElsewhere, false,
         kElsewhere + " is NOT active in the Herd implied by the selected permit - it cannot depart!!"},
        {A::Departure, kNew, false,
         kNew + " is NOT active in the Herd implied by the selected permit - it cannot depart!!"},
    };
    for (const Case& c : cases) {
        ctx.action = c.action;
        // The action's enum value and the tag label each failure, since the cases reuse both.
        const std::string name = std::to_string(static_cast<int>(c.action)) + " " + c.tag.toStdString();
        dialogs.Clear();
        EXPECT_EQ(CheckAnimal(dm, ctx, c.tag, true, false), c.kept) << name;
        EXPECT_EQ(dialogs.Texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message}) << name;
        dialogs.Clear();
        EXPECT_EQ(CheckAnimal(dm, ctx, c.tag, true, true), c.kept) << name;
        EXPECT_FALSE(CheckAnimal(dm, ctx, c.tag, false, false)) << name;
        EXPECT_TRUE(dialogs.Texts().isEmpty()) << name;
    }
}

// kActive already exists and is left alone. kNew is read twice but inserted once, and kGone is
// refused. That gives one observation for kActive and two for kNew, 3 in all, and none for kGone.
TEST_F(DataMarsTest, NewAnimalsOnlyRegistersTheNewAndObservesEveryRowOnce) {
    TDataMarsImportInput in = input(TDataMarsAction::NewAnimals);
    in.rows = {{kActive, "2011/03/01  14:25:30"},
               {kNew, "2011/03/01  14:26:00"},
               {kGone, "2011/03/01  14:27:00"},
               {kNew, "2011/03/02  07:00:00"}};
    const QString activeBefore = animalRow(kActive);
    const TDataMarsImportResult r = ImportDataMars(in);
    ASSERT_EQ(r.outcome, TDataMarsImportResult::Outcome::Committed)
        << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(r.inserted, 1);
    EXPECT_EQ(r.updated, 0);
    EXPECT_EQ(r.observations, 3);
    EXPECT_EQ(r.refused, 1);
    // The summary separates its parts with carriage returns, with a blank line after the heading.
    EXPECT_EQ(
        dialogs.Texts().last(),
        "Import completed\r\rNew animals inserted: 1\rExisting animals updated: 0\rObservations written: "
        "3\rReadings refused: 1");
    EXPECT_EQ(animalRow(kActive), activeBefore);  // the defaults are for new animals only
    // The new animal takes the time of its first reading, 14:26:00, not the later 2 March one, and
    // the import's defaults fill the other fields.
    EXPECT_EQ(animalRow(kNew),
              kNew +
                  "|E1001|2001|A|K100001|100001|ARV1|3001|2011-03-01T14:26:00|01-Mar-2011|3|102|A|2|2|1|1|"
                  "2026-03-14T00:00:00|1|");
    // Animal 1 is kActive and animal 8 is the inserted kNew; each reading of an admitted animal
    // gives one row.
    EXPECT_EQ(observations(), QString("1|2011-03-01T14:25:30|0||\n"
                                      "8|2011-03-01T14:26:00|0||\n"
                                      "8|2011-03-02T07:00:00|0||\n"));

    // Importing the same rows again must count nothing and write nothing, so the full snapshot
    // stays equal.
    const QString before = snapshot();
    dialogs.Clear();
    const TDataMarsImportResult again = ImportDataMars(in);
    EXPECT_EQ(again.outcome, TDataMarsImportResult::Outcome::Committed);
    EXPECT_EQ(again.inserted + again.updated + again.observations, 0);
    EXPECT_EQ(snapshot(), before);
}

// kActive and kOtherBrand are updated to the defaults and kNew is inserted; all three get an
// observation.
TEST_F(DataMarsTest, AllAnimalsBringsKnownAnimalsToTheDefaultsWithTheirHistory) {
    TDataMarsImportInput in = input(TDataMarsAction::AllAnimals);
    in.rows = {{kActive, "2011/03/01  14:25:30"},
               {kOtherBrand, "2011/03/01  14:26:00"},
               {kNew, "2011/03/01  14:27:00"}};
    const TDataMarsImportResult r = ImportDataMars(in);
    ASSERT_EQ(r.outcome, TDataMarsImportResult::Outcome::Committed)
        << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(r.inserted, 1);
    EXPECT_EQ(r.updated, 2);
    EXPECT_EQ(r.observations, 3);
    // Animal 1 changes class and management herd; animal 6 only its stock brand.
    EXPECT_EQ(history(), QString("1|1|2|1|2|Cow|Calf|2026-03-14T00:00:00|\n"
                                 "1|2|3|1|2|Camp1|Camp2|2026-03-14T00:00:00|\n"
                                 "6|1|5|3009|3001|OLD1|ARV1|2026-03-14T00:00:00|\n"));
    // Column 3 of this select is SB_CDE, the stock brand code that animal 6 is moved to.
    EXPECT_EQ(
        Sql("SELECT ANML_BREED, SUB_HERD_NO, ANIMAL_CLASS, SB_CDE, SB_EDI FROM ANIMAL WHERE ANIMAL_NO = 6")
            .rows[0][3]
            .toString(),
        "ARV1");

    const QString before = snapshot();
    dialogs.Clear();
    const TDataMarsImportResult again = ImportDataMars(in);
    EXPECT_EQ(again.outcome, TDataMarsImportResult::Outcome::Committed);
    EXPECT_EQ(again.inserted + again.updated + again.observations, 0);
    EXPECT_EQ(snapshot(), before);
}

// Re-imports a link action's rows. By then every row is already on its register, so each row is
// refused, none is linked and nothing is written.
class DataMarsLinkTest : public DataMarsTest {
protected:
    void importedAgainWritesNothing(const TDataMarsImportInput& in) {
        const QString before = snapshot();
        dialogs.Clear();
        const TDataMarsImportResult again = ImportDataMars(in);
        EXPECT_EQ(again.outcome, TDataMarsImportResult::Outcome::Committed);
        EXPECT_EQ(again.linked, 0);
        EXPECT_EQ(again.refused, static_cast<int>(in.rows.size()));
        EXPECT_EQ(snapshot(), before);
    }
};

// Registers 10 and 20 are open arrival and departure registers of herd H0001, used by the two
// halves of this test.
TEST_F(DataMarsLinkTest, LinkActionsPutTheAnimalsOnTheOpenRegister) {
    Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO) VALUES (10, 'A', "
        "'O', "
        "'H0001', 'PA1')");
    Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO) VALUES (20, 'D', "
        "'O', "
        "'H0001', 'PD1')");
    TDataMarsImportInput arrive = input(TDataMarsAction::Arrival);
    arrive.defaults.arrivalRegister = 10;
    // kNew arrives. kActive is already active here and is refused, so only one row is linked and
    // observed.
    arrive.rows = {{kNew, "2011/03/01  14:25:30"}, {kActive, "2011/03/01  14:26:00"}};
    const TDataMarsImportResult a = ImportDataMars(arrive);
    ASSERT_EQ(a.outcome, TDataMarsImportResult::Outcome::Committed)
        << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(a.linked, 1);
    EXPECT_EQ(a.refused, 1);
    EXPECT_EQ(a.observations, 1);
    EXPECT_TRUE(dialogs.Texts().last().contains("Animals put on the register: 1"));
    // The arrived animal is active and tied to register 10 through its history row, with
    // management herd 2 and class 2 taken from the defaults.
    EXPECT_EQ(
        Sql("SELECT COUNT(*) FROM ANIMAL A JOIN ANIMAL_TRN T ON T.ANIMAL_NO = A.ANIMAL_NO WHERE A.TAG_NO = "
            ":T "
            "AND T.REGISTER_NO = 10 AND A.ANIMAL_ACTIVE = 'A' AND A.SUB_HERD_NO = 2 AND A.ANIMAL_CLASS = 2",
            {{"T", kNew}})
            .rows[0][0]
            .toInt(),
        1);

    importedAgainWritesNothing(arrive);

    TDataMarsImportInput depart = input(TDataMarsAction::Departure);
    depart.defaults.departureRegister = 20;
    // kActive is animal 1, active in the register's herd, so it departs; kElsewhere is refused.
    depart.rows = {{kActive, "2011/03/01  15:00:00"}, {kElsewhere, "2011/03/01  15:01:00"}};
    dialogs.Clear();
    const TDataMarsImportResult d = ImportDataMars(depart);
    ASSERT_EQ(d.outcome, TDataMarsImportResult::Outcome::Committed)
        << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(d.linked, 1);
    EXPECT_EQ(d.refused, 1);
    EXPECT_EQ(d.observations, 1);
    // Departing makes animal 1 inactive ('I') and adds its link to register 20.
    EXPECT_EQ(Sql("SELECT ANIMAL_ACTIVE FROM ANIMAL WHERE ANIMAL_NO = 1").rows[0][0].toString(), "I");
    EXPECT_EQ(
        Sql("SELECT COUNT(*) FROM ANIMAL_TRN WHERE ANIMAL_NO = 1 AND REGISTER_NO = 20").rows[0][0].toInt(),
        1);
    // Animal 1 has only one observation, from the departure, because the refused arrival above
    // wrote none.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM RFID_TRN WHERE ANML_NO = 1").rows[0][0].toInt(), 1);

    importedAgainWritesNothing(depart);
}

// Register 11 is not open, register 12 belongs to herd H9999 and register 13 to herd H0002. Each
// case picks one of them, or register 10, or herd EDI 4004, so that the import is refused before
// it writes anything.
TEST_F(DataMarsTest, AnImportThatCannotBeDoneWritesNothing) {
    Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO) VALUES (11, 'A', "
        "'P', "
        "'H0001', 'PA2')");
    Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO) VALUES (12, 'A', "
        "'O', "
        "'H9999', 'PA3')");
    Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO) VALUES (13, 'A', "
        "'O', "
        "'H0002', 'PA4')");
    struct Case {
        const char* name;
        TDataMarsAction action;
        int herdEdi, arrivalRegister, departureRegister;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"herd without a stock brand", TDataMarsAction::NewAnimals, 4004, 0, 0,
         "The selected Velmora Herd cannot be found in the reference data"},
        {"closed register", TDataMarsAction::Arrival, 4001, 11, 0,
         "The selected Arrival Register is not open any more."},
        {"an arrival register as departure", TDataMarsAction::Departure, 4001, 0, 10,
         "The selected Departure Register is not open any more."},
        {"register of an unknown herd", TDataMarsAction::Arrival, 4001, 12, 0,
         "The Velmora Herd of permit PA3"},
        {"management herd of another establishment", TDataMarsAction::Arrival, 4001, 13, 0,
         "The selected Management Herd is not on the establishment of permit PA4."},
    };
    // Register 10 is added after the cases but before the snapshot. The departure case can then
    // name an open arrival register, and that register is part of the unchanged baseline.
    Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO) VALUES (10, 'A', "
        "'O', "
        "'H0001', 'PA1')");
    const QString before = snapshot();
    for (const Case& c : cases) {
        TDataMarsImportInput in = input(c.action);
        in.defaults.herdEdi = c.herdEdi;
        in.defaults.arrivalRegister = c.arrivalRegister;
        in.defaults.departureRegister = c.departureRegister;
        in.rows = {{kNew, "2011/03/01  14:25:30"}, {kActive, "2011/03/01  14:26:00"}};
        dialogs.Clear();
        const TDataMarsImportResult r = ImportDataMars(in);
        // Each refusal is a single message that opens with its cause and closes with "Nothing was
        // imported.", and the database stays exactly as it was.
        EXPECT_EQ(r.outcome, TDataMarsImportResult::Outcome::NotRun) << c.name;
        ASSERT_EQ(dialogs.Texts().size(), 1) << c.name;
        EXPECT_TRUE(dialogs.Texts()[0].startsWith(c.message))
            << c.name << ": " << dialogs.Texts()[0].toStdString();
        EXPECT_TRUE(dialogs.Texts()[0].endsWith("Nothing was imported.")) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
    }
}

// The trigger refuses only the insert of kNew2, the third row. kNew and kActive come before it in
// the rows, and their writes must be undone as well.
TEST_F(DataMarsTest, AFailedWriteMidwayLeavesTheDatabaseAsItWas) {
    Sql("CREATE EXCEPTION E_REFUSED 'animal refused by the test'");
    Sql("CREATE TRIGGER T_REFUSE FOR ANIMAL BEFORE INSERT AS BEGIN IF (NEW.TAG_NO = '" + kNew2 +
        "') THEN EXCEPTION E_REFUSED; END");
    TDataMarsImportInput in = input(TDataMarsAction::AllAnimals);
    in.rows = {{kNew, "2011/03/01  14:25:30"},
               {kActive, "2011/03/01  14:26:00"},
               {kNew2, "2011/03/01  14:27:00"},
               {kOtherBrand, "2011/03/01  14:28:00"}};
    const QString before = snapshot();
    const TDataMarsImportResult r = ImportDataMars(in);
    EXPECT_EQ(r.outcome, TDataMarsImportResult::Outcome::RolledBack);
    EXPECT_EQ(snapshot(), before);
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    const QString last = dialogs.Texts().last();
    // The last text reports the rollback, the tag that failed and the database's own exception
    // text. No completion summary may appear and no transaction may be left open.
    EXPECT_TRUE(last.startsWith("Post Error! Rollback occurred!\r\r")) << last.toStdString();
    EXPECT_TRUE(last.contains("Problem with posting of tag: " + kNew2)) << last.toStdString();
    EXPECT_TRUE(last.contains("animal refused by the test")) << last.toStdString();
    for (const QString& t : dialogs.Texts())
        EXPECT_FALSE(t.startsWith("Import completed")) << t.toStdString();
    EXPECT_FALSE(dm.SQLMain.InTransaction());
}

}  // namespace
