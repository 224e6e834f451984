// Registering ranges of 8-digit tags and applying them to a herd, against
// real databases with the demo reference data, through both windows.
//
// Check digits, worked out by hand: 0100001 -> 7, 0100004 -> 1, 0100005 -> 8,
// 0100006 -> 6, 0100010 -> 8, 0000012 -> 5.
#include "MaintenanceFixture.h"
#include "MovementService.h"
#include "TTransaction.h"
#include "TagRanges.h"
#include "fApplyTags.h"
#include "fRegisterTags.h"
#include "uGlobFunc.h"
#include "WindowAccess.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTreeWidget>

using namespace oxr;

namespace {

constexpr int kHerd = 4001;  // H0001: keeper K100001 on Arvelo Downs (E1001, ARV1)
// Ten tags, from prefix 0100001 to prefix 0100010, each ending in its check digit; registerTen and
// most tests use this range.
const QString kFirst = "01000017", kLast = "01000108";

class Tags : public test::MaintenanceTest {
protected:
    // The fixed clock sets the day that the apply test expects in TAG_DATE, UPD_DATE_TIME and
    // SRC_REF.
    Tags() : now_(QDateTime(QDate(2026, 3, 14), QTime(10, 30))) {
        Link("K100001", 100001);
        // Class 5 is added so that boxClass can offer the key 5 that enterApplication picks; the
        // applied rows then carry ANIMAL_CLASS 5.
        Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, SHORT_DESC, GEND, ANML_CLASS) VALUES "
            "(5, 1, 'Calf, young', 'CALF', 'M', 5)");
    }

    template <class T>
    static T* child(QWidget& w, const char* name) {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        // The expectation is non-fatal and streams the object name, so a renamed widget shows up
        // by name in the failure.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void type(QWidget& w, const char* field, const QString& text) {
        auto* e = child<QLineEdit>(w, field);
        e->setText(text);
        // QLineEdit::setText does not emit editingFinished, so the signal is raised by hand to run
        // the window's padding and check-digit handling as if focus had left the field.
        emit e->editingFinished();
    }
    static QStringList runs(QWidget& w) {
        QStringList r;
        auto* l = child<QTreeWidget>(w, "lvTags");
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            r << l->topLevelItem(i)->text(0) + "-" + l->topLevelItem(i)->text(1);
        return r;
    }

    std::unique_ptr<TfrmRegisterTags> openRegister() {
        auto w = std::make_unique<TfrmRegisterTags>(dm, &main);
        w->show();
        return w;
    }
    // Enters a range in add mode; Save is left to the caller.
    static void enterRange(TfrmRegisterTags& w, const QString& first, const QString& last, int number) {
        w.actDataAddExecute();
        type(w, "edFirstTag", first);
        type(w, "edLastTag", last);
        child<QSpinBox>(w, "edNoTags")->setValue(number);
    }
    void registerTen() {
        auto w = openRegister();
        enterRange(*w, kFirst, kLast, 10);
        ASSERT_TRUE(test::Action(*w, "actTransSave")->isEnabled());
        test::Action(*w, "actTransSave")->trigger();
        ASSERT_EQ(placeholders(), 10);
    }

    std::unique_ptr<TfrmApplyTags> openApply() {
        auto w = std::make_unique<TfrmApplyTags>(dm, &main);
        w->show();
        auto* herds = child<QComboBox>(*w, "boxSIU");
        // The combo boxes hold keys as item data, so the herd is found by its key 4001 rather than
        // by its text.
        herds->setCurrentIndex(herds->findData(kHerd));
        return w;
    }
    static void pick(QWidget& w, const char* box, int key) {
        auto* b = child<QComboBox>(w, box);
        b->setCurrentIndex(b->findData(key));
    }
    // Clicks the first range, adds and fills in an application of first..last.
    static void enterApplication(TfrmApplyTags& w, const QString& first, const QString& last, int qty) {
        auto* l = child<QTreeWidget>(w, "lvTags");
        // Adding an application needs a selected range: the window takes its allowed limits
        // (ChkFrom, ChkTo) from the clicked row.
        l->setCurrentItem(l->topLevelItem(0));
        ASSERT_TRUE(test::Action(w, "actDataAdd")->isEnabled());
        w.actDataAddExecute();
        type(w, "edFirstTag", first);
        type(w, "edLastTag", last);
        child<QSpinBox>(w, "edQty")->setValue(qty);
        // Production type 2, breed 2 and class 5 come back as PRODTN_TYPE, ANML_BREED and
        // ANIMAL_CLASS in the apply test's expected rows.
        pick(w, "boxProdType", 2);
        pick(w, "boxBreed", 2);
        pick(w, "boxClass", 5);
    }

    // Counts registered but unapplied tags, meaning status 'T' with tag type 1, which is how
    // registering writes each tag.
    int placeholders() {
        return static_cast<int>(
            Sql("SELECT COUNT(*) FROM ANIMAL WHERE ANIMAL_STAT = 'T' AND TAG_TYPE = 1").rows[0][0].toInt());
    }

    ScopedNow now_;
    test::TMainWindowStub main;
};

