/*
 * Exercises the start-up checks of Activation against a test database. Each test seeds rows
 * through the fixture's helpers and calls Run, which wires every window and file callback to
 * record a name in `opened`. It then checks the rows, the dialog messages and the files left
 * behind. The fixture dates both markers today, so the update check and the deep check run only
 * where a test removes or back-dates a marker. The later tests drive the deep check itself:
 * inline, handed to a TDeepCheckRunner thread, stopped part-way, or called directly through
 * DeepCheck while another thread saves.
 */
#include "DbFixture.h"
#include "ExchangeProgress.h"
#include "uActivation.h"
#include "uGlobFunc.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <chrono>
#include <future>
#include <memory>
#include <utility>
#include <optional>

using namespace oxr;
using namespace oxr::test;

namespace {

// The moment now_ pins for every test; the markers the fixture writes carry the same day, so by
// default they count as fresh.
const QDateTime kNow(QDate(2024, 6, 15), QTime(9, 30, 0));

// A register that needs nothing: contact row, a keeper, its classes, checks done today.
class Activation : public DbTest {
protected:
    // Seeds the least a start-up needs to pass silently. The contact row satisfies the contact
    // check. Class 1 is linked to a non-negative ANML_CLASS, so the class window stays shut. The
    // lookup herd for K1, E1 and S1 keeps animals on that combination from being offered for a
    // move.
    Activation() : now_(kNow) {
        Sql("INSERT INTO SYS_ADDR (ADDR_NO, NAME) VALUES (0, 'Keeper')");
        Sql("INSERT INTO LSKEEP (LSKEEP_KEY, LSKEEP_EDI) VALUES ('K1', 1)");
        Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, ANML_CLASS) VALUES (1, 1, 'Cows', 5)");
        Sql("INSERT INTO LIT_HERD (HERD_ID, HERD_EDI, LSKEEP_KEY, ESTAB_CDE, SB_CDE) VALUES ('H1', 100, "
            "'K1', "
            "'E1', 'S1')",
            {}, 1);
        // Both markers carry today's date, so the update check and the deep check stay quiet
        // unless a test removes or overwrites one.
        QDir().mkpath("prog/Update");
        tmp.write("prog/Update/OXR.CHK", "15/06/2024\n");
        tmp.write("invalid_data_check.lk", "15/06/2024\n");
    }
    // Every animal is on keeper K1 and stock brand S1 with production type 100, so the dairy
    // question stays silent until a test sets 101; `active` is the raw flag, "A" or "I".
    void Animal(int no, const QString& tag, const QString& active, int cls = 1, const QString& estab = "E1") {
        Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, LSKEEP_KEY, ESTAB_CDE, SB_CDE, ANIMAL_ACTIVE, "
            "ANIMAL_TYPE, "
            "ANIMAL_CLASS, PRODTN_TYPE) VALUES (:N, :T, 'K1', :E, 'S1', :A, 1, :C, 100)",
            {{"N", no}, {"T", tag}, {"E", estab}, {"A", active}, {"C", cls}});
    }
    // Adds a TRN_TYPE 1 movement whose REGISTER_TYPE the status check compares with "A"; `d`
    // becomes UPD_DATE_TIME, the order the merge renumbers by.
    void Move(int animal, int seq, const QString& type, const QDate& d) {
        Sql("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, REGISTER_TYPE, UPD_DATE_TIME) "
            "VALUES (:N, :S, 1, :R, :D)",
            {{"N", animal}, {"S", seq}, {"R", type}, {"D", d}});
    }
    // "gone" marks a row the merge deleted, as opposed to one whose flag is "I".
    QString Active(int no) {
        auto r = Sql("SELECT ANIMAL_ACTIVE FROM ANIMAL WHERE ANIMAL_NO = :N", {{"N", no}});
        return r.rows.empty() ? QString("gone") : r.rows[0][0].toString();
    }
    // Each callback only records a name, so a test can check which windows opened and in what
    // order; OpenFile records just the file name. With startDeepCheck_ empty, Activation runs a
    // due deep check inline.
    void Run(const QStringList& params = {}, const QString& gbak = "gbak") {
        TActivationInput in{dm, progress};
        in.params = params;
        in.programFolder = tmp.file("prog");
        in.gbak = gbak;
        in.CheckProgramUpdates = [this] { opened << "update check"; };
        in.OpenContactForm = [this] { opened << "contact"; };
        in.OpenKeeperForm = [this] { opened << "keeper"; };
        in.OpenAnimalClassForm = [this] { opened << "classes"; };
        in.OpenFile = [this](const QString& f) { opened << QFileInfo(f).fileName(); };
        in.Terminate = [this] { opened << "terminate"; };
        in.SelectHerd = [this](int mode, const THerdSelectInput& input) { return selectHerd_(mode, input); };
        in.StartDeepCheck = startDeepCheck_;
        oxr::Activation(in);
    }
    // Three rows of one tag with history, readings, replacements and a calf's
    // dam on each; an inactive row whose newest movement is an arrival, and
    // one with no movement, which stays.
    void DuplicatesAndAStrayFlag() {
        // Rows 10, 11 and 12 share tag, keeper, establishment and brand, so the merge keeps 10,
        // the lowest, and folds 11 then 12 into it; 10 ends with 12's flag A and class 2.
        Animal(10, "100000010", "I", 1);
        Animal(11, "100000010", "I", 1);
        Animal(12, "100000010", "A", 2);
        Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, ANML_CLASS) VALUES (2, 1, 'Heifers', "
            "5)");
        // After the merge 10 owns all three movements; its newest is 12's arrival, so the status
        // pass leaves it active.
        Move(10, 1, "A", QDate(2020, 1, 1));
        Move(11, 1, "D", QDate(2021, 1, 1));
        Move(12, 1, "A", QDate(2022, 1, 1));
        Sql("INSERT INTO RFID_TRN (ANML_NO, READ_DATE) VALUES (11, '2021-02-01')");
        Sql("INSERT INTO TAG_REPL (OLD_TAG, NEW_TAG, ANIMAL_NO) VALUES ('100000099', '100000010', 12)");
        Animal(20, "100000020", "A");
        // Animal 20's dam is 12, which the merge points at 10.
        Sql("UPDATE ANIMAL SET DAM_NO = 12 WHERE ANIMAL_NO = 20");
        // 30 is inactive with an arrival as its newest movement, so the status pass activates it;
        // 31 has no movement and stays inactive.
        Animal(30, "100000030", "I");
        Move(30, 1, "A", QDate(2023, 1, 1));
        Animal(31, "100000031", "I");
    }
    // The start-up of a register whose deep check is due, run behind the
    // window: what it handed over.
    std::optional<TDeepCheckInput> HandedDeepCheck() {
        // With no marker the deep check is due.
        QFile::remove("invalid_data_check.lk");
        DuplicatesAndAStrayFlag();
        std::optional<TDeepCheckInput> handed;
        // Captures what Activation hands over instead of running the check; reset afterwards so a
        // later Run in the same test checks inline.
        startDeepCheck_ = [&](const TDeepCheckInput& d) { handed = d; };
        Run();
        startDeepCheck_ = nullptr;
        return handed;
    }
    // The state after one full deep check over DuplicatesAndAStrayFlag. Only 30's flag counts as a
    // status change, because merges are not counted, hence the message for 1 animal. The status
    // log begins with 30's Activate line, and the marker carries today's date.
    void ExpectMended() {
        EXPECT_EQ(Active(11), "gone");
        EXPECT_EQ(Active(12), "gone");
        EXPECT_EQ(Active(10), "A");
        EXPECT_EQ(Sql("SELECT ANIMAL_CLASS FROM ANIMAL WHERE ANIMAL_NO = 10").rows[0][0].toInt(), 2);
        EXPECT_EQ(Count("ANIMAL_TRN WHERE ANIMAL_NO = 10"), 3);
        EXPECT_EQ(Count("RFID_TRN WHERE ANML_NO = 10"), 1);
        EXPECT_EQ(Count("TAG_REPL WHERE ANIMAL_NO = 10"), 1);
        EXPECT_EQ(Sql("SELECT DAM_NO FROM ANIMAL WHERE ANIMAL_NO = 20").rows[0][0].toInt(), 10);
        EXPECT_EQ(Active(30), "A");
        EXPECT_EQ(Active(31), "I");
        EXPECT_EQ(dialogs.Messages(),
                  QStringList{"Inconsistent data found!\r\nThe status of 1 animals have been changed!"});
        EXPECT_EQ(opened, QStringList{"invalid_data_check.txt"});
        EXPECT_TRUE(tmp.read("invalid_data_check.txt").startsWith("Activate 100000030 30 E1"));
        EXPECT_EQ(Backups(), 1);
        EXPECT_EQ(tmp.read("invalid_data_check.lk").trimmed(), "15/06/2024");
    }
    // Counts only the deep check's backups; the TAG_REPL rebuild's use another suffix.
    int Backups() { return QDir("Backup").entryList({"*.BCK_AUTO_BEFORE_DATA_CHECK"}, QDir::Files).size(); }

    ScopedNow now_;
    TSilentProgress progress;
    QStringList opened;
    // By default a selection window returns an empty result.
    std::function<THerdSelectResult(int, const THerdSelectInput&)> selectHerd_ =
        [](int, const THerdSelectInput&) { return THerdSelectResult{}; };
    std::function<void(const TDeepCheckInput&)> startDeepCheck_;
};

