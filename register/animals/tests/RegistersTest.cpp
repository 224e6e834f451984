// The registers window against real databases with the demo reference data:
// two herds of the installation exchanging a register, the permit rules,
// closing and reopening, the register and weight files, batch weights, and
// the Velmora lookup.
#include "LookUp.h"
#include "MaintenanceFixture.h"
#include "RegisterData.h"
#include "RegisterFile.h"
#include "TRvSystem.h"
#include "fHerdSelect.h"
#include "fRegisters.h"
#include "uGlobFunc.h"
#include "WindowAccess.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTimer>
#include <QTreeWidget>

using namespace oxr;

namespace {

// Herd A: keeper K100001 on Arvelo Downs (E1001, ARV1); herd B: keeper
// K100002 on Brannock Feedlot (E1002, BRN7). Both are kept by this database.
constexpr int kHerdA = 5001, kHerdB = 5002;
// These three tags become animals 1, 2 and 3, all active in herd A (E1001). Later tests pick them
// by index, so `kTags[1]` is animal 2.
const QStringList kTags = {"100000101", "100000102", "100000103"};

// Presses "Ok" on every selection window that opens while it lives.
class SelectionAcceptor {
public:
    // The timer fires only while an event loop runs, such as the loop of a modal `exec()`. Each 5
    // ms tick checks whether a herd selection window is the active modal one and presses its Ok.
    SelectionAcceptor() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // `qobject_cast` gives null for any other modal window, so those are left for the test
            // to handle.
            if (auto* w = qobject_cast<TfrmHerdSelect*>(QApplication::activeModalWidget())) {
                ++accepted;
                w->actOkExecute();
            }
        });
        timer_.start();
    }
    // Tests compare this count with the number of selection prompts they expect, for example 3 on
    // a file import and 1 on an accepted automatic link.
    int accepted = 0;

private:
    // As a member, the timer stops when the acceptor is destroyed. The `{ }` blocks in the tests
    // use this to limit auto-acceptance to one call.
    QTimer timer_;
};