TEST_F(Tags, RegisteringARangeWritesOnePlaceholderPerTagAndListsItAsOneRun) {
    auto w = openRegister();
    EXPECT_EQ(child<QLabel>(*w, "lblHeader")->text(), "Tag Maintenance");
    const QStringList note = child<QPlainTextEdit>(*w, "memNote")->toPlainText().split('\n');
    // The note is checked by its line count and its first and last lines, not in full.
    ASSERT_EQ(note.size(), 13);
    EXPECT_EQ(note[0], "USE ONLY FOR 8 DIGIT TAGS!");
    EXPECT_EQ(note[12], "Herds!");
    enterRange(*w, kFirst, kLast, 10);
    EXPECT_EQ(child<QLabel>(*w, "lblHeader")->text(), "Add new range of Tags");
    EXPECT_EQ(test::Panel(*w, "statFunction")->text(), "TAGADD-0");
    ASSERT_TRUE(test::Action(*w, "actTransSave")->isEnabled());
    test::Action(*w, "actTransSave")->trigger();
    EXPECT_TRUE(dialogs.Messages().isEmpty()) << dialogs.Messages().join('\n').toStdString();

    const ResultSet r = Sql(
        "SELECT TAG_NO, ANIMAL_STAT, ANIMAL_TYPE, TAG_TYPE, ANIMAL_ACTIVE, ESTAB_CDE, LSKEEP_KEY, TAG_DATE, "
        "SUB_HERD_NO, COUNT(DISTINCT ANIMAL_NO) FROM ANIMAL GROUP BY 1, 2, 3, 4, 5, 6, 7, 8, 9 ORDER BY 1");
    ASSERT_EQ(r.rows.size(), 10u);
    EXPECT_EQ(r.rows[0][0].toString(), kFirst);
    // The fifth tag: prefix 0100005 with check digit 8.
    EXPECT_EQ(r.rows[4][0].toString(), "01000058");
    EXPECT_EQ(r.rows[9][0].toString(), kLast);
    for (const auto& row : r.rows) {
        EXPECT_EQ(row[1].toString(), "T");
        EXPECT_EQ(row[2].toInt(), 1);
        EXPECT_EQ(row[3].toInt(), 1);
        // Columns 4 to 8 (active flag, establishment, keeper, tag date and sub-herd) stay null
        // until a tag is applied to a herd.
        for (size_t c = 4; c <= 8; ++c) EXPECT_TRUE(row[c].isNull()) << c;
        EXPECT_EQ(row[9].toInt(), 1);  // a key of its own
    }
    EXPECT_EQ(runs(*w), QStringList{kFirst + "-" + kLast});
    // After the save the window leaves add mode and clears its fields, ready for the next range.
    EXPECT_EQ(w->AppFunc(), fnNone);
    EXPECT_EQ(child<QLineEdit>(*w, "edFirstTag")->text(), "");
    EXPECT_EQ(child<QSpinBox>(*w, "edNoTags")->value(), 0);
}

