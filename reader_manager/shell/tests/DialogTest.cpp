// The main dialog driven as an operator would: the Options dialog, the
// About text and a send without an application.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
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
#include "FrameCodec.h"
#include "ReaderSimulator.h"
#include "ShellFixtures.h"

using namespace rdx;
using rdx::test::WaitFor;

namespace {

// Fixture for the dialog tests: each test gets its own folder under the system temp folder, named
// from two random_device draws and published as RDX_DATA, so config.dta and errors.dat written by
// the code under test land there. The folder itself is not created here.
struct RdxDialog : ::testing::Test {
    std::filesystem::path root;
    void SetUp() override {
        std::random_device rd;
        root = std::filesystem::temp_directory_path() /
               ("rdx_dialog_" + std::to_string(rd()) + std::to_string(rd()));
        // The overwrite flag 1 replaces any RDX_DATA left in the environment, so the dialog never
        // reads a real data folder.
        setenv("RDX_DATA", root.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("RDX_DATA");
        std::error_code ec;
        // The error_code overload keeps TearDown from throwing when the folder was never created.
        std::filesystem::remove_all(root, ec);
    }
    // Reads config.dta as raw bytes, so CR LF pairs can be compared exactly; a missing file gives
    // an empty string.
    std::string Config() const {
        std::ifstream in(root / "config.dta", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Acts on the next modal window as soon as it is shown.
    template <class Window>
    static void OnModal(std::function<void(Window*)> act) {
        // singleShot(0) only queues the lambda, and it runs when the event loop next spins. So
        // OnModal must be called before the call that opens the modal window, whose own loop then
        // delivers it. If no window of type Window is modal at that moment, ASSERT_NE fails and
        // returns from the lambda only, and act is skipped.
        QTimer::singleShot(0, [act] {
            auto* w = qobject_cast<Window*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            act(w);
        });
    }
};

}  // namespace

TEST_F(RdxDialog, OptionsWithAnEmptyPrefixEditTakeHashAndAreSaved) {
    // An empty argument list starts the dialog interactively, with no command-line verb.
    CRDManagerDlg dlg({});
    // OnInitDialog is called by hand before any action; on a first start it writes the default
    // config into the fresh RDX_DATA folder.
    dlg.OnInitDialog();
    OnModal<CSetting>([](CSetting* s) {
        s->findChild<QCheckBox*>("prefixBox")->setChecked(true);
        s->findChild<QLineEdit*>("prefixEdit")->clear();
        s->findChild<QCheckBox*>("maskBox")->setChecked(true);
        s->findChild<QCheckBox*>("useComBox")->setChecked(true);
        // accept() ends the modal run as Accepted; OnSettings then takes the four ticked options
        // and the empty prefix edit, which the main dialog stores as '#'.
        s->accept();
    });
    dlg.OnSettings();
    EXPECT_TRUE(dlg.Settings().prefixOn);
    EXPECT_EQ(dlg.Settings().prefixCharacter, '#');
    // No port stored yet: the port list (now shown) sets it.
    EXPECT_EQ(Config(), "\r\n\r\n\r\n\r\n1\r\n1\r\n#\r\n1\r\n\r\n");

    // Cancel changes nothing.
    OnModal<CSetting>([](CSetting* s) {
        s->findChild<QCheckBox*>("prefixBox")->setChecked(false);
        s->reject();
    });
    // The unticked prefix box from this pass is discarded with reject(), so prefixOn is still the
    // value saved by the first pass.
    dlg.OnSettings();
    EXPECT_TRUE(dlg.Settings().prefixOn);
}

TEST_F(RdxDialog, AboutFromTheHelpMenuListsTheSupportedSystems) {
    CRDManagerDlg dlg({});
    dlg.OnInitDialog();
    // The About box is found through its object names; the text below is compared exactly,
    // including the blank before the line break.
    OnModal<CAboutDlg>([](CAboutDlg* a) {
        EXPECT_EQ(a->windowTitle(), "About");
        auto* systems = a->findChild<QPlainTextEdit*>("systems");
        ASSERT_NE(systems, nullptr);
        EXPECT_EQ(systems->toPlainText(),
                  "Supported operating systems:\n- RDX OS 5.41 or newer. \nRDXs type: \n RDX 3000 Pro V2LT, "
                  "RDX 3000 Pro "
                  "V2, Coprocessor.");
        // Without accept() the modal About window would stay open and OnAbout would never return.
        a->accept();
    });
    dlg.OnAbout();
}

TEST_F(RdxDialog, SendAsksFirstAndNeedsAnApplication) {
    CRDManagerDlg dlg({});
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "RDX Manager");
    // An empty application path makes the send fail its first file check once the operator
    // confirms.
    dlg.findChild<QLineEdit*>("applicationPath")->clear();

    OnModal<QMessageBox>([](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), "Warning");
        EXPECT_EQ(box->text(), "Database in RDX will be rewritten ! Continue ?");
        // Answering No to the rewrite warning ends the send before any check, so nothing is
        // logged.
        box->button(QMessageBox::No)->click();
    });
    dlg.OnSend();
    EXPECT_EQ(dlg.LogText(), "");

    OnModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    dlg.OnSend();
    EXPECT_EQ(dlg.LogText(), "ERROR: 18 Select application file\r\n");

    // The file is never created, so the path is filled in but cannot be opened, which gives error
    // 17 instead of 18.
    dlg.findChild<QLineEdit*>("applicationPath")
        ->setText(QString::fromStdString((root / "none.txt").string()));
    OnModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    dlg.OnSend();
    EXPECT_EQ(dlg.LogText(), "ERROR: 17 Indicated application file is unable to open.\r\n");
    // Neither failure starts the link, so it is idle afterwards.
    EXPECT_FALSE(dlg.Link().Busy());
}

namespace {

// The simulated reader on COM7, chosen in the operator's settings; the link's
// timers run fifty times faster.
struct RdxDialogWithReader : RdxDialog {
    // Each test gets a fresh simulator, started in SetUp and stopped in TearDown.
    rdx::sim::ReaderSimulator reader{5};
    std::string app;
    void SetUp() override {
        RdxDialog::SetUp();
        std::string error;
        // Start reports its reason through error, which is printed if the fixture cannot start.
        ASSERT_TRUE(reader.Start(&error)) << error;
        // RDX_COM7 maps the port name COM7 to the simulator's pseudo-terminal, so choosing COM7
        // reaches the simulated reader.
        setenv("RDX_COM7", reader.SlavePath().c_str(), 1);
        setenv("RDX_LINK_TIMER_DIVISOR", "50", 1);
        // The base fixture does not create root, but the application file and config.dta must
        // exist before the dialog starts.
        std::filesystem::create_directories(root);
        app = (root / "APP.TXT").string();
        std::ofstream(app, std::ios::binary) << rdx::test::kApplication;
        // A stored config with COM7 as port, the application path in the third line, prefix and
        // mask off, '#' as prefix and COM use on, so the dialog starts on the simulated port.
        std::ofstream(root / "config.dta", std::ios::binary)
            << "COM7\r\n\r\n" + app + "\r\n\r\n0\r\n0\r\n#\r\n1\r\n\r\n";
    }
    void TearDown() override {
        reader.Stop();
        unsetenv("RDX_COM7");
        unsetenv("RDX_LINK_TIMER_DIVISOR");
        RdxDialog::TearDown();
    }
    // The reader is busy erasing for a while: long enough to act meanwhile.
    void SlowErase() { reader.AddFault({rdx::sim::Fault::Late, rdx::kCmdErase, -1, 1, 300}); }
    int Writes() const {
        int n = 0;
        // Counts the write-block requests the simulator has received so far; each matching request
        // adds one through the bool.
        for (const auto& r : reader.Requests()) n += r.command == rdx::kCmdWriteBlock;
        return n;
    }
    // Answers the next message box with `button` and keeps its text.
    static void Answer(QMessageBox::StandardButton button, QString* text = nullptr) {
        // The QString that text points to must live until the modal box is shown, because the
        // lambda stores into it then.
        OnModal<QMessageBox>([button, text](QMessageBox* box) {
            if (text) *text = box->text();
            box->button(button)->click();
        });
    }
};

}  // namespace

TEST_F(RdxDialogWithReader, TheStoredComPortIsShownAndTheFirstSendUsesIt) {
    CRDManagerDlg dlg({});
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.findChild<QComboBox*>("portList")->currentText(), "COM7");
    EXPECT_EQ(dlg.PortName(), "COM7");
    // No reader's USB adapter is attached: USB is not offered.
    EXPECT_EQ(dlg.findChild<QComboBox*>("portList")->findText("USB"), -1);

    QString warning;
    // Polls every 10 ms and clicks only boxes whose text starts with "Selected", so the Yes/No
    // question answered by Answer is left alone.
    QTimer dismiss;  // a "port not available" warning must not hang the test
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box && box->text().startsWith("Selected")) {
            warning = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    dismiss.start(10);
    // Queued before OnSend, so the Yes reaches the rewrite warning that OnSend shows.
    Answer(QMessageBox::Yes);
    dlg.OnSend();
    // WaitFor keeps the event loop running so the link's timers and the simulator's answers are
    // processed while the test waits.
    ASSERT_TRUE(WaitFor([&] { return !dlg.Link().Busy(); }));
    // An empty warning shows that the stored COM7 was opened without a port-not-available box.
    EXPECT_EQ(warning, "");
    EXPECT_NE(dlg.LogText().find("OK!\r\n"), std::string::npos) << dlg.LogText();
}