// Each test starts from the same seed: two herds of this database, sub herd 7 of herd B, class 5,
// contact address 0 and three active animals in herd A.
class Registers : public test::MaintenanceTest {
protected:
    Registers() {
        // The clock is fixed at 14 March 2026, 10:30. That date is why movement dates appear as
        // `14/03/2026` in register lines and reports. The destructor removes the provider again.
        SetNowProvider([] { return QDateTime(QDate(2026, 3, 14), QTime(10, 30)); });
        // `HERD_EDI` 5001 is the value that `open()` looks up in the `boxSIU` combo through
        // `findData`.
        Sql("INSERT INTO LIT_HERD (HERD_ID, HERD_EDI, LSKEEP_KEY, ESTAB_CDE, SB_CDE) VALUES ('HA000001', "
            "5001, "
            "'K100001', 'E1001', 'ARV1')",
            {}, 1);
        Sql("INSERT INTO LIT_HERD (HERD_ID, HERD_EDI, LSKEEP_KEY, ESTAB_CDE, SB_CDE) VALUES ('HB000002', "
            "5002, "
            "'K100002', 'E1002', 'BRN7')",
            {}, 1);
        // The number given here equals the `LSKEEP_EDI` written into the animal rows below for
        // keeper K100001.
        Link("K100001", 100001);
        Link("K100002", 100002);
        // Sub herd 7 belongs to E1002. Animals linked into herd B after one selection end up with
        // `SUB_HERD_NO` 7 (see `AcceptedAutomaticLinkingLinksTheCounterpartsAnimals`).
        Sql("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC, SHORT_DESC) VALUES (7, 'E1002', "
            "'Feedlot pens', 'PENS')");
        // The comma in the class description forces quoting in the weight export, which shows
        // `"Calf, young"`.
        Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, SHORT_DESC, GEND, ANML_CLASS) VALUES "
            "(5, 1, "
            "'Calf, young', 'CALF', 'M', 5)");
        // Address 0 is read by `ReadContactDetails` and written into the "H" header line.
        // `TEL_WRK` holds only blanks.
        Sql("INSERT INTO SYS_ADDR (ADDR_NO, NAME, TEL_WRK, CELL_NO, E_MAIL) VALUES (0, 'T. Arvelo', '   ', "
            "'082 555 0101', 'tamsin@arvelo.example')");
        // `ANIMAL_NO` is `i + 1`, so tag `kTags[i]` is animal `i + 1`. All three are active
        // (`'A'`) in E1001 with class 5, breed 2 and sub herd 1.
        for (int i = 0; i < kTags.size(); ++i)
            Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, ESTAB_EDI, LSKEEP_KEY, LSKEEP_EDI, "
                "SB_CDE, "
                "SB_EDI, ANIMAL_ACTIVE, ANIMAL_STAT, ANIMAL_TYPE, ANIMAL_CLASS, ANML_BREED, PRODTN_TYPE, "
                "SUB_HERD_NO) VALUES (:N, :T, 'E1001', 2001, 'K100001', 100001, 'ARV1', 3001, 'A', 'A', 1, "
                "5, 2, "
                "1, 1)",
                {{"N", i + 1}, {"T", kTags[i]}});
    }
    // Clearing the provider keeps the fixed date from carrying over into code run after this
    // fixture.
    ~Registers() override { SetNowProvider({}); }

    // Returns a shown register window of the given type with the herd picked by its EDI. Documents
    // the window opens are recorded in `opened`, and reports are saved as PDFs listed in
    // `printed`, so nothing leaves the temporary folder.
    std::unique_ptr<TfrmRegister> open(const char* type, int herdEdi) {
        TRegisterWindowHooks hooks;
        hooks.workFolder = tmp.path();
        hooks.openDocument = [this](const QString& f) { opened << f; };
        hooks.runReport = [this](TRvSystem& rv) {
            // Files are numbered by the reports delivered so far: the first is `report0.pdf`. A
            // failed save is recorded as `"failed: "` plus the engine's error so a test can print
            // it.
            const QString pdf = tmp.file(QStringLiteral("report%1.pdf").arg(printed.size()));
            printed << (rv.SaveAsPdf(pdf) ? pdf : QStringLiteral("failed: ") + rv.Error());
        };
        auto w = std::make_unique<TfrmRegister>(dm, QString::fromLatin1(type), &main, hooks);
        w->show();
        auto* herds = w->findChild<QComboBox*>("boxSIU");
        // If the EDI is not in the combo, `findData` gives -1 and the combo is left with no herd
        // selected.
        herds->setCurrentIndex(herds->findData(herdEdi));
        return w;
    }
    template <class T>
    static T* child(TfrmRegister& w, const char* name) {
        return w.findChild<T*>(QString::fromLatin1(name));
    }
    // Adds a register header of an arrival or departure window.
    void addHeader(TfrmRegister& w, const QString& permit, const QString& ref,
                   const char* estabType = "FARM") {
        // `setText` does not emit `editingFinished`, so it is emitted by hand. The permit checks
        // run on that signal, and the "Permit number exist" refusal comes from it.
        w.actDataAddExecute();
        auto* p = child<QLineEdit>(w, "edPermitNo");
        p->setText(permit);
        emit p->editingFinished();
        auto* types = child<QComboBox>(w, "boxEstabType");
        // The establishment type is chosen by its shown text. If the text is not found, the index
        // is -1 and no type is selected.
        types->setCurrentIndex(types->findText(QString::fromLatin1(estabType)));
        child<QLineEdit>(w, "edRefId")->setText(ref);
        // With a counterpart register of the same permit present, the automatic-linking question
        // is answered from `dialogs.answers` during this flow.
        w.actTransSaveExecute();
    }
    void addAnimal(TfrmRegister& w, const QString& tag) {
        // Animals are added in the animal view. Each tag is accepted on `editingFinished` and then
        // saved as one movement of the selected register.
        w.SetAnimalView(true);
        w.actDataAddExecute();
        auto* e = child<QLineEdit>(w, "edTag");
        e->setText(tag);
        emit e->editingFinished();
        w.actTransSaveExecute();
    }
    void selectAnimal(TfrmRegister& w, const QString& tag) {
        auto* l = child<QListWidget>(w, "lbAnimals");
        // `value(0)` yields null when the tag is not listed, which clears the current item.
        l->setCurrentItem(l->findItems(tag, Qt::MatchExactly).value(0));
    }
    QString active(const QString& tag, const char* estab) {
        const ResultSet r = Sql("SELECT ANIMAL_ACTIVE FROM ANIMAL WHERE TAG_NO = :T AND ESTAB_CDE = :E",
                                {{"T", tag}, {"E", estab}});
        // `"-"` means the tag has no row at that establishment, which is how a removed arrival row
        // is detected.
        return r.rows.empty() ? QStringLiteral("-") : r.rows[0][0].toString();
    }
    int registerOf(const char* type, int herdEdi) {
        // `MAX` picks the newest register of that type and herd. When there is none, `MAX` is NULL
        // and `toInt` gives 0.
        return static_cast<int>(
            Sql("SELECT MAX(REGISTER_NO) FROM REGISTER WHERE REGISTER_TYPE = :T AND HERD_EDI = :H",
                {{"T", type}, {"H", herdEdi}})
                .rows[0][0]
                .toInt());
    }
    // A departure register of herd A with the three animals, through the window.
    void departAll(const QString& permit = "P0000001") {
        // The window is destroyed when this function returns. Tests reopen a fresh window to act
        // on the saved register.
        auto w = open("D", kHerdA);
        // The reference is herd B's id, so this departure goes to the other herd of this database.
        addHeader(*w, permit, "HB000002");
        for (const QString& t : kTags) addAnimal(*w, t);
        w->SetAnimalView(false);
    }

    // Stands in as the main window handed to every register window.
    test::TMainWindowStub main;
    // Paths the window asked to open, such as the affected-animals list written on reopening.
    QStringList opened;
    QStringList printed;  // the PDF of each report the window delivered
};