TEST_F(Tags, SaveNeedsANumberThatCountsARangeOfAtLeastOneTag) {
    struct Case {
        QString first, last;
        int number;
        bool enabled;
    };
    const Case cases[] = {
        {kFirst, kLast, 10, true},
        {kFirst, kLast, 9, false},
        {kFirst, kFirst, 1, true},
        {"01000025", kFirst, 0, false},  // the last below the first: (last - first) + 1 is 0
        {"", "", 1, false},              // empty fields are no tag 00000000
    };
    auto w = openRegister();
    for (const Case& c : cases) {
        enterRange(*w, c.first, c.last, c.number);
        EXPECT_EQ(test::Action(*w, "actTransSave")->isEnabled(), c.enabled)
            << c.first.toStdString() << " " << c.number;
        // Cancelling between cases resets the window, so each case starts a fresh add.
        w->actTransCancelExecute();
    }
    EXPECT_EQ(Count("ANIMAL"), 0);
}

TEST_F(Tags, LeavingATagFieldPadsItToEightCharactersAndTestsTheCheckDigit) {
    struct Case {
        QString typed, shown, message;
    };
    const Case cases[] = {
        {"123", "00000123", "00000123: The Check Digit have failed - Incorrect Number!"},
        {" 125", "00000125", ""},
        {kFirst, kFirst, ""},
    };
    auto w = openRegister();
    w->actDataAddExecute();
    for (const Case& c : cases) {
        dialogs.Clear();
        type(*w, "edFirstTag", c.typed);
        EXPECT_EQ(child<QLineEdit>(*w, "edFirstTag")->text(), c.shown);
        EXPECT_EQ(dialogs.Messages().join('\n'), c.message) << c.typed.toStdString();
    }
}

TEST_F(Tags, ARangeSharingASevenDigitPrefixWithAnyAnimalIsRefusedWhole) {
    // An existing row per case; the range is 0100001..0100010 each time.
    struct Case {
        const char* tag;
        const char* stat;
        bool refused;
    };
    const Case cases[] = {
        {"01000058", "A", true},   // an applied tag inside
        {"01000017", "T", true},   // an unapplied one at the first
        {"010001089", "N", true},  // a nine-digit tag with the last prefix
        {"01000009", "A", false},  // 0100000: just below
        {"01000116", "A", false},  // 0100011: just above
    };
    for (const Case& c : cases) {
        Sql("DELETE FROM ANIMAL");
        Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ANIMAL_STAT, TAG_TYPE) VALUES (1, :T, :S, 1)",
            {{"T", c.tag}, {"S", c.stat}});
        dialogs.Clear();
        auto w = openRegister();
        enterRange(*w, kFirst, kLast, 10);
        test::Action(*w, "actTransSave")->trigger();
        // A refusal leaves only the pre-inserted row (1); an accepted range adds its ten
        // placeholders to it (11).
        EXPECT_EQ(Count("ANIMAL"), c.refused ? 1 : 11) << c.tag;
        EXPECT_EQ(dialogs.Messages().join('\n'),
                  c.refused ? "Some of the tags have been registered previously! No action have been taken! "
                              "Please check and then retry!"
                            : "")
            << c.tag;
        // A refusal must also end the save's transaction, not leave it open.
        EXPECT_FALSE(dm.SQLMain.InTransaction());
    }
}

