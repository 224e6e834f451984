// The registration import window as the user drives it: its two modes, the
// choices that reach the import and the messages it shows.
#include "MaintenanceFixture.h"
#include "fImportRegistrations.h"
#include "uGlobFunc.h"
#include "uGlobal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace oxr;

namespace {

// Drives the registration import window through its reader and spreadsheet modes, and the register
// import's fallback for an error file, then checks the widgets each mode shows, the dialog
// messages in order and the rows left in ANIMAL. The fixture points OXR2_DATA at the temporary
// directory and starts with the FILE option, so reader mode imports an RDX.$$$$ written there
// instead of calling the reader manager; the destructor undoes both. Each run scripts its dialog
// answers and inputs before the click that uses them, and clears the recorded dialogs so later
// checks see only that run. kConnected is the question asked before a reader receive.
const QString kConnected = "Is the RDX 3000 reader connected?";

// Herd H0001: K100001 on E1001 with ARV1; H0002: K100002 on E1002 with BRN7;
// H0004 (K100001 on E1003, no brand) is excluded.
class ImportRegistrationsWindowTest : public test::MaintenanceTest {
protected:
    // The clock is pinned to 2026-03-14 10:00:00, so dates in the imported lines fall on today and
    // the RdxHist file name checked later is predictable.
    ImportRegistrationsWindowTest() : today(QDateTime(QDate(2026, 3, 14), QTime(10, 0))) {
        qputenv("OXR2_DATA", QFile::encodeName(tmp.path()));
        // With FILE set, reader mode imports the RDX.$$$$ already in the data directory; the first
        // test clears the option to reach the reader manager path.
        SetStartOptions(ParseCommandLine({"FILE"}));
        Link("K100001", 100001);
        Link("K100002", 100002);
        Sql("INSERT INTO HERD_EXCLUDE (HERD_ID, LSKEEP_KEY) VALUES ('H0004', 'K100001')");
        // Sub herds 1 and 2 (Camp1, Camp2) are on E1001 and 3 (Pen1) is on E1002; the imported
        // lines name sub herds and classes by these short descriptions.
        for (const char* herd : {"1, 'E1001', 'Camp1'", "2, 'E1001', 'Camp2'", "3, 'E1002', 'Pen1'"})
            Sql(QStringLiteral("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SHORT_DESC) VALUES (%1)")
                    .arg(QLatin1String(herd)));
        Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, SHORT_DESC) VALUES (1, 1, 'Cow')");
        Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, SHORT_DESC) VALUES (2, 1, 'Calf')");
        // The one existing animal, tag 100000011, sits on sub herd 1 (Camp1) with class 1 (Cow),
        // so a reader line placing it on Camp2 as Calf exercises both link options.
        Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, ESTAB_EDI, LSKEEP_KEY, LSKEEP_EDI, SB_CDE, "
            "SB_EDI, "
            "ANIMAL_ACTIVE, ANIMAL_STAT, TAG_TYPE, ANIMAL_TYPE, SUB_HERD_NO, ANIMAL_CLASS) VALUES (1, "
            "'100000011', "
            "'E1001', 2001, 'K100001', 100001, 'ARV1', 3001, 'A', 'A', 1, 1, 1, 1)");
    }
    ~ImportRegistrationsWindowTest() override {
        // Restores empty start options so FILE mode and the temporary data path do not leak into
        // later tests.
        SetStartOptions(ParseCommandLine({}));
        qunsetenv("OXR2_DATA");
    }
    QString write(const QString& name, const QByteArray& data) { return tmp.write(name, data); }
    template <class T>
    T* child(QWidget& w, const char* name) {
        // Records a failure that names the missing widget, but the test carries on with the null
        // result.
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // The radio group of a link option, by its group box's name.
    QButtonGroup* links(QWidget& w, const char* name) {
        return child<QGroupBox>(w, name)->findChild<QButtonGroup*>();
    }
    // Joins columns 0 and 1 of each top-level row with '=', so one animal in class Cow reads
    // "Cow=1".
    static QStringList rows(QTreeWidget* list) {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(0) + '=' + list->topLevelItem(i)->text(1);
        return out;
    }
    // Reads the active animal with this tag as ESTAB_EDI, LSKEEP_KEY, SB_CDE, SUB_HERD_NO,
    // ANIMAL_CLASS, ANML_BREED, in that index order.
    std::vector<Variant> animal(const QString& tag) {
        const auto r =
            Sql("SELECT ESTAB_EDI, LSKEEP_KEY, SB_CDE, SUB_HERD_NO, ANIMAL_CLASS, ANML_BREED FROM ANIMAL "
                "WHERE ANIMAL_ACTIVE = 'A' AND TAG_NO = :T",
                {{"T", tag}})
                .rows;
        // With no match, six null Variants come back, so callers can index any column without a
        // range check.
        return r.empty() ? std::vector<Variant>(6) : r[0];
    }

    test::TMainWindowStub main;
    ScopedNow today;
    // Every path the window hands to the open callback, such as an error file.
    QStringList opened;
};