// Returns the PDF's text in layout mode, read from standard output (`"-"`). It returns empty if
// the tool cannot start, runs past 30 s or exits with an error, so text checks then fail rather
// than hang.
QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(Registers, TwoHerdsExchangeARegisterFileAndLinksComeApartCleanly) {
    // Three tags on one departure make three `ANIMAL_TRN` rows.
    departAll();
    const int dep = registerOf("D", kHerdA);
    EXPECT_EQ(Count("ANIMAL_TRN"), 3);
    EXPECT_TRUE(dialogs.Messages().isEmpty()) << dialogs.Messages().join('\n').toStdString();

    // Export from A.
    const QString file = tmp.path() + "/P0000001.oxr";
    {
        auto w = open("D", kHerdA);
        // The same action exports on a departure window and imports on an arrival window.
        EXPECT_EQ(test::Action(*w, "actImportExport")->text(), "Export Register");
        // The export path is taken from the stubbed input dialog.
        dialogs.inputs = {file};
        w->actImportExportExecute();
    }
    EXPECT_EQ(dialogs.Messages().last(), "Register is exported.");
    ASSERT_TRUE(QFile::exists(file));

    // B's arrival register of the same permit: the counterpart is found, linking declined.
    auto b = open("A", kHerdB);
    dialogs.Clear();
    // A "No" to the linking question leaves the new arrival register with no animals. The count 3
    // in the message is the counterpart departure's animals.
    dialogs.answers = {mrNo};
    addHeader(*b, "P0000001", "HA000001");
    EXPECT_EQ(
        dialogs.Messages(),
        QStringList{"A total of 3 animal(s) can automatically be linked to this register. Do you want to "
                    "continue?"});
    const int arr = registerOf("A", kHerdB);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM ANIMAL_TRN WHERE REGISTER_NO = :R", {{"R", arr}}).rows[0][0].toInt(),
              0);
    // Declining must not leave the main connection inside a transaction.
    EXPECT_FALSE(dm.SQLMain.InTransaction());

    // Import the file into it.
    EXPECT_EQ(test::Action(*b, "actImportExport")->text(), "Import Register");
    dialogs.Clear();
    dialogs.inputs = {file};
    dialogs.answers = {mrYes};
    {
        // Three selection windows open during the import: management herd, breed and class. The
        // acceptor answers each one.
        SelectionAcceptor accept;
        b->actImportExportExecute();
        EXPECT_EQ(accept.accepted, 3);  // management herd, breed, class
    }
    // The confirmation uses CR LF between its sentences.
    EXPECT_EQ(dialogs.Messages(),
              (QStringList{"The file contains 3 Departure Register records for Permit: P0000001\r\n"
                           "Do you want to import?",
                           "A total of 3 animals have been imported!"}));
    // An imported animal becomes active at E1002 and inactive at its source E1001.
    for (const QString& t : kTags) {
        EXPECT_EQ(active(t, "E1002"), "A");
        EXPECT_EQ(active(t, "E1001"), "I");
    }
    // `MIN` and `MAX` both 2 means every arrival movement of the import carries sequence 2.
    EXPECT_EQ(
        Sql("SELECT MIN(TRN_SEQ), MAX(TRN_SEQ) FROM ANIMAL_TRN WHERE REGISTER_NO = :R", {{"R", arr}}).rows[0],
        (std::vector<Variant>{2, 2}));

    // A later movement of the third tag on B: its link stays.
    Sql("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, REGISTER_TYPE, REGISTER_NO) SELECT ANIMAL_NO, "
        "3, 1, "
        "'T', 999 FROM ANIMAL WHERE TAG_NO = '100000103' AND ESTAB_CDE = 'E1002'");
    // Of the two "Yes" answers, one confirms the delete. The animal holds a later movement
    // (sequence 3 on register 999), so its link is kept and it stays active in B.
    b->SetAnimalView(true);
    dialogs.Clear();
    dialogs.answers = {mrYes, mrYes};
    selectAnimal(*b, kTags[2]);
    b->actDataDeleteExecute();
    EXPECT_TRUE(dialogs.Messages().last().startsWith("Animal 100000103 has moved on"));
    EXPECT_EQ(active(kTags[2], "E1002"), "A");

    // Removing the first link on B puts the animal back in A.
    selectAnimal(*b, kTags[0]);
    // The first tag has no later movement. Its arrival row in E1002 is removed and it is active in
    // E1001 again.
    b->actDataDeleteExecute();
    EXPECT_EQ(active(kTags[0], "E1001"), "A");
    EXPECT_EQ(active(kTags[0], "E1002"), "-");  // the row arrival made is gone with its only movement
    // The departure register falls from 3 to 2 movements: removing the arrival link also took the
    // first tag's departure movement.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM ANIMAL_TRN WHERE REGISTER_NO = :R", {{"R", dep}}).rows[0][0].toInt(),
              2);
    EXPECT_FALSE(dm.SQLMain.InTransaction());
}

// A damaged register file is refused whole, with the file and the line that
// broke its format after the refusal; nothing of it is imported.
TEST_F(Registers, ARefusedRegisterFileSaysWhereAndImportsNothing) {
    // The damaged files are imported into an arrival register of herd B for permit P0000001.
    departAll();
    auto b = open("A", kHerdB);
    dialogs.answers = {mrNo};  // no automatic linking
    addHeader(*b, "P0000001", "HA000001");
    // These are the header and two detail lines in the exported format. The weights are 412 for
    // the first tag and 0 for the second.
    const QByteArray h = "\"H\",\"T. Arvelo\",\"082 555 0101\",\"t@arvelo.example\",,0,20/03/2026,\"E1001\"";
    const QByteArray d1 = "\"D\",\"P0000001\",100000101,1,1,2,5,1,14/03/2026,412,,";
    const QByteArray d2 = "\"D\",\"P0000001\",100000102,1,1,2,5,1,14/03/2026,0,,";
    struct Case {
        const char* name;
        QByteArray bytes;
        QString where;  // after the file's name; empty: the file is accepted
    };
    // In the sound file the trailer `"Q",3` counts every line before it, header included: 1 + 2 =
    // 3. A blank line after the trailer is accepted. In the other cases the line number is the
    // 1-based line that broke the format.
    const std::vector<Case> cases = {
        {"sound", h + "\r\n" + d1 + "\r\n" + d2 + "\r\n\"Q\",3\r\n\r\n", ""},
        {"no trailer", h + "\r\n" + d1 + "\r\n" + d2 + "\r\n",
         ", line 3: the file ends without the \"Q\" trailer: " + QString::fromLatin1(d2)},
        {"wrong count", h + "\r\n" + d1 + "\r\n" + d2 + "\r\n\"Q\",2\r\n",
         ", line 4: the trailer counts 2 lines, 3 come before it: \"Q\",2"},
        {"a line after the trailer", h + "\r\n" + d1 + "\r\n\"Q\",2\r\n" + d2 + "\r\n",
         ", line 4: a line follows the trailer: " + QString::fromLatin1(d2)},
        {"lines ended by CR alone", h + "\r\n" + d1 + "\r" + d2 + "\r\"Q\",3\r",
         ", line 2: the line is ended by a CR alone: " + QString::fromLatin1(d1)},
        {"no header", "\"X\",1\r\n\"Q\",1\r\n", ", line 1: the first line is not the \"H\" header: \"X\",1"},
        {"empty", "", ": the file is empty"},
    };
    // Totals are taken before the loop so each case can prove it changed nothing.
    const int animals = Count("ANIMAL"), movements = Count("ANIMAL_TRN");
    for (const Case& c : cases) {
        // Every case overwrites the same file name, so the refusal text always names the same
        // path.
        const QString file = tmp.file("P0000001.oxr");
        tmp.write("P0000001.oxr", c.bytes);
        dialogs.Clear();
        dialogs.inputs = {file};
        // The sound file reaches the import question, and "No" keeps it from importing as well.
        dialogs.answers = {mrNo};  // the sound file: not imported either
        b->actImportExportExecute();
        // The sound file reports 2 records, counting only its "D" lines.
        if (c.where.isEmpty())
            EXPECT_EQ(dialogs.Messages(), QStringList{"The file contains 2 Departure Register records for Permit: "
                                                      "P0000001\r\nDo you want to import?"})
                << c.name;
        else
            EXPECT_EQ(dialogs.Messages(), QStringList{"The file Format in incorrect!\r\nNothing will be "
                                                      "imported.\r\n" +
                                                      file + c.where})
                << c.name;
        EXPECT_EQ(Count("ANIMAL"), animals) << c.name;
        EXPECT_EQ(Count("ANIMAL_TRN"), movements) << c.name;
        // Every case, refused or declined, must leave no transaction open.
        EXPECT_FALSE(dm.SQLMain.InTransaction()) << c.name;
    }
}

