#pragma once
// The register's main window: the sectioned menu, the logo panels, the
// progress gauge and the hidden progress log, the About text and the
// administrator queries, and the way every window is opened.
#include "FtpClient.h"
#include "IMainWindow.h"
#include "uReportCommands.h"
#include "uGlobal.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolBox;

namespace oxr {

class TdmGlobal;
class TfrmMain;
class TDeepCheckRunner;
struct TDeepCheckInput;

// Makes a window with the data module and the main window it reports to.
using TWindowFactory = std::function<std::unique_ptr<QDialog>(TdmGlobal&, IMainWindow&)>;

// One menu item: its section, caption, handler name and hint, and what it
// runs. An item with nothing to run is shown disabled.
struct TMenuRow {
    QString section, caption, handler, hint;
    std::function<void(TfrmMain&)> run;
};
using TMenuTable = std::vector<TMenuRow>;

// A row that opens the factory's window modally and frees it when it closes.
TMenuRow WindowRow(const char* section, const char* caption, const char* handler, TWindowFactory factory,
                   const char* hint = "");
// Every section and item of the register, in menu order.
TMenuTable MainMenuTable();

class TfrmMain : public QMainWindow, public IMainWindow {
    Q_OBJECT
public:
    // Uses dmGlobal when one is installed, else makes (and owns) its own.
    explicit TfrmMain(const TStartOptions& options, TMenuTable menu = MainMenuTable(),
                      QWidget* parent = nullptr);
    ~TfrmMain() override;

    // False when the connection failed and the program must end.
    bool Started() const { return started_; }
    TdmGlobal& DataModule() { return *dm_; }

    const TMenuTable& MenuItems() const { return menu_; }
    QPushButton* MenuButton(const QString& handler) const;

    // Called once, at the first idle moment after start (the start-up checks).
    static std::function<void(TfrmMain&)>& ActivationHook();
    bool ActivationRun() const { return activationRun_; }
    // The start-up checks with the real windows (what the program installs as the hook).
    void Activation();
    // A due deep check on connections of its own, behind the window, with
    // "Restore Database" unavailable until it ends.
    void StartDeepCheck(const TDeepCheckInput& in);
    // A due deep check goes on behind the window until this turns false.
    bool DeepCheckRunning() const;

    // Shows `form` modally with `statHelp` receiving the hints, then frees it.
    void OpenForm(std::unique_ptr<QDialog> form, QLabel* statHelp = nullptr);
    QLabel* HintDisplay() const { return hintDisplay_; }

    // IMainWindow
    void SetHintDisplay(QLabel* panel) override { hintDisplay_ = panel; }
    void ShowHint(const QString& hint) override;
    void SetMenuEnabled(bool enabled) override;
    void SetMenuItemEnabled(const QString& handler, bool enabled) override;
    TSessionSelections& Selections() override { return selections_; }
    QWidget* WindowWidget() override { return this; }
    void SetGaugeVisible(bool visible) override;
    bool GaugeVisible() const override;
    void SetGaugeMaximum(int maximum) override;
    void SetGaugeValue(int value) override;
    int GaugeValue() const override;
    void SetGaugeText(const QString& text) override;
    bool LogVisible() const override;
    void ShowLog(int top, int left, int height, int width) override;
    void HideLog() override;
    void AddLogLine(const QString& line) override;
    void ClearLog() override;
    void RepaintLog() override;
    void Repaint() override;

    // FTP client of the exchange functions; its progress moves the gauge.
    TFtpClient& FtpClient() { return IdFTP1; }

    // The herd selection window for the summaries (modes 4 and 5); tests may
    // put their own in its place.
    std::function<std::optional<TReportSelection>(int Select_What)> SelectHerdForReport;
    // How a text report is opened: the desktop's viewer, unless a test records it.
    static std::function<void(const QString& path)>& OpenTextFileHook();
    // How the user guide is opened: the desktop's browser (false when none
    // could be started), unless a test records it.
    static std::function<bool(const QString& path)>& OpenDocumentHook();
    // Prepares and previews a report (Print and Save as PDF in the preview).
    void RunReport(TRvSystem& rv);

    // Report commands.
    void AnimalSummaryClick();
    void MovementHistoryClick();
    void AnimalMovementHistoryClick();
    void bbrMenuTagReplHist();

    // Menu commands of this unit.
    void bbrMenuUpdateVelmoraStatic();
    void bbrMenuSections3Items1Click();  // Export closed registers
    void bbrMenuExportControl();
    // silent: called at start-up, nothing said when there is nothing to do.
    void bbrMenuCheckProgramUpdates(bool silent = false);
    // The contact form, as the upload commands open it: true when a contact
    // row exists once it has closed. Tests may put their own in its place.
    std::function<bool()> OpenContactForm;
    void bbrMenuSections5Items0Click();  // About
    void bbrMenuSections5Items1Click();  // Admin Query
    void bbrMenuUserGuide();
    void Action1Execute();  // Ctrl+Shift+F2

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(const TStartOptions& options);
    void IdleHandler();
    void buildWindow();
    void buildMenu();
    TReportHooks reportHooks();

    TdmGlobal* dm_ = nullptr;
    std::unique_ptr<TdmGlobal> ownedDm_;
    std::unique_ptr<TDeepCheckRunner> deepCheck_;  // stopped and waited for before the data module goes
    bool started_ = false;
    bool activationRun_ = false;
    QPointer<QLabel> hintDisplay_;
    TMenuTable menu_;
    std::vector<QPushButton*> buttons_;  // one per menu row
    TSessionSelections selections_;
    QStringList params_;
    TFtpClient IdFTP1;
    QToolBox* bbrMenu = nullptr;
    QProgressBar* spSkinGauge1 = nullptr;
    QListWidget* ListBox1 = nullptr;  // hidden progress log
};

}  // namespace oxr
