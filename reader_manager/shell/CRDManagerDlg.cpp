/*
 * The manager's main dialog, which serves both the operator's window and the unattended
 * command-line run. It owns the ReaderLink and hands itself to it as reporter, image builder and
 * received-image sink, so the link calls BuildImage before sending and ConvertReceivedImage after
 * receiving, and reports through Report, AppendLog and SetProgress. OnInitDialog, queued by main
 * after construction, picks the mode: interactive loads config.dta, while Send and Receive start
 * one transfer through StartCommandLine. Every run ends through EndDialog, which sets ending_ and
 * closes on a later event-loop turn. With /nw, failures go once to errors.dat through
 * WriteErrorsAndEnd, and a watchdog ends a run that stalls.
 */
#include "CRDManagerDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CAboutDlg.h"
#include "CSetting.h"
#include "CSerialPort.h"
#include "CodeTables.h"
#include "CompileApplication.h"
#include "DataFileLoader.h"
#include "ReceivedData.h"

namespace rdx {

namespace {

// Shared by the watchdog timeout and by the CommunicationError outcome, so both leave the same
// errors.dat text.
const char kCommunicationError[] =
    "Communication error!\nCheck power, cables, drivers and communication port settings!";
const char kConfigError[] = "Unable to open the file config.dta!";
// An unattended run that shows no progress for this long has lost its reader;
// the link's own resend limits end every known case well before.
constexpr int kWatchdogMs = 90000;

// Paths and texts are kept as local 8-bit std::string; these two overloads are the only crossing
// to and from QString.
QString Local(const std::string& s) {
    return QString::fromLocal8Bit(s.data(), qsizetype(s.size()));
}
std::string Local(const QString& s) {
    return s.toLocal8Bit().toStdString();
}

// A path that names a readable file (a folder opens as a stream too).
bool Readable(const std::string& path) {
    std::error_code ec;
    // The error_code overload makes a missing path or a denied lookup return false instead of
    // throwing.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream f(path, std::ios::binary);
    return bool(f);
}

// "Text LOG file *.txt|*.txt|Any LOG file *.*|*.*||" as a Qt filter.
QString QtFilter(const std::string& filter) {
    // The trailing "||" gives empty parts that are dropped, so the example yields "Text LOG file
    // *.txt (*.txt);;Any LOG file *.* (*.*)"; an odd last name without a pattern is dropped.
    const QStringList parts = Local(filter).split('|', Qt::SkipEmptyParts);
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + " (" + parts[i + 1] + ")";
    return out.join(";;");
}

// Any icon not listed, Exclamation among them, becomes a warning box.
QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Stop:
            return QMessageBox::Critical;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Question:
            return QMessageBox::Question;
        default:
            return QMessageBox::Warning;
    }
}

// Error and Stop both show the stop icon; every other kind falls to Exclamation.
MessageIcon IconOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::Error:
        case MessageKind::Stop:
            return MessageIcon::Stop;
        case MessageKind::Information:
            return MessageIcon::Information;
        default:
            return MessageIcon::Exclamation;
    }
}

const char kTransferCanceled[] = "Transmition canceled!";

// errors.dat of a transfer that ended without a message of its own.
std::string FailureText(TransferOutcome outcome) {
    // Any outcome not listed, a plain cancel among them, writes the cancel text.
    switch (outcome) {
        case TransferOutcome::Interrupted:
            return "Communication was interrupted, please check communication,\r\nor PIN at RDX 3000 PRO.";
        case TransferOutcome::Rejected:
            return "Sent message not known by remote.";
        case TransferOutcome::NotSaved:
            return "Data not saved!";
        case TransferOutcome::CommunicationError:
            return kCommunicationError;
        default:
            return kTransferCanceled;
    }
}

QString KiB(std::uint32_t bytes) {
    // Rounds up: 0 gives "0 kB", 1 and 1024 give "1 kB", 1025 gives "2 kB".
    return QString::number((bytes + 1023) / 1024) + " kB";
}

// The compiled image goes beside the application, its name ending in "bin";
// an application whose own name ends so keeps its source.
std::string ImagePathFor(const std::string& applicationPath) {
    const std::string path = ReplaceLastThree(applicationPath, "bin");
    // When the replacement leaves the path unchanged, ".bin" is appended, so "app.bin" compiles to
    // "app.bin.bin" rather than overwriting its source.
    return path == applicationPath ? applicationPath + ".bin" : path;
}

}  // namespace

