// The register's windows while the real reader manager talks to a slow
// simulated reader: none of them can be closed half-way, the menu stays off
// until the transfer's result has been shown, and nothing is written after.
#include "DbFixture.h"
#include "FrameCodec.h"
#include "ReaderSimulator.h"
#include "ReaderTransfer.h"
#include "fImportRegistrations.h"
#include "fMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QToolBox>

#include <vector>

using namespace oxr;

namespace {

const QString kConnected = "Is the RDX 3000 reader connected?";

// Notes whether the menu was on when each message was shown.
class MenuWatchingDialogs : public ScopedScriptedDialogs {
public:
    QToolBox* menu = nullptr;
    std::vector<bool> menuOn;
    int MessageDlg(const QString& text, MsgType type, unsigned buttons) override {
        menuOn.push_back(menu && menu->isEnabled());
        return ScriptedDialogs::MessageDlg(text, type, buttons);
    }
};

class ReaderWindows : public ::testing::Test {
protected:
    void SetUp() override {
        test::MakeDatabases(tmp.path());
        for (const auto& [name, value] :
             std::vector<std::pair<const char*, QString>>{{"OXR2_DATA", tmp.path()},
                                                          {"RDX_DATA", tmp.file("rdxdata")},
                                                          {"OXR2_RDX", QStringLiteral(RDX_PROGRAM_PATH)},
                                                          {"QT_QPA_PLATFORM", "offscreen"}}) {
            saved_.emplace_back(name, qgetenv(name));
            qputenv(name, QFile::encodeName(value));
        }
        std::string error;
        ASSERT_TRUE(reader.Start(&error)) << error;
        saved_.emplace_back("RDX_COM7", qgetenv("RDX_COM7"));
        qputenv("RDX_COM7", QByteArray::fromStdString(reader.SlavePath()));
        // The operator chose COM7 in rdx's settings.
        QDir().mkpath(tmp.file("rdxdata"));
        tmp.write("rdxdata/config.dta", "COM7\r\n\r\n\r\n\r\n0\r\n0\r\n#\r\n1\r\n\r\n");
        w = std::make_unique<TfrmMain>(ParseCommandLine({}));
        ASSERT_TRUE(w->Started());
        w->show();
        dialogs.menu = w->findChild<QToolBox*>("bbrMenu");
    }
    void TearDown() override {
        w.reset();
        reader.Stop();
        for (const auto& [name, value] : saved_) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    // Every few milliseconds while the reader manager runs: tries `act` once,
    // notes the menu each time.
    void WhileRunning(std::function<void()> act) {
        auto* t = new QTimer(w.get());
        QObject::connect(t, &QTimer::timeout, [this, t, act = std::move(act)]() mutable {
            if (!ReaderManagerRunning()) return;
            menuWhileRunning.push_back(dialogs.menu->isEnabled());
            if (act) std::exchange(act, nullptr)();
            (void)t;
        });
        t->start(20);
    }

    test::TempFolder tmp;
    MenuWatchingDialogs dialogs;
    rdx::sim::ReaderSimulator reader{5};
    std::unique_ptr<TfrmMain> w;
    std::vector<bool> menuWhileRunning;

private:
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

TEST_F(ReaderWindows, TheMainWindowStaysOpenWhileTheReaderIsLoaded) {
    qputenv("RDX_LINK_TIMER_DIVISOR", "50");
    // The erase is answered late: the reader is busy for a while.
    reader.AddFault({rdx::sim::Fault::Late, rdx::kCmdErase, -1, 1, 400});
    w->DataModule().SQLMain.Exec(QStringLiteral(
        "INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, PERMIT_NO, HERD_ID) VALUES "
        "(1, 'D', 'O', 'PD1', 'H0001')"));
    bool stillOpen = false;
    WhileRunning([&] {
        w->close();
        stillOpen = w->isVisible();
    });
    dialogs.answers = {mrYes, mrYes};
    w->MenuButton("bbrMenuPrepRDXDeptRegisters")->click();
    qunsetenv("RDX_LINK_TIMER_DIVISOR");

    EXPECT_TRUE(stillOpen);
    const QStringList messages = dialogs.Messages();
    ASSERT_EQ(messages.size(), 4) << messages.join("\n").toStdString();
    EXPECT_EQ(messages[1], kConnected);
    EXPECT_EQ(messages[2], ReaderManagerRunningMessage());
    EXPECT_EQ(messages[3], "Preparation is completed.");
    // Off from the start of the command to its last word, on again after.
    EXPECT_EQ(dialogs.menuOn, std::vector<bool>(4, false));
    ASSERT_FALSE(menuWhileRunning.empty());
    EXPECT_EQ(menuWhileRunning, std::vector<bool>(menuWhileRunning.size(), false));
    EXPECT_TRUE(dialogs.menu->isEnabled());
    EXPECT_FALSE(QFile::exists(tmp.file("rdxdata/errors.dat")));
    EXPECT_TRUE(w->isVisible());
}

TEST_F(ReaderWindows, TheObservationImportWindowStaysOpenWhileTheReaderIsRead) {
    // The reader identifies itself late; it holds nothing.
    reader.AddFault({rdx::sim::Fault::Late, -1, -1, 1, 250});
    const int animals = static_cast<int>(
        w->DataModule().SQLMain.Exec(QStringLiteral("SELECT COUNT(*) FROM ANIMAL")).rows[0][0].toInt());
    TfrmImportRegistrations import(w->DataModule(), w.get(), false);
    import.show();
    bool stillOpen = false;
    bool importOff = false;
    WhileRunning([&] {
        importOff = !import.findChild<QPushButton*>("BitBtn1")->isEnabled();
        import.findChild<QPushButton*>("btnExit")->click();
        import.close();
        stillOpen = import.isVisible();
    });
    dialogs.answers = {mrYes};
    import.findChild<QPushButton*>("BitBtn1")->click();

    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(importOff);  // no second import inside the first
    const QStringList messages = dialogs.Messages();
    ASSERT_EQ(messages.size(), 4) << messages.join("\n").toStdString();
    EXPECT_EQ(messages[0], kConnected);
    EXPECT_EQ(messages[1], ReaderManagerRunningMessage());
    EXPECT_EQ(messages[2], ReaderManagerRunningMessage());
    EXPECT_EQ(messages[3],
              "The reader holds no data!\r\nIt has not been prepared, or its memory has been erased since. "
              "Nothing was saved.");
    EXPECT_EQ(dialogs.menuOn, std::vector<bool>(4, false));
    ASSERT_FALSE(menuWhileRunning.empty());
    EXPECT_EQ(menuWhileRunning, std::vector<bool>(menuWhileRunning.size(), false));
    EXPECT_TRUE(dialogs.menu->isEnabled());
    EXPECT_EQ(w->DataModule().SQLMain.Exec(QStringLiteral("SELECT COUNT(*) FROM ANIMAL")).rows[0][0].toInt(),
              animals);
    // Once the import has ended, Exit closes the window.
    import.findChild<QPushButton*>("btnExit")->click();
    EXPECT_FALSE(import.isVisible());
}

}  // namespace