TEST_F(ImportRegistrationsWindowTest, ReaderModeHandsItsLinkOptionsAndBreedToTheImport) {
    // false selects reader mode; the second callback records any path the window opens.
    TfrmImportRegistrations w(dm, &main, false, {{}, [&](const QString& p) { opened << p; }, {}});
    w.show();
    EXPECT_EQ(w.windowTitle(), "OXR");
    EXPECT_EQ(child<QLabel>(w, "lblHeader")->text(), "Import Observations from RDX 3000");
    EXPECT_FALSE(child<QComboBox>(w, "boxSIU")->isVisible());
    EXPECT_EQ(w.findChild<QPlainTextEdit*>("memoHelp"), nullptr);
    auto* breed = child<QComboBox>(w, "boxBreed");
    // Four breeds load, with CROSSBRED preselected; index 1 is chosen before the import.
    EXPECT_EQ(breed->count(), 4);
    EXPECT_EQ(breed->currentText(), "CROSSBRED");
    EXPECT_TRUE(child<QPushButton>(w, "BitBtn1")->isEnabled());
    QButtonGroup* herdLink = links(w, "HerdLink");
    QButtonGroup* classLink = links(w, "ClassLink");
    ASSERT_TRUE(herdLink && classLink);
    for (QButtonGroup* g : {herdLink, classLink}) {
        QStringList items;
        for (QAbstractButton* b : g->buttons()) items << b->text();
        EXPECT_EQ(items,
                  QStringList({"Ignore - keep old values", "Please confirm ", "Just Apply new values"}));
        // Id 1, "Please confirm ", is the preselected choice in both groups.
        EXPECT_EQ(g->checkedId(), 1);
        EXPECT_TRUE(g->button(0)->isVisible());
    }
    EXPECT_EQ(child<QTreeWidget>(w, "ListView1")->headerItem()->text(1), "Number of animals in class");

    // The existing animal moves herd and class: its herd link is kept, its class applied.
    herdLink->button(0)->click();
    // With herd kept and class applied, 100000011 should stay on sub herd 1 but move to class 2.
    classLink->button(2)->click();
    breed->setCurrentIndex(1);
    // One unknown tag and one known tag give the "1 new and 1 existing in 2 classes" question;
    // both lines carry a weight (400 and 350), hence two weighings written.
    write("RDX.$$$$",
          "200000001;Camp1;Cow;14/03/2026;08:00:00;400;;;E1001;K100001;ARV1;\r\n"
          "100000011;Camp2;Calf;14/03/2026;08:01:00;350;;;E1001;K100001;ARV1;\r\n");
    // A single Yes answers the continue question; no herd or class confirmation is asked because
    // neither group is left on "Please confirm ".
    dialogs.answers = {mrYes};
    child<QPushButton>(w, "BitBtn1")->click();
    ASSERT_EQ(w.LastResult().outcome, TRegistrationImportResult::Outcome::Committed)
        << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(
        dialogs.Messages(),
        QStringList(
            {"A total of 1 new tagged and 1 existing animals in 2 classes have been detected!\r\rDo you "
             "want to continue with the import?",
             "Import completed\r\rNew animals inserted: 1\rExisting animals updated: 1\rWeighings "
             "written: 2\rLines refused: 0"}));
    EXPECT_EQ(rows(child<QTreeWidget>(w, "ListView1")), QStringList({"Cow=1", "Calf=1"}));
    EXPECT_EQ(animal("200000001")[5].toInt(), 3);  // HIGHLAND DUN
    EXPECT_EQ(animal("100000011")[3].toInt(), 1);
    EXPECT_EQ(animal("100000011")[4].toInt(), 2);
    EXPECT_TRUE(opened.isEmpty());

    // Without FILE the window asks for the reader and runs the reader manager's receive.
    SetStartOptions(ParseCommandLine({}));
    // The stub reader manager records its arguments and reports a communication error, so the
    // window shows the reader question, then that error, and imports nothing.
    QStringList arguments;
    TfrmImportRegistrations r(dm, &main, false, {{}, {}, [&](const QStringList& a) {
                                                     arguments = a;
                                                     TReaderManagerResult res;
                                                     res.error = "Communication error!";
                                                     return res;
                                                 }});
    dialogs.Clear();
    dialogs.answers = {mrYes};
    child<QPushButton>(r, "BitBtn1")->click();
    // The receive targets RDX.$$$$ in the data directory, passed with -g and followed by /nw.
    EXPECT_EQ(arguments, QStringList({"-g", QDir(tmp.path()).absoluteFilePath("RDX.$$$$"), "/nw"}));
    EXPECT_EQ(dialogs.Messages(), QStringList({kConnected, "Communication error!"}));
    EXPECT_EQ(r.LastResult().outcome, TRegistrationImportResult::Outcome::NotRun);
    // The file written for the first window was deleted before this receive, and the failed
    // receive left none behind.
    EXPECT_FALSE(QFile::exists(tmp.file("RDX.$$$$")));  // the last receive's file is gone

    // A receive that delivers: its file is kept in RdxHist under the receive's time and imported.
    const QByteArray received = "200000002;Camp1;Cow;14/03/2026;09:00:00;420;;;E1001;K100001;ARV1;\r\n";
    // This stub writes the file as a reader would and reports success; the two Yes answers cover
    // the reader question and the import question.
    TfrmImportRegistrations g(dm, &main, false, {{}, {}, [&](const QStringList&) {
                                                     write("RDX.$$$$", received);
                                                     TReaderManagerResult res;
                                                     res.ok = true;
                                                     return res;
                                                 }});
    dialogs.Clear();
    dialogs.answers = {mrYes, mrYes};
    child<QPushButton>(g, "BitBtn1")->click();
    EXPECT_EQ(g.LastResult().outcome, TRegistrationImportResult::Outcome::Committed)
        << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(g.LastResult().inserted, 1);
    // The history name is the pinned time as yyyyMMddhhmmss: 2026-03-14 10:00:00 gives
    // 20260314100000.
    EXPECT_EQ(tmp.read("RdxHist/20260314100000.$$$$"), received);
}