// The casts pick the three bases through which the link calls back into this same object.
CRDManagerDlg::CRDManagerDlg(const std::vector<std::string>& arguments, QWidget* parent)
    : QDialog(parent),
      link_(static_cast<LinkReporter*>(this), static_cast<ReaderImageBuilder*>(this),
            static_cast<ReceivedImageSink*>(this)) {
    setWindowTitle("RDX Manager");
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
    BuildControls();

    dataFolder_ = DataFolder();
    // Created at once so that errors.dat and config.dta can be written later.
    QDir().mkpath(Local(dataFolder_));
    errorsPath_ = dataFolder_ + "/errors.dat";
    configPath_ = dataFolder_ + "/config.dta";

    commandLine_ = ParseCommandLine(arguments);
    // The stale file is removed here, before anything in this run can fail and write a new one.
    if (commandLine_.noWindow) {
        noWindow_ = true;
        ApplySmallWindowLayout();
        // A stale errors.dat would be taken for this run's failure.
        std::remove(errorsPath_.c_str());
    }

    // Tests run the link's timers faster; see README.
    if (const char* divisor = std::getenv("RDX_LINK_TIMER_DIVISOR")) {
        // atoi gives 0 for text that is not a number, so only divisors from 2 to 1000 change the
        // timings.
        const int n = std::atoi(divisor);
        if (n > 1 && n <= 1000) link_.SetTimings(ScaledTimings(n));
    }

    // Single-shot and restarted by every AppendLog and SetProgress, so it fires only after that
    // long without progress; WriteErrorsAndEnd ignores it in a windowed run.
    watchdog_.setSingleShot(true);
    watchdog_.setInterval(kWatchdogMs);
    connect(&watchdog_, &QTimer::timeout, this, [this] { WriteErrorsAndEnd(kCommunicationError); });
    // OnTransferEnded decides whether a command-line run ends once the link finishes.
    connect(&link_, &ReaderLink::TransferEnded, this, &CRDManagerDlg::OnTransferEnded);
}

CRDManagerDlg::~CRDManagerDlg() {
    // Stops any transfer still running before the members it reports to are destroyed.
    link_.Abort();
}

