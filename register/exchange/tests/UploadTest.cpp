// Register export, control list and tag replacements against the Velmora
// test server and a real register database.
#include "DbFixture.h"
#include "FtpClient.h"
#include "RecordingProgress.h"
#include "VelmoraTestServer.h"
#include "uGlobFunc.h"
#include "uReplacements.h"
#include "uUpload.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace oxr::test {
namespace {

// Key that Contact writes by default; the tests expect it in upload file names and header lines,
// and Access lists it to grant the upload.
const QString kKey = QStringLiteral("0A1B2C3D");
// Expected when the contact row is missing or incomplete; the message comes before the form
// callback in Context runs.
const QString kContact = QStringLiteral(
    "You need to update your contact details!\r\nYour name, telephone number and e-mail adress are needed "
    "for "
    "electronic delivery of data.");
const QString kUploaded = QStringLiteral(
    "Registers have been uploaded to the Velmora System!\r\nPlease check your e-mail for a response!");
const QString kControlUploaded = QStringLiteral(
    "A Control List has been uploaded to the Velmora System!\r\nPlease check your e-mail for a response!");
const QString kExportFailed = QStringLiteral("Export have failed!");
// Expected once per uploaded replacement file, so two keepers give it twice.
const QString kNotified = QStringLiteral(
    "Some tag replacements were not notified to Velmora!\r\nThis have been rectified.\r\nHowever, please be "
    "patient and wait for Velmora to confirm reception before you run this function again.\r\nThis is to "
    "prevent that Velmora register the replaced tags as new animals.");
// Expected after "FTP request failed" when a replacement upload is cut off.
const QString kNotUploaded = QStringLiteral(
    "Some tag replacements were not notified to Velmora!\r\nAn attempt to rectify this have failed. The "
    "export "
    "file(s) was/were not uploaded!\r\nDO NOT RUN THIS FUNCTION AGAIN BEFORE THE PROBLEM WAS "
    "RESOLVED!\r\nThis "
    "is to prevent that Velmora register the replaced tags as new animals.");
// Expected when the access list holds no line with the key; the client then leaves a request file
// on the server.
const QString kRequested = QStringLiteral(
    "You are not autorised to use this function!\r\n\r\nA request for autorisation will now be logged on the "
    "Velmora Server.\r\n\r\nPlease check again later!.\r\n\r\n");
// Expected for every failed fetch of the access list: a Yes answer tries again and a No answer
// gives up.
const QString kRetry = QStringLiteral("FTP request have failed! Do you want to retry?");
const QString kNoData = QStringLiteral("No data available to export!");

// 30 March 2026, noon: files are named 20260330120000_<key>...
const QDateTime kNow(QDate(2026, 3, 30), QTime(12, 0));

// Each test gets its own server, address override and fixed clock; Context bundles the database,
// progress recorder, FTP client and a form callback for the code under test.
class UploadTest : public DbTest {
protected:
    UploadTest() { StartServer(); }