TEST_F(Registers, AcceptedAutomaticLinkingLinksTheCounterpartsAnimals) {
    // Accepting the automatic link needs only one selection window here, against three on a file
    // import. All three animals land active in sub herd 7 of E1002.
    departAll();
    auto b = open("A", kHerdB);
    dialogs.Clear();
    dialogs.answers = {mrYes};
    {
        SelectionAcceptor accept;
        addHeader(*b, "P0000001", "HA000001");
        EXPECT_EQ(accept.accepted, 1);
    }
    EXPECT_EQ(dialogs.Messages().last(), "A total of 3 animals have been imported!");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM ANIMAL WHERE ESTAB_CDE = 'E1002' AND ANIMAL_ACTIVE = 'A' AND "
                  "SUB_HERD_NO = 7")
                  .rows[0][0]
                  .toInt(),
              3);
}

// Three cases for permit P0000001 after herd A's departure. A second departure of A and an arrival
// in A are refused. An arrival in B referring to herd A is saved, with linking declined by "No".
TEST_F(Registers, PermitRulesAndDeleteWhileLinked) {
    departAll("P0000001");
    // The own second register with that permit is refused, and so is an unrelated herd's.
    struct Case {
        const char* type;
        int herd;
        const char* ref;
        bool saved;
    };
    for (const Case& c : {Case{"D", kHerdA, "HB000002", false}, Case{"A", kHerdA, "HB000002", false},
                          Case{"A", kHerdB, "HA000001", true}}) {
        dialogs.Clear();
        dialogs.answers = {mrNo};
        const int before = Count("REGISTER");
        // A refused header stays in add mode (`fnAdd`), so it is cancelled before the next case.
        auto w = open(c.type, c.herd);
        addHeader(*w, "P0000001", c.ref);
        EXPECT_EQ(Count("REGISTER") - before, c.saved ? 1 : 0) << c.type << c.herd;
        if (!c.saved) {
            EXPECT_EQ(dialogs.Messages().value(0),
                      "This Permit number exist on the system! You will not be able to post the record!");
            EXPECT_EQ(w->AppFunc(), fnAdd);
            w->actTransCancelExecute();
        }
    }
    // A herd referring to itself is not a valid link.
    auto w = open("D", kHerdA);
    dialogs.Clear();
    w->actDataAddExecute();
    child<QLineEdit>(*w, "edRefId")->setText("HA000001");
    EXPECT_EQ(dialogs.Messages(), QStringList{"From and to Herds must be different!"});
    EXPECT_FALSE(w->Valid_Link());
    w->actTransCancelExecute();

    dialogs.Clear();
    dialogs.answers = {mrYes};
    // Deleting a register that still has linked animals is refused. Both saved registers remain,
    // giving a count of 2.
    w->actDataDeleteExecute();
    EXPECT_EQ(dialogs.Messages().last(), "Please first remove all animals linked to this register!");
    EXPECT_EQ(Count("REGISTER"), 2);
    EXPECT_FALSE(dm.SQLMain.InTransaction());
}

