// The main dialog driven as an operator would: the Options dialog, the
// About text and a send without an application.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "CAboutDlg.h"
#include "CRDManagerDlg.h"
#include "CSetting.h"

using namespace rdx;

namespace {

struct RdxDialog : ::testing::Test {
    std::filesystem::path root;
    void SetUp() override {
        std::random_device rd;
        root = std::filesystem::temp_directory_path() /
               ("rdx_dialog_" + std::to_string(rd()) + std::to_string(rd()));
        setenv("RDX_DATA", root.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("RDX_DATA");
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string Config() const {
        std::ifstream in(root / "config.dta", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Acts on the next modal window as soon as it is shown.
    template <class Window>
    static void OnModal(std::function<void(Window*)> act) {
        QTimer::singleShot(0, [act] {
            auto* w = qobject_cast<Window*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            act(w);
        });
    }
};

}  // namespace

TEST_F(RdxDialog, OptionsWithAnEmptyPrefixEditTakeHashAndAreSaved) {
    CRDManagerDlg dlg({});
    dlg.OnInitDialog();
    OnModal<CSetting>([](CSetting* s) {
        s->findChild<QCheckBox*>("prefixBox")->setChecked(true);
        s->findChild<QLineEdit*>("prefixEdit")->clear();
        s->findChild<QCheckBox*>("maskBox")->setChecked(true);
        s->findChild<QCheckBox*>("useComBox")->setChecked(true);
        s->accept();
    });
    dlg.OnSettings();
    EXPECT_TRUE(dlg.Settings().prefixOn);
    EXPECT_EQ(dlg.Settings().prefixCharacter, '#');
    EXPECT_EQ(Config(), "USB\r\n\r\n\r\n\r\n1\r\n1\r\n#\r\n1\r\n\r\n");

    // Cancel changes nothing.
    OnModal<CSetting>([](CSetting* s) {
        s->findChild<QCheckBox*>("prefixBox")->setChecked(false);
        s->reject();
    });
    dlg.OnSettings();
    EXPECT_TRUE(dlg.Settings().prefixOn);
}

TEST_F(RdxDialog, AboutFromTheHelpMenuListsTheSupportedSystems) {
    CRDManagerDlg dlg({});
    dlg.OnInitDialog();
    OnModal<CAboutDlg>([](CAboutDlg* a) {
        EXPECT_EQ(a->windowTitle(), "About");
        auto* systems = a->findChild<QPlainTextEdit*>("systems");
        ASSERT_NE(systems, nullptr);
        EXPECT_EQ(systems->toPlainText(),
                  "Supported operating systems:\n- RDX OS 5.41 or newer. \nRDXs type: \n RDX 3000 Pro V2LT, "
                  "RDX 3000 Pro "
                  "V2, Coprocessor.");
        a->accept();
    });
    dlg.OnAbout();
}

TEST_F(RdxDialog, SendAsksFirstAndNeedsAnApplication) {
    CRDManagerDlg dlg({});
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "RDX Manager");
    dlg.findChild<QLineEdit*>("applicationPath")->clear();

    OnModal<QMessageBox>([](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), "Warning");
        EXPECT_EQ(box->text(), "Database in RDX will be rewritten ! Continue ?");
        box->button(QMessageBox::No)->click();
    });
    dlg.OnSend();
    EXPECT_EQ(dlg.LogText(), "");

    OnModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    dlg.OnSend();
    EXPECT_EQ(dlg.LogText(), "ERROR: 18 Select application file\r\n");

    dlg.findChild<QLineEdit*>("applicationPath")
        ->setText(QString::fromStdString((root / "none.txt").string()));
    OnModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    dlg.OnSend();
    EXPECT_EQ(dlg.LogText(), "ERROR: 17 Indicated application file is unable to open.\r\n");
    EXPECT_FALSE(dlg.Link().Busy());
}