// Both runs ask nothing and open nothing, and with fresh markers no backup is taken.
TEST_F(Activation, CleanRegisterAsksNothingAndASecondStartFindsNothing) {
    Animal(1, "100000001", "A");
    for (int run = 0; run < 2; ++run) {
        Run();
        EXPECT_EQ(dialogs.Messages(), QStringList{});
        EXPECT_EQ(opened, QStringList{});
    }
    EXPECT_EQ(Backups(), 0);
}

// Contact and keeper both missing: the contact row is created with a space in each text column
// before its window opens, then the keeper window follows.
TEST_F(Activation, FreshDatabaseOpensContactThenKeeper) {
    Sql("DELETE FROM SYS_ADDR");
    Sql("DELETE FROM LSKEEP");
    Run();
    EXPECT_EQ(opened, (QStringList{"contact", "keeper"}));
    ASSERT_EQ(dialogs.Messages().size(), 2);
    EXPECT_TRUE(dialogs.Messages()[0].startsWith("You need to update your contact details!"));
    EXPECT_TRUE(dialogs.Messages()[1].startsWith("You need to link/register a Livestock Keeper"));
    EXPECT_EQ(Sql("SELECT NAME, E_MAIL FROM SYS_ADDR WHERE ADDR_NO = 0").rows[0][1].toString(), " ");
}