    // The old address override is destroyed before the old server is replaced and a new override
    // is made, so two overrides are never alive at once; confirmDelay is handed to the server
    // unchanged (0.5 in the stopped-upload test).
    void StartServer(double confirmDelay = 0) {
        address.reset();
        server = std::make_unique<VelmoraTestServer>(0, confirmDelay);
        address = std::make_unique<ScopedFtpServerAddress>(server->Address());
    }
    // The callback stands in for the contact form: it counts calls and, only when formWrites is
    // set, writes complete details with kKey, then returns true.
    TUploadContext Context() {
        return {dm, progress, ftp, [this] {
                    ++formsShown;
                    if (formWrites) Contact("Ann Smith", "", "011 555", "", "ann@x.org", kKey);
                    return true;
                }};
    }
    // Deleting first keeps SYS_ADDR at one row (ADDR_NO 0), so the code under test always reads
    // this contact.
    void Contact(const char* name, const char* home, const char* work, const char* cell, const char* mail,
                 const QString& key = kKey) {
        Sql("DELETE FROM SYS_ADDR");
        Sql("INSERT INTO SYS_ADDR (ADDR_NO, NAME, TEL_HOME, TEL_WRK, CELL_NO, E_MAIL, OXR_KEY, ADDR_1) "
            "VALUES (0, :N, :H, :W, :C, :E, :K, '1 Farm Road')",
            {{"N", name}, {"H", home}, {"W", work}, {"C", cell}, {"E", mail}, {"K", key}});
    }
    // Writes the access list the client fetches from the server; WriteOnly truncates any earlier
    // list, and removing the file makes the fetch fail.
    void Access(const QByteArray& list) {
        QFile f(server->UploadDir() + "/OXR.EDI");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(list);
    }
    // Keeper K1 with class 1 (code 5) of animal type 1, and the "DEATH" and
    // "GENDER" code tables sharing code 3.
    void Basics() {
        Contact("Ann Smith", "", "011 555", "082 1", "ann@x.org");
        // The key is on the second line, so a match must look past the first line.
        Access("OTHER1\r\n" + kKey.toLatin1() + "\r\n");
        Sql("INSERT INTO LSKEEP (LSKEEP_KEY, LSKEEP_EDI) VALUES ('K1', 1)");
        Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, ANML_CLASS) VALUES (1, 1, 5)");
        // GENDER and DEATH both use code 3; a death with code 3 must come out as SL from DEATH, as
        // in the "T" line of the movement test.
        Sql("INSERT INTO CDETAB (TAB_NO, CDE_NO, DESCR, CDE_USAGE) VALUES ('GENDER', 3, 'Male', 'GX')");
        Sql("INSERT INTO CDETAB (TAB_NO, CDE_NO, DESCR, CDE_USAGE) VALUES ('DEATH', 3, 'Slaughter', 'SL')");
    }
    // Type 1, class 1, breed 3 and production type 2 are fixed; class 1 maps to class code 5 in
    // Basics, so export lines read 1,2,3,5 or 1,2,5,3. The tag date is in month/day form and
    // appears as 5/1/2025 in the control list.
    void Animal(int no, const char* tag, const char* active = "A", const char* keeper = "K1") {
        Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ANIMAL_ACTIVE, ANIMAL_TYPE, ANIMAL_CLASS, ANML_BREED, "
            "PRODTN_TYPE, LSKEEP_KEY, ESTAB_CDE, SB_CDE, TAG_DATE, QTY) VALUES (:A, :T, :S, 1, 1, 3, 2, :K, "
            "'E1', "
            "'S1', '01/05/2025', 1)",
            {{"A", no}, {"T", tag}, {"S", active}, {"K", keeper}});
    }
    // Permit is "P" plus the number; depDate is month/day, so 03/15/2026 is written 15/03/2026 in
    // files. Only closed registers ("P") are exported; "O" leaves the register open.
    void Register(int no, const char* type, const char* herd, const char* depDate, const char* stat = "P") {
        Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO, DEP_DATE) "
            "VALUES (:R, :T, :S, :H, :P, :D)",
            {{"R", no},
             {"T", type},
             {"S", stat},
             {"H", herd},
             {"P", QStringLiteral("P%1").arg(no)},
             {"D", depDate}});
    }
    // A zero death is stored as NULL, so only a real code reaches the DEATH lookup.
    void Move(int animal, int reg, const char* type, int death = 0) {
        Sql("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, REGISTER_TYPE, REGISTER_NO, DEATH) "
            "VALUES (:A, 1, 1, :T, :R, :D)",
            {{"A", animal}, {"T", type}, {"R", reg}, {"D", death ? Variant(death) : Variant()}});
    }
    // A null run marks a replacement not yet notified; a number marks it as reported in that run.
    void Replacement(const char* oldTag, const char* newTag, int animal, const char* date, Variant run = {}) {
        Sql("INSERT INTO TAG_REPL (OLD_TAG, NEW_TAG, ANIMAL_NO, REPL_DATE, UP_LOAD_RUN) VALUES (:O, :N, :A, "
            ":D, :R)",
            {{"O", oldTag}, {"N", newTag}, {"A", animal}, {"D", date}, {"R", run}});
    }
    QStringList ServerFiles() const {
        return QDir(server->UploadDir() + "/Import").entryList(QDir::Files, QDir::Name);
    }
    // Returns empty bytes when the file is missing, so a check for a file that never arrived still
    // compares cleanly.
    QByteArray ServerFile(const QString& name) const {
        QFile f(server->UploadDir() + "/Import/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList ExportFiles() const { return QDir("Export").entryList(QDir::Files, QDir::Name); }
    // NULL runs come back as 0, so unmarked rows read as 0 in the expected vectors.
    std::vector<int> RunsOf(const QString& table, const QString& key) {
        std::vector<int> r;
        for (auto& row : Sql("SELECT UP_LOAD_RUN FROM " + table + " ORDER BY " + key).rows)
            r.push_back(row[0].isNull() ? 0 : static_cast<int>(row[0].toInt()));
        return r;
    }
    // Stops the server once the client has sent bytes of a file matching `pattern`.
    void KillDuring(const QString& pattern) {
        // Stops the server only after some bytes have gone and a matching file already exists on
        // the server, that is, partway through that file's upload.
        ftp.OnWork = [this, pattern](qint64 n) {
            if (n > 0 && !QDir(server->UploadDir() + "/Import").entryList({pattern}, QDir::Files).isEmpty())
                server->Kill();
        };
    }

    // Held by pointer so a test can move the clock one second on and back again.
    std::unique_ptr<ScopedNow> clock = std::make_unique<ScopedNow>(kNow);
    std::unique_ptr<VelmoraTestServer> server;
    std::unique_ptr<ScopedFtpServerAddress> address;
    TFtpClient ftp;
    RecordingProgress progress;
    int formsShown = 0;
    bool formWrites = false;
};

// Whitespace-only fields count as empty. Phone takes the work number, then the mobile, then home:
// a blank work number " " with mobile 082 gives 082. When no number has text, the blank value
// comes back as it is.
TEST(ContactValues, CompleteDetailsAndThePhoneSent) {
    struct Case {
        const char *name, *home, *work, *cell, *mail;
        bool complete;
        const char* phone;
    };
    const Case cases[] = {
        {"Ann", "011", "", "", "a@x", true, "011"},        // home only
        {"Ann", "011", "012", "082", "a@x", true, "012"},  // work first
        {"Ann", "011", " ", "082", "a@x", true, "082"},    // then mobile
        {"Ann", " ", " ", " ", "a@x", false, " "},         // no number
        {" ", "011", "", "", "a@x", false, "011"},         // no name
        {"Ann", "011", "", "", "  ", false, "011"},        // no e-mail
    };
    for (const Case& c : cases) {
        TContactValues v;
        v.exists = true;
        v.NAME = c.name, v.TEL_HOME = c.home, v.TEL_WRK = c.work, v.CELL_NO = c.cell, v.E_MAIL = c.mail;
        EXPECT_EQ(v.Complete(), c.complete) << c.name << "|" << c.home << "|" << c.work << "|" << c.mail;
        EXPECT_EQ(v.Phone(), QString::fromLatin1(c.phone));
    }
    // A default object has exists unset, which counts as incomplete whatever the fields hold.
    EXPECT_FALSE(TContactValues().Complete());  // no contact row
}

// Herd H1 gets registers 1 and 2 and herd H2 gets register 3, so there are two files; register 4
// is open and stays. In each file the "Q" line counts the lines before it, header included: H1 has
// a header, two "A" lines and one "T" line, so Q is 4.
TEST_F(UploadTest, ClosedRegistersGoAsOneMovementFilePerHerdAndAreMarked) {
    Basics();
    Animal(1, "022345678");
    Animal(2, "012345678");
    Animal(3, "032345678", "I");
    Animal(4, "042345678", "I");
    Register(1, "A", "H1", "03/15/2026");
    Move(1, 1, "A");
    Move(2, 1, "A");
    Register(2, "T", "H1", "03/20/2026");
    Move(3, 2, "T", 3);
    Register(3, "D", "H2", "03/21/2026");
    Move(4, 3, "D");
    Register(4, "A", "H1", "03/22/2026", "O");  // still open: stays

    bbrMenuSections3Items1Click(Context());
    EXPECT_EQ(dialogs.Messages(), QStringList{kUploaded});
    // Names are the clock's timestamp, the key, the file's number within the upload, then .OXM.
    const QString h1 = "20260330120000_" + kKey + "1.OXM", h2 = "20260330120000_" + kKey + "2.OXM";
    EXPECT_EQ(ServerFiles(), (QStringList{h1, h2}));
    EXPECT_EQ(
        ServerFile(h1),
        QByteArray("\"H\",\"Ann Smith\",\"011 555\",\"ann@x.org\",\"0A1B2C3D\",30/03/2026,\"H1\",\"OXM\"\r\n"
                   "\"A\",\"P1\",\"012345678\",1,2,3,5,1,15/03/2026\r\n"
                   "\"A\",\"P1\",\"022345678\",1,2,3,5,1,15/03/2026\r\n"
                   "\"T\",\"032345678\",1,SL,\"FROM OXR2\",\"FROM OXR2\",20/03/2026\r\n"
                   "\"Q\",4\r\n"));
    EXPECT_EQ(ServerFile(h2).split('\n').value(1),
              QByteArray("\"D\",\"P3\",\"042345678\",1,2,3,5,1,21/03/2026\r"));
    EXPECT_EQ(ExportFiles(), (QStringList{h1, h2}));
    // Each file gets its own run number (H1 is run 1, H2 is run 2); the open register stays 0.
    EXPECT_EQ(RunsOf("REGISTER", "REGISTER_NO"), (std::vector<int>{1, 1, 2, 0}));
    // One UP_LOAD_RUN row per uploaded file, dated from the clock, with a method that names the
    // file.
    const auto runs = Sql("SELECT RUN, UPD_DATE, METHOD FROM UP_LOAD_RUN ORDER BY RUN").rows;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0][1].toDate(), QDate(2026, 3, 30));
    EXPECT_EQ(runs[0][2], "FTP copy: " + h1);
    EXPECT_EQ(runs[1][2], "FTP copy: " + h2);
    EXPECT_FALSE(progress.gaugeVisible);

    // Nothing waits any more.
    dialogs.Clear();
    bbrMenuSections3Items1Click(Context());
    EXPECT_EQ(dialogs.Messages(), QStringList{kNoData});
}

