// The DataMars window as the user drives it: the reader's drive at the menu,
// the list, the actions' panels, ticking rows and the import.
#include "DataMarsFixture.h"
#include "fImportDataMars.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace oxr;

namespace {

class DataMarsWindowTest : public test::DataMarsTest {
protected:
    // Three readings of kActive (the second the latest), kNew, kGone.
    QString sessionFile() {
        // Each line holds the date, the time and the tag after "555 0000", ended by CR LF, in the
        // layout of a reader session file.
        auto line = [](const char* date, const char* time, const QString& tag) {
            return QByteArray(date) + ',' + time + ",555 0000" + tag.toLatin1() + "\r\n";
        };
        return write("session1.txt",
                     "DATE,TIME,TAG\r\n" + line("01032011", "142530", kActive) +
                         line("01032011", "090000", kNew) + line("02032011", "080000", kActive) +
                         line("01032011", "150000", kActive) + line("01032011", "100000", kGone));
    }
    // Finds a child widget by type and object name, and marks the test failed when none matches.
    template <class T>
    T* child(QWidget& w, const char* name) {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Stub main window passed to both the menu and the window.
    test::TMainWindowStub main;
};

// The drive lambda stands in for the reader lookup, and tmp.path() is the fallback folder. The
// file dialog's answer comes from dialogs.inputs and is recorded as "Input File|" followed by its
// start folder. In these cases a window opens only when an existing file is chosen.
TEST_F(DataMarsWindowTest, TheMenuLooksOnTheReaderDriveElseInTheFallbackFolder) {
    const QString file = sessionFile();
    struct Case {
        const char* name;
        QString drive;
        QString chosen;
        QString startedIn;
        bool warned, opened;
    };
    const std::vector<Case> cases = {
        {"reader found", "/media/reader", file, "/media/reader", false, true},
        {"no reader", "**", file, tmp.path(), true, true},
        {"dialog cancelled", "**", "\x1b", tmp.path(), true, false},
        {"file gone", "/media/reader", tmp.path() + "/session9.txt", "/media/reader", false, false},
    };
    for (const Case& c : cases) {
        dialogs.Clear();
        dialogs.inputs = {c.chosen};
        // The second part pairs the drive getter with the fallback folder.
        const auto w = MenuImportFromDataMars(dm, main, {[&] { return c.drive; }, tmp.path()});
        EXPECT_EQ(w != nullptr, c.opened) << c.name;
        QStringList expected;
        if (c.warned) expected << "Datamars Reader NOT found! Try to locate a appropiate data file yourself";
        expected << "Input File|" + c.startedIn;
        EXPECT_EQ(dialogs.Texts(), expected) << c.name;
    }
}

// By default the list holds one row per tag with its latest time, which is 3 rows. The duplicates
// box shows all 5 readings, and unticking it brings back the 3.
TEST_F(DataMarsWindowTest, TheListShowsDuplicatesOnDemandAndSortsByColumn) {
    TfrmImportDataMars w(dm, &main, sessionFile());
    w.FormActivate();
    EXPECT_EQ(child<QLabel>(w, "lblCount")->text(), "3 active records");
    EXPECT_EQ(w.Rows(), (std::vector<TDataMarsRow>{{kActive, "2011/03/02  08:00:00"},
                                                   {kNew, "2011/03/01  09:00:00"},
                                                   {kGone, "2011/03/01  10:00:00"}}));
    child<QCheckBox>(w, "spSkinCheckRadioBox2")->setChecked(true);
    EXPECT_EQ(child<QLabel>(w, "lblCount")->text(), "5 active records");
    child<QCheckBox>(w, "spSkinCheckRadioBox2")->setChecked(false);
    ASSERT_EQ(w.Rows().size(), 3u);

    // Column 1 sorts by read time. The first click sorts ascending, so kNew (1 March 09:00) leads;
    // the second click reverses the order, so kActive (2 March) leads. Column 0 sorts by tag.
    w.ListView1ColumnClick(1);
    EXPECT_EQ(w.Rows()[0].tag, kNew);
    w.ListView1ColumnClick(1);
    EXPECT_EQ(w.Rows()[0].tag, kActive);
    w.ListView1ColumnClick(0);
    EXPECT_EQ(w.Rows()[0].tag, std::min({kActive, kNew, kGone}));
}

// The window opens on action 0 with herd EDI 4001, whose herd id is H0001, and its two camps.
TEST_F(DataMarsWindowTest, EachActionShowsItsPanels) {
    TfrmImportDataMars w(dm, &main, sessionFile());
    w.FormActivate();
    auto* action = child<QComboBox>(w, "spSkinComboBox1");
    auto* defaults = child<QGroupBox>(w, "pnlDefaults");
    auto* registers = child<QGroupBox>(w, "pnlRegister");
    EXPECT_EQ(action->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>(w, "boxSIU")->currentData().toInt(), 4001);
    EXPECT_EQ(child<QLabel>(w, "Herd_Id")->text(), "H0001");
    EXPECT_EQ(child<QComboBox>(w, "boxCamps")->count(), 2);
    struct Case {
        int index;
        bool boxes, defaults, registers;
        QString title, warning;
    };
    // No open register in the fixture: the link actions warn and offer nothing.
    const std::vector<Case> cases = {
        {1, true, true, false, "Default Values for NEW observed animals", ""},
        {2, true, true, false, "Default Values for ALL observed animals", ""},
        {3, false, false, false, "", "No open Arrival Register is available!"},
        {4, false, false, false, "", "No open Departure Register is available!"},
        {0, false, false, false, "", ""},
    };
    // The window is shown first because isVisible() stays false for every widget while its window
    // is hidden.
    w.show();
    for (const Case& c : cases) {
        dialogs.Clear();
        action->setCurrentIndex(c.index);
        QTreeWidgetItem* first = w.List()->topLevelItem(0);
        // Only actions 1 and 2 make rows tickable. The import button stays disabled throughout
        // because no row is ticked.
        EXPECT_EQ(bool(first->flags() & Qt::ItemIsUserCheckable), c.boxes) << c.index;
        EXPECT_EQ(defaults->isVisible(), c.defaults) << c.index;
        EXPECT_EQ(registers->isVisible(), c.registers) << c.index;
        if (!c.title.isEmpty()) {
            EXPECT_EQ(defaults->title(), c.title) << c.index;
        }
        EXPECT_EQ(dialogs.Texts(), c.warning.isEmpty() ? QStringList{} : QStringList{c.warning}) << c.index;
        EXPECT_FALSE(child<QPushButton>(w, "spImport")->isEnabled()) << c.index;
    }
}

// The open departure register gives action 4 an item. Only the first 15 characters of its text,
// the permit and the start of the date, are compared.
TEST_F(DataMarsWindowTest, TickedRowsPassTheCheckAndAreImported) {
    Sql("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO, DEP_DATE) VALUES "
        "(20, 'D', "
        "'O', 'H0001', 'PD1', '03-10-2026')");
    TfrmImportDataMars w(dm, &main, sessionFile());
    w.FormActivate();
    EXPECT_EQ(child<QComboBox>(w, "boxDepart")->itemText(0).left(15), "PD1 : 10/03/202");
    auto* import = child<QPushButton>(w, "spImport");
    child<QComboBox>(w, "spSkinComboBox1")->setCurrentIndex(1);
    dialogs.Clear();
    // kGone fails the NewAnimals check, so its tick is taken back with one message and the button
    // stays disabled.
    w.List()->topLevelItem(2)->setCheckState(0, Qt::Checked);  // kGone
    EXPECT_EQ(w.List()->topLevelItem(2)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(dialogs.Texts().size(), 1);
    EXPECT_FALSE(import->isEnabled());

    w.SetAllChecked(true, false);  // silently: kGone stays unticked
    EXPECT_EQ(w.CheckedRows(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(dialogs.Texts().size(), 1);
    EXPECT_TRUE(import->isEnabled());
    w.List()->topLevelItem(0)->setSelected(true);
    // With row 0 selected, this call unticks only that row, which leaves kNew as the one ticked
    // row.
    w.SetAllChecked(false, true);
    EXPECT_EQ(w.CheckedRows(), (std::vector<bool>{false, true, false}));

    dialogs.Clear();
    import->click();
    // Only kNew is imported; afterwards every tick is cleared and the button is disabled again.
    EXPECT_EQ(w.LastResult().outcome, TDataMarsImportResult::Outcome::Committed)
        << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(w.LastResult().inserted, 1);
    EXPECT_EQ(animalRow(kNew).section('|', 13, 14), "1|2");  // Camp one and Calf: the boxes' first items
    EXPECT_EQ(w.CheckedRows(), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(import->isEnabled());

    // Departure: only animals active on the permit's herd.
    child<QComboBox>(w, "spSkinComboBox1")->setCurrentIndex(4);
    EXPECT_TRUE(child<QComboBox>(w, "boxDepart")->isVisibleTo(&w));
    dialogs.Clear();
    // kNew was inserted above and is now active in the herd of the departure permit, so it is
    // ticked along with kActive. kGone is not ticked, and no message is shown.
    w.SetAllChecked(true, false);
    EXPECT_EQ(w.CheckedRows(), (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(dialogs.Texts().isEmpty());
}

}  // namespace