// All widgets of both modes are built here; ApplySmallWindowLayout later hides the operator's set
// and shows the unattended one.
void CRDManagerDlg::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    menuBar_ = new QMenuBar(this);
    layout->setMenuBar(menuBar_);
    QMenu* file = menuBar_->addMenu("File");
    file->addAction("Transfer data from Handheld to text file ", this, &CRDManagerDlg::OnReceive);
    file->addAction("Transfer data from text file to Handheld", this, &CRDManagerDlg::OnSend);
    file->addSeparator();
    file->addAction("Exit", this, &QDialog::accept);
    QMenu* options = menuBar_->addMenu("Options");
    options->addAction("Compiler", this, &CRDManagerDlg::OnCompiler);
    options->addAction("Settings", this, &CRDManagerDlg::OnSettings);
    QMenu* help = menuBar_->addMenu("Help");
    help->addAction("About RDX Manager", this, &CRDManagerDlg::OnAbout);

    auto* portRow = new QHBoxLayout;
    portList_ = new QComboBox(this);
    portList_->setObjectName("portList");
    rescanButton_ = new QPushButton("ReScan", this);
    portRow->addWidget(portList_);
    portRow->addWidget(rescanButton_);
    portRow->addStretch();
    layout->addLayout(portRow);
    connect(rescanButton_, &QPushButton::clicked, this, &CRDManagerDlg::RescanPorts);
    // activated fires on a user's choice and not on setCurrentIndex, so RescanPorts sets portName_
    // itself when it falls back.
    connect(portList_, &QComboBox::activated, this,
            [this](int index) { portName_ = Local(portList_->itemText(index)); });

    auto* paths = new QGridLayout;
    applicationLabel_ = new QLabel("Select Application Program", this);
    applicationEdit_ = new QLineEdit(this);
    applicationEdit_->setObjectName("applicationPath");
    applicationBrowse_ = new QPushButton("Browse", this);
    databaseLabel_ = new QLabel("Select Input Database File", this);
    databaseEdit_ = new QLineEdit(this);
    databaseEdit_->setObjectName("databasePath");
    databaseBrowse_ = new QPushButton("Browse", this);
    paths->addWidget(applicationLabel_, 0, 0, 1, 2);
    paths->addWidget(applicationEdit_, 1, 0);
    paths->addWidget(applicationBrowse_, 1, 1);
    paths->addWidget(databaseLabel_, 2, 0, 1, 2);
    paths->addWidget(databaseEdit_, 3, 0);
    paths->addWidget(databaseBrowse_, 3, 1);
    layout->addLayout(paths);
    auto browse = [this](QLineEdit* edit) {
        // The dialog opens in the folder of the path already typed; a cancel returns an empty
        // string and leaves the edit as it was.
        const QString chosen = QFileDialog::getOpenFileName(this, {}, QFileInfo(edit->text()).path());
        if (!chosen.isEmpty()) edit->setText(chosen);
    };
    connect(applicationBrowse_, &QPushButton::clicked, this, [this, browse] { browse(applicationEdit_); });
    connect(databaseBrowse_, &QPushButton::clicked, this, [this, browse] { browse(databaseEdit_); });

    auto* pictures = new QHBoxLayout;
    auto picture = [this](QStyle::StandardPixmap pixmap, const QString& text, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setIcon(style()->standardIcon(pixmap));
        b->setIconSize(QSize(48, 48));
        b->setText(text);
        b->setToolTip(tip);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        return b;
    };
    receivePicture_ = picture(QStyle::SP_ArrowDown, "Receive", "Transfer data from Handheld to text file");
    sendPicture_ = picture(QStyle::SP_ArrowUp, "Send", "Transfer data from text file to Handheld");
    connect(receivePicture_, &QToolButton::clicked, this, &CRDManagerDlg::OnReceive);
    connect(sendPicture_, &QToolButton::clicked, this, &CRDManagerDlg::OnSend);
    sendLogBox_ = new QCheckBox("Send LOG to RDX", this);
    pictures->addWidget(receivePicture_);
    pictures->addWidget(sendPicture_);
    pictures->addStretch();
    pictures->addWidget(sendLogBox_);
    layout->addLayout(pictures);

    // The unattended window shows these instead of the paths and the log.
    actionLabel_ = new QLabel(this);
    actionLabel_->setObjectName("action");
    QFont bold = actionLabel_->font();
    bold.setBold(true);
    actionLabel_->setFont(bold);
    fileLabel_ = new QLabel(this);
    fileLabel_->setObjectName("file");
    fileLabel_->setWordWrap(true);
    fileLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName("status");
    for (QLabel* l : {actionLabel_, fileLabel_, statusLabel_}) {
        l->hide();
        layout->addWidget(l);
    }

    progress_ = new QProgressBar(this);
    progress_->setTextVisible(false);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    layout->addWidget(progress_);
    cancelButton_ = new QPushButton("Cancel", this);
    cancelButton_->setObjectName("cancel");
    cancelButton_->setAutoDefault(false);
    cancelButton_->hide();
    // reject goes through done(), which asks before stopping a busy transfer.
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    auto* cancelRow = new QHBoxLayout;
    cancelRow->addStretch();
    cancelRow->addWidget(cancelButton_);
    layout->addLayout(cancelRow);
    logArea_ = new QPlainTextEdit(this);
    logArea_->setObjectName("log");
    logArea_->setReadOnly(true);
    layout->addWidget(logArea_, 1);
    resize(520, 420);
}

// Swaps the operator's controls for the action, file and status labels and the Cancel button;
// called from the constructor for a /nw run.
void CRDManagerDlg::ApplySmallWindowLayout() {
    for (QWidget* w : std::initializer_list<QWidget*>{
             applicationEdit_, logArea_, databaseEdit_, databaseLabel_, applicationLabel_, applicationBrowse_,
             databaseBrowse_, sendPicture_, receivePicture_, sendLogBox_, portList_, rescanButton_})
        w->hide();
    menuBar_->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{actionLabel_, fileLabel_, statusLabel_, cancelButton_})
        w->show();
    statusLabel_->setText("Starting...");
    setMinimumWidth(480);
    resize(480, 170);
    move(200, 200);
    progress_->setFixedHeight(14);
}

void CRDManagerDlg::OnInitDialog() {
    if (noWindow_) watchdog_.start();
    switch (commandLine_.kind) {
        case CommandLine::Kind::Interactive:
            // A failed load clears the port and recreates the folder; SaveConfigAndReport below
            // then writes config.dta, which creates it on a first start.
            if (!LoadConfig(configPath_, settings_)) {
                settings_.portName.clear();
                QDir().mkpath(Local(dataFolder_));
            }
            portName_ = settings_.portName;
            break;
        case CommandLine::Kind::Error:
            // A malformed command line is reported and ends the run without touching the reader.
            ReportMessage(commandLine_.error, "", MessageIcon::Exclamation);
            EndDialog();
            return;
        case CommandLine::Kind::Send:
        case CommandLine::Kind::Receive:
            // A caller's run leaves config.dta as it was: the port, the paths
            // and the options stored are those of the operator's own window.
            StartCommandLine();
            // StartCommandLine may already have ended the run over a bad path; the edits are then
            // left alone.
            if (!ending_) UpdateControls();
            return;
    }
    SaveConfigAndReport();
    // A report in a window-less run ends the dialog, so nothing more is set up then.
    if (ending_) return;
    UpdateControls();
    ShowPortControls();
}