TEST_F(UploadTest, ContactKeyAndAccessComeFirst) {
    Basics();
    // No contact row: the form is offered; one that leaves none ends quietly.
    Sql("DELETE FROM SYS_ADDR");
    bbrMenuExportControl(Context());
    EXPECT_EQ(dialogs.Messages(), QStringList{kContact});
    EXPECT_EQ(formsShown, 1);

    // No key: one is made, kept, and unknown to the server, which gets the request.
    dialogs.Clear();
    // An empty key makes the command generate an eight-digit hex key, store it, and find it
    // missing from the access list.
    Contact("Ann Smith", "011 1", "", "", "ann@x.org", "");
    bbrMenuExportControl(Context());
    EXPECT_EQ(dialogs.Messages(), QStringList{kRequested});
    const QString key = Sql("SELECT OXR_KEY FROM SYS_ADDR").rows[0][0].toString();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}$").match(key).hasMatch()) << key.toStdString();
    const QString request = "20260330120000_" + key + ".OXQ";
    EXPECT_EQ(ServerFiles(), QStringList{request});
    // The request file holds a header with the details, one "L" line per keeper, and a Q count of
    // 2 for the two lines before it.
    EXPECT_EQ(ServerFile(request),
              ("\"H\",\"" + key + "\",\"Ann Smith\",\"011 1\",\"\",\"\",\"ann@x.org\",\"" + key +
               "\",\"1 Farm Road\",\"\",\"\",\"\",\"\"\r\n\"L\",\"K1\"\r\n\"Q\",2\r\n")
                  .toLatin1());
    // The fetched access list and the request leave no working files behind in the current folder.
    EXPECT_FALSE(QFile::exists("req.txt"));
    EXPECT_FALSE(QFile::exists("access.txt"));

    // The key stays; a line holding it inside longer text grants access.
    dialogs.Clear();
    Access("xx" + key.toLatin1() + " granted\r\n");
    bbrMenuExportControl(Context());
    // Access is granted and Basics adds no animals, so there is nothing to export.
    EXPECT_EQ(dialogs.Messages(), QStringList{kNoData});
    EXPECT_EQ(Sql("SELECT OXR_KEY FROM SYS_ADDR").rows[0][0].toString(), key);

    // No access list on the server: retried on Yes, given up on No, then the request.
    dialogs.Clear();
    QFile::remove(server->UploadDir() + "/OXR.EDI");
    dialogs.answers = {mrYes, mrNo};
    bbrMenuExportControl(Context());
    // Two retry questions (Yes, then No), after which the request is sent as if the key were
    // unknown.
    EXPECT_EQ(dialogs.Messages(), (QStringList{kRetry, kRetry, kRequested}));

    // Register export needs a linked keeper; incomplete details are completed in the form.
    dialogs.Clear();
    // The form callback now completes the details, so the keeper check is the step that stops the
    // export.
    Sql("DELETE FROM LSKEEP");
    Contact("Ann Smith", "", "", "", "ann@x.org");
    formWrites = true;
    bbrMenuSections3Items1Click(Context());
    EXPECT_EQ(dialogs.Messages(),
              (QStringList{kContact,
                           "You first need to link one or more Livestock Keepers!\r\nDo this under Setup."}));
}