TEST_F(Registers, ReopenAfterAMoveUnderAnotherRowAsksTwiceAndListsTheAnimals) {
    // The upload run's date `'03-02-2026'` is read month first, so the message shows Monday, 2
    // March 2026.
    departAll();
    const int dep = registerOf("D", kHerdA);
    Sql("INSERT INTO UP_LOAD_RUN (RUN, UPD_DATE) VALUES (4, '03-02-2026')");
    Sql("UPDATE REGISTER SET UP_LOAD_RUN = 4 WHERE REGISTER_NO = :R", {{"R", dep}});
    auto w = open("D", kHerdA);
    dialogs.Clear();
    dialogs.answers = {mrYes, mrYes};
    // With both questions answered "Yes", the register ends with status `P` and no upload run, and
    // the action then offers "Open Register".
    w->actOpenCloseExecute();
    EXPECT_EQ(
        dialogs.Messages().value(1),
        "This register was previously closed as it was flagged to be uploaded to the Velmora system on "
        "Monday, 2 March 2026\r\nChanges to this register will necessitate it to be up loaded again!\r\n"
        "Do you want to flag it for uploading again?");
    EXPECT_EQ(Sql("SELECT REG_STAT, UP_LOAD_RUN FROM REGISTER WHERE REGISTER_NO = :R", {{"R", dep}}).rows[0],
              (std::vector<Variant>{"P", Variant()}));
    EXPECT_EQ(test::Action(*w, "actOpenClose")->text(), "Open Register");

    // The second tag arrived in B under a new animal row.
    Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, SB_CDE, ANIMAL_ACTIVE) VALUES (50, '100000102', "
        "'E1002', "
        "'BRN7', 'A')");
    Sql("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, REGISTER_TYPE, REGISTER_NO) VALUES (50, 2, 1, "
        "'A', "
        "77)");
    dialogs.Clear();
    dialogs.answers = {mrYes, mrYes};
    w->actOpenCloseExecute();
    EXPECT_EQ(dialogs.Messages().size(), 2);
    EXPECT_TRUE(dialogs.Messages().value(0).contains("A total of 1 animals\r\n"));
    EXPECT_EQ(dialogs.Messages().value(1), "Do you still want to open this register?");
    // The list is written under `Work` in the work folder given by the hooks, then opened.
    ASSERT_EQ(opened, QStringList{tmp.path() + "/Work/Affected_Animals.TXT"});
    QFile f(opened[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The columns are fixed width and each line ends in CR LF. The register date comes from the
    // fixed clock.
    EXPECT_EQ(f.readAll(),
              "Try not to change any of the following animals, else make sure to check\r\n"
              "all the relevant registers as well:\r\n"
              "\r\n"
              "SB Code   Number    Register      Permit    Register Date \r\n"
              "ARV1      100000102 Departure     P0000001  14/03/2026    \r\n"
              "\r\n"
              "Please handle this option responsibly as this can effect traceability!\r\n");
    EXPECT_EQ(Sql("SELECT REG_STAT FROM REGISTER WHERE REGISTER_NO = :R", {{"R", dep}}).rows[0][0], "O");
}

TEST_F(Registers, RegisterFileGoldenBytesAndRefusedImports) {
    // Animals 4 to 12 get tags 100000104 to 100000112. All twelve join register 1 below.
    for (int i = 4; i <= 12; ++i)
        Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, ANIMAL_ACTIVE, ANIMAL_TYPE, ANIMAL_CLASS, "
            "ANML_BREED, "
            "PRODTN_TYPE) VALUES (:N, :T, 'E1001', 'A', 1, 5, 2, 1)",
            {{"N", i}, {"T", QString::number(100000100 + i)}});
    Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO, DEP_DATE) VALUES "
        "(1, 'D', "
        "'O', 'HA000001', 'P0000009', '03-14-2026')");
    for (int i = 1; i <= 12; ++i)
        Sql("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, REGISTER_TYPE, REGISTER_NO) VALUES (:N, "
            "1, 1, 'D', "
            "1)",
            {{"N", i}});
    // A weighing late on the movement day counts; one the day after does not.
    Sql("INSERT INTO RFID_TRN (ANML_NO, READ_DATE, WGHT) VALUES (1, '03-14-2026 17:45:00', 412)");
    Sql("INSERT INTO RFID_TRN (ANML_NO, READ_DATE, WGHT) VALUES (1, '03-15-2026 08:00:00', 500)");
    Sql("INSERT INTO RFID_TRN (ANML_NO, READ_DATE, WGHT) VALUES (2, '03-01-2026', 380.5)");

    TRegisterFileHeader h;
    h.contact = ReadContactDetails(dm);
    h.exportDate = QDate(2026, 3, 20);
    h.estabCde = "E1001";
    h.permitNo = "P0000009";
    h.movementDate = QDate(2026, 3, 14);
    // The movement date is passed explicitly and chooses which weights count.
    const QByteArray text = RegisterFileText(h, RegisterFileAnimals(dm, 1, h.movementDate));
    const QList<QByteArray> lines = text.split('\n');
    // One header, twelve detail lines and the trailer make 14. Splitting on `'\n'` adds the empty
    // text after the last CR LF, giving 15.
    ASSERT_EQ(lines.size(), 15);  // 14 lines and the empty text after the last line end
    EXPECT_EQ(lines[0],
              "\"H\",\"T. Arvelo\",\"082 555 0101\",\"tamsin@arvelo.example\",,0,20/03/2026,\"E1001\"\r");
    EXPECT_EQ(lines[1], "\"D\",\"P0000009\",100000101,1,1,2,5,1,14/03/2026,412,,\r");
    EXPECT_EQ(lines[2], "\"D\",\"P0000009\",100000102,1,1,2,5,1,14/03/2026,380.5,,\r");
    EXPECT_EQ(lines[3], "\"D\",\"P0000009\",100000103,1,1,2,5,1,14/03/2026,0,,\r");
    // The trailer counts the 13 lines before it.
    EXPECT_EQ(lines[13], "\"Q\",13\r");

    // Its own reading takes the twelve tags; cut or miscounted files take nothing.
    EXPECT_EQ(ParseRegisterFile(text, "P0000009").tags.size(), 12);
    EXPECT_TRUE(ParseRegisterFile(text, "P0000008").tags.isEmpty());
    // `noTrailer` is cut just before the trailer. `wrongCount` claims 12 instead of 13. The third
    // has no header. All three must be refused as `BadFormat`.
    QByteArray noTrailer = text.left(text.lastIndexOf("\"Q\""));
    QByteArray wrongCount = text;
    wrongCount.replace("\"Q\",13", "\"Q\",12");
    for (const QByteArray& bad : {noTrailer, wrongCount, QByteArray("\"X\",1\r\n\"Q\",1\r\n")})
        EXPECT_EQ(ParseRegisterFile(bad, "P0000009").check, TRegisterFileCheck::BadFormat);

    // An incomplete contact (blanks only) writes nothing.
    TContactDetails c;
    c.name = "Someone";
    c.eMail = "a@b";
    // A work number of blanks counts as missing, so the contact is incomplete.
    c.telWrk = "  ";
    EXPECT_FALSE(ContactComplete(c));
}