// A marker three days old brings no check and four days old brings one; a missing or unparsable
// marker counts as too old. Started with UPDATED, the check is skipped and the install
// instructions, naming the program folder, are shown instead.
TEST_F(Activation, UpdateNoticeOrCheckByTheMarkersAge) {
    struct Case {
        QByteArray chk;  // empty: no file
        bool check;
    };
    for (const Case& c :
         {Case{"12/06/2024", false}, Case{"11/06/2024", true}, Case{"", true}, Case{"garbage", true}}) {
        QFile::remove("prog/Update/OXR.CHK");
        if (!c.chk.isEmpty()) tmp.write("prog/Update/OXR.CHK", c.chk);
        opened.clear();
        Run();
        EXPECT_EQ(opened.contains("update check"), c.check) << c.chk.toStdString();
    }
    opened.clear();
    Run({"UPDATED"});
    EXPECT_FALSE(opened.contains("update check"));
    ASSERT_FALSE(dialogs.Messages().isEmpty());
    EXPECT_TRUE(dialogs.Messages().last().contains("Copy the newly downloaded file " + tmp.file("prog") +
                                                   "/Update/OXR2.EXE to the folder " + tmp.file("prog") +
                                                   "/"));
}

// Animals 1 and 2 share the missing class 7 and type 1, so one class is recreated as Unknown1.
// Animals 3 and 4 share a tag, so the lower, 3, is set inactive. Answering No to the dairy
// question turns all four from 101 to 102.
TEST_F(Activation, MissingClassesDairyAndSeveralActiveRows) {
    Animal(1, "100000001", "A", 7);
    Animal(2, "100000002", "A", 7);
    Animal(3, "100000003", "A");
    Animal(4, "100000003", "A");
    Sql("UPDATE ANIMAL SET PRODTN_TYPE = 101");
    dialogs.answers = {mrNo};  // no dairy cattle
    Run();
    EXPECT_EQ(
        dialogs.Messages(),
        (QStringList{"Oops: 1 missing Animal Classes have been detected and have been recreated as Unknown! "
                     "Please check and correct them.",
                     "Do you have DAIRY cattle?"}));
    EXPECT_EQ(Sql("SELECT CLASS_DESC, ANML_CLASS FROM ANML_CLASS WHERE CLASS_NO = 7").rows[0][0].toString(),
              "Unknown1");
    // Every type-1 animal with 101 is turned, whatever its flag.
    EXPECT_EQ(Count("ANIMAL WHERE PRODTN_TYPE = 102"), 4);
    EXPECT_EQ(Active(3), "I");
    EXPECT_EQ(Active(4), "A");

    // Dairy: Yes changes nothing.
    Sql("UPDATE ANIMAL SET PRODTN_TYPE = 101");
    dialogs.Clear();
    dialogs.answers = {mrYes};
    Run();
    EXPECT_EQ(Count("ANIMAL WHERE PRODTN_TYPE = 101"), 4);
}