// Animal 1 replaced a tag that was already reported in run 5, so its control line ends "Y"; animal
// 2 ends "N"; inactive animal 3 is left out.
TEST_F(UploadTest, ControlListMarksReplacedTagsAndIsLockedWhileItGoesUp) {
    Basics();
    Animal(1, "022345678");
    Animal(2, "012345678");
    Animal(3, "032345678", "I");
    Replacement("099999999", "022345678", 1, "02/01/2026", 5);  // reported earlier
    const QString lock = "20260330120000_" + kKey + ".LOCK";
    bool lockedDuringUpload = false;
    // Records whether the lock file sits on the server while control-list bytes are arriving.
    ftp.OnWork = [&](qint64 n) {
        const QDir import(server->UploadDir() + "/Import");
        if (n > 0 && !import.entryList({"*.OXC"}, QDir::Files).isEmpty())
            lockedDuringUpload = import.exists(lock);
    };
    bbrMenuExportControl(Context());
    EXPECT_EQ(dialogs.Messages(), QStringList{kControlUploaded});
    EXPECT_TRUE(lockedDuringUpload);
    const QString name = "20260330120000_" + kKey + ".OXC";
    EXPECT_EQ(ServerFiles(), QStringList{name});
    // The lock is gone afterwards, both from the working folder and from the server, where only
    // the list remains.
    EXPECT_FALSE(QFile::exists(lock));
    EXPECT_EQ(QString::fromLatin1(ServerFile(name)),
              QString("\"H\",\"Ann Smith\",\"011 555\",\"ann@x.org\",\"0A1B2C3D\",30/03/2026,\"OXR\"\r\n"
                      "\"D\",\"012345678\",\"5/1/2025\",\"K1\",\"E1\",\"S1\",1,2,5,3,1,\"N\"\r\n"
                      "\"D\",\"022345678\",\"5/1/2025\",\"K1\",\"E1\",\"S1\",1,2,5,3,1,\"Y\"\r\n"
                      "\"Q\",3\r\n"));
    EXPECT_EQ(ExportFiles(), QStringList{name});
}

