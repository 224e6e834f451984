// The registers window's tasks without the window, against a real register
// database: what the window hands over in, the questions and messages shown,
// and the rows written out, all or nothing.
#include "DbFixture.h"
#include "RegisterFile.h"
#include "RegisterService.h"
#include "uGlobFunc.h"

#include <gtest/gtest.h>

using namespace oxr;

namespace {

using Rows = std::vector<std::vector<Variant>>;

// Herd H1: keeper K1 (EDI 301) on establishment E1 (EDI 101), stock brand SB1
// (EDI 201). Tags of nine digits above 100000000 carry no check digit.
class RegisterServiceTest : public test::DbTest {
protected:
    // The fixture inserts herd H1 and fills `herd` with the same identifiers, so each test starts
    // from one herd that the service can find by id, keeper, establishment and stock brand; `now`
    // is built first from a fixed date and time, before `svc` and `herd`, which follows the
    // members' declaration order.
    RegisterServiceTest() : now(QDateTime(QDate(2026, 3, 14), QTime(10, 30))), svc(dm) {
        Sql("INSERT INTO LIT_HERD (HERD_ID, HERD_EDI, LSKEEP_KEY, ESTAB_CDE, SB_CDE) VALUES ('H1', 1, 'K1', "
            "'E1', 'SB1')",
            {}, 1);
        // The EDI values 101, 201 and 301 set here match the ones `animal()` writes into
        // ESTAB_EDI, SB_EDI and LSKEEP_EDI, so animals made by the helpers count as this herd's
        // animals.
        herd.Herd_Edi = 1;
        herd.Herd_Id = "H1";
        herd.Estab_cde = "E1";
        herd.SB_cde = "SB1";
        herd.Lskeep_Key = "K1";
        herd.Estab_Edi = 101;
        herd.Sb_Edi = 201;
        herd.LsKeep_edi = 301;
    }

    // Adds a REGISTER row with the given number, type, status and permit, by default for herd H1;
    // the tests use status "O" for an open register and "P" for one that has been closed.
    void reg(int no, const char* type, const char* stat, const char* permit, const char* herdId = "H1") {
        Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO) VALUES (:N, :T, "
            ":S, :H, :P)",
            {{"N", no}, {"T", type}, {"S", stat}, {"H", herdId}, {"P", permit}});
    }
    // Adds an animal with fixed keeper, stock brand and class values; only the tag, establishment
    // and ANIMAL_ACTIVE flag vary, and tests change them to put an animal off this establishment
    // or already inactive.
    void animal(int no, const QString& tag, const char* estab = "E1", const char* active = "A") {
        Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, ESTAB_EDI, LSKEEP_KEY, LSKEEP_EDI, SB_CDE, "
            "SB_EDI, ANIMAL_ACTIVE, ANIMAL_STAT, ANIMAL_TYPE, ANIMAL_CLASS, ANML_BREED, PRODTN_TYPE) VALUES "
            "(:N, :T, :E, 101, 'K1', 301, 'SB1', 201, :A, 'A', 1, 5, 9, 101)",
            {{"N", no}, {"T", tag}, {"E", estab}, {"A", active}});
    }
    // Records one movement of an animal onto a register, with TRN_TYPE fixed at 1, so a register
    // can look as though it already holds moves.
    void move(int animalNo, int seq, const char* type, int registerNo) {
        Sql("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, REGISTER_TYPE, REGISTER_NO) VALUES (:A, "
            ":S, 1, :T, :R)",
            {{"A", animalNo}, {"S", seq}, {"T", type}, {"R", registerNo}});
    }
    // Counts the ANIMAL_TRN rows on one register; the tests use this count to see how much an
    // import or link wrote, and 0 to show that nothing was kept.
    int movesOn(int registerNo) {
        return static_cast<int>(
            Sql("SELECT COUNT(*) FROM ANIMAL_TRN WHERE REGISTER_NO = :R", {{"R", registerNo}})
                .rows[0][0]
                .toInt());
    }
    // A register file of `permit` holding `tags`, written to the test folder.
    QString registerFile(const QString& permit, const QStringList& tags) {
        // The header's permit number is what the import matches against the register's permit: a
        // file for PD8 gives zero records for PD9.
        TRegisterFileHeader h;
        h.contact.name = "Sender";
        h.exportDate = QDate(2026, 3, 1);
        h.estabCde = "E9";
        h.permitNo = permit;
        h.movementDate = QDate(2026, 3, 1);
        QList<TRegisterFileAnimal> animals;
        // Each tag becomes one animal record, all with the same other values, so a file differs
        // only in its permit and its tags.
        for (const QString& t : tags) animals << TRegisterFileAnimal{t, 1, 101, 9, 5, 0};
        // Returns the path of the written file, which the tests put into `dialogs.inputs` as the
        // answer to the file choice.
        return tmp.write("register.oxr", RegisterFileText(h, animals));
    }
    // Builds the input for importing a file into departure register `registerNo`; the `busy`
    // callback appends each on or off call, so a test can check that the window was set busy and
    // then released.
    TImportFileInput departureImport(int registerNo, const QString& permit) {
        TImportFileInput in;
        in.registerType = "D";
        in.herd = herd;
        in.registerNo = registerNo;
        in.permitNo = permit;
        in.busy = [this](bool on) { busy << on; };
        return in;
    }

    ScopedNow now;
    TRegisterService svc;
    TRegisterHerd herd;
    QList<bool> busy;  // what the import told the window
};