TEST_F(RdxDialogWithReader, ClosingDuringASendAsksAndSaysWhatTheReaderIsLeftHolding) {
    CRDManagerDlg dlg({});
    dlg.OnInitDialog();
    // The window must be shown for close() to change its visibility.
    dlg.show();
    SlowErase();
    SlowErase();
    Answer(QMessageBox::Yes);
    dlg.OnSend();
    // Waits until the erase step has begun, so the close lands in the middle of a transfer.
    ASSERT_TRUE(WaitFor([&] { return dlg.LogText().find("Erasing Memory...") != std::string::npos; }));

    // No: the send goes on to its end.
    QString question;
    Answer(QMessageBox::No, &question);
    dlg.close();
    // Answering No refuses the close, so the window stays visible while the send runs on.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(
        question,
        "The reader is being loaded.\n\nIf you stop now: The reader's memory was erased and only partly "
        "written: the reader holds no usable program and must be loaded again.\n\nStop the transfer?");
    ASSERT_TRUE(WaitFor([&] { return !dlg.Link().Busy(); }));
    EXPECT_NE(dlg.LogText().find("OK!\r\n"), std::string::npos);

    // Yes: the send stops there and the window closes.
    Answer(QMessageBox::Yes);
    dlg.OnSend();
    ASSERT_TRUE(WaitFor([&] { return dlg.LogText().find("Erasing Memory...") != std::string::npos; }));
    // The first Yes answered the send's rewrite warning; this one answers the stop question raised
    // by close().
    Answer(QMessageBox::Yes);
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
    // Stopping tears the link down at once: it is idle as soon as close() returns.
    EXPECT_FALSE(dlg.Link().Busy());
    const int writes = Writes();
    // A predicate that is never true turns WaitFor into a 400 ms run of the event loop, so late
    // answers from the reader arrive before the count is checked again.
    WaitFor([] { return false; }, 400);  // past the late erase answer
    EXPECT_EQ(Writes(), writes);
}

TEST_F(RdxDialogWithReader, TheUnattendedWindowShowsItsWorkAndItsCancelAsks) {
    // Reads errors.dat, or gives "(none)" when the file does not exist.
    auto errors = [&] {
        std::ifstream in(root / "errors.dat", std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("(none)");
    };
    SlowErase();
    SlowErase();
    {
        // A command-line send to COM7. The block scope destroys this dialog before the second one
        // is built.
        CRDManagerDlg dlg({"-s", app, "/nw", "/com", "7"});
        dlg.show();
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.findChild<QLabel*>("action")->text(), "Loading the RDX 3000 reader");
        EXPECT_EQ(dlg.findChild<QLabel*>("file")->text(),
                  QString::fromStdString("Program: " + app + "\nPort: COM7"));
        auto* status = dlg.findChild<QLabel*>("status");
        ASSERT_TRUE(WaitFor([&] { return status->text() == "Erasing the reader's memory..."; }));
        // Cancel, then No: the send goes on and ends well.
        QString question;
        Answer(QMessageBox::No, &question);
        // The click raises the stop question at once; Answer's queued No keeps the transfer going.
        dlg.findChild<QPushButton*>("cancel")->click();
        EXPECT_TRUE(question.endsWith("Stop the transfer?")) << question.toStdString();
        // The unattended window hides by itself once the send has ended.
        ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
        EXPECT_EQ(errors(), "(none)");
        // The status label keeps its last progress text after the window is hidden.
        EXPECT_TRUE(status->text().startsWith("Writing to the reader: ")) << status->text().toStdString();
    }
    {
        CRDManagerDlg dlg({"-s", app, "/nw", "/com", "7"});
        dlg.show();
        dlg.OnInitDialog();
        auto* status = dlg.findChild<QLabel*>("status");
        ASSERT_TRUE(WaitFor([&] { return status->text() == "Erasing the reader's memory..."; }));
        // Escape asks as Cancel does; Yes: the caller learns what the reader holds.
        Answer(QMessageBox::Yes);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers the key synchronously, so the stop question is shown before WaitFor
        // starts.
        QApplication::sendEvent(&dlg, &escape);
        ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
        EXPECT_EQ(
            errors(),
            "Transmition canceled!\r\nThe reader's memory was erased and only partly written: the reader "
            "holds no usable program and must be loaded again.");
    }
}

TEST_F(RdxDialogWithReader, TheStopQuestionFollowsTheTransferWhileItIsOpen) {
    // A late answer to the set-clock command holds the transfer on the date-and-time step long
    // enough to open the question there.
    reader.AddFault({rdx::sim::Fault::Late, rdx::kCmdSetClock, -1, 1, 100});
    SlowErase();
    CRDManagerDlg dlg({"-s", app, "/nw", "/com", "7"});
    dlg.show();
    dlg.OnInitDialog();
    auto* status = dlg.findChild<QLabel*>("status");
    ASSERT_TRUE(WaitFor([&] { return status->text() == "Setting the reader's date and time..."; }));
    QString before, after;
    // The handler reads the box text, then runs a nested WaitFor inside the open modal until the
    // status reaches the erase step, and reads the text again. This checks that the question is
    // rewritten while it stays open.
    OnModal<QMessageBox>([&](QMessageBox* box) {
        before = box->text();
        WaitFor([&] { return status->text() == "Erasing the reader's memory..."; });
        after = box->text();
        box->button(QMessageBox::No)->click();
    });
    // The cancel click opens the box whose handler was queued above.
    dlg.findChild<QPushButton*>("cancel")->click();
    EXPECT_TRUE(before.contains("The reader is unchanged: it still holds its previous program and data."))
        << before.toStdString();
    EXPECT_TRUE(after.contains("The reader's memory was erased")) << after.toStdString();
    ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
}