// Pending replacements go out before any control list, one file per keeper. K1 has a herd in
// LIT_HERD and its header names HK1; K2 has none, so its header reads "NULL".
TEST_F(UploadTest, ReplacementsGoFirstOneFilePerKeeperMarkedByTheirOwnRows) {
    Basics();
    Sql("INSERT INTO LIT_HERD (HERD_ID, ESTAB_CDE, SB_CDE, LSKEEP_KEY) VALUES ('HK1', 'E1', 'S1', 'K1')", {},
        1);
    Animal(1, "112345678", "A", "K1");
    Animal(2, "212345678", "A", "K2");
    Animal(3, "312345678", "A", "K2");
    Animal(4, "412345678", "A", "K2");
    Replacement("011111111", "112345678", 1, "01/10/2026");
    // Already reported in run 7, so it is neither sent again nor renumbered.
    Replacement("000000001", "012222222", 1, "12/01/2025", 7);  // same animal, reported in run 7
    Replacement("021111111", "212345678", 2, "01/11/2026");
    Replacement("031111111", "312345678", 3, "01/12/2026");
    Replacement("041111111", "412345678", 4, "01/13/2026");

    bbrMenuExportControl(Context());
    EXPECT_EQ(dialogs.Messages(), (QStringList{kNotified, kNotified}));
    const QString k1 = "20260330120000_" + kKey + "1.OXM", k2 = "20260330120000_" + kKey + "2.OXM";
    EXPECT_EQ(ServerFiles(), (QStringList{k1, k2}));  // and no control list
    EXPECT_EQ(
        ServerFile(k1),
        QByteArray("\"H\",\"Ann Smith\",\"011 555\",\"ann@x.org\",\"0A1B2C3D\",30/03/2026,\"HK1\",\"OXM\"\r\n"
                   "\"R\",\"011111111\",112345678,10/01/2026,1,2,3,5\r\n"
                   "\"Q\",2\r\n"));
    const QList<QByteArray> lines = ServerFile(k2).split('\n');
    // Split on '\n' gives a header, three "R" lines, the Q line and the empty piece after the
    // final newline.
    ASSERT_EQ(lines.size(), 6);  // five lines and the end of the last
    EXPECT_EQ(lines[0],
              "\"H\",\"Ann Smith\",\"011 555\",\"ann@x.org\",\"0A1B2C3D\",30/03/2026,\"NULL\",\"OXM\"\r");
    EXPECT_EQ(lines[1], "\"R\",\"021111111\",212345678,11/01/2026,1,2,3,5\r");
    EXPECT_EQ(lines[4], "\"Q\",4\r");
    // Rows by OLD_TAG: 000000001, 011111111, 021111111, 031111111, 041111111.
    EXPECT_EQ(RunsOf("TAG_REPL", "OLD_TAG"), (std::vector<int>{7, 1, 2, 2, 2}));

    // None pending now: the next run sends the control list.
    dialogs.Clear();
    bbrMenuExportControl(Context());
    EXPECT_EQ(dialogs.Messages(), QStringList{kControlUploaded});
}