std::string CRDManagerDlg::PortName() const {
    // A command-line run uses the port resolved in StartCommandLine; the operator's run uses its
    // chosen port only with "Use COM" ticked and a port set, else USB: useCom off with "COM3"
    // chosen gives "USB".
    if (commandLineRun_) return portName_;
    return settings_.useCom && !portName_.empty() ? portName_ : "USB";
}

void CRDManagerDlg::StartCommandLine() {
    // Relies on the parsed line holding at least one path for Send and Receive.
    const std::vector<std::string>& p = commandLine_.paths;
    commandLineRun_ = true;
    // The caller's line names no port: a user who chose a COM port for the
    // reader ("Use COM ") keeps it for unattended transfers too.
    RdxSettings stored;
    const bool haveStored = LoadConfig(configPath_, stored);
    portName_ = commandLine_.portName;
    // A stored port counts only when it starts with "COM"; a stored "USB", an unticked option or
    // an unreadable config.dta all give "USB".
    if (portName_.empty())
        portName_ =
            haveStored && stored.useCom && stored.portName.rfind("COM", 0) == 0 ? stored.portName : "USB";
    const bool receive = commandLine_.kind == CommandLine::Kind::Receive;
    actionLabel_->setText(receive ? "Reading the RDX 3000 reader" : "Loading the RDX 3000 reader");
    QString files = (receive ? "Into: " : "Program: ") + Local(p[0]);
    if (!receive && p.size() > 1) files += "\nDatabase: " + Local(p[1]);
    if (!receive && p.size() > 2) files += "\nLOG: " + Local(p[2]);
    fileLabel_->setText(files + "\nPort: " + Local(portName_));
    if (receive) {
        // The received files are named after the path: a folder would put them
        // beside it, in its parent.
        std::error_code ec;
        // A path ending in "/" is refused even when no such folder exists.
        if (std::filesystem::is_directory(p[0], ec) || p[0].back() == '/') {
            ReportMessage("Receive target is a folder, not a file!\r\n" + p[0], "", MessageIcon::Exclamation);
            EndDialog();
            return;
        }
        receivePath_ = p[0];
        // Any kind other than 2 skips the save dialog in StartReceive, so the caller's path is
        // used as given.
        receiveKind_ = 3;
        StartReceive();
        return;
    }
    if (!Readable(p[0])) {
        ReportMessage("Application Program file is unable to open!\r\n" + p[0], "", MessageIcon::Exclamation);
        EndDialog();
        return;
    }
    // The database and the LOG path are checked alike and share one message.
    for (size_t i = 1; i < p.size(); ++i) {
        if (!Readable(p[i])) {
            ReportMessage("User input database is unable to open!", "", MessageIcon::Exclamation);
            EndDialog();
            return;
        }
    }
    settings_.applicationPath = p[0];
    if (p.size() > 1) settings_.databasePath = p[1];
    logPath_ = p.size() > 2 ? p[2] : std::string();
    sendLog_ = p.size() > 2;
    // sourceMode_ takes the number of paths given, where the operator's run uses the named modes.
    sourceMode_ = static_cast<int>(p.size());
    // Fixed here; OnSend clears it so that BuildImage derives it from the application path.
    compiledImagePath_ = ImagePathFor(p[0]);
    StartSend();
}

void CRDManagerDlg::StartSend() {
    receiveKind_ = 0;
    // Reset so UpdateStatus shows no write percentage until BuildImage has set the real size.
    sendSize_ = 0;
    // A link that will not start ends a command-line run; the operator's window stays open for
    // another try.
    if (!link_.StartSend(PortName()) && commandLineRun_ && !ending_) EndDialog();
}

void CRDManagerDlg::StartReceive() {
    // Only the operator's receive asks for a file; a cancel stops before the port is opened.
    if (receiveKind_ == 2 && !ChooseReceiveFile()) return;
    if (!commandLineRun_) {
        // The operator's last output path is remembered and saved before the transfer begins.
        settings_.lastOutputPath = DeriveReceiveFileNames(receivePath_).dump;
        SaveConfigAndReport();
        if (ending_) return;
    }
    if (!link_.StartReceive(PortName()) && commandLineRun_ && !ending_) EndDialog();
}