// Another workstation registers a range sharing tags with this one at the
// same moment: the save waits for it, then refuses the whole range naming the
// first shared tag, and only the other's placeholders stay.
TEST_F(Tags, ARangeAnotherWorkstationRegistersAtTheSameMomentIsRefusedNamingTheFirstSharedTag) {
    // A bounded lock wait lets the save wait for the other connection's open transaction instead
    // of failing at once.
    dm.SQLMain.lockTimeout = 3;
    test::OtherWorkstation other(tmp.file("OXRKBV.FDB"));
    const QString insert = "INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ANIMAL_STAT, ANIMAL_TYPE, TAG_TYPE) "
                           "VALUES (:N, :T, 'T', 1, 1)";
    other.db.StartTransaction();
    // The other connection writes inside a transaction it has not yet committed, so this window's
    // save meets those rows while they are still locked.
    other.db.Exec(insert, {{"N", 900}, {"T", "01000058"}});
    other.Hold(insert, {{"N", 901}, {"T", "01000066"}}, std::chrono::milliseconds(300), true);
    auto w = openRegister();
    enterRange(*w, kFirst, kLast, 10);
    test::Action(*w, "actTransSave")->trigger();
    other.Commit();
    EXPECT_EQ(dialogs.Messages(), QStringList{TagTakenMessage("01000058")});
    // The 2 are the other workstation's rows 900 and 901; none of this window's ten were kept.
    EXPECT_EQ(placeholders(), 2);
    EXPECT_EQ(w->AppFunc(), fnNone);
    EXPECT_FALSE(dm.SQLMain.InTransaction());
}

TEST_F(Tags, ApplyingFiveOfTenMakesAnimalsOfTheHerdThatDepartAsTagged) {
    registerTen();
    auto w = openApply();
    EXPECT_EQ(child<QPlainTextEdit>(*w, "memNote")->toPlainText(),
              "NB: OXR cannot validate tags against the tag order process.\n"
              "It is your resposnsibilty to ensure that tags are only used in vaild Velmora \n"
              "Herds! \nVelmora will not accept invalid registrations.\nONLY FOR 8 DIGIT TAGS");
    EXPECT_EQ(runs(*w), QStringList{kFirst + "-" + kLast});
    // The first range is selected on opening: Add is on at once.
    EXPECT_TRUE(test::Action(*w, "actDataAdd")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(*w, "edFirstTag")->text(), kFirst);
    EXPECT_EQ(child<QLineEdit>(*w, "edLastTag")->text(), kLast);
    // Five tags from the first one up to 01000058 means prefixes 0100001 to 0100005, while the
    // clicked range still spans all ten.
    enterApplication(*w, kFirst, "01000058", 5);
    // ChkFrom and ChkTo keep the clicked range's limits, not the entered sub-range.
    EXPECT_EQ(w->ChkFrom(), kFirst);
    EXPECT_EQ(w->ChkTo(), kLast);
    EXPECT_EQ(test::Panel(*w, "statFunction")->text(), "APTADD-0");
    EXPECT_EQ(child<QLabel>(*w, "lblHeader")->text(), "Apply a range of Tags");
    EXPECT_EQ(child<QComboBox>(*w, "boxSubHerd")->currentText(), "Not Assigned");
    ASSERT_TRUE(test::Action(*w, "actTransSave")->isEnabled());
    test::Action(*w, "actTransSave")->trigger();
    EXPECT_TRUE(dialogs.Messages().isEmpty()) << dialogs.Messages().join('\n').toStdString();

    const ResultSet r =
        Sql("SELECT TAG_NO, ESTAB_CDE, SB_CDE, LSKEEP_KEY, ESTAB_EDI, SB_EDI, LSKEEP_EDI, TAG_DATE, SRC_REF, "
            "ANIMAL_STAT, PRODTN_TYPE, ANML_BREED, ANIMAL_CLASS, SUB_HERD_NO, ANIMAL_ACTIVE, UPD_DATE_TIME, "
            "TAG_TYPE, ANIMAL_TYPE, QTY FROM ANIMAL WHERE ANIMAL_STAT <> 'T' ORDER BY TAG_NO");
    const QStringList tags = {kFirst, "01000025", "01000033", "01000041", "01000058"};
    ASSERT_EQ(r.rows.size(), 5u);
    for (size_t i = 0; i < r.rows.size(); ++i) {
        QStringList got;
        // Values are trimmed so that trailing spaces do not affect the comparison; nulls become
        // "null" so that QTY can be checked as unset.
        for (const Variant& v : r.rows[i]) got << (v.isNull() ? "null" : v.toString().trimmed());
        // Both timestamps are cut to their date, so the fixed clock's time of day does not matter.
        got[7] = r.rows[i][7].toDateTime().date().toString(Qt::ISODate);
        got[15] = r.rows[i][15].toDateTime().date().toString(Qt::ISODate);
        // Establishment, brand, keeper and their numeric keys come from herd 4001's reference
        // data; status and active flag become 'A'.
        EXPECT_EQ(got, QStringList({tags[static_cast<int>(i)], "E1001", "ARV1", "K100001", "2001", "3001",
                                    "100001", "2026-03-14", "14-Mar-2026", "A", "2", "2", "5", "1", "A",
                                    "2026-03-14", "1", "1", "null"}));
    }
    EXPECT_EQ(Count("ANIMAL_TRN"), 0);  // tagged here: no movement
    // Prefixes 0100006 to 0100010 are still unapplied, so one run is left.
    EXPECT_EQ(runs(*w), QStringList{"01000066-" + kLast});
    EXPECT_EQ(child<QLineEdit>(*w, "edFirstTag")->text(), "0");
    EXPECT_EQ(child<QLineEdit>(*w, "edLastTag")->text(), "0");
    EXPECT_EQ(w->AppFunc(), fnNone);

    // Its first departure names the tagging as its origin.
    Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, HERD_ID, HERD_EDI, PERMIT_NO, REG_STAT) VALUES "
        "(1, 'D', 'H0001', 4001, 'P0000001', 'O')");
    MovementService movements(dm);
    TTransaction t(dm.SQLMain);
    // Validate_Departure runs inside an explicit transaction, which is committed before ANIMAL_TRN
    // is read.
    ASSERT_TRUE(t.Begin());
    // The third applied tag (prefix 0100003) is taken as a departure from the herd's establishment
    // E1001.
    EXPECT_TRUE(movements.Validate_Departure(1, "01000033", "E1001").IsLinked());
    ASSERT_TRUE(t.Commit());
    EXPECT_EQ(Sql("SELECT REF_PAGE FROM ANIMAL_TRN").rows.at(0).at(0).toString(), "Tagged");
}

