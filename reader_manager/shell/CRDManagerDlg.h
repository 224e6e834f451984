// The reader manager's main dialog. It owns the run-time state (paths,
// options, the current transfer) and is the one door to the user: the
// compiler, the link and the data files report through it. Under "/nw" every
// message becomes errors.dat in the data folder and ends the program; only
// the first message of a run is kept there.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ICompilerHost.h"
#include "LinkInterfaces.h"
#include "ReaderLink.h"
#include "Settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QMessageBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace rdx {

class CRDManagerDlg : public QDialog,
                      public LinkReporter,
                      public ReaderImageBuilder,
                      public ReceivedImageSink,
                      public ICompilerHost {
    Q_OBJECT
public:
    // `arguments`: the command line without the program name.
    explicit CRDManagerDlg(const std::vector<std::string>& arguments, QWidget* parent = nullptr);
    ~CRDManagerDlg() override;

    // The start-up work after the window exists: the command-line transfer or
    // the interactive settings. Runs from the event loop.
    void OnInitDialog();

    // Every way of closing comes here (Exit, the window's close, Escape, the
    // unattended window's Cancel): a running transfer is stopped only after
    // the user agreed, told what the reader is left holding.
    void done(int result) override;

    // Menu and button commands.
    void OnSend();
    void OnReceive();
    void OnCompiler();
    void OnSettings();
    void OnAbout();
    void RescanPorts();

    // LinkReporter
    int ReportMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    int ReportWarning(const std::string& text, MessageIcon icon) override;
    void AppendLog(const std::string& text) override;
    void SetProgressRange(int low, int high) override;
    void SetProgress(int position) override;
    bool Unattended() const override { return noWindow_; }

    // ReaderImageBuilder: the send's compile step.
    FileEncoding ApplicationEncoding() override;
    BuiltImage BuildImage(std::uint32_t memorySize, std::uint8_t osByte) override;

    // ReceivedImageSink
    int ConvertReceivedImage(const std::vector<std::uint8_t>& image, std::uint32_t memorySize,
                             ReaderCharset charset) override;

    // ICompilerHost
    int ReportMessage(const std::string& text, const std::string& caption, MessageKind kind) override;
    bool AskOkCancel(const std::string& text, const std::string& caption) override;
    std::optional<std::string> ChooseOpenFile(const std::string& filter) override;
    void CompileFailed() override;
    bool IsUnattended() const override { return noWindow_; }

    const std::string& LogText() const { return logText_; }
    const RdxSettings& Settings() const { return settings_; }
    // The port a transfer opens now: the command line's; else the one the
    // port list shows when "Use COM " is on; else USB.
    std::string PortName() const;
    ReaderLink& Link() { return link_; }

private:
    void BuildControls();
    void ApplySmallWindowLayout();
    void StartCommandLine();
    void StartSend();
    void StartReceive();
    bool ChooseReceiveFile();
    void SaveConfigAndReport();
    void ShowPortControls();
    void UpdateFromControls();
    void UpdateControls();
    void OnTransferEnded(TransferOutcome outcome);
    // What stopping the running transfer now leaves on the reader.
    std::string StateIfStopped() const;
    std::string StopQuestion() const;
    bool ConfirmStop();
    // The unattended window's line saying how far the transfer is.
    void UpdateStatus();
    void ShowStatus(const QString& text);
    int Report(const std::string& text, const std::string& caption, MessageIcon icon);
    // Unattended: errors.dat with `text` (the first message of the run only),
    // then the program ends.
    void WriteErrorsAndEnd(const std::string& text);
    void EndDialog();

    CommandLine commandLine_;
    RdxSettings settings_;
    std::string dataFolder_, errorsPath_, configPath_;
    std::string portName_ = "USB";
    std::string logPath_;
    bool sendLog_ = false;
    std::string logText_;
    int sourceMode_ = 0;
    bool commandLineRun_ = false;
    bool noWindow_ = false;
    bool removePin_ = false;
    std::string compiledImagePath_;
    int receiveKind_ = 0;
    std::string receivePath_;
    bool ending_ = false;
    bool errorsWritten_ = false;
    bool failureShown_ = false;   // a command-line run without "/nw" showed a failure
    std::uint32_t sendSize_ = 0;  // bytes the running send writes
    int progressValue_ = 0;
    QPointer<QMessageBox> stopQuestion_;  // open while the user is asked to stop

    ReaderLink link_;
    // Unattended runs end when nothing has moved for this long, whatever the
    // reader does.
    QTimer watchdog_;

    QMenuBar* menuBar_ = nullptr;
    QComboBox* portList_ = nullptr;             // 1082
    QPushButton* rescanButton_ = nullptr;       // 1083
    QLabel* applicationLabel_ = nullptr;        // 1070
    QLineEdit* applicationEdit_ = nullptr;      // 1059
    QPushButton* applicationBrowse_ = nullptr;  // 1075
    QLabel* databaseLabel_ = nullptr;           // 1071
    QLineEdit* databaseEdit_ = nullptr;         // 1060
    QPushButton* databaseBrowse_ = nullptr;     // 1076
    QToolButton* receivePicture_ = nullptr;     // 1004
    QToolButton* sendPicture_ = nullptr;        // 1006
    QCheckBox* sendLogBox_ = nullptr;           // 1067
    QProgressBar* progress_ = nullptr;          // 1034
    QPlainTextEdit* logArea_ = nullptr;         // 1062
    // The unattended window's own: what is done, with which file, how far.
    QLabel* actionLabel_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

}  // namespace rdx
