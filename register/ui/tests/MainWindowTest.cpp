/*
 * Exercises the main window built on a temporary folder's databases: the sectioned menu and which
 * items are enabled, the one-time start-up hook, restore held back during a deep check, a failed
 * connection, the About and version texts, the user guide and text report hooks, the admin query
 * commands, hint routing of opened forms, the static update with gauge and log, and message box
 * line breaks. Dialogs are scripted, so each message, input and answer is recorded and read back.
 * Widgets are found by their object names. Static hooks a test replaces are reset before it ends,
 * so later windows get the default behaviour.
 */
#include "DbFixture.h"
#include "QtDialogs.h"
#include "InstallLayout.h"
#include "fMain.h"
#include "BackupRestore.h"
#include "uActivation.h"
#include "uVersion.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolBox>

using namespace oxr;

namespace {

// Both helpers find a child by the object name the window gives it and return null when there is
// none.
QToolBox* menuOf(TfrmMain& w) {
    return w.findChild<QToolBox*>("bbrMenu");
}
QListWidget* logOf(TfrmMain& w) {
    return w.findChild<QListWidget*>("ListBox1");
}

// The main window makes its own data module on the test's databases.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override { test::MakeDatabases(tmp.path()); }
    // Builds the start options through the same command line parser the program uses.
    std::unique_ptr<TfrmMain> open(const QStringList& params = {}) {
        auto w = std::make_unique<TfrmMain>(ParseCommandLine(params));
        return w;
    }
    test::TempFolder tmp;
    ScopedScriptedDialogs dialogs;
};