TEST_F(Tags, APlaceholderUsedSinceIsCleanedUpAndSplitsTheRun) {
    enum class Use { Applied, Arrived };
    // Each pass starts from an empty ANIMAL table and registers ten tags again, so the two kinds
    // of use are checked on their own.
    for (Use use : {Use::Applied, Use::Arrived}) {
        Sql("DELETE FROM ANIMAL");
        registerTen();
        TTransaction t(dm.SQLMain);
        ASSERT_TRUE(t.Begin());
        if (use == Use::Applied) {
            TApplyTagsInput in;
            in.herd = ReadRegisterHerd(dm, kHerd);
            // The range is given as seven-digit prefixes: 100005 alone is tag 01000058, the fifth
            // placeholder.
            in.range = {100005, 100005};
            in.tagDate = QDate(2026, 3, 1);
            ASSERT_TRUE(ApplyTags(dm, in));
        } else {
            Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, HERD_ID, HERD_EDI, PERMIT_NO, REG_STAT) "
                "VALUES (1, 'A', 'H0001', 4001, 'P0000002', 'O')");
            ArrivalInput a;
            a.Register_no = 1;
            a.Tag_no = "01000058";
            a.permit = "P0000002";
            a.Estab_cde = "E1001";
            a.Estab_edi = 2001;
            a.LSKeep_Key = "K100001";
            a.sb_cde = "ARV1";
            // An arrival of 01000058 into the same herd is the other way a placeholder's tag comes
            // into use.
            ASSERT_TRUE(MovementService(dm).Validate_Arrival(a).IsLinked());
        }
        ASSERT_TRUE(t.Commit());

        auto w = openRegister();
        // Opening the register window cleans up the used placeholder, so the run splits around
        // prefix 0100005: 0100001–0100004 and 0100006–0100010.
        EXPECT_EQ(runs(*w), QStringList({kFirst + "-01000041", "01000066-" + kLast}));
        EXPECT_EQ(placeholders(), 9);
        // Exactly one row keeps tag 01000058, the used one, so the placeholder is removed rather
        // than left as a duplicate.
        EXPECT_EQ(Sql("SELECT COUNT(*) FROM ANIMAL WHERE TAG_NO = '01000058'").rows[0][0].toInt(), 1);
        Sql("DELETE FROM ANIMAL_TRN");
        // Clearing these lets the next pass insert REGISTER_NO 1 again.
        Sql("DELETE FROM REGISTER");
    }
}