TEST_F(Registers, WeightExportPutsDatesAboveTheirWeights) {
    // The remark holds a comma and quotes, so the export wraps it in quotes and doubles the inner
    // quotes.
    Sql("UPDATE ANIMAL SET REMARK = 'lame, left \"fore\"', SRC_REF = 'P1', BIRTH_DATE = '01-05-2025'");
    Sql("UPDATE ANIMAL SET ANIMAL_CLASS = 5, SUB_HERD_NO = NULL");
    Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO) VALUES (1, 'D', "
        "'O', "
        "'HA000001', 'P1')");
    Sql("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, REGISTER_TYPE, REGISTER_NO) VALUES (1, 1, 1, "
        "'D', 1)");
    Sql("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, REGISTER_TYPE, REGISTER_NO) VALUES (2, 1, 1, "
        "'D', 1)");
    // The dates are read month first, so `'02-01-2026'` is the 01/02/2026 column. There is one
    // column per weighing date, in date order, and an animal without a weight on a date shows 0.
    Sql("INSERT INTO RFID_TRN (ANML_NO, READ_DATE, WGHT) VALUES (1, '02-01-2026', 300)");
    Sql("INSERT INTO RFID_TRN (ANML_NO, READ_DATE, WGHT) VALUES (2, '03-01-2026', 320)");
    EXPECT_EQ(
        QString::fromUtf8(WeightExportText(dm, 1)),
        "Tag Number,Class,Breed,Establishment,OXR Herd,Arrival permit # / Tag Date, Birth Date, Remark, "
        "VID,01/02/2026,01/03/2026\r\n"
        "100000101,\"Calf, young\",ORVANE LONGHORN,ARVELO DOWNS,,P1,05/01/2025,\"lame, left \"\"fore\"\"\",,"
        "300,0\r\n"
        "100000102,\"Calf, young\",ORVANE LONGHORN,ARVELO DOWNS,,P1,05/01/2025,\"lame, left \"\"fore\"\"\",,"
        "0,320\r\n");
    // Register 2 does not exist, so the export is empty.
    EXPECT_TRUE(WeightExportText(dm, 2).isEmpty());
    // With ten values, a CR LF follows the ninth, with its comma kept, and the tenth starts the
    // next line.
    EXPECT_EQ(VelmoraListText({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}),
              "1,2,3,4,5,6,7,8,9,\r\n10");
}

TEST_F(Registers, BatchWeightsAllOrNothing) {
    // The register's departure date `'03-10-2026'` becomes the date of the batch weights.
    Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, HERD_EDI, PERMIT_NO, DEP_DATE) "
        "VALUES "
        "(1, 'D', 'O', 'HA000001', 5001, 'P1', '03-10-2026')");
    for (int i = 1; i <= 10; ++i) {
        // Animals 1 to 3 already exist, so only 4 to 10 are added, as inactive. All ten get a
        // movement on register 1.
        if (i > 3)
            Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, ANIMAL_ACTIVE) VALUES (:N, :T, 'E1001', "
                "'I')",
                {{"N", i}, {"T", QString::number(100000100 + i)}});
        Sql("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, REGISTER_TYPE, REGISTER_NO) VALUES (:N, "
            "1, 1, "
            "'D', 1)",
            {{"N", i}});
    }
    // This existing weight is the one row the refused attempts must leave alone. Its remark keeps
    // it out of the final batch count.
    Sql("INSERT INTO RFID_TRN (ANML_NO, READ_DATE, WGHT, REMARK) VALUES (1, '03-10-2026', 10, 'scale')");
    auto w = open("D", kHerdA);
    struct Case {
        const char* total;
        const char* message;
    };
    // A total of 400 over 10 animals is 40 kg each, which is refused. Non-numeric text is refused
    // as well. Neither adds a row.
    for (const Case& c : {Case{"400", "An average weight of 40kg seems hardly possible. Please try again!"},
                          Case{"heavy", "heavyIs not a valid value!"}}) {
        dialogs.Clear();
        dialogs.answers = {mrYes};
        dialogs.inputs = {c.total};
        w->actBatchWeightsExecute();
        EXPECT_EQ(dialogs.Messages().last(), c.message);
        EXPECT_EQ(Count("RFID_TRN"), 1);
    }
    // A write failing at the seventh animal leaves none.
    Sql("ALTER TABLE RFID_TRN ADD CONSTRAINT CHK_TEST CHECK (ANML_NO <> 7)");
    dialogs.Clear();
    dialogs.answers = {mrYes, mrYes};
    dialogs.inputs = {"4990"};
    w->actBatchWeightsExecute();
    EXPECT_EQ(dialogs.Messages().last(), "Post Error! Rollback occurred!");
    EXPECT_EQ(Sql("SELECT WGHT FROM RFID_TRN").rows, (std::vector<std::vector<Variant>>{{10.0}}));
    Sql("ALTER TABLE RFID_TRN DROP CONSTRAINT CHK_TEST");
    dialogs.Clear();
    dialogs.answers = {mrYes, mrYes};
    // Surrounding blanks are accepted: 4990 over 10 animals gives 499 kg each.
    dialogs.inputs = {" 4990 "};
    w->actBatchWeightsExecute();
    EXPECT_EQ(dialogs.Messages().value(1),
              "Do you want to create weight records for 10 animals to the vaue of 499kg?");
    // Ten rows at 499 kg, each with the register's date and the remark "Batch Entry".
    EXPECT_EQ(
        Sql("SELECT COUNT(*), MIN(WGHT), MAX(WGHT) FROM RFID_TRN WHERE REMARK = 'Batch Entry' AND READ_DATE "
            "= '03-10-2026'")
            .rows[0],
        (std::vector<Variant>{10, 499.0, 499.0}));
}