TEST_F(MainWindow, EverySectionAndItemInOrder) {
    auto w = open();
    ASSERT_TRUE(w->Started());
    EXPECT_EQ(w->windowTitle(), "Herdvane 2");
    const QStringList sections = {"Registers",
                                  "Tags and Animals",
                                  "Prepare RDX 3000 Reader",
                                  "Import from RDX 3000 Reader",
                                  "Import from Datamars Reader",
                                  "Update and Export",
                                  "Setup",
                                  "Backup and Restore",
                                  "Reports",
                                  "Help"};
    // The toolbox has one page per section, in menu order.
    ASSERT_EQ(menuOf(*w)->count(), sections.size());
    for (int i = 0; i < sections.size(); ++i) EXPECT_EQ(menuOf(*w)->itemText(i), sections[i]);

    const QStringList captions = {"Arrival",
                                  "Departure",
                                  "Termination",
                                  "Tag Replacement History",
                                  "Active Animals",
                                  "Register New Tags",
                                  "Apply Tags",
                                  "Import from Excel",
                                  "Prepare RDX for Animal Observations ",
                                  "Prepare RDX for capture of Departure Regsiters",
                                  "Prepare RDX for capture of Arrival Registers",
                                  "Import Animal Observations from RDX",
                                  "Import Departure Register from RDX",
                                  "Import Arrival Registers from RDX",
                                  "DataMars Livestock ID RFID Reader",
                                  "Update Static/Lookup Database from Velmora",
                                  "Export closed Arrivals, Departures, Terminations",
                                  "Request Recon , Exp Registrations, Replacements",
                                  "Check for Program Updates",
                                  "Link Livestock Keeper",
                                  "Herd Maintenance",
                                  "Animal Class Maintenance",
                                  "Contact Detail",
                                  "Backup Database",
                                  "Restore Database",
                                  "Animal Summary",
                                  "Register Summary",
                                  "Animal Movement History",
                                  "About",
                                  "Admin Query",
                                  "User Guide"};
    QStringList shown;
    // The buttons are direct children of each section's page, so collecting them page by page
    // gives the menu order across all sections.
    for (int s = 0; s < menuOf(*w)->count(); ++s)
        for (QPushButton* b : menuOf(*w)->widget(s)->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
            shown << b->text();
    EXPECT_EQ(shown, captions);
    // A function that is not built is never offered as working.
    for (const auto& it : w->MenuItems())
        EXPECT_EQ(w->MenuButton(it.handler)->isEnabled(), bool(it.run)) << it.caption.toStdString();
    EXPECT_TRUE(w->MenuButton("bbrMenuSections5Items0Click")->isEnabled());
    // A row's hint becomes its button's status tip.
    EXPECT_EQ(w->MenuButton("bbrMenuExportControl")->statusTip(),
              "Register New Tags, do Tag Replacements and do a full reconsiliation between OXR and Velmora");
    EXPECT_TRUE(menuOf(*w)->isVisibleTo(w.get()));
    EXPECT_TRUE(logOf(*w)->isHidden());
}

// The hook has not run once construction returns; it runs in a later event pass. The processEvents
// call inside the hook does not start it a second time, so calls stays at 1.
TEST_F(MainWindow, StartupChecksRunOnceAtTheFirstIdleMoment) {
    int calls = 0;
    TfrmMain::ActivationHook() = [&](TfrmMain& m) {
        ++calls;
        EXPECT_TRUE(m.ActivationRun());
        QApplication::processEvents();  // the checks may pump messages
    };
    auto w = open();
    EXPECT_EQ(calls, 0);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(calls, 1);
    // Cleared so that later windows in this process run no start-up checks.
    TfrmMain::ActivationHook() = nullptr;
}

// A restore would take the file from under the deep check running behind the
// window: it is not offered until the check has ended.
TEST_F(MainWindow, RestoreWaitsForTheDeepCheckBehindTheWindow) {
    auto w = open();
    ASSERT_TRUE(w->Started());
    QPushButton* restore = w->MenuButton("bbrMenuSections4Items1Click");
    ASSERT_TRUE(restore && restore->isEnabled());
    // The marker is removed first, so finding it afterwards shows the check ran to its end.
    QFile::remove(QString::fromLatin1(kDataCheckMarker));
    w->StartDeepCheck(DeepCheckInputOf(w->DataModule(), "gbak"));
    EXPECT_TRUE(w->DeepCheckRunning());
    EXPECT_FALSE(restore->isEnabled());
    QElapsedTimer t;
    t.start();
    // Waits up to 20 seconds, pumping events in 20 ms slices so the window can handle the check's
    // end and enable the restore item again.
    while (w->DeepCheckRunning() && t.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(w->DeepCheckRunning());
    EXPECT_TRUE(restore->isEnabled());
    EXPECT_TRUE(QFile::exists(QString::fromLatin1(kDataCheckMarker)));
}

TEST_F(MainWindow, FailedConnectionEndsTheStart) {
    // Without the static database the connection fails; Started turns false and the last dialog is
    // the termination message.
    QFile::remove(tmp.file("STATIC.FDB"));
    auto w = open();
    EXPECT_FALSE(w->Started());
    EXPECT_EQ(dialogs.Texts().last(), "Error in database connection. \r Application will be terminated");
}

// A fresh static database has no LIT_CTRL row, so the About text ends with an empty date and run
// 0.
TEST_F(MainWindow, AboutWithoutAStaticRunOrVersionInformation) {
    auto w = open();
    const VersionInfo real = ProgramVersion();
    w->bbrMenuSections5Items0Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "Information");
    EXPECT_TRUE(dialogs.shown[0].text.endsWith("\r\nStatic data:  (Run: 0)"))
        << dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(dialogs.shown[0].text.contains(real.fileVersion));

    // With empty version information only the static data line is left, and the report heading is
    // empty.
    SetProgramVersion({});
    EXPECT_EQ(Get_Version(*dmGlobal, false), "Static data:  (Run: 0)");
    EXPECT_EQ(Get_Report_Heading(), "");
    SetProgramVersion(real);

    // With two runs stored, the text shows the higher run, 4, with its date written as day, short
    // month name and year; true puts the file version line first.
    dmGlobal->SQLLookup.Exec("INSERT INTO LIT_CTRL (UPD_RUN, LAST_UPD_DATE_TIME) VALUES (3, '02/01/2026')");
    dmGlobal->SQLLookup.Exec("INSERT INTO LIT_CTRL (UPD_RUN, LAST_UPD_DATE_TIME) VALUES (4, '03/05/2026')");
    EXPECT_EQ(Get_Version(*dmGlobal, true), real.fileVersion + "\r\nStatic data: 05 Mar 2026 (Run: 4)");
    EXPECT_EQ(Get_Report_Heading(), real.fileDescription + " (" + real.fileVersion + ")");
}

// The guide opens in the browser from the Help menu; without a browser the
// user is told where the file is.
TEST_F(MainWindow, UserGuideFromTheHelpMenu) {
    auto w = open();
    QStringList opened;
    bool browser = true;
    const auto saved = TfrmMain::OpenDocumentHook();
    TfrmMain::OpenDocumentHook() = [&](const QString& path) {
        opened << path;
        return browser;
    };
    w->MenuButton("bbrMenuUserGuide")->click();
    EXPECT_EQ(opened, QStringList{UserGuideFile()});
    // The guide file is part of the install layout and must exist.
    EXPECT_TRUE(QFileInfo(UserGuideFile()).isFile());
    EXPECT_TRUE(dialogs.shown.empty());
    // When the hook reports that no browser started, the user is told the guide's path in a
    // message box instead.
    browser = false;
    w->MenuButton("bbrMenuUserGuide")->click();
    EXPECT_EQ(
        dialogs.Messages(),
        QStringList{"No web browser could be started. The user guide is the file\r\n" + UserGuideFile()});
    TfrmMain::OpenDocumentHook() = saved;
}

TEST_F(MainWindow, AdminQueryFromTheMenu) {
    auto w = open();
    FbDatabase& db = dmGlobal->SQLMain;
    // Success is reported after the commit, and the row is stored.
    dialogs.inputs = {"INSERT INTO LSKEEP (LSKEEP_KEY, LSKEEP_EDI) VALUES ('K1', 1)"};
    w->bbrMenuSections5Items1Click();
    EXPECT_EQ(dialogs.Messages(), QStringList{"Chap Chap!!!"});
    // Two dialogs: the input prompt with its caption and text joined by a bar, and a Warning
    // carrying the success text.
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].text, "Run Admin Query|Enter the query to be executed: ");
    EXPECT_EQ(dialogs.shown[1].kind, "Warning");
    // The success message comes after the commit, so no transaction is left open.
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(dmGlobal->REC_EXIST("LSKEEP", Variant(), Variant(), 0), 1);

    // A failing statement rolls back and says so; an empty input fails too.
    dialogs.Clear();
    // The second input is cancelled, which counts as a failure as well; each failure shows a
    // message containing "Query".
    dialogs.inputs = {"INSERT INTO NO_TABLE VALUES (1)", "\x1b"};
    w->bbrMenuSections5Items1Click();
    w->bbrMenuSections5Items1Click();
    EXPECT_EQ(dialogs.Messages().filter("Query").size(), 2);
    EXPECT_EQ(dialogs.Messages().last(), "Query have failed!!!");
    EXPECT_FALSE(db.InTransaction());

    // The menu command rolls back a transaction another function left open.
    db.StartTransaction(10);
    db.Exec("INSERT INTO LSKEEP (LSKEEP_KEY, LSKEEP_EDI) VALUES ('K2', 2)");
    dialogs.Clear();
    dialogs.inputs = {"UPDATE LSKEEP SET LSKEEP_EDI = 9"};
    w->bbrMenuSections5Items1Click();
    EXPECT_EQ(dialogs.Messages(), QStringList{"Chap Chap!!!"});
    EXPECT_EQ(dmGlobal->REC_EXIST("LSKEEP", Variant(), Variant(), 0), 1);
    EXPECT_EQ(dmGlobal->GET_REC("LSKEEP", "LSKEEP_KEY", "K1", "LSKEEP_EDI", 0), Variant(9));
}

