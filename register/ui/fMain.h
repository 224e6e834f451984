#pragma once
// The register's main window: the sectioned menu, the logo panels, the
// progress gauge and the hidden progress log, the About text and the
// administrator queries, and the way every form is opened.
#include "ExchangeProgress.h"
#include "FtpClient.h"
#include "uGlobal.h"

#include <QDateTime>
#include <QMainWindow>
#include <QLabel>
#include <QPointer>
#include <functional>
#include <vector>

class QDialog;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolBox;

namespace oxr {

class TdmGlobal;

enum TFormState { fsLogin, fsRegister, fsFirstRun };

class TfrmMain : public QMainWindow, public IExchangeProgress {
    Q_OBJECT
public:
    explicit TfrmMain(const TStartOptions& options, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // False when the connection failed and the program must end.
    bool Started() const { return started_; }

    // One menu item: its section, caption, handler name and hint; `run` is
    // empty while the function is not built (the item is then disabled).
    struct MenuItem {
        QString section, caption, handler, hint;
        std::function<void()> run;
        QPushButton* button = nullptr;
    };
    const std::vector<MenuItem>& MenuItems() const { return items_; }
    QPushButton* MenuButton(const QString& handler) const;
    QToolBox* bbrMenu = nullptr;
    void SetMenuEnabled(bool enabled);  // the register window disables it while editing

    // Called once, at the first idle moment after start (the start-up checks).
    static std::function<void(TfrmMain&)>& ActivationHook();
    bool Activation_Run = false;

    // Forms opened from the menu: created by `create`, prepared, shown
    // modally with their help panel receiving hints, then freed.
    void OpenForm(QDialog* form, QLabel* statHelp);
    QLabel* HintDisplay() const { return FHintDisp; }
    void SetHintDisplay(QLabel* panel) { FHintDisp = panel; }
    void ShowHint(const QString& hint);

    // Long functions report through these.
    QProgressBar* spSkinGauge1 = nullptr;
    QListWidget* ListBox1 = nullptr;  // hidden progress log

    // FTP client of the exchange functions; its progress moves the gauge.
    TFtpClient IdFTP1;

    // Gauge and progress log for the exchange functions.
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

    // Menu commands of this unit.
    void bbrMenuUpdateVelmoraStatic();
    void bbrMenuSections5Items0Click();  // About
    void bbrMenuSections5Items1Click();  // Admin Query
    void Action1Execute();               // Ctrl+Shift+F2

    // State of the window (selections other forms hand back and forth).
    QString FilNam;
    bool FLoggedIn = false;
    TFormState FFormState = fsLogin;
    int New_Herd = -1;
    unsigned char ReportToPrint = 0;
    bool ImportFromExcel = true;
    bool Extended_Prep = false, Fast_Prep = false, All_Sections = false, NCA_prep = false, Nine_Digit = false;
    int SiuNo = -1, SortOrder = -1, Selected_Siu = -1, Select_What = -1, Convert_SIU = -1;
    QDateTime From_Date, To_Date;
    QString Report_Selection, Drive;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(const TStartOptions& options);
    void IdleHandler();
    void InitForm();
    void SetLoggedIn(bool value);
    void buildWindow();
    void buildMenu();

    bool started_ = false;
    bool ownsDataModule_ = false;
    QPointer<QLabel> FHintDisp;
    std::vector<MenuItem> items_;
};

extern TfrmMain* frmMain;

}  // namespace oxr