TEST_F(UploadTest, ServerStoppedAmidAnUploadMarksNothingAndTheNextRunSendsOnce) {
    struct Case {
        const char* what;
        bool control;  // the control command (replacements or the control list)
        bool replacement;
        QString pattern;
        QStringList messages;
    };
    // Only the control-list case ends with a local file to hand over, because control lists add no
    // UP_LOAD_RUN row.
    const Case cases[] = {
        {"movement file", false, false, "*.OXM", {"FTP request failed", kExportFailed}},
        {"replacement file", true, true, "*.OXM", {"FTP request failed", kNotUploaded}},
        {"control list",
         true,
         false,
         "*.OXC",
         {"FTP request failed",
          "The following file has been created:\r\n\r\n        20260330120000_0A1B2C3D.OXC\r\n\r\nPlease "
          "make sure "
          "to make it available to the Velmora System!"}},
    };
    Basics();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears movements, replacements and runs so each case starts from one register; the
        // contact, keeper and code rows from Basics stay.
        for (const char* t : {"REGISTER", "ANIMAL_TRN", "TAG_REPL", "ANIMAL", "UP_LOAD_RUN"})
            Sql(QString("DELETE FROM ") + t);
        QDir("Export").removeRecursively();
        Animal(1, "012345678");
        Register(1, "A", "H1", "03/15/2026");
        Move(1, 1, "A");
        if (c.replacement) Replacement("011111111", "012345678", 1, "01/10/2026");
        // A fresh server per case, so files from an earlier case never count.
        StartServer(0.5);
        // A list whose only line is the key.
        Access(kKey.toLatin1());
        KillDuring(c.pattern);
        dialogs.Clear();
        // The same command runs for the failed attempt and the retry.
        auto run = [&] {
            c.control ? bbrMenuExportControl(Context()) : bbrMenuSections3Items1Click(Context());
        };
        run();
        EXPECT_EQ(dialogs.Messages(), c.messages);
        // A failed upload leaves no run row and no marked register or replacement, and no .OXM
        // copy in Export.
        EXPECT_EQ(Count("UP_LOAD_RUN"), 0);
        EXPECT_EQ(RunsOf("REGISTER", "REGISTER_NO"), std::vector<int>{0});
        EXPECT_EQ(RunsOf("TAG_REPL", "OLD_TAG"), std::vector<int>(c.replacement ? 1 : 0, 0));
        EXPECT_TRUE(ExportFiles().filter(".OXM").isEmpty());

        // A second later, with the server back.
        ftp.OnWork = nullptr;
        // The new server starts without the cut-off files, so after the retry the server holds
        // exactly one file.
        StartServer();
        Access(kKey.toLatin1());
        // A second later the retry's file names differ from those of the failed attempt.
        clock = std::make_unique<ScopedNow>(kNow.addSecs(1));
        dialogs.Clear();
        run();
        EXPECT_EQ(dialogs.Messages().size(), 1);
        EXPECT_EQ(ServerFiles().size(), 1);
        EXPECT_EQ(Count("UP_LOAD_RUN"), c.control && !c.replacement ? 0 : 1);
        // The rows carry the run's number; the rolled-back run's number is not handed out again.
        const ResultSet runs = Sql("SELECT RUN FROM UP_LOAD_RUN");
        // -1 when no run row exists, which only the control-list case allows, and that case checks
        // no rows.
        const int runNo = runs.rows.empty() ? -1 : static_cast<int>(runs.rows[0][0].toInt());
        if (!c.control) {
            EXPECT_EQ(RunsOf("REGISTER", "REGISTER_NO"), std::vector<int>{runNo});
        }
        if (c.replacement) {
            EXPECT_EQ(RunsOf("TAG_REPL", "OLD_TAG"), std::vector<int>{runNo});
        }
        // Resets the clock, because the next case's expected messages name files stamped at the
        // original time.
        clock = std::make_unique<ScopedNow>(kNow);
    }
}

}  // namespace
}  // namespace oxr::test