// Listed: the active animals on a management herd of another establishment,
// by establishment and tag; not an inactive one, nor one on a herd of its
// own establishment or on none.
TEST_F(Activation, ActiveAnimalsOnAHerdOfAnotherEstablishmentAreListed) {
    Sql("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC) VALUES (1, 'E1', 'Home')");
    Sql("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC) VALUES (2, 'E2', 'Away')");
    Animal(1, "100000009", "A");  // E1 on E2's herd
    Animal(2, "100000001", "A");
    Animal(3, "100000005", "A", 1, "E3");
    Animal(4, "100000004", "I");
    Animal(5, "100000002", "A");  // on its own establishment's herd
    Animal(6, "100000003", "A");  // on none
    Sql("UPDATE ANIMAL SET SUB_HERD_NO = 2 WHERE ANIMAL_NO IN (1, 2, 3, 4)");
    Sql("UPDATE ANIMAL SET SUB_HERD_NO = 1 WHERE ANIMAL_NO = 5");
    dialogs.answers = {mrYes};
    Run();
    ASSERT_FALSE(dialogs.Messages().isEmpty());
    EXPECT_TRUE(dialogs.Messages()[0].startsWith("Some animals are not linked to valid OXR herds."));
    EXPECT_EQ(opened, QStringList{"invalid_oxr_herds.txt"});
    QStringList tags;
    for (const QString& line : QString::fromLatin1(tmp.read("invalid_oxr_herds.txt")).split("\n"))
        if (line.startsWith("1000000")) tags << line;
    // Sorted by establishment, then by tag within it: E1's 100000001 before 100000009, then animal
    // 3's E3 row in a block of its own.
    EXPECT_EQ(tags, (QStringList{"100000001 S1", "100000009 S1", "100000005 S1"}));
}

// With a class still linked to -1, the class window opens and the program is told to end. The
// duplicate active rows 3 and 4 stay because the checks after it do not run.
TEST_F(Activation, UnlinkedClassesOpenTheClassWindowAndEnd) {
    Sql("UPDATE ANML_CLASS SET ANML_CLASS = -1");
    Animal(3, "100000003", "A");
    Animal(4, "100000003", "A");
    Run();
    EXPECT_EQ(opened, (QStringList{"classes", "terminate"}));
    EXPECT_EQ(dialogs.Messages().last(), "Please restart the Application!");
    EXPECT_EQ(Active(3), "A");  // the checks after it did not run
}

// The check runs once its marker is more than 30 days old or unreadable. A run leaves one backup
// and rewrites the marker with today's date; a skipped one leaves the marker as written.
TEST_F(Activation, DeepCheckByTheMarkersAge) {
    struct Case {
        QByteArray lk;
        bool runs;
    };
    for (const Case& c : {Case{"16/05/2024", false}, Case{"15/05/2024", true}, Case{"31/02/xx", true}}) {
        tmp.write("invalid_data_check.lk", c.lk);
        QDir("Backup").removeRecursively();
        Run();
        EXPECT_EQ(Backups(), c.runs ? 1 : 0) << c.lk.toStdString();
        EXPECT_EQ(tmp.read("invalid_data_check.lk").trimmed(), c.runs ? "15/06/2024" : c.lk);
    }
}