TEST_F(Registers, LookupTypesSearchEnablingAndAnEmptyResult) {
    // The checks run in a zero-delay timer, which fires inside the modal loop of `exec()`.
    // Choosing a row ends that loop.
    TfrmLookup l(dm);
    l.Estab_Desc = "ABATTOIR";
    QTimer::singleShot(0, [&] {
        EXPECT_FALSE(l.Herd_Ind);  // an abattoir is not identified by herd
        // A search needs at least two characters: "S" keeps it disabled and "Sa" enables it.
        l.SetNames("", "S");
        EXPECT_FALSE(l.SearchEnabled());
        l.SetNames("", "Sa");
        EXPECT_TRUE(l.SearchEnabled());
        l.BitBtn1Click();
        ASSERT_EQ(l.ResultList()->topLevelItemCount(), 1);
        EXPECT_EQ(l.ResultList()->topLevelItem(0)->text(0), "E1004");
        // A search without hits shows "Nothing was found!" and keeps the earlier result in the
        // list.
        l.SetNames("", "Zz");
        l.BitBtn1Click();  // nothing: the earlier result stays
        EXPECT_EQ(l.ResultList()->topLevelItemCount(), 1);
        // Choosing a type with herds switches to herd identification, where the first name field
        // must also reach two characters.
        l.ChooseType("Any Type WITH Herds");
        EXPECT_TRUE(l.Herd_Ind);
        l.SetNames("A", "");
        EXPECT_FALSE(l.SearchEnabled());
        l.SetNames("Ar", "");
        l.BitBtn1Click();
        ASSERT_GE(l.ResultList()->topLevelItemCount(), 1);
        l.ChooseRow(0);
    });
    l.exec();
    EXPECT_EQ(dialogs.Messages(), QStringList{"Nothing was found!"});
    // The chosen row's type and id are kept on the lookup after `exec()` returns.
    EXPECT_EQ(l.Selected_Type, "FARM");
    EXPECT_EQ(l.Estab_Desc, "Any Type WITH Herds");
    const QString chosen = l.Selected_Id;
    EXPECT_FALSE(chosen.isEmpty());
    // Reopened and left without a choice: nothing chosen.
    QTimer::singleShot(0, [&] { l.reject(); });
    l.exec();
    EXPECT_TRUE(l.Selected_Id.isEmpty());
}

TEST_F(Registers, TerminationAnimalAddedAndModifiedInTheDetailView) {
    // A termination register is saved with only its date. The new register becomes the selected
    // one.
    auto w = open("T", kHerdA);
    w->actDataAddExecute();
    w->actTransSaveExecute();  // a termination register needs only its date
    const int reg = registerOf("T", kHerdA);
    ASSERT_EQ(w->SelectedRegister(), reg);

    w->SetAnimalView(true);
    w->actDataAddExecute();
    auto* tag = child<QLineEdit>(*w, "edTag");
    auto* reasons = child<QComboBox>(*w, "boxReason");
    auto* remarks = child<QLineEdit>(*w, "edRemarks");
    dialogs.Clear();
    // A tag not kept by any herd of this database is refused with a message.
    tag->setText("100000999");  // kept by no herd of this database
    emit tag->editingFinished();
    EXPECT_EQ(dialogs.Messages(),
              QStringList{"This is not a valid Animal in this Velmora Herd! Please retype carefully!"});
    tag->setText(kTags[1]);
    emit tag->editingFinished();
    // Save stays disabled until a reason is chosen.
    EXPECT_FALSE(test::Action(*w, "actTransSave")->isEnabled());  // not without a reason
    reasons->setCurrentIndex(reasons->findText("Predation"));
    ASSERT_TRUE(test::Action(*w, "actTransSave")->isEnabled());
    child<QLineEdit>(*w, "edPostMortum")->setText("none");
    remarks->setText("north camp");
    w->actTransSaveExecute();

    auto termination = [&] {
        return Sql("SELECT T.REGISTER_TYPE, T.DEATH, T.POST_MORTUM, T.REMARKS, A.ANIMAL_ACTIVE FROM "
                   "ANIMAL_TRN T INNER JOIN ANIMAL A ON (A.ANIMAL_NO = T.ANIMAL_NO) WHERE T.REGISTER_NO = :R",
                   {{"R", reg}})
            .rows;
    };
    using Rows = std::vector<std::vector<Variant>>;
    // After "Predation" the row stores 3 in `DEATH`, and the animal becomes inactive.
    EXPECT_EQ(termination(), (Rows{{"T", 3, "none", "north camp", "I"}}));
    EXPECT_EQ(active(kTags[0], "E1001"), "A");  // only the chosen animal left the herd
    EXPECT_EQ(child<QListWidget>(*w, "lbAnimals")->count(), 1);
    // The header label counts the register's animals.
    EXPECT_EQ(child<QLabel>(*w, "lblHeader")->text(), "Termination Register Maintenance (1 - Animals)");

    // Modify: the stored details come back and are replaced; no second movement.
    selectAnimal(*w, kTags[1]);
    EXPECT_EQ(reasons->currentText(), "Predation");
    EXPECT_EQ(remarks->text(), "north camp");
    w->actDataModifyExecute();
    reasons->setCurrentIndex(reasons->findText("Disease"));
    remarks->setText("tested positive");
    ASSERT_TRUE(test::Action(*w, "actTransSave")->isEnabled());
    w->actTransSaveExecute();
    // The modify replaces the stored details: "Disease" stores 1, and there is still a single
    // movement row.
    EXPECT_EQ(termination(), (Rows{{"T", 1, "none", "tested positive", "I"}}));
    // Only the invalid-tag message appeared since the clear: saving and modifying raised no
    // dialogs.
    EXPECT_EQ(dialogs.Messages().size(), 1) << dialogs.Messages().join('\n').toStdString();
    EXPECT_FALSE(dm.SQLMain.InTransaction());
}