// Checks RegisterExchange(type, register selected, open, movement count) case by case; for example
// an open arrival register with 3 movements gives Ask with the combined caption, while a closed
// one with 0 movements gives Export but disabled, and a termination register offers None.
TEST(RegisterCommands, FileExchangeByTypeStateAndAnimals) {
    const struct {
        const char* type;
        bool open;
        int movements;
        TExchange action;
        bool enabled;
        const char* caption;
    } cases[] = {
        {"A", true, 0, TExchange::Import, true, "Import Register"},
        {"A", true, 3, TExchange::Ask, true, "Import/Export Register"},
        {"A", false, 3, TExchange::Export, true, "Export Register"},
        {"A", false, 0, TExchange::Export, false, "Import/Export Register"},
        {"D", true, 0, TExchange::Import, true, "Import Register"},
        {"D", true, 2, TExchange::Export, true, "Export Register"},
        {"D", false, 0, TExchange::Export, true, "Export Register"},
        {"T", true, 0, TExchange::None, false, "Import/Export Register"},
    };
    for (const auto& c : cases) {
        // Labels each failing case with its type, state and movement count, since all eight cases
        // share the same three checks.
        SCOPED_TRACE(std::string(c.type) + (c.open ? " open " : " closed ") + std::to_string(c.movements));
        const TExchangeCommand e = RegisterExchange(c.type, true, c.open, c.movements);
        EXPECT_EQ(e.action, c.action);
        EXPECT_EQ(e.enabled, c.enabled);
        EXPECT_EQ(e.caption, c.caption);
    }
    // No register selected: nothing to exchange; the detail view offers no exchange at all.
    EXPECT_FALSE(RegisterExchange("D", false, false, 0).enabled);
    // With `animalView` set, the command state of an open departure register offers no exchange
    // and no modify, yet still allows add.
    TRegisterCommandState s;
    s.type = "D";
    s.animalView = true;
    s.hasRegister = s.open = true;
    s.registers = 1;
    EXPECT_FALSE(RegisterCommands(s).exchange.enabled);
    EXPECT_FALSE(RegisterCommands(s).modify);  // a departure's animals are not modified
    EXPECT_TRUE(RegisterCommands(s).add);
}

TEST_F(RegisterServiceTest, HeaderSaveRefusedWhileATransactionIsOpenAndDeleteAsksFirst) {
    TRegisterHeaderInput in;
    in.type = "T";
    in.herdEdi = 1;
    in.herdId = "H1";
    // The permit is given in lower case with a trailing space; the saved result reports "H1", so
    // the service trims and upper-cases it.
    in.permitNo = "h1 ";
    in.permitDate = in.depDate = QDate(2026, 3, 10);
    // An open transaction on SQLMain makes SaveHeader stop with a message and write nothing; the
    // rollback closes it, so the second save below can commit.
    dm.SQLMain.StartTransaction(10);
    EXPECT_EQ(svc.SaveHeader(in).outcome, TTaskOutcome::Stopped);
    dm.SQLMain.Rollback();
    EXPECT_EQ(dialogs.Messages(), QStringList{"Cannot Post! Transaction exist!"});
    EXPECT_EQ(Count("REGISTER"), 0);

    // Once no transaction is open, the same input commits a new register of type T for H1 with
    // status "O".
    const TTaskResult saved = svc.SaveHeader(in);
    ASSERT_EQ(saved.outcome, TTaskOutcome::Committed);
    EXPECT_EQ(saved.permitNo, "H1");
    EXPECT_EQ(Sql("SELECT REGISTER_TYPE, HERD_ID, REG_STAT FROM REGISTER WHERE REGISTER_NO = :R",
                  {{"R", saved.registerNo}})
                  .rows,
              (Rows{{"T", "H1", "O"}}));

    dialogs.Clear();
    // Each queued answer replies to one confirmation in turn: mrNo leaves the register in place,
    // and mrYes deletes it and leaves no transaction open.
    dialogs.answers = {mrNo};
    EXPECT_EQ(svc.DeleteHeader(saved.registerNo).outcome, TTaskOutcome::Stopped);
    EXPECT_EQ(dialogs.Messages(), QStringList{"Are you sure you want to delete this register?"});
    dialogs.answers = {mrYes};
    EXPECT_EQ(svc.DeleteHeader(saved.registerNo).outcome, TTaskOutcome::Committed);
    EXPECT_EQ(Count("REGISTER"), 0);
    EXPECT_FALSE(dm.SQLMain.InTransaction());
}