TEST_F(MainWindow, TagReplacementHistoryOpensItsTextFromTheMenu) {
    auto w = open();
    QStringList opened;
    const auto previous = TfrmMain::OpenTextFileHook();
    TfrmMain::OpenTextFileHook() = [&](const QString& path) { opened << path; };
    dmGlobal->SQLMain.Exec(
        "INSERT INTO TAG_REPL (OLD_TAG, NEW_TAG, REPL_DATE) VALUES ('200000001', '300000001', "
        "'2024-01-31')");
    ASSERT_TRUE(w->MenuButton("bbrMenuTagReplHist")->isEnabled());
    w->MenuButton("bbrMenuTagReplHist")->click();
    // Restored before the assertions, so a failing ASSERT does not leave the recording hook in
    // place.
    TfrmMain::OpenTextFileHook() = previous;
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QFileInfo(opened[0]).fileName(), "tag_replacement_history.txt");
    // The text file is written to the data folder, in fixed-width columns, with the date as
    // day/month/year and *** where no notification has been made.
    EXPECT_EQ(
        tmp.read("tag_replacement_history.txt"),
        "Old Tag     New tag     Replaced on  Notified on\r\n200000001   300000001   31/01/2024   ***\r\n");
    for (const char* handler : {"AnimalSummaryClick", "MovementHistoryClick", "AnimalMovementHistoryClick"})
        EXPECT_TRUE(w->MenuButton(handler)->isEnabled()) << handler;
}

// While a transaction is open the shortcut refuses without asking: the scripted input stays unused
// and the transaction stays open until the test rolls it back.
TEST_F(MainWindow, AdminShortcutRefusesWhileATransactionIsOpen) {
    auto w = open();
    FbDatabase& db = dmGlobal->SQLMain;
    db.StartTransaction(10);
    dialogs.inputs = {"DELETE FROM LSKEEP"};
    w->Action1Execute();
    EXPECT_EQ(dialogs.Messages(), QStringList{"DB in Transaction. Cannot run SQL now!"});
    EXPECT_EQ(dialogs.inputs.size(), 1u);  // never asked
    EXPECT_TRUE(db.InTransaction());
    db.Rollback();

    dialogs.Clear();
    dialogs.inputs = {"INSERT INTO LSKEEP (LSKEEP_KEY, LSKEEP_EDI) VALUES ('K3', 3)", "garbage"};
    w->Action1Execute();
    w->Action1Execute();
    // The shortcut's failure text is the short form, without the menu command's exclamation marks.
    EXPECT_EQ(dialogs.Messages(), (QStringList{"Chap Chap!!!", "Query have failed"}));
    EXPECT_EQ(dmGlobal->REC_EXIST("LSKEEP", "LSKEEP_KEY", "K3", 0), 1);
    EXPECT_FALSE(db.InTransaction());

    // The shortcut is Ctrl+Shift+F2.
    auto actions = w->findChildren<QAction*>("Action1");
    // Exactly one action carries the name, so the shortcut is bound only once.
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F2));
}