TEST_F(ImportRegistrationsWindowTest, SpreadsheetModeRegistersTheChosenFileOnTheChosenHerd) {
    // true selects spreadsheet mode, which shows the herd box and help text and hides the link
    // groups.
    TfrmImportRegistrations w(dm, &main, true, {{}, [&](const QString& p) { opened << p; }, {}});
    w.show();
    EXPECT_EQ(child<QLabel>(w, "lblHeader")->text(), "Import New Registrations from Excel");
    auto* herds = child<QComboBox>(w, "boxSIU");
    EXPECT_TRUE(herds->isVisible());
    QStringList items;
    for (int i = 0; i < herds->count(); ++i)
        items << herds->itemText(i) + '=' + herds->itemData(i).toString();
    // Each entry shows keeper and herd with the brand in brackets and carries a numeric id; the
    // excluded herd does not appear.
    EXPECT_EQ(items, QStringList({"ARVELO, TAMSIN ARVELO DOWNS (ARV1)=4001",
                                  "BRANNOCK HOLDINGS BRANNOCK FEEDLOT (BRN7)=4002"}));
    EXPECT_EQ(herds->currentIndex(), 0);
    EXPECT_EQ(main.selections.Selected_Siu, 4001);
    EXPECT_FALSE(child<QGroupBox>(w, "HerdLink")->isVisible());
    EXPECT_FALSE(child<QGroupBox>(w, "ClassLink")->isVisible());
    EXPECT_TRUE(child<QPlainTextEdit>(w, "memoHelp")->isVisible());

    // Changing the herd writes the new id straight into the main window's selection.
    herds->setCurrentIndex(1);
    EXPECT_EQ(main.selections.Selected_Siu, 4002);

    // A cancelled file dialog does nothing.
    dialogs.inputs = {"\x1b"};
    child<QPushButton>(w, "BitBtn1")->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"Input File|" + tmp.path()}));
    EXPECT_EQ(w.LastResult().outcome, TRegistrationImportResult::Outcome::NotRun);

    // The bad tag is listed, the known animal only counted.
    Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, ESTAB_EDI, ANIMAL_ACTIVE, ANIMAL_STAT, TAG_TYPE, "
        "ANIMAL_TYPE) VALUES (2, '100000022', 'E1002', 2002, 'A', 'A', 1, 1)");
    // Three lines: 200000001 is new, 12345670 is refused and written to import_errors.txt, and
    // 100000022 already exists.
    const QString csv = write("animals.csv",
                              "200000001,Pen1,Cow,14/03/2026\r\n12345670,Pen1,Cow,14/03/2026\r\n"
                              "100000022,Pen1,Calf,14/03/2026\r\n");
    dialogs.Clear();
    dialogs.inputs = {csv};
    dialogs.answers = {mrYes};
    child<QPushButton>(w, "BitBtn1")->click();
    ASSERT_EQ(w.LastResult().outcome, TRegistrationImportResult::Outcome::Committed)
        << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(opened, QStringList{QDir(tmp.path()).absoluteFilePath("import_errors.txt")});
    const QStringList messages = dialogs.Messages();
    // Only the last three messages are compared, since earlier ones may come before the
    // confirmation.
    ASSERT_GE(messages.size(), 3);
    EXPECT_EQ(
        messages.mid(messages.size() - 3),
        QStringList(
            {"A total of 1 new tagged and 1 existing animals in 2 classes have been detected!\r\rDo you "
             "want to continue with the import?",
             "Existing animals will be ignored",
             "Import completed\r\rNew animals inserted: 1\rExisting animals updated: 0\rWeighings "
             "written: 0\rLines refused: 1"}));
    const auto a = animal("200000001");
    // The new animal takes the chosen herd's establishment (2002), keeper K100002 and brand BRN7,
    // and Pen1 resolves to sub herd 3 on E1002.
    EXPECT_EQ(a[0].toInt(), 2002);
    EXPECT_EQ(a[1].toString() + a[2].toString(), "K100002BRN7");
    EXPECT_EQ(a[3].toInt(), 3);
    EXPECT_EQ(animal("100000022")[1].toString(), "");  // untouched
}