TEST_F(Tags, LeavingATagOutsideTheClickedRangeNamesTheLimit) {
    registerTen();
    auto w = openApply();
    enterApplication(*w, kFirst, kLast, 10);
    struct Case {
        const char* field;
        const char* typed;
        QString message;
    };
    const Case cases[] = {
        {"edFirstTag", "01000009", "Firts Tag must be >= " + kFirst},
        {"edFirstTag", "01000116", "Firts Tag must be <= " + kLast},
        {"edLastTag", "00000125", "Last Tag must be >= " + kFirst},
        {"edLastTag", "02000000", "Last Tag must be <= " + kLast},
        {"edLastTag", "01000018", "01000018: The Check Digit have failed - Incorrect Number!"},
        {"edLastTag", "01000041", ""},
    };
    for (const Case& c : cases) {
        dialogs.Clear();
        type(*w, c.field, c.typed);
        EXPECT_EQ(dialogs.Messages().join('\n'), c.message) << c.typed;
    }
    // 01000009 is still in the first field: Save stays off.
    EXPECT_FALSE(test::Action(*w, "actTransSave")->isEnabled());
    type(*w, "edFirstTag", kFirst);
    // From 0100001 to 0100004 (last field 01000041) is four tags, so a quantity of 4 makes the
    // range consistent and Save comes on.
    child<QSpinBox>(*w, "edQty")->setValue(4);
    EXPECT_TRUE(test::Action(*w, "actTransSave")->isEnabled());
}

TEST_F(Tags, ATagGivenAnotherRowBeforeSaveRollsTheWholeRangeBack) {
    registerTen();
    auto w = openApply();
    enterApplication(*w, kFirst, "01000058", 5);
    ASSERT_TRUE(test::Action(*w, "actTransSave")->isEnabled());

    // Another workstation uses 0100004 meanwhile.
    FbDatabase other;
    // A separate connection to the same database file stands in for another workstation; its
    // insert is committed before Save is pressed.
    other.database = dm.SQLMain.database;
    other.embeddedOnly = dm.SQLMain.embeddedOnly;
    other.Open();
    other.Exec(
        "INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ANIMAL_STAT, ANIMAL_ACTIVE, TAG_TYPE, ESTAB_CDE) VALUES "
        "(100, '01000041', 'N', 'A', 1, 'E1002')");
    other.Close();

    test::Action(*w, "actTransSave")->trigger();
    EXPECT_EQ(dialogs.Messages(), QStringList{"Post Error! Rollback occurred!"});
    // None of the five became applied, so the first four, written before the failure, were rolled
    // back as well.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM ANIMAL WHERE ANIMAL_STAT = 'A'").rows[0][0].toInt(), 0);
    // The other workstation's row is left as it was.
    EXPECT_EQ(Sql("SELECT ESTAB_CDE FROM ANIMAL WHERE ANIMAL_NO = 100").rows[0][0].toString(), "E1002");
    EXPECT_FALSE(dm.SQLMain.InTransaction());
    // The list is read again: the used tag is gone from it.
    EXPECT_EQ(runs(*w), QStringList({kFirst + "-01000033", "01000058-" + kLast}));
}

TEST_F(Tags, WithNoTagsRegisteredTheApplyWindowSaysSoAndCloses) {
    auto w = openApply();
    EXPECT_EQ(dialogs.Messages(), QStringList{"Please first register tags!"});
    // The close is only visible after queued events run, so they are processed before the window
    // is checked.
    QApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
}

}  // namespace