TEST_F(MainWindow, OpenedFormsGetHintsAndGiveThemBack) {
    auto w = open();
    // The dialog is parented to the window but owned by the unique_ptr until OpenForm takes it and
    // frees it after it closes.
    auto owned = std::make_unique<QDialog>(w.get());
    QDialog* form = owned.get();
    auto* help = new QLabel(form);
    auto* edit = new QLineEdit(form);
    edit->setStatusTip("Type the tag number");
    QPointer<QDialog> alive(form);
    // Runs once the form's modal loop is running: the help label is then the hint display, and a
    // status tip sent to the edit reaches the label's text.
    QTimer::singleShot(0, form, [&] {
        EXPECT_EQ(w->HintDisplay(), help);
        QStatusTipEvent tip(edit->statusTip());
        QApplication::sendEvent(edit, &tip);
        EXPECT_EQ(help->text(), "Type the tag number");
        form->accept();
    });
    w->OpenForm(std::move(owned), help);
    EXPECT_TRUE(alive.isNull());  // freed
    // Once the form and its label are gone, the hint display reads null.
    EXPECT_EQ(w->HintDisplay(), nullptr);
    // With no form open, hints go nowhere.
    QStatusTipEvent tip("stray");
    // A tip with no display set must be ignored without harm.
    QApplication::sendEvent(w.get(), &tip);
}

}  // namespace

namespace {

// The static data update from the menu, offline: no server, no kept control
// file, so nothing is applied and the status box follows.
TEST_F(MainWindow, StaticUpdateRunsFromTheMenuWithTheWindowsGauge) {
    // The environment variable names an FTP server that is not there, so the update finds no
    // control file.
    qputenv("OXR2_FTP_SERVER", "127.0.0.1:1");
    auto w = open();
    w->show();
    EXPECT_FALSE(w->GaugeVisible());  // no "0%" while nothing runs
    // A line from an earlier run is cleared by the update, so the log is empty afterwards.
    w->AddLogLine("a line of an earlier update");
    QPushButton* item = w->MenuButton("bbrMenuUpdateVelmoraStatic");
    ASSERT_TRUE(item->isEnabled());
    item->click();
    EXPECT_EQ(logOf(*w)->count(), 0);
    // Two messages: the missing control file, then the status box reporting run 0.
    ASSERT_EQ(dialogs.Messages().size(), 2);
    EXPECT_EQ(dialogs.Messages()[0], "Control file not available!");
    EXPECT_TRUE(dialogs.Messages()[1].contains("Run: 0")) << dialogs.Messages()[1].toStdString();
    EXPECT_FALSE(w->LogVisible());
    // The gauge and log behave as the exchange functions expect.
    w->ShowGauge(10, "Files", 4);
    EXPECT_TRUE(w->GaugeVisible());
    EXPECT_EQ(w->GaugeValue(), 4);
    w->ShowLog(10, 10, 100, 200);
    w->AddLogLine("line");
    EXPECT_TRUE(w->LogVisible());
    EXPECT_EQ(logOf(*w)->count(), 1);
    w->HideLog();
    EXPECT_FALSE(w->LogVisible());
    qunsetenv("OXR2_FTP_SERVER");
}

}  // namespace

namespace {

// A message box breaks a line once for CR LF, as for a lone CR or LF.
TEST(QtDialogsBox, LineEndsBreakOnce) {
    struct Case {
        QString text, shown;
    };
    const Case cases[] = {
        {"Error with line\r\nC1,abc :Line: 21", "Error with line\nC1,abc :Line: 21"},
        {"up to date\r\rYou urgently need", "up to date\n\nYou urgently need"},
        {"one\ntwo", "one\ntwo"},
    };
    QtDialogs dialogs;
    for (const Case& c : cases) {
        QString shown;
        // Runs inside the message box's own event loop, reads its text and accepts it, so
        // MessageDlg returns.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->text();
            box->accept();
        });
        dialogs.MessageDlg(c.text, MsgType::Error, mbOK);
        EXPECT_EQ(shown, c.shown);
    }
}

}  // namespace