// A read that fails while a termination's reason is chosen is shown, not thrown out of the window.
TEST_F(Registers, AReasonChosenWhileAReadFailsShowsTheEnginesText) {
    auto w = open("T", kHerdA);
    w->actDataAddExecute();
    w->actTransSaveExecute();
    w->SetAnimalView(true);
    w->actDataAddExecute();
    child<QLineEdit>(*w, "edTag")->setText(kTags[1]);
    // Prepared statements keep the table in use, so the cache is cleared before the drop.
    dm.SQLLookup.ClearStatementCache();  // prepared statements hold the table
    Sql("DROP TABLE LIT_PRODTNTYPE", {}, 1);
    dialogs.Clear();
    auto* reasons = child<QComboBox>(*w, "boxReason");
    // Choosing the reason starts a read of the dropped table. Its failure is shown as one "Error"
    // dialog, and save stays disabled.
    reasons->setCurrentIndex(reasons->findText("Predation"));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "Error");
    EXPECT_FALSE(test::Action(*w, "actTransSave")->isEnabled());
}

// The lookup opened from a register being added: an establishment of the
// register's type, then a herd found under "Any Type WITH Herds" whose row's
// type the register takes; leaving without a choice changes nothing.
TEST_F(Registers, LookupFromTheRegisterFillsReferenceAndType) {
    auto w = open("D", kHerdA);
    w->actDataAddExecute();
    auto* types = child<QComboBox>(*w, "boxEstabType");
    auto* ref = child<QLineEdit>(*w, "edRefId");
    types->setCurrentIndex(types->findText("ABATTOIR"));
    // The timer is queued before `actLookupExecute` opens the modal lookup, so `drive` runs inside
    // it. An `ASSERT` failure there returns only from the inner lambda.
    auto lookup = [&](const std::function<void(TfrmLookup&)>& drive) {
        QTimer::singleShot(0, [&] {
            auto* l = qobject_cast<TfrmLookup*>(QApplication::activeModalWidget());
            ASSERT_NE(l, nullptr);
            drive(*l);
        });
        w->actLookupExecute();
    };

    lookup([](TfrmLookup& l) {
        EXPECT_FALSE(l.Herd_Ind);
        l.SetNames("", "Sa");
        l.BitBtn1Click();
        l.ChooseRow(0);
    });
    // An establishment chosen under the register's own type fills its id and leaves the type
    // unchanged.
    EXPECT_EQ(ref->text(), "E1004");
    EXPECT_EQ(types->currentText(), "ABATTOIR");

    lookup([](TfrmLookup& l) {
        l.ChooseType("Any Type WITH Herds");
        l.SetNames("Br", "");
        l.BitBtn1Click();
        QTreeWidget* rows = l.ResultList();
        for (int i = 0; i < rows->topLevelItemCount(); ++i)
            if (rows->topLevelItem(i)->text(0) == "HB000002") l.ChooseRow(i);
    });
    EXPECT_EQ(ref->text(), "HB000002");
    // A herd row's own type replaces the register's type: FEEDLOT for herd B.
    EXPECT_EQ(types->currentText(), "FEEDLOT");
    EXPECT_TRUE(w->Valid_Link());

    // Leaving the lookup without a choice keeps the earlier reference and type.
    lookup([](TfrmLookup& l) { l.reject(); });
    EXPECT_EQ(ref->text(), "HB000002");
    EXPECT_EQ(types->currentText(), "FEEDLOT");

    auto* permit = child<QLineEdit>(*w, "edPermitNo");
    permit->setText("P0000077");
    emit permit->editingFinished();
    w->actTransSaveExecute();
    // A link to a herd is stored with `REF_TYPE` `'H'` and the herd's id.
    EXPECT_EQ(Sql("SELECT REF_TYPE, REF_HERD_ID FROM REGISTER WHERE PERMIT_NO = 'P0000077'").rows,
              (std::vector<std::vector<Variant>>{{"H", "HB000002"}}));
}

// Each register type's window paints; with OXR2_SCREENSHOTS set the pictures are kept there.
TEST_F(Registers, PrintDeliversTheSelectedDepartureRegisterWithItsAnimals) {
    departAll("P0000042");
    auto w = open("D", kHerdA);
    // Print is enabled while a saved register is selected, disabled while a header is being
    // entered, and enabled again after cancelling.
    EXPECT_TRUE(test::Action(*w, "actPrint")->isEnabled());
    w->actDataAddExecute();
    EXPECT_FALSE(test::Action(*w, "actPrint")->isEnabled());  // not while a header is being entered
    w->actTransCancelExecute();
    ASSERT_TRUE(test::Action(*w, "actPrint")->isEnabled());

    // The `runReport` hook saves the report as `report0.pdf`. Its text must name the register, the
    // permit, the herd and all three tags.
    test::Action(*w, "actPrint")->trigger();
    ASSERT_EQ(printed.size(), 1);
    ASSERT_FALSE(printed[0].startsWith("failed")) << printed[0].toStdString();
    const QString text = pdfText(printed[0]);
    EXPECT_TRUE(text.contains("Departure Register for Bovines"));
    EXPECT_TRUE(text.contains("Permit Number: P0000042"));
    EXPECT_TRUE(text.contains("Herd ID: HA000001"));
    for (const QString& t : kTags) EXPECT_TRUE(text.contains(t)) << t.toStdString();
    EXPECT_TRUE(text.contains("Total Animals: 3"));
    EXPECT_TRUE(dialogs.Messages().isEmpty()) << dialogs.Messages().join('\n').toStdString();
}

TEST_F(Registers, EachTypesWindowPaints) {
    // When the variable is empty, screenshots are not saved.
    const QString dir = qEnvironmentVariable("OXR2_SCREENSHOTS");
    departAll();
    for (const char* type : {"A", "D", "T", "I"}) {
        // The arrival window uses herd B and the other types use herd A. The departure window is
        // shown in its animal view.
        auto w = open(type, QString::fromLatin1(type) == "A" ? kHerdB : kHerdA);
        if (QString::fromLatin1(type) == "D") w->SetAnimalView(true);
        // Pending events are processed so the window is laid out and painted before it is grabbed.
        QApplication::processEvents();
        const QPixmap p = w->grab();
        EXPECT_FALSE(p.isNull());
        if (!dir.isEmpty()) p.save(dir + "/register-" + type + ".png");
    }
}

}  // namespace