TEST_F(RegisterServiceTest, DepartureFileImportLinksWhatMayDepartInOneTransaction) {
    reg(9, "D", "O", "PD9");
    animal(1, "100000101");
    animal(2, "100000102");
    // Animal 3 is active on E2 rather than E1, so it is refused with its own message while the
    // other two depart; only those two become inactive ("I").
    animal(3, "100000103", "E2");  // active on another establishment: refused, the others go
    // The input answers the file choice and the Yes answers the import question, which shows the
    // record count for the permit before anything is written.
    dialogs.inputs = {registerFile("PD9", {"100000101", "100000102", "100000103"})};
    dialogs.answers = {mrYes};
    const TTaskResult r = svc.ImportFile(departureImport(9, "PD9"));
    EXPECT_EQ(r.outcome, TTaskOutcome::Committed);
    EXPECT_EQ(r.linked, 2);
    EXPECT_EQ(dialogs.Messages(),
              (QStringList{"The file contains 3 Departure Register records for Permit: PD9\r\nDo you want to "
                           "import?",
                           "Animal 100000103 is not active on this Establishment, it cannot depart!",
                           "A total of 2 animals have been imported!"}));
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_EQ(movesOn(9), 2);
    EXPECT_EQ(Sql("SELECT ANIMAL_ACTIVE FROM ANIMAL ORDER BY ANIMAL_NO").rows, (Rows{{"I"}, {"I"}, {"A"}}));
}

TEST_F(RegisterServiceTest, DepartureFileImportKeepsNothingWhenAWriteFails) {
    reg(9, "D", "O", "PD9");
    for (int i = 1; i <= 3; ++i) animal(i, QString::number(100000100 + i));
    // The check constraint makes the third movement insert fail, so the whole import rolls back:
    // no moves stay on register 9, all three animals stay active, and busy is still switched off.
    Sql("ALTER TABLE ANIMAL_TRN ADD CONSTRAINT CHK_TEST CHECK (ANIMAL_NO <> 3)");
    dialogs.inputs = {registerFile("PD9", {"100000101", "100000102", "100000103"})};
    dialogs.answers = {mrYes};
    EXPECT_EQ(svc.ImportFile(departureImport(9, "PD9")).outcome, TTaskOutcome::RolledBack);
    EXPECT_EQ(dialogs.Messages().last(), "Post Error! Rollback occurred!");
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_EQ(movesOn(9), 0);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM ANIMAL WHERE ANIMAL_ACTIVE = 'A'").rows[0][0].toInt(), 3);
    EXPECT_FALSE(dm.SQLMain.InTransaction());
}