// Where the desktop has no opener, "Yes" to the error file's question shows
// its text in a window of the register's own.
TEST_F(ImportRegistrationsWindowTest, AnErrorFileTheDesktopCannotOpenIsShownInAWindow) {
    const QByteArray path = qgetenv("PATH");
    // PATH is saved first so it can be put back right after the import, before any assertion can
    // stop the test.
    qputenv("PATH", QFile::encodeName(tmp.path()));  // no xdg-open, no browser
    // An open register of type D with permit PD1 for herd H0001 lets lines starting with PD1 match
    // it.
    Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO) "
        "VALUES (1, 'D', 'O', 'H0001', 'PD1')");
    // Tag 100000099 has no animal, so its line goes to errors.txt while 100000011 is imported.
    write("RDX.$$$$",
          "PD1;100000011;14/03/2026;08:00:00;400;;;\r\nPD1;100000099;14/03/2026;08:01:00;0;;;\r\n");
    QString shown, title;
    // A zero timer fires once the modal viewer's event loop runs; it reads the viewer's title and
    // text, then closes it so the import can return. A failed ASSERT here leaves only the lambda.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        title = w->windowTitle();
        shown = child<QPlainTextEdit>(*w, "memoText")->toPlainText();
        child<QPushButton>(*w, "btnClose")->click();
    });
    dialogs.answers = {mrYes, mrYes};  // import; open the error file
    const TRegisterImportResult r = RunRegisterImport(dm, main, true);
    qputenv("PATH", path);
    EXPECT_EQ(r.outcome, TRegisterImportResult::Outcome::Committed)
        << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(title, "errors.txt");
    EXPECT_EQ(shown,
              "100000099 -> Animal does not exist at all, make sure to register or arrive it first!\n");
    // The completion notice stays the last message, after the viewer has closed.
    EXPECT_TRUE(dialogs.Messages().last().startsWith("Import completed."));
}

}  // namespace
