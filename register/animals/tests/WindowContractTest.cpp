// The dependency direction of the register's windows: a window of a
// subsystem library, opened from a menu row of the main window, saving in one
// transaction and reporting through the main-window interface.
#include "ContractWindow.h"
#include "DbFixture.h"
#include "fMain.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using namespace oxr;

namespace {

class WindowContract : public ::testing::Test {
protected:
    void SetUp() override { test::MakeDatabases(tmp.path()); }

    // The register's menu plus one row that opens the fixture window.
    std::unique_ptr<TfrmMain> open() {
        TMenuTable menu = MainMenuTable();
        menu.push_back(WindowRow("Setup", "Contract", "contractWindow",
                                 [this](TdmGlobal& dm, IMainWindow& m) -> std::unique_ptr<QDialog> {
                                     auto w = std::make_unique<test::TContractWindow>(dm, m);
                                     w->failSecondRow = failSecondRow;
                                     return w;
                                 }));
        return std::make_unique<TfrmMain>(ParseCommandLine({}), std::move(menu));
    }

    // Clicks the menu row; once the window shows, adds a camp and saves it.
    void addThroughTheMenu(TfrmMain& m, const QString& text) {
        QTimer::singleShot(0, [&m, text] {
            auto* w = dynamic_cast<test::TContractWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->parentWidget(), &m);
            w->actDataAddExecute();
            w->name->setText(text);
            w->actTransSaveExecute();
            w->actExitExecute();
        });
        m.MenuButton("contractWindow")->click();
    }

    int camps() {
        return static_cast<int>(dmGlobal->SQLMain.Exec("SELECT COUNT(*) FROM SUB_HERD").rows[0][0].toInt());
    }

    test::TempFolder tmp;
    ScopedScriptedDialogs dialogs;
    bool failSecondRow = false;
};

TEST_F(WindowContract, AMenuRowOpensASubsystemWindowThatSavesAndReports) {
    auto m = open();
    ASSERT_TRUE(m->Started());
    m->show();
    addThroughTheMenu(*m, "North camp");
    EXPECT_EQ(camps(), 2);
    EXPECT_EQ(m->Selections().Selected_Siu, 1);
    auto* log = m->findChild<QListWidget*>("ListBox1");
    ASSERT_EQ(log->count(), 1);
    EXPECT_EQ(log->item(0)->text(), "Saved North camp");
    EXPECT_TRUE(dialogs.Messages().isEmpty());
    EXPECT_FALSE(dmGlobal->SQLMain.InTransaction());
}

TEST_F(WindowContract, AFailingSecondWriteLeavesNothing) {
    failSecondRow = true;
    auto m = open();
    m->show();
    addThroughTheMenu(*m, "South camp");
    EXPECT_EQ(camps(), 0);
    EXPECT_EQ(dialogs.Messages(), QStringList{"Post Error! Rollback occurred!"});
    EXPECT_EQ(m->Selections().Selected_Siu, -1);
    EXPECT_FALSE(dmGlobal->SQLMain.InTransaction());
}

}  // namespace