TEST_F(RegisterServiceTest, FilesThatAreNotForThisRegisterImportNothing) {
    reg(9, "D", "O", "PD9");
    animal(1, "100000101");
    const struct {
        QByteArray content;
        QString message;
    } cases[] = {
        {"\"H\",\"x\"\r\n\"D\",\"PD9\",100000101\r\n",
         "line 2: the file ends without the \"Q\" trailer: \"D\",\"PD9\",100000101"},
        {QByteArray(), ": the file is empty"},
    };
    for (const auto& c : cases) {
        dialogs.Clear();
        const QString file = tmp.write("bad.oxr", c.content);
        dialogs.inputs = {file};
        // No answer is queued, so the import stops on the format message without asking; the path
        // is joined to the parse message by ", " unless the message starts with ':', so an empty
        // file reads as path followed by ": the file is empty".
        EXPECT_EQ(svc.ImportFile(departureImport(9, "PD9")).outcome, TTaskOutcome::Stopped);
        // The refusal first, then the file and where its format broke.
        EXPECT_EQ(dialogs.Messages(),
                  QStringList{"The file Format in incorrect!\r\nNothing will be imported.\r\n" + file +
                              (c.message.startsWith(QLatin1Char(':')) ? "" : ", ") + c.message});
    }
    // Another permit's file: no record for this one.
    dialogs.Clear();
    // A well-formed file for permit PD8 holds no record for PD9, so the import stops on the
    // ZERO-records message.
    dialogs.inputs = {registerFile("PD8", {"100000101"})};
    EXPECT_EQ(svc.ImportFile(departureImport(9, "PD9")).outcome, TTaskOutcome::Stopped);
    EXPECT_EQ(
        dialogs.Messages(),
        QStringList{"The file contains ZERO Departure Register records for Permit: PD9\r\nNothing will be "
                    "imported."});
    // Declined, or no file chosen.
    dialogs.Clear();
    dialogs.inputs = {registerFile("PD9", {"100000101"})};
    // Declining the import question stops it, as does the cancelled file choice given as the next
    // input.
    dialogs.answers = {mrNo};
    EXPECT_EQ(svc.ImportFile(departureImport(9, "PD9")).outcome, TTaskOutcome::Stopped);
    dialogs.inputs = {"\x1b"};
    EXPECT_EQ(svc.ImportFile(departureImport(9, "PD9")).outcome, TTaskOutcome::Stopped);
    // None of the refused, declined or cancelled imports set the window busy, and none wrote a
    // movement.
    EXPECT_TRUE(busy.isEmpty());
    EXPECT_EQ(movesOn(9), 0);
}

TEST_F(RegisterServiceTest, AutomaticLinkingNeedsAManagementHerdAndAChoice) {
    // The counterpart departure register of another herd holds an animal that left it.
    reg(5, "D", "P", "P55", "H9");
    animal(1, "100000101", "E9", "I");
    move(1, 1, "D", 5);
    // Arrival register 6 shares permit P55 with departure register 5 of herd H9, so its
    // counterpart is register 5.
    reg(6, "A", "O", "P55");
    TAutoLinkInput in;
    in.counterpart = 5;
    in.herd = herd;
    in.registerNo = 6;
    in.permitNo = "P55";
    QList<int> asked;
    // The chooser records which list it was asked for and picks the first row's key, or nothing
    // when the list is empty.
    in.choose = [&](int what, const TListEntries& rows) -> std::optional<int> {
        asked << what;
        return rows.isEmpty() ? std::nullopt : std::optional<int>(rows.first().key);
    };

    dialogs.answers = {mrYes};
    // Without any SUB_HERD row for establishment E1, linking stops on a message before the chooser
    // is ever called.
    EXPECT_EQ(svc.AutoLink(in).outcome, TTaskOutcome::Stopped);
    EXPECT_EQ(dialogs.Messages().last(), "First please create at least one OXR Herd?");
    EXPECT_TRUE(asked.isEmpty());

    Sql("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC) VALUES (4, 'E1', 'North')");
    dialogs.Clear();
    dialogs.answers = {mrYes};
    TAutoLinkInput left = in;
    // After a sub herd exists, a chooser that returns nothing still stops the link, and register 6
    // gets no movement.
    left.choose = [](int, const TListEntries&) { return std::optional<int>(); };
    EXPECT_EQ(svc.AutoLink(left).outcome, TTaskOutcome::Stopped);
    EXPECT_EQ(movesOn(6), 0);

    dialogs.Clear();
    dialogs.answers = {mrYes};
    // With sub herd 4 chosen through list 1, the animal that left H9 is moved to E1 in sub herd 4,
    // active again, with one movement on register 6.
    const TTaskResult r = svc.AutoLink(in);
    EXPECT_EQ(r.outcome, TTaskOutcome::Committed);
    EXPECT_EQ(asked, QList<int>{1});
    EXPECT_EQ(dialogs.Messages().last(), "A total of 1 animals have been imported!");
    EXPECT_EQ(Sql("SELECT SUB_HERD_NO, ANIMAL_ACTIVE FROM ANIMAL WHERE ESTAB_CDE = 'E1'").rows,
              (Rows{{4, "A"}}));
    EXPECT_EQ(movesOn(6), 1);
}