bool CRDManagerDlg::ChooseReceiveFile() {
    const QString start =
        settings_.lastOutputPath.empty() ? QString() : QFileInfo(Local(settings_.lastOutputPath)).path();
    const QString chosen = QFileDialog::getSaveFileName(
        this, "Save to file", start, "DataBase text file *.txt (*.txt);;CSV file *.csv (*.csv)");
    if (chosen.isEmpty()) return false;
    receivePath_ = Local(chosen);
    return true;
}

void CRDManagerDlg::SaveConfigAndReport() {
    // A caller's run works with the default options and its own paths; none
    // of it is the operator's to keep.
    if (commandLineRun_) return;
    // The port picked in the combo box is stored with the other options.
    settings_.portName = portName_;
    if (!SaveConfig(configPath_, settings_)) {
        ReportWarning(kConfigError, MessageIcon::Stop);
        AppendLog(std::string(kConfigError) + "\r\n");
    }
    ShowPortControls();
}

void CRDManagerDlg::ShowPortControls() {
    // The window-less run has no port controls to show.
    if (noWindow_) return;
    portList_->setVisible(settings_.useCom);
    rescanButton_->setVisible(settings_.useCom);
    // The list is filled the first time "Use COM" shows it empty.
    if (settings_.useCom && portList_->count() == 0) RescanPorts();
}

void CRDManagerDlg::RescanPorts() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    portList_->clear();
    // USB only with a reader's adapter attached; the bare cable a link would
    // also take is not offered.
    if (CSerialPort::UsbReaderAttached(kPortListDescriptions)) portList_->addItem("USB");
    for (const std::string& port : CSerialPort::AvailableComPorts()) portList_->addItem(Local(port));
    QApplication::restoreOverrideCursor();
    // An empty scan leaves portName_ untouched.
    if (portList_->count() == 0) return;
    // The entry shown is the port used.
    int current = portList_->findText(Local(portName_));
    // A port that is no longer listed is replaced by the first entry: "COM7" missing from "USB,
    // COM1" makes portName_ "USB".
    if (current < 0) {
        current = 0;
        portName_ = Local(portList_->itemText(0));
    }
    portList_->setCurrentIndex(current);
}

// Copies the edits into the settings; UpdateControls goes the other way.
void CRDManagerDlg::UpdateFromControls() {
    settings_.applicationPath = Local(applicationEdit_->text());
    settings_.databasePath = Local(databaseEdit_->text());
    sendLog_ = sendLogBox_->isChecked();
}

void CRDManagerDlg::UpdateControls() {
    applicationEdit_->setText(Local(settings_.applicationPath));
    databaseEdit_->setText(Local(settings_.databasePath));
    sendLogBox_->setChecked(sendLog_);
}