// With no StartDeepCheck, the whole check happens before Run returns.
TEST_F(Activation, DeepCheckMergesDuplicatesAndMendsTheStatus) {
    QFile::remove("invalid_data_check.lk");
    DuplicatesAndAStrayFlag();
    Run();
    ExpectMended();
}

// Behind the window: the start-up ends before the check has touched a row,
// and the check on connections of its own then mends what the one in the
// way would have, message and marker included.
TEST_F(Activation, DueDeepCheckRunsBehindTheWindowWithTheSameRepairs) {
    const std::optional<TDeepCheckInput> handed = HandedDeepCheck();
    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(Active(12), "A");
    EXPECT_EQ(Backups(), 0);
    EXPECT_FALSE(QFile::exists("invalid_data_check.lk"));

    QObject window;
    bool done = false;
    // The done callback reaches this thread as a queued call, so the loop below must pump events
    // until it fires.
    auto runner =
        std::make_unique<TDeepCheckRunner>(*handed, progress, &window, [&](const TDeepCheckResult& r) {
            FinishDeepCheck(r, progress, [this](const QString& f) { opened << QFileInfo(f).fileName(); });
            done = true;
        });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(done);
    EXPECT_FALSE(runner->Running());
    ExpectMended();
}

// Ended with the program, the check leaves the rows and no marker: the next
// start runs it again.
TEST_F(Activation, AStoppedDeepCheckChangesNothingAndLeavesNoMarker) {
    const std::optional<TDeepCheckInput> handed = HandedDeepCheck();
    ASSERT_TRUE(handed.has_value());
    QObject window;
    bool done = false;
    // Destroyed at once: the destructor sets stop and waits for the thread, and the queued done
    // call then finds the state gone, so done stays false.
    std::make_unique<TDeepCheckRunner>(*handed, progress, &window, [&](const TDeepCheckResult&) {
        done = true;
    }).reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    EXPECT_EQ(Active(11), "I");
    EXPECT_EQ(Active(12), "A");
    EXPECT_EQ(Active(30), "I");
    EXPECT_FALSE(QFile::exists("invalid_data_check.lk"));
}