TEST_F(RegisterServiceTest, ClosingAsksReopeningWithoutLaterMovesDoesNot) {
    reg(7, "D", "O", "P7");
    TRegisterHeader h;
    h.no = 7;
    h.stat = "O";
    dialogs.answers = {mrNo};
    // Closing asks the same question each time: mrNo stops it, and mrYes commits and turns status
    // "O" into "P".
    EXPECT_EQ(svc.OpenClose({h, tmp.path(), {}}).outcome, TTaskOutcome::Stopped);
    dialogs.answers = {mrYes};
    EXPECT_EQ(svc.OpenClose({h, tmp.path(), {}}).outcome, TTaskOutcome::Committed);
    EXPECT_EQ(dialogs.Messages(),
              (QStringList{"You have requested to close this Register. Is this correct?",
                           "You have requested to close this Register. Is this correct?"}));
    EXPECT_EQ(Sql("SELECT REG_STAT FROM REGISTER").rows, (Rows{{"P"}}));

    // After a movement is recorded on register 7, reopening from "P" commits without showing any
    // dialog and sets the status back to "O".
    animal(1, "100000101", "E1", "I");
    move(1, 1, "D", 7);
    h.stat = "P";
    dialogs.Clear();
    EXPECT_EQ(svc.OpenClose({h, tmp.path(), {}}).outcome, TTaskOutcome::Committed);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(Sql("SELECT REG_STAT FROM REGISTER").rows, (Rows{{"O"}}));
}

TEST_F(RegisterServiceTest, ARefusedTerminationRollsBackAndSaysSo) {
    reg(8, "T", "O", "H1");
    TRegisterAnimalInput in;
    in.registerType = "T";
    in.herd = herd;
    in.registerNo = 8;
    // The tag belongs to no animal of the herd, so the termination's move is refused inside the
    // transaction and everything is rolled back.
    in.tag = "100000199";  // no animal of the herd
    in.death = 3;
    const TTaskResult r = svc.SaveAnimal(in);
    EXPECT_EQ(r.outcome, TTaskOutcome::RolledBack);
    EXPECT_TRUE(r.moveRefused);
    EXPECT_EQ(dialogs.Messages().last(), "Post Error! Rollback occurred!");
    EXPECT_EQ(movesOn(8), 0);
}

TEST_F(RegisterServiceTest, FieldChecksShowTheirRefusalsAndAnEngineFailure) {
    Sql("INSERT INTO LIT_HERD (HERD_ID, HERD_EDI, LSKEEP_KEY, ESTAB_CDE, SB_CDE) VALUES ('H2', 2, 'K2', "
        "'E2', 'SB2')",
        {}, 1);
    // The two identifiers compared are padded and plain "H1", and the check returns false without
    // showing anything.
    EXPECT_FALSE(svc.ReferenceValid(true, "H1      ", "H1"));  // a short identifier is not looked up
    EXPECT_TRUE(dialogs.shown.empty());
    // Identical identifiers are refused with a message.
    EXPECT_FALSE(svc.ReferenceValid(true, "HERD0001", "HERD0001"));
    EXPECT_EQ(dialogs.Messages(), QStringList{"From and to Herds must be different!"});

    animal(1, "100000101");
    dialogs.Clear();
    // A tag of the herd passes with no dialog; an unknown tag is refused with a message.
    EXPECT_EQ(svc.HerdTagLeft("100000101", herd), TFieldCheck::Ok);
    EXPECT_EQ(svc.HerdTagLeft("100000102", herd), TFieldCheck::Refused);
    EXPECT_EQ(dialogs.Messages(),
              QStringList{"This is not a valid Animal in this Velmora Herd! Please retype carefully!"});

    // An engine failure while the animal is read is shown, not thrown.
    dm.SQLLookup.ClearStatementCache();
    Sql("DROP TABLE LIT_PRODTNTYPE", {}, 1);
    dialogs.Clear();
    // The read fails inside the service, which reports the animal as not found and shows one Error
    // dialog naming the missing table instead of throwing.
    EXPECT_FALSE(svc.HerdAnimal("100000101", herd).found);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "Error");
    EXPECT_TRUE(dialogs.shown[0].text.contains("LIT_PRODTNTYPE")) << dialogs.shown[0].text.toStdString();
}

}  // namespace
