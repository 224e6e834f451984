// The reader menu commands on real databases: their messages, what they write
// and the reader manager's command line. The reader manager is a script that
// records its arguments (or leaves errors.dat); the selection window answers
// from the test.
#include "ReaderPrepFixture.h"
#include "ReaderPreparation.h"

#include <QDir>
#include <QFile>

namespace oxr::test {

namespace {

const QString kNoEstab =
    "You have to select a particular Establishment!\r\rThis can be acomplished by selecting an Establishment "
    "in "
    "the OXR Herd Maintenance function!";
const QString kStaticSetup = "Incorrect static setup!\r\rFIRST CREATE OXR HERDS AND ANIMAL CLASSES!";
const QString kObserve =
    "This action will prepare the RDX 3000 Reader for registrations based on your current static setup!\r\r"
    "ALL DATA STORED ON THE READER WILL BE LOST!!!\r\rDo you want to continue?";
const QString kConnected = "Is the RDX 3000 reader connected?";
const QString kDepart =
    "This action will prepare the RDX 3000 Reader for capturing of Departure Registers!\r\rALL DATA STORED "
    "ON "
    "THE READER WILL BE LOST!!!\r\rDo you want to continue?";
const QString kArrive =
    "This action will prepare the RDX 3000 Reader for capturing of Arrival Registers!\r\rALL DATA STORED ON "
    "THE "
    "READER WILL BE LOST!!!\r\rDo you want to continue?";
const QString kNoDeparturePermits = "No open permits found!\r\rFIRST CREATE ONE OR MORE DEPARTURE PERMITS!";
const QString kNoArrivalPermits = "No open permits found!\r\rFIRST CREATE ONE OR MORE ARRIVAL PERMITS!";
const QDate kToday(2024, 9, 1);

// The lines of `section` ("GLOBAL") in a program text.
QStringList Section(const QString& program, const QString& section) {
    const QStringList lines = program.split("\r\n");
    const qsizetype start = lines.indexOf(section);
    if (start < 0) return {};
    return lines.mid(start + 1, lines.indexOf("END", start) - start - 1);
}

}  // namespace

TEST_F(ReaderPrepTest, ObservationEndsWithThePartsMessageBeforeWritingAnything) {
    AddClass(1, "COW", "F");
    struct Case {
        const char* name;
        int siu;
        bool herd;
        std::deque<int> answers;
        QStringList shown;
    } cases[] = {
        {"no herds", 2001, false, {}, {kStaticSetup}},
        {"no establishment chosen", -1, true, {}, {kNoEstab}},
        {"unknown establishment", 9999, true, {}, {kNoEstab}},
        {"first question declined", 2001, true, {mrNo}, {kObserve}},
        {"reader not connected", 2001, true, {mrYes, mrNo}, {kObserve, kConnected}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.herd && Count("SUB_HERD") == 0) AddHerd(1, "E1001", "Camp A", "CAMPA");
        dialogs.Clear();
        dialogs.answers = c.answers;
        bbrMenuPrepRDXRegistrations(dm, main, Select(Estab(c.siu)), kToday);
        EXPECT_EQ(dialogs.Messages(), c.shown);
        EXPECT_FALSE(QFile::exists(File("RDX.TXT")));
        EXPECT_FALSE(RdxStarted());
    }
    // No classes.
    Sql("DELETE FROM ANML_CLASS");
    dialogs.Clear();
    bbrMenuPrepRDXRegistrations(dm, main, Select(Estab(2001)), kToday);
    EXPECT_EQ(dialogs.Messages(), QStringList{kStaticSetup});
    // "Exit" in the selection window: nothing at all.
    dialogs.Clear();
    THerdSelectResult exit = Estab(2001);
    exit.ok = false;
    bbrMenuPrepRDXRegistrations(dm, main, Select(exit), kToday);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ReaderPrepTest, ExtendedObservationWritesTheRegistersAnimalsAndStartsTheReaderManager) {
    Link("K100001", 100001);
    for (int h = 1; h <= 120; ++h)
        AddHerd(h, "E1001", QString("Herd %1").arg(h, 3, 10, QChar('0')),
                QString("H%1").arg(h, 3, 10, QChar('0')));
    AddClass(1, "COW", "F");
    AddClass(2, "CALF", "M");
    // A dam (8-digit tag) with two calves, a steer weighed eight times.
    AddActive(1, "12345678", 1, 1, QDate(2018, 3, 1));
    AddActive(2, "100000002", 1, 2, QDate(2023, 5, 10), 1);
    AddActive(3, "100000003", 2, 2, QDate(), 1);
    AddActive(4, "100000004", 3, 1, QDate(2020, 1, 1));
    for (int w = 1; w <= 8; ++w)
        Sql("INSERT INTO RFID_TRN (ANML_NO, READ_DATE, WGHT) VALUES (4, :D, :W)",
            {{"D", QDate(2024, w, 1)}, {"W", 200 + w}});
    // Not on this establishment, or gone: not sent.
    AddActive(5, "100000005", 1, 1, QDate(), 0, "A", 2002);
    AddActive(6, "100000006", 1, 1, QDate(), 0, "I");
    // In a herd that is gone: sent first, with no herd.
    AddActive(7, "100000001", 999, 1);

    THerdSelectResult r = Estab(2001);
    r.Extended_Prep = true;
    r.Nine_Digit = true;
    dialogs.answers = {mrYes, mrYes};
    bbrMenuPrepRDXRegistrations(dm, main, Select(r), kToday);

    const QStringList messages = dialogs.Messages();
    ASSERT_EQ(messages.size(), 4) << messages.join("\n---\n").toStdString();
    EXPECT_TRUE(messages[2].startsWith(" Please note the following:\r\r")) << messages[2].toStdString();
    EXPECT_TRUE(
        messages[2].contains("The reader takes the first 98 OXR Herds; 22 further herds were left out."));
    EXPECT_TRUE(messages[3].startsWith("THE READER IS PREPARED TO ACCEPT 9 DIGIT TAGS\r\r"));
    EXPECT_EQ(Args(), QStringList({"-s", File("RDX.TXT"), File("RDX.$$$"), "/nw"}));
    EXPECT_TRUE(main.Selections().Nine_Digit);
    EXPECT_EQ(main.Selections().Selected_Siu, 2001);

    const QStringList globals = Section(Read("RDX.TXT"), "GLOBAL");
    ASSERT_EQ(globals.size(), 98);
    EXPECT_EQ(globals.first(), "1:H001");
    EXPECT_EQ(globals.last(), "98:H098");

    // Ordered by herd and tag; every line ends in CR LF.
    const QString db = Read("RDX.$$$");
    EXPECT_TRUE(db.endsWith("\r\n"));
    const QStringList records = db.trimmed().split("\r\n");
    ASSERT_EQ(records.size(), 5);
    EXPECT_EQ(records[0].split(';').mid(0, 2), QStringList({"100000001", "*Do not Use*"}));
    EXPECT_EQ(records[0].split(';')[11], "");
    // H001 holds the calf "100000002" before its dam "12345678".
    EXPECT_EQ(records[1].split(';')[15], "12345678");  // the calf names its dam as stored
    const QStringList dam = records[2].split(';');
    ASSERT_EQ(dam.size(), 22);  // sixteen fields, then VAR1 to VAR6
    EXPECT_EQ(dam[0], "012345678");
    EXPECT_EQ(dam[1], "*Do not Use*");
    EXPECT_EQ(dam[11], "H001");
    EXPECT_EQ(dam[13], "E1001");
    EXPECT_EQ(dam[14], "K100001");
    EXPECT_EQ(dam[16], "Age: 6 y, 6 m 2 x Calf");  // born 1 March 2018, counted to the day given
    EXPECT_EQ(dam.mid(17), QStringList({"100000002 May 23 M", "100000003 ??? ?? M", "", "", ""}));
    const QStringList steer = records[4].split(';');
    EXPECT_EQ(steer[16], "Age: 4 y, 8 m 8 x Wgh");
    EXPECT_EQ(steer.mid(17), QStringList({"01 Aug 24 208kg", "01 Jul 24 207kg", "01 Jun 24 206kg",
                                          "01 May 24 205kg", "01 Apr 24 204kg"}));

    // Basic preparation: rdx gets the program alone; the database text of the
    // extended one is not its to delete.
    r.Extended_Prep = false;
    dialogs.Clear();
    dialogs.answers = {mrYes, mrYes};
    bbrMenuPrepRDXRegistrations(dm, main, Select(r), kToday);
    EXPECT_TRUE(QFile::exists(File("RDX.$$$")));
    EXPECT_EQ(Args(), QStringList({"-s", File("RDX.TXT"), "/nw"}));
    EXPECT_EQ(dialogs.Messages().size(), 3);  // no nine-digit warning outside the extended program

    // Extended without an active animal: the stale database text goes.
    Sql("UPDATE ANIMAL SET ANIMAL_ACTIVE = 'I'");
    r.Extended_Prep = true;
    dialogs.Clear();
    dialogs.answers = {mrYes, mrYes};
    bbrMenuPrepRDXRegistrations(dm, main, Select(r), kToday);
    EXPECT_FALSE(QFile::exists(File("RDX.$$$")));
    EXPECT_EQ(Args(), QStringList({"-s", File("RDX.TXT"), "/nw"}));
}

// The history the extended program carries comes from the listed animals:
// the calves of each listed tag over all its stays, the weighings of each
// listed animal newest first (by the time of day within a day), and nothing
// of animals gone or elsewhere.
TEST_F(ReaderPrepTest, ExtendedHistoryIsThatOfTheListedTagsOverTheirStays) {
    AddHerd(1, "E1001", "Herd one", "H001");
    AddClass(1, "COW", "F");
    AddClass(2, "CALF", "M");
    AddActive(1, "100000001", 1, 1);                                   // the dam, here now
    AddActive(2, "100000001", 1, 1, {}, 0, "I", 2002);                 // her earlier stay elsewhere
    AddActive(3, "100000003", 1, 2, QDate(2021, 4, 1), 2, "I", 2002);  // a calf of that stay
    AddActive(4, "100000004", 1, 2, QDate(2023, 6, 1), 1);             // a calf of this one
    AddActive(5, "100000005", 1, 1, {}, 0, "I");                       // gone: a dam whose calf is not sent
    AddActive(6, "100000006", 1, 2, QDate(2022, 1, 1), 5, "I");
    const auto weigh = [&](int animal, const QDateTime& when, double kg) {
        Sql("INSERT INTO RFID_TRN (ANML_NO, READ_DATE, WGHT) VALUES (:N, :D, :W)",
            {{"N", animal}, {"D", when}, {"W", kg}});
    };
    weigh(4, QDateTime(QDate(2024, 3, 1), QTime(7, 0)), 180);
    weigh(4, QDateTime(QDate(2024, 3, 1), QTime(17, 30)), 182);
    weigh(4, QDateTime(QDate(2024, 2, 1), QTime(12, 0)), 170);
    weigh(4, QDateTime(QDate(2024, 4, 1), QTime(12, 0)), 0);  // no weight: left out
    weigh(5, QDateTime(QDate(2024, 5, 1), QTime(12, 0)), 400);

    const TObservationSetup setup = ReadObservationSetup(dm, "E1001", 2001);
    EXPECT_TRUE(setup.Weights);
    EXPECT_TRUE(setup.Dams);
    const QList<TExtendedAnimal> list = ReadExtendedAnimals(dm, 2001, true);
    ASSERT_EQ(list.size(), 2);
    const TExtendedAnimal& dam = list[0].tag == "100000001" ? list[0] : list[1];
    const TExtendedAnimal& calf = list[0].tag == "100000001" ? list[1] : list[0];
    ASSERT_EQ(dam.calves.size(), 2);
    EXPECT_EQ(dam.calves[0].tag, "100000004");
    EXPECT_EQ(dam.calves[1].tag, "100000003");
    EXPECT_EQ(dam.calves[1].birthDate, QDate(2021, 4, 1));
    EXPECT_EQ(dam.calves[1].gender, "M");
    ASSERT_EQ(calf.weighings.size(), 3);
    EXPECT_EQ(calf.weighings[0].weight, 182);
    EXPECT_EQ(calf.weighings[1].weight, 180);
    EXPECT_EQ(calf.weighings[2].weight, 170);
    EXPECT_EQ(calf.weighings[2].readDate, QDate(2024, 2, 1));

    // No weighing and no dam anywhere: no history to carry.
    Sql("DELETE FROM RFID_TRN");
    Sql("UPDATE ANIMAL SET DAM_NO = 0");
    const TObservationSetup bare = ReadObservationSetup(dm, "E1001", 2001);
    EXPECT_FALSE(bare.Weights);
    EXPECT_FALSE(bare.Dams);
}

TEST_F(ReaderPrepTest, KcrPushesOneHerdOrAllSections) {
    SetStartOptions(ParseCommandLine({"KCR"}));
    Link("K100001", 100001);
    AddHerd(1, "E1001", "Camp A", "CAMPA");
    AddHerd(2, "E1001", "Camp B", "CAMPB");
    AddClass(1, "COW", "F");
    AddActive(1, "100000001", 1, 1, QDate(), 0, "A", 2001, "09-0012");
    AddActive(2, "100000002", 2, 1);
    THerdSelectResult r = Estab(2001);
    r.Extended_Prep = true;

    // No: the herd chosen in the herd window.
    THerdSelectResult herd;
    herd.ok = true;
    herd.Selected_Siu = 1;
    QList<int> modes;
    TListEntries herdRows;
    auto select = [&](int mode, const THerdSelectInput& in) {
        modes << mode;
        if (mode == 1) {
            herdRows = in.rows;
            return herd;
        }
        EXPECT_TRUE(in.kcr);
        return r;
    };
    dialogs.answers = {mrYes, mrYes, mrNo};
    bbrMenuPrepRDXRegistrations(dm, main, select, kToday);
    EXPECT_EQ(modes, QList<int>({6, 1}));
    EXPECT_EQ(herdRows, TListEntries({{"Camp A", 1}, {"Camp B", 2}}));
    EXPECT_EQ(dialogs.Messages().value(2),
              "Do you want to push all animals from all sections to the reader?");
    EXPECT_EQ(Read("RDX.$$$"), "100000001;*Do not Use*;COW;;;0012;;09;E1001;K100001;ARV1\r\n");
    EXPECT_TRUE(Read("RDX.TXT").contains("OBSERVE KCR"));

    // Yes: every section.
    dialogs.Clear();
    dialogs.answers = {mrYes, mrYes, mrYes};
    bbrMenuPrepRDXRegistrations(dm, main, select, kToday);
    EXPECT_EQ(Read("RDX.$$$").count("\r\n"), 2);
    SetStartOptions(ParseCommandLine({}));
}

TEST_F(ReaderPrepTest, DeparturePermitsLeaveOutExcludedHerds) {
    dialogs.answers = {mrYes};
    bbrMenuPrepRDXDeptRegisters(dm, main);
    EXPECT_EQ(dialogs.Messages(), QStringList({kDepart, kNoDeparturePermits}));
    EXPECT_FALSE(RdxStarted());

    AddRegister(1, "D", "O", "P-100", "H0001", 4001);
    AddRegister(2, "D", "O", "P-200", "H0002", 4002);
    AddRegister(3, "D", "O", "P-300", "H0003", 4003);
    AddRegister(4, "D", "P", "P-400", "H0001", 4001);  // closed
    AddRegister(5, "A", "O", "P-500", "H0001", 4001);  // arrival
    Sql("INSERT INTO HERD_EXCLUDE (HERD_ID, LSKEEP_KEY) VALUES ('H0002', 'K100002')");
    main.Selections().Nine_Digit = true;
    dialogs.Clear();
    dialogs.answers = {mrYes, mrYes};
    bbrMenuPrepRDXDeptRegisters(dm, main);
    EXPECT_EQ(dialogs.Messages(), QStringList({kDepart, kConnected, "Preparation is completed."}));
    const QString program = Read("RDX.TXT");
    EXPECT_EQ(Section(program, "GLOBAL"), QStringList({"1:P-100", "2:P-300"}));
    EXPECT_TRUE(program.contains("\r\n  EID;A;1;1;1;#########;;\r\n"));
    EXPECT_EQ(Args(), QStringList({"-s", File("RDX.TXT"), "/nw"}));
}

TEST_F(ReaderPrepTest, ArrivalPermitsOfTheChosenEstablishmentKeepTheirPosition) {
    AddHerd(1, "E1001", "Camp A", "CAMPA");
    AddClass(1, "COW", "F");
    AddRegister(1, "A", "O", "A-100", "H0001", 4001);  // E1001
    AddRegister(2, "A", "O", "A-200", "H0002", 4002);  // E1002: skipped, its number too
    AddRegister(3, "A", "O", "A-300", "H0001", 4001);
    AddRegister(4, "A", "O", "A-400", "H0009", 4999);  // herd unknown

    // No establishment chosen: no permit lies on it.
    bbrMenuPrepRDXArrRegisters(dm, main, Select(Estab(-1)));
    EXPECT_EQ(dialogs.Messages(), QStringList{kNoArrivalPermits});

    THerdSelectResult r = Estab(2001);
    r.Nine_Digit = true;  // the arrival window never offers it
    dialogs.Clear();
    dialogs.answers = {mrYes, mrYes};
    bbrMenuPrepRDXArrRegisters(dm, main, Select(r));
    const QStringList messages = dialogs.Messages();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages.mid(0, 2), QStringList({kArrive, kConnected}));
    EXPECT_EQ(messages[2],
              " Please note the following:\r\rFast Key selection will be enabled for Field Class\r\r"
              "Fast Key selection will be enabled for Field Herd");
    EXPECT_EQ(Section(Read("RDX.TXT"), "GLOBAL"), QStringList({"1:A-100", "3:A-300"}));
    EXPECT_FALSE(main.Selections().Nine_Digit);