// The program ending during the check's backup does not wait for gbak, which
// takes minutes at a large register: gbak is ended and nothing is kept.
TEST_F(Activation, EndedDuringItsBackupTheCheckDoesNotWaitForGbak) {
    std::optional<TDeepCheckInput> handed = HandedDeepCheck();
    ASSERT_TRUE(handed.has_value());
    // For this check, gbak is a script that marks that it started and then sleeps 30 seconds.
    handed->gbak = tmp.write("slow-gbak", "#!/bin/sh\ntouch \"$0.started\"\nexec sleep 30\n");
    QFile::setPermissions(handed->gbak, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QObject window;
    bool done = false;
    auto runner = std::make_unique<TDeepCheckRunner>(*handed, progress, &window,
                                                     [&](const TDeepCheckResult&) { done = true; });
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(handed->gbak + ".started") && t.elapsed() < 5000) QThread::msleep(10);
    ASSERT_TRUE(QFile::exists(handed->gbak + ".started"));
    t.restart();
    runner.reset();
    // The destructor must return well before the 30-second sleep would end.
    EXPECT_LT(t.elapsed(), 5000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    EXPECT_EQ(Active(12), "A");
    EXPECT_EQ(Backups(), 0);
    // No partial backup file is left in Backup.
    EXPECT_TRUE(QDir("Backup").entryList({"*.partial"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(QFile::exists("invalid_data_check.lk"));
}

// Behind the window the check's pass takes minutes at a large register: it
// holds no lock meanwhile, so the clerk's save of an animal whose flag it
// has decided to mend goes through at once, and the mend still follows.
TEST_F(Activation, TheClerksSaveDoesNotWaitForTheDeepCheck) {
    // Calls DeepCheck directly on this thread. The clerk's save runs on another thread at the
    // start of the second pass, which the gauge text reveals.
    QFile::remove("invalid_data_check.lk");
    Animal(30, "100000030", "I");
    Move(30, 1, "A", QDate(2023, 1, 1));  // to be activated by the first pass
    Animal(40, "100000040", "A");
    Move(40, 1, "D", QDate(2023, 2, 1));  // to be deactivated by the second
    struct ClerkSaves : TSilentProgress {
        std::function<void()> atSecondPass;
        void SetGaugeText(const QString& t) override {
            // gauge sets the text only at index 0 and every tenth after, so this fires at the
            // second pass's first group; std::exchange empties the hook, so it runs once.
            if (t.startsWith("Checking data for active") && atSecondPass) std::exchange(atSecondPass, {})();
        }
    } progress;
    bool waited = true;
    std::future<void> save;  // a save that waits finishes once the check ends
    progress.atSecondPass = [&] {
        save = std::async(std::launch::async,
                          [&] { Sql("UPDATE ANIMAL SET REMARK = 'checked by hand' WHERE ANIMAL_NO = 30"); });
        // The save counts as not having waited when it finishes within a second.
        waited = save.wait_for(std::chrono::seconds(1)) != std::future_status::ready;
    };
    const TDeepCheckResult r = DeepCheck(DeepCheckInputOf(dm, "gbak"), progress);
    ASSERT_TRUE(save.valid());
    save.get();
    EXPECT_FALSE(waited);
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(r.changed, 2);
    EXPECT_EQ(Active(30), "A");
    EXPECT_EQ(Active(40), "I");
    EXPECT_EQ(Sql("SELECT REMARK FROM ANIMAL WHERE ANIMAL_NO = 30").rows[0][0].toString(), "checked by hand");
}

// gbak cannot be run, so the check stops before touching a row: the duplicates stay, no marker is
// written, and the main connection is still open.
TEST_F(Activation, FailingBackupSkipsTheDeepCheck) {
    QFile::remove("invalid_data_check.lk");
    Animal(10, "100000010", "I");
    Animal(11, "100000010", "A");
    Run({}, "/nonexistent/gbak");
    EXPECT_EQ(Active(11), "A");
    EXPECT_EQ(Active(10), "I");
    EXPECT_FALSE(QFile::exists("invalid_data_check.lk"));
    ASSERT_EQ(dialogs.Messages().size(), 1);
    EXPECT_TRUE(dialogs.Messages()[0].startsWith("The automatic backup before the data check failed!"));
    EXPECT_EQ(Count("ANIMAL"), 2);
    EXPECT_TRUE(dm.SQLMain.Connected());
}

// The trigger fails the move of 11's readings after its history has moved, so the whole merge of
// 11 rolls back. 10 keeps class 1 and one movement, and 11 keeps its own. The log shows the
// attempt and the error. The group of 40 and 41 is still merged, with 40 taking 41's flag A.
TEST_F(Activation, AFailingMergeLeavesBothRowsAndTheCheckGoesOn) {
    QFile::remove("invalid_data_check.lk");
    Animal(10, "100000010", "I");
    Animal(11, "100000010", "A", 2);
    Move(10, 1, "A", QDate(2020, 1, 1));
    Move(11, 1, "D", QDate(2021, 1, 1));
    Sql("INSERT INTO RFID_TRN (ANML_NO, READ_DATE) VALUES (11, '2021-02-01')");
    // The readings of 11 cannot move: its history has moved by then.
    Sql("CREATE EXCEPTION E_NO_MOVE 'readings stay'");
    Sql("CREATE TRIGGER T_NO_MOVE FOR RFID_TRN BEFORE UPDATE AS BEGIN IF (OLD.ANML_NO = 11) THEN "
        "EXCEPTION E_NO_MOVE; END");
    Animal(40, "100000040", "I");
    Animal(41, "100000040", "A");
    Run();
    // 10 inactive and 11 active on one tag: the status pass changes neither, since each finds the
    // other row with the opposite flag.
    EXPECT_EQ(Active(10), "I");
    EXPECT_EQ(Active(11), "A");
    EXPECT_EQ(Sql("SELECT ANIMAL_CLASS FROM ANIMAL WHERE ANIMAL_NO = 10").rows[0][0].toInt(), 1);
    EXPECT_EQ(Count("ANIMAL_TRN WHERE ANIMAL_NO = 11 AND TRN_SEQ = 1"), 1);
    EXPECT_EQ(Count("ANIMAL_TRN WHERE ANIMAL_NO = 10"), 1);
    EXPECT_EQ(Count("RFID_TRN WHERE ANML_NO = 11"), 1);
    EXPECT_TRUE(tmp.read("combine-animals.txt").contains("10 <- 11 - A\nCombine error 11\n"));
    // The next group was combined and the check finished.
    EXPECT_EQ(Active(40), "A");
    EXPECT_EQ(Active(41), "gone");
    EXPECT_EQ(tmp.read("invalid_data_check.lk").trimmed(), "15/06/2024");
}

// TAG_REPL with eight-character columns. The first Run cannot back up, so OLD_TAG stays at 8. The
// second backs up and widens both columns to 9, keeping the row and the primary key on OLD_TAG.
// The third finds 9 and does nothing.
TEST_F(Activation, EightCharacterTagReplIsRebuiltAfterItsBackup) {
    Sql("DROP TABLE TAG_REPL");
    Sql("CREATE TABLE TAG_REPL (OLD_TAG VARCHAR(8) NOT NULL, NEW_TAG VARCHAR(8), ANIMAL_NO INTEGER, "
        "REPL_DATE DATE, UP_LOAD_RUN INTEGER, CONSTRAINT PK_TAG_REPL PRIMARY KEY (OLD_TAG))");
    Sql("INSERT INTO TAG_REPL (OLD_TAG, NEW_TAG, ANIMAL_NO) VALUES ('10000001', '10000002', 1)");
    // OLD_TAG's character length read from the system tables.
    const auto size = [this] {
        return Sql("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
                   "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = 'TAG_REPL' AND "
                   "RF.RDB$FIELD_NAME = :F",
                   {{"F", QString("OLD_TAG")}})
            .rows[0][0]
            .toInt();
    };
    const auto backups = [] {
        return QDir("Backup").entryList({"*.BCK_AUTO_BEFORE_DB_STRUCTURE_CHANGE"}, QDir::Files).size();
    };

    // No backup, no change: the next start tries again.
    Run({}, "/nonexistent/gbak");
    EXPECT_EQ(size(), 8);
    ASSERT_EQ(dialogs.Messages().size(), 1);
    EXPECT_TRUE(dialogs.Messages()[0].startsWith("The automatic backup before the change of the database"));
    EXPECT_EQ(backups(), 0);

    dialogs.Clear();
    Run();
    EXPECT_EQ(dialogs.Messages(), QStringList{});
    EXPECT_EQ(backups(), 1);
    EXPECT_EQ(size(), 9);
    auto r = Sql("SELECT OLD_TAG, NEW_TAG, ANIMAL_NO FROM TAG_REPL");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].toString(), "10000001");
    EXPECT_EQ(r.rows[0][1].toString(), "10000002");
    Sql("INSERT INTO TAG_REPL (OLD_TAG, NEW_TAG) VALUES ('100000003', '100000004')");
    EXPECT_THROW(Sql("INSERT INTO TAG_REPL (OLD_TAG, NEW_TAG) VALUES ('100000003', '100000005')"), FbError);

    Run();  // done once
    EXPECT_EQ(backups(), 1);
    EXPECT_EQ(dialogs.Messages(), QStringList{});
}

// Animals 1 and 2 are active on K1/E2/S1, which has no lookup herd, so the move is offered; 3 is
// inactive and never moves. The cases answer in turn: No at once; Yes, then No after herd 300 is
// chosen; Yes twice with no management herd on E3, which ends the checks before the dairy
// question; Yes twice, then No or Yes after management herd 5 is chosen.
TEST_F(Activation, AnimalsOnNoVelmoraHerdMoveToTheChosenOne) {
    Sql("INSERT INTO LIT_LSKEEP (LSKEEP_KEY, LSKEEP_EDI, FULL_NAME) VALUES ('K1', 1, 'Jan Smit ')", {}, 1);
    Sql("INSERT INTO LIT_ESTAB (ESTAB_CDE, ESTAB_EDI, ESTAB_NAME) VALUES ('E2', 20, 'Far Farm ')", {}, 1);
    Sql("INSERT INTO LIT_ESTAB (ESTAB_CDE, ESTAB_EDI, ESTAB_NAME) VALUES ('E3', 30, 'New Farm')", {}, 1);
    Sql("INSERT INTO LIT_HERD (HERD_ID, HERD_EDI, LSKEEP_KEY, ESTAB_CDE, SB_CDE) VALUES ('H3', 300, 'K1', "
        "'E3', "
        "'S3')",
        {}, 1);
    Sql("INSERT INTO LIT_SB (SB_CDE, SB_EDI) VALUES ('S3', 33)", {}, 1);
    struct Case {
        std::deque<int> answers;
        bool subHerd;      // the new establishment has a management herd
        QList<int> modes;  // selection windows shown
        bool moved;
        QString last;  // the last message
    };
    const QString ask =
        "A total of 2 animals exist on OXR2 for Keeper Jan Smit (K1) on establishment Far Farm "
        "(E2) for stockbrand S1\r\nNo such herd exist on Velmora2. These animals may not be "
        "visible within OXR2 and cannot be reconciled with Velmora2!\r\n\r\nDo you want to move "
        "these animals to a valid herd?";
    const QString sure =
        "You have selected to move 2 animals to Velmora Herd H3\r\n\r\nTHIS PROCESS CANNOT BE "
        "REVERSED!\r\n\r\nDo you want to continue now?";
    const QString apply = "THE UPDATE WILL BE APPLIED IF YOU CONTINUE!\r\n\r\nDo you want to continue now?";
    const QString none =
        "First please create at least one OXR management Herd for the selected Establishment?";
    for (const Case& c : {Case{{mrNo}, true, {}, false, ask}, Case{{mrYes, mrNo}, true, {8}, false, sure},
                          Case{{mrYes, mrYes}, false, {8}, false, none},
                          Case{{mrYes, mrYes, mrNo}, true, {8, 1}, false, apply},
                          Case{{mrYes, mrYes, mrYes}, true, {8, 1}, true, apply}}) {
        Sql("DELETE FROM ANIMAL");
        Sql("DELETE FROM SUB_HERD");
        Animal(1, "100000001", "A", 1, "E2");
        Animal(2, "100000002", "A", 1, "E2");
        Animal(3, "100000003", "I", 1, "E2");
        Sql("UPDATE ANIMAL SET PRODTN_TYPE = 101");  // the dairy question comes after
        if (c.subHerd)
            Sql("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC) VALUES (5, 'E3', 'Camp')");
        dialogs.Clear();
        dialogs.answers = c.answers;
        dialogs.answers.push_back(mrYes);  // dairy
        QList<int> modes;
        THerdSelectInput subHerds;
        // Window 8 picks the lookup herd by HERD_EDI 300; window 1 picks the first management herd
        // offered.
        selectHerd_ = [&](int mode, const THerdSelectInput& input) {
            modes << mode;
            THerdSelectResult r;
            r.ok = true;
            if (mode == 8) r.New_Herd = 300;
            if (mode == 1) {
                subHerds = input;
                r.Selected_Siu = input.rows.value(0).key;
            }
            return r;
        };
        Run();
        const QString where = dialogs.Messages().join(" | ");
        EXPECT_EQ(modes, c.modes) << where.toStdString();
        if (c.modes.size() == 2) {
            EXPECT_EQ(subHerds.rows, (TListEntries{{"Camp", 5}}));
        }
        ASSERT_GE(dialogs.Messages().size(), 1);
        EXPECT_EQ(dialogs.Messages()[0], ask);
        const bool ended = c.last == none;
        EXPECT_EQ(dialogs.Messages().contains("Do you have DAIRY cattle?"), !ended) << where.toStdString();
        EXPECT_TRUE(dialogs.Messages().contains(c.last)) << where.toStdString();
        auto r =
            Sql("SELECT ESTAB_CDE, ESTAB_EDI, SB_CDE, SB_EDI, LSKEEP_EDI, SUB_HERD_NO FROM ANIMAL ORDER BY "
                "ANIMAL_NO");
        // Moved rows take E3 with EDI 30, stock brand S3 with EDI 33, keeper EDI 1 and management
        // herd 5.
        EXPECT_EQ(r.rows[0][0].toString(), c.moved ? "E3" : "E2") << where.toStdString();
        if (c.moved) {
            EXPECT_EQ(r.rows[1][1].toInt(), 30);
            EXPECT_EQ(r.rows[1][2].toString(), "S3");
            EXPECT_EQ(r.rows[1][3].toInt(), 33);
            EXPECT_EQ(r.rows[1][4].toInt(), 1);
            EXPECT_EQ(r.rows[1][5].toInt(), 5);
        }
        EXPECT_EQ(r.rows[2][0].toString(), "E2");  // inactive rows stay
    }
}

}  // namespace