void CRDManagerDlg::OnSend() {
    // Every menu and picture action is ignored while a transfer runs.
    if (link_.Busy()) return;
    UpdateFromControls();
    logText_.clear();
    logArea_->clear();
    sourceMode_ = kInteractiveCompile;
    receiveKind_ = 0;
    if (QMessageBox::warning(this, "Warning", "Database in RDX will be rewritten ! Continue ?",
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (settings_.applicationPath.empty()) {
        AppendLog("ERROR: 18 Select application file\r\n");
        return;
    }
    // The database is optional: one that cannot be read just leaves the application to be sent
    // alone.
    const bool database = Readable(settings_.databasePath);
    if (!Readable(settings_.applicationPath)) {
        AppendLog("ERROR: 17 Indicated application file is unable to open.\r\n");
        return;
    }
    sourceMode_ = database ? kApplicationAndDatabase : kApplicationOnly;
    // Cleared so that BuildImage derives the image path from the application path.
    compiledImagePath_.clear();
    logPath_.clear();
    StartSend();
}

void CRDManagerDlg::OnReceive() {
    if (link_.Busy()) return;
    UpdateFromControls();
    logText_.clear();
    logArea_->clear();
    // Kind 2 makes StartReceive ask for the output file.
    receiveKind_ = 2;
    StartReceive();
}

void CRDManagerDlg::OnCompiler() {
    if (link_.Busy()) return;
    UpdateFromControls();
    logText_.clear();
    logArea_->clear();
    CompileRequest r;
    // Compiles without the link, so no memory size is set and no image is sent.
    r.sourceMode = kInteractiveCompile;
    r.sendLog = sendLog_;
    r.removePin = removePin_;
    DataFileLoader loader(TransponderPrefix{settings_.prefixOn, settings_.prefixCharacter});
    const CompileResult c = CompileApplication(r, *this, &loader);
    // The PIN removal chosen in Settings applies to one compile only, whether it succeeds or not.
    removePin_ = false;
    if (c.compiled) AppendLog("Compilation succeed.\r\n");
}

void CRDManagerDlg::OnSettings() {
    CSetting dlg(settings_.prefixOn, settings_.maskOn, settings_.prefixCharacter, settings_.useCom, this);
    if (dlg.exec() != QDialog::Accepted) return;
    const int bits = dlg.OptionBits();
    settings_.prefixOn = bits & CSetting::kPrefixOn;
    settings_.maskOn = bits & CSetting::kMaskOn;
    removePin_ = bits & CSetting::kRemovePin;
    settings_.useCom = bits & CSetting::kUseCom;
    // The character is read only while the prefix is on; a zero character becomes '#', and with
    // the prefix off the stored one is kept.
    if (settings_.prefixOn) {
        const char c = dlg.PrefixCharacter();
        settings_.prefixCharacter = c ? c : '#';
    }
    // Reads the edits first so the typed paths are saved with the new options.
    UpdateFromControls();
    SaveConfigAndReport();
}

void CRDManagerDlg::OnAbout() {
    CAboutDlg about(kSupportedSystems, this);
    about.exec();
}

void CRDManagerDlg::OnTransferEnded(TransferOutcome outcome) {
    // Nothing is left to stop.
    if (stopQuestion_) stopQuestion_->done(QMessageBox::No);
    if (ending_) return;
    // The operator's window stays open after any outcome; it has already seen the link's messages.
    if (!commandLineRun_) return;
    if (outcome == TransferOutcome::Sent || outcome == TransferOutcome::Received) {
        EndDialog();
        return;
    }
    // Every unattended failure ends the run with one message, including those
    // the link only logs.
    if (noWindow_) {
        WriteErrorsAndEnd(FailureText(outcome));
        return;
    }
    // A windowed command-line failure ends here only if a message box was shown; otherwise the
    // window stays open on its log.
    if (failureShown_) EndDialog();
}

int CRDManagerDlg::Report(const std::string& text, const std::string& caption, MessageIcon icon) {
    // In a window-less run every message is a failure: it becomes errors.dat and ends the run,
    // returning 0.
    if (noWindow_) {
        WriteErrorsAndEnd(text);
        return 0;
    }
    // Messages arriving after the end has begun are dropped.
    if (ending_) return 0;
    // Marks that the caller has seen a message, so OnTransferEnded may close the window after a
    // failure.
    if (commandLineRun_) failureShown_ = true;
    // An empty caption shows "RDX"; CR LF line ends are shown as LF.
    QMessageBox box(BoxIcon(icon), caption.empty() ? QString("RDX") : Local(caption),
                    Local(text).replace("\r\n", "\n"), QMessageBox::Ok, this);
    box.exec();
    return QMessageBox::Ok;
}

void CRDManagerDlg::WriteErrorsAndEnd(const std::string& text) {
    if (!noWindow_) return;
    // Only the first failure text is kept; later calls only end the run.
    if (!errorsWritten_) {
        errorsWritten_ = true;
        // A failed write still ends the run: the caller sees no errors.dat then.
        WriteFileAtomically(errorsPath_, text.data(), text.size());
    }
    EndDialog();
}

// What stopping now would leave: a receive leaves the reader unchanged, a send after the erase
// leaves it without a usable program, and a send before the erase leaves it unchanged.
std::string CRDManagerDlg::StateIfStopped() const {
    const TransferProtocol& p = link_.Protocol();
    if (p.Kind() == TransferKind::Receive)
        return "The reader is unchanged: its data is still on it and can be received again. Nothing was "
               "saved.";
    if (p.MemoryErased())
        return "The reader's memory was erased and only partly written: the reader holds no usable "
               "program and must be loaded again.";
    return "The reader is unchanged: it still holds its previous program and data.";
}

std::string CRDManagerDlg::StopQuestion() const {
    const bool receive = link_.Protocol().Kind() == TransferKind::Receive;
    return std::string(receive ? "The reader is being read." : "The reader is being loaded.") +
           "\n\nIf you stop now: " + StateIfStopped() + "\n\nStop the transfer?";
}

bool CRDManagerDlg::ConfirmStop() {
    QMessageBox box(QMessageBox::Question, "RDX Manager", Local(StopQuestion()),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    // Kept while the box is open so UpdateStatus can rewrite its text and the end of the transfer
    // can close it.
    stopQuestion_ = &box;
    // The transfer goes on meanwhile: the question follows what stopping would
    // leave, and closes itself when the transfer ends.
    const int answer = box.exec();
    stopQuestion_ = nullptr;
    // A Yes counts only if the transfer is still running and the run is not already ending.
    return answer == QMessageBox::Yes && !ending_ && link_.Busy();
}

// accept, reject and the window's close all reach this; once ending_ is set it closes without
// asking.
void CRDManagerDlg::done(int result) {
    if (ending_) {
        QDialog::done(result);
        return;
    }
    if (link_.Busy()) {
        if (!ConfirmStop()) return;
        // Taken before the abort, so it describes the reader at the moment the stop was chosen.
        const std::string state = StateIfStopped();
        if (noWindow_) {
            // The caller learns what the reader now holds.
            WriteErrorsAndEnd(std::string(kTransferCanceled) + "\r\n" + state);
            return;
        }
        link_.Abort();
    } else if (noWindow_) {
        // Closed before its transfer started: the caller must not take it for success.
        WriteErrorsAndEnd(kTransferCanceled);
        return;
    }
    QDialog::done(result);
}

void CRDManagerDlg::ShowStatus(const QString& text) {
    // Status text is shown only in the window-less run; identical text is not set again.
    if (!noWindow_ || statusLabel_->text() == text) return;
    statusLabel_->setText(text);
}

void CRDManagerDlg::UpdateStatus() {
    const TransferProtocol& p = link_.Protocol();
    // The open stop question follows the transfer's step while it runs.
    if (stopQuestion_ && p.Busy()) stopQuestion_->setText(Local(StopQuestion()));
    if (!noWindow_ || !p.Busy()) return;
    // A negative progress value counts as 0 bytes done.
    const std::uint32_t done = static_cast<std::uint32_t>(std::max(progressValue_, 0));
    switch (p.CurrentStep()) {
        case Step::Identifying:
            ShowStatus("Connecting to the reader...");
            break;
        case Step::Clock:
            ShowStatus("Setting the reader's date and time...");
            break;
        case Step::Erasing:
            ShowStatus("Erasing the reader's memory...");
            break;
        case Step::Writing:
        case Step::ReadingBack:
            if (p.Kind() == TransferKind::Receive) break;
            // A write before the erase is reported under the clock text.
            if (!p.MemoryErased()) {
                ShowStatus("Setting the reader's date and time...");
            } else if (sendSize_ > 0) {
                // Capped at the total: 5000 of 10240 bytes shows "5 kB of 10 kB (48%)"; the 64-bit
                // product keeps shown×100 from overflowing.
                const std::uint32_t shown = std::min(done, sendSize_);
                ShowStatus(QString("Writing to the reader: %1 of %2 (%3%)")
                               .arg(KiB(shown), KiB(sendSize_))
                               .arg(std::uint64_t(shown) * 100 / sendSize_));
            }
            break;
        case Step::Reading:
            ShowStatus("Reading the reader's memory: " + KiB(done) + " read");
            break;
        default:
            break;
    }
}

void CRDManagerDlg::EndDialog() {
    // Later calls do nothing, so the run ends once however many paths report its end.
    if (ending_) return;
    ending_ = true;
    watchdog_.stop();
    if (stopQuestion_) stopQuestion_->done(QMessageBox::No);
    // Out of the call chain that reported: the link and the compiler finish
    // their step first.
    QTimer::singleShot(0, this, [this] {
        link_.Abort();
        // With ending_ already set, done() closes straight away instead of asking.
        done(QDialog::Accepted);
    });
}

// All three reporting overloads end in Report; ReportWarning only fixes the caption.
int CRDManagerDlg::ReportMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
    return Report(text, caption, icon);
}

int CRDManagerDlg::ReportWarning(const std::string& text, MessageIcon icon) {
    return Report(text, "RDX warning", icon);
}

int CRDManagerDlg::ReportMessage(const std::string& text, const std::string& caption, MessageKind kind) {
    return Report(text, caption, IconOf(kind));
}

void CRDManagerDlg::AppendLog(const std::string& text) {
    // logText_ keeps CR LF for errors.dat, while the log area gets the text without CR.
    logText_ += text;
    logArea_->moveCursor(QTextCursor::End);
    logArea_->insertPlainText(Local(text).remove('\r'));
    // Each line logged counts as progress and restarts the watchdog.
    if (noWindow_ && !ending_) watchdog_.start();
    UpdateStatus();
}

void CRDManagerDlg::SetProgressRange(int low, int high) {
    // A high end below the low end gives an empty range at low.
    progress_->setRange(low, std::max(low, high));
}

void CRDManagerDlg::SetProgress(int position) {
    // The raw position is kept for the status text; the bar gets it clamped to its range.
    progressValue_ = position;
    progress_->setValue(std::clamp(position, progress_->minimum(), progress_->maximum()));
    if (noWindow_ && !ending_) watchdog_.start();
    UpdateStatus();
}

bool CRDManagerDlg::AskOkCancel(const std::string& text, const std::string& caption) {
    // A window-less run cannot ask, so it answers Cancel.
    if (noWindow_) return false;
    return QMessageBox::question(this, Local(caption), Local(text), QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

std::optional<std::string> CRDManagerDlg::ChooseOpenFile(const std::string& filter) {
    // No file can be chosen without a window; an empty choice also gives no file.
    if (noWindow_) return std::nullopt;
    const QString chosen = QFileDialog::getOpenFileName(this, {}, {}, QtFilter(filter));
    if (chosen.isEmpty()) return std::nullopt;
    return Local(chosen);
}

void CRDManagerDlg::CompileFailed() {
    if (!noWindow_) return;
    std::string text = logText_;
    // The log minus its last CR LF becomes errors.dat, so the compiler's messages are the caller's
    // error text.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    WriteErrorsAndEnd(text);
}

FileEncoding CRDManagerDlg::ApplicationEncoding() {
    std::string source;
    // An unreadable application counts as single-byte.
    if (!ReadWholeFile(settings_.applicationPath, source)) return FileEncoding::SingleByte;
    const SourceEncoding e = DetectSourceEncoding(source);
    if (!e.utf16) return FileEncoding::SingleByte;
    // A UTF-16 source whose table is not Japanese is taken as Chinese.
    return e.table == CodeTable::Japanese ? FileEncoding::UnicodeJapanese : FileEncoding::UnicodeChinese;
}

BuiltImage CRDManagerDlg::BuildImage(std::uint32_t memorySize, std::uint8_t osByte) {
    (void)osByte;
    CompileRequest r;
    r.applicationPath = settings_.applicationPath;
    r.databasePath = settings_.databasePath;
    r.logPath = logPath_;
    r.sourceMode = sourceMode_;
    r.sendLog = sendLog_;
    r.memorySize = memorySize;
    r.removePin = removePin_;
    // An empty image path, as set by OnSend, is derived from the application path.
    r.imagePath = compiledImagePath_.empty() ? ImagePathFor(r.applicationPath) : compiledImagePath_;
    DataFileLoader loader(TransponderPrefix{settings_.prefixOn, settings_.prefixCharacter});
    ShowStatus("Compiling the program...");
    // Repainted by hand so the status shows during the compile.
    statusLabel_->repaint();  // the compile holds the event loop
    CompileResult c = CompileApplication(r, *this, &loader);
    removePin_ = false;
    // The status's write total is the compiled data plus the LOG.
    sendSize_ = c.dataEnd() + c.logSize;
    BuiltImage built;
    // A run that began ending during the compile reports the build as failed so that nothing is
    // sent.
    built.ok = c.compiled && !ending_;
    built.applicationEnd = c.dataEnd();
    built.logSize = c.logSize;
    built.image = std::move(c.image);
    return built;
}

int CRDManagerDlg::ConvertReceivedImage(const std::vector<std::uint8_t>& image, std::uint32_t memorySize,
                                        ReaderCharset charset) {
    (void)memorySize;
    ShowStatus("Saving the data read...");
    statusLabel_->repaint();
    ReceiveRequest r;
    r.dataPath = receivePath_;
    r.prefix = TransponderPrefix{settings_.prefixOn, settings_.prefixCharacter};
    // A single-byte reader leaves the request's table as it is; any other Unicode charset but
    // Japanese maps to the Chinese table.
    if (charset == ReaderCharset::UnicodeJapanese)
        r.unicodeTable = CodeTable::Japanese;
    else if (charset != ReaderCharset::SingleByte)
        r.unicodeTable = CodeTable::Chinese;
    return rdx::ConvertReceivedImage(image, r, *this);
}

}  // namespace rdx