    // The establishment without herds.
    Sql("DELETE FROM SUB_HERD");
    dialogs.Clear();
    bbrMenuPrepRDXArrRegisters(dm, main, Select(r));
    EXPECT_EQ(dialogs.Messages(), QStringList{kStaticSetup});
}

TEST_F(ReaderPrepTest, AFailedWriteStartsNoReaderManagerAndItsErrorIsShown) {
    AddRegister(1, "D", "O", "P-100", "H0001", 4001);
    ASSERT_TRUE(QFile::remove(File("RDX.TXT")) || !QFile::exists(File("RDX.TXT")));
    QFile old(File("RDX.TXT"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("OLD\r\n");
    old.close();
    ASSERT_TRUE(QDir(tmp.path()).mkdir("RDX.TXT.tmp"));
    dialogs.answers = {mrYes, mrYes};
    bbrMenuPrepRDXDeptRegisters(dm, main);
    EXPECT_EQ(dialogs.Messages().last(), "The file " + File("RDX.TXT") + " could not be written.");
    EXPECT_EQ(dialogs.shown.back().kind, "Error");
    EXPECT_FALSE(RdxStarted());
    EXPECT_EQ(Read("RDX.TXT"), "OLD\r\n");
    ASSERT_TRUE(QDir(tmp.path()).rmdir("RDX.TXT.tmp"));

    // The reader manager leaves errors.dat: its text, not the completion.
    UseFailingRdx("Communication error!");
    dialogs.Clear();
    dialogs.answers = {mrYes, mrYes};
    bbrMenuPrepRDXDeptRegisters(dm, main);
    EXPECT_EQ(dialogs.Messages(), QStringList({kDepart, kConnected, "Communication error!"}));
    EXPECT_EQ(dialogs.shown.back().kind, "Error");
}

}  // namespace oxr::test
