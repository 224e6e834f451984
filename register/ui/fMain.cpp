/*
 * The register's main window: it builds a sectioned menu from a table of rows, draws three logo
 * panels, and gives long-running functions a gauge and a floating log list through its progress
 * methods. At construction it takes or creates the global data module, opens the connection,
 * upgrades the schema, and schedules the start-up checks for the first pass of the event loop
 * through a replaceable hook. A deep check can run behind the window on its own thread, and the
 * restore item stays disabled until it finishes. Dialogs, reports, file opening and the start-up
 * checks go through hooks and function objects, so callers can replace them.
 */
#include "fMain.h"

#include "AdminQuery.h"
#include "Dialogs.h"
#include "QtDialogs.h"
#include "dGlobal.h"
#include "fAnimalClass.h"
#include "fImportDataMars.h"
#include "fApplyTags.h"
#include "fImportRegistrations.h"
#include "ContactDetails.h"
#include "fHerdSelect.h"
#include "fMainReader.h"
#include "ReaderTransfer.h"
#include "fMemberDetail.h"
#include "fRegisterTags.h"
#include "fActiveAnimals.h"
#include "fRegisters.h"
#include "fRestoreDB.h"
#include "fSelectSB.h"
#include "fSiuCamps.h"
#include "InstallLayout.h"
#include "uActivation.h"
#include "uGlobFunc.h"
#include "uProgramUpdate.h"
#include "Schemas.h"
#include "uSchemaUpgrade.h"
#include "fReportPreview.h"
#include "uStaticUpdate.h"
#include "uUpload.h"
#include "uVersion.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QUrl>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBox>
#include <QVBoxLayout>

namespace oxr {

namespace {

// The three logo panels are drawn, so the program needs no picture files.
QPixmap logo(int kind, QSize size) {
    // `kind` indexes the three-entry colour and caption arrays, so only 0, 1 and 2 are meaningful,
    // and buildWindow passes exactly those. The gradient fill below covers the whole pixmap, so
    // its uninitialised content never shows.
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor top[] = {QColor(46, 112, 64), QColor(196, 150, 60), QColor(52, 88, 140)};
    const QColor bottom[] = {QColor(24, 64, 36), QColor(120, 84, 30), QColor(24, 44, 80)};
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, top[kind]);
    g.setColorAt(1, bottom[kind]);
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 210));
    // The centre is lifted 10 pixels to leave room for the caption strip along the bottom. For the
    // 170 by 200 panels, cx = 85 and cy = 90.
    const int cx = size.width() / 2, cy = size.height() / 2 - 10;
    if (kind == 0) {  // an ear tag
        QPainterPath tag;
        tag.addRoundedRect(cx - 34, cy - 40, 68, 80, 14, 14);
        p.drawPath(tag);
        // The hole is drawn in the panel's top colour, so it looks punched through the white tag.
        p.setBrush(top[0]);
        p.drawEllipse(QPoint(cx, cy - 26), 7, 7);
    } else if (kind == 1) {  // a barn
        QPolygon roof({QPoint(cx - 50, cy), QPoint(cx, cy - 40), QPoint(cx + 50, cy)});
        p.drawPolygon(roof);
        p.drawRect(cx - 40, cy, 80, 40);
        p.setBrush(top[1]);
        p.drawRect(cx - 12, cy + 12, 24, 28);
    } else {  // a handheld reader
        p.drawRoundedRect(cx - 22, cy - 44, 44, 88, 10, 10);
        p.setBrush(top[2]);
        p.drawRect(cx - 15, cy - 34, 30, 26);
        // A 3 by 3 keypad of dots at x offsets -10, 0 and +10 from the centre, with rows at cy+4,
        // cy+14 and cy+24.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) p.drawEllipse(QPoint(cx - 10 + c * 10, cy + 4 + r * 10), 3, 3);
    }
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPointSize(11);
    p.setFont(f);
    const char* captions[] = {"Identification", "Movements", "RDX 3000 Reader"};
    // The caption box starts 34 pixels above the bottom and is 28 tall. On a 200-high panel it
    // spans y 166 to 194.
    p.drawText(QRect(0, size.height() - 34, size.width(), 28), Qt::AlignCenter,
               QString::fromLatin1(captions[kind]));
    return pm;
}

}  // namespace

// A function-local static, so the hook exists before any window is built. main sets it before
// constructing the window. While it is unset, IdleHandler runs no start-up checks at all.
std::function<void(TfrmMain&)>& TfrmMain::ActivationHook() {
    static std::function<void(TfrmMain&)> hook;
    return hook;
}

// The window flags list title, system menu, minimise and close only, so the window offers no
// maximise button.
TfrmMain::TfrmMain(const TStartOptions& options, TMenuTable menu, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      menu_(std::move(menu)) {
    // This fallback is used only when no dialogs are installed yet. Being static, it outlives the
    // window, so the pointer handed to SetDialogs stays valid.
    static QtDialogs qtDialogs;
    if (!InstalledDialogs()) SetDialogs(&qtDialogs);
    setWindowTitle(QStringLiteral("Herdvane 2"));
    // Each progress report of a transfer moves the window's gauge. It then handles pending
    // non-input events so the window repaints, while clicks and keys wait until the transfer ends.
    IdFTP1.OnWork = [this](qint64 bytes) {
        IdFTP1Work(*this, bytes);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // buildWindow comes first: FormCreate centres the window using the size set by resize(900,
    // 600), and the menu buttons must exist before any start-up code enables or disables them.
    buildWindow();
    FormCreate(options);
}

// The runner goes first: destroying it stops the check and waits for its thread, so the check
// never touches the window or the data module afterwards. dmGlobal is cleared only if it still
// points at the module this window created, so a module installed by others is left alone.
TfrmMain::~TfrmMain() {
    deepCheck_.reset();
    qApp->removeEventFilter(this);
    if (ownedDm_ && dmGlobal == ownedDm_.get()) dmGlobal = nullptr;
}

void TfrmMain::buildWindow() {
    auto* central = new QWidget(this);
    auto* outer = new QHBoxLayout(central);

    // The sectioned menu on the left.
    auto* menuPanel = new QWidget(central);
    auto* menuLayout = new QVBoxLayout(menuPanel);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    auto* menuCaption = new QLabel(QStringLiteral("Main Menu"), menuPanel);
    QFont bold = menuCaption->font();
    bold.setBold(true);
    menuCaption->setFont(bold);
    menuCaption->setAlignment(Qt::AlignCenter);
    bbrMenu = new QToolBox(menuPanel);
    bbrMenu->setObjectName(QStringLiteral("bbrMenu"));
    bbrMenu->setStyleSheet(QStringLiteral("QToolBox::tab { font-weight: bold; }"));
    menuLayout->addWidget(menuCaption);
    menuLayout->addWidget(bbrMenu, 1);
    // A fixed width keeps the menu column steady while the right side takes all extra space
    // (stretch 1 below).
    menuPanel->setFixedWidth(330);
    outer->addWidget(menuPanel);

    // Logos and the gauge on the right.
    auto* right = new QVBoxLayout();
    auto* logos = new QHBoxLayout();
    for (int k = 0; k < 3; ++k) {
        auto* panel = new QLabel(central);
        panel->setObjectName(QStringLiteral("imgLogo%1").arg(k + 1));
        panel->setPixmap(logo(k, QSize(170, 200)));
        panel->setFrameShape(QFrame::StyledPanel);
        logos->addWidget(panel);
    }
    right->addLayout(logos);
    right->addStretch(1);
    spSkinGauge1 = new QProgressBar(central);
    spSkinGauge1->setObjectName(QStringLiteral("spSkinGauge1"));
    spSkinGauge1->setValue(0);
    spSkinGauge1->hide();  // shown by the functions that move it
    right->addWidget(spSkinGauge1);
    ListBox1 = new QListWidget(central);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // ListBox1 is a child of the central widget but not in any layout. ShowLog places it with
    // absolute geometry over the other widgets.
    ListBox1->hide();  // outside the layout: shown at the place a function asks for
    outer->addLayout(right, 1);
    setCentralWidget(central);
    resize(900, 600);

    // Administrator shortcut.
    auto* action1 = new QAction(QStringLiteral("RunAdminSQL"), this);
    action1->setObjectName(QStringLiteral("Action1"));
    action1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F2));
    // As an application shortcut, Ctrl+Shift+F2 fires while any window of the program has focus,
    // including modal windows opened by OpenForm.
    action1->setShortcutContext(Qt::ApplicationShortcut);
    connect(action1, &QAction::triggered, this, &TfrmMain::Action1Execute);
    addAction(action1);

    // buildMenu fills bbrMenu, so it must run after the tool box is created above.
    buildMenu();
}

// Turns a window factory into a menu action. When clicked, the action builds the window on the
// main window's data module, with the main window as its IMainWindow, and runs it modally through
// OpenForm. The factory is moved into the action.
TMenuRow WindowRow(const char* section, const char* caption, const char* handler, TWindowFactory factory,
                   const char* hint) {
    return {QString::fromUtf8(section), QString::fromUtf8(caption), QString::fromUtf8(handler),
            QString::fromUtf8(hint),
            [factory = std::move(factory)](TfrmMain& m) { m.OpenForm(factory(m.DataModule(), m)); }};
}

// Row order decides the pages. buildMenu starts a new page whenever a row's section differs from
// the previous row's, so each section's rows must stay together. A section name repeated later
// would produce a second page with the same title.
TMenuTable MainMenuTable() {
    TMenuTable t;
    // A row added without `run` becomes a disabled button in buildMenu.
    auto item = [&](const char* section, const char* caption, const char* handler,
                    std::function<void(TfrmMain&)> run = {}, const char* hint = "") {
        t.push_back({QString::fromUtf8(section), QString::fromUtf8(caption), QString::fromUtf8(handler),
                     QString::fromUtf8(hint), std::move(run)});
    };
    // Sections and items in menu order.
    auto registers = [&](const char* caption, const char* handler, const char* type) {
        t.push_back(WindowRow("Registers", caption, handler, [type](TdmGlobal& dm, IMainWindow& m) {
            return std::make_unique<TfrmRegister>(dm, QString::fromLatin1(type), &m);
        }));
    };
    registers("Arrival", "bbrMenuSections0Items0Click", "A");
    registers("Departure", "bbrMenuSections0Items1Click", "D");
    registers("Termination", "bbrMenuSections0Items2Click", "T");
    item("Registers", "Tag Replacement History", "bbrMenuTagReplHist",
         [](TfrmMain& m) { m.bbrMenuTagReplHist(); });
    t.push_back(
        WindowRow("Tags and Animals", "Active Animals", "bbrMenuSections1Items0Click",
                  [](TdmGlobal& dm, IMainWindow& m) { return std::make_unique<TfrmActiveAnimals>(dm, &m); }));
    t.push_back(
        WindowRow("Tags and Animals", "Register New Tags", "bbrMenuSections1Items2Click",
                  [](TdmGlobal& dm, IMainWindow& m) { return std::make_unique<TfrmRegisterTags>(dm, &m); }));
    t.push_back(
        WindowRow("Tags and Animals", "Apply Tags", "bbrMenuApplyTags",
                  [](TdmGlobal& dm, IMainWindow& m) { return std::make_unique<TfrmApplyTags>(dm, &m); }));
    t.push_back(WindowRow("Tags and Animals", "Import from Excel", "bbrMenuSections1Items3Click",
                          [](TdmGlobal& dm, IMainWindow& m) {
                              return std::make_unique<TfrmImportRegistrations>(dm, &m, true);
                          }));
    // The reader commands open the selection window themselves, parented by the main window.
    auto herdSelect = [](TfrmMain& m) -> TRunHerdSelect {
        return [&m](int Select_What, const THerdSelectInput& input) {
            // Each call builds a fresh modal selection window on the stack. Its result is read
            // after exec returns, before the window is destroyed.
            TfrmHerdSelect w(m.DataModule(), Select_What, input, m.WindowWidget());
            w.exec();
            return w.Result();
        };
    };
    item(
        "Prepare RDX 3000 Reader", "Prepare RDX for Animal Observations ", "bbrMenuPrepRDXRegistrations",
        [herdSelect](TfrmMain& m) { bbrMenuPrepRDXRegistrations(m.DataModule(), m, herdSelect(m), Date()); });
    item("Prepare RDX 3000 Reader", "Prepare RDX for capture of Departure Regsiters",
         "bbrMenuPrepRDXDeptRegisters", [](TfrmMain& m) { bbrMenuPrepRDXDeptRegisters(m.DataModule(), m); });
    item("Prepare RDX 3000 Reader", "Prepare RDX for capture of Arrival Registers",
         "bbrMenuPrepRDXArrRegisters",
         [herdSelect](TfrmMain& m) { bbrMenuPrepRDXArrRegisters(m.DataModule(), m, herdSelect(m)); });
    t.push_back(WindowRow("Import from RDX 3000 Reader", "Import Animal Observations from RDX",
                          "bbrMenuIportNewAnimals", [](TdmGlobal& dm, IMainWindow& m) {
                              return std::make_unique<TfrmImportRegistrations>(dm, &m, false);
                          }));
    item("Import from RDX 3000 Reader", "Import Departure Register from RDX", "bbrMenuIportNewRegisters",
         [](TfrmMain& m) { RunRegisterImport(m.DataModule(), m, true); });
    item("Import from RDX 3000 Reader", "Import Arrival Registers from RDX", "bbrMenuIportArrivalRegisters",
         [](TfrmMain& m) { RunRegisterImport(m.DataModule(), m, false); });
    // Whatever window the import function returns is run by OpenForm, which does nothing when it
    // gets none.
    t.push_back(WindowRow("Import from Datamars Reader", "DataMars Livestock ID RFID Reader",
                          "MenuImportFromDataMars",
                          [](TdmGlobal& dm, IMainWindow& m) { return MenuImportFromDataMars(dm, m); }));
    item("Update and Export", "Update Static/Lookup Database from Velmora", "bbrMenuUpdateVelmoraStatic",
         [](TfrmMain& m) { m.bbrMenuUpdateVelmoraStatic(); });
    item("Update and Export", "Export closed Arrivals, Departures, Terminations",
         "bbrMenuSections3Items1Click", [](TfrmMain& m) { m.bbrMenuSections3Items1Click(); });
    item(
        "Update and Export", "Request Recon , Exp Registrations, Replacements", "bbrMenuExportControl",
        [](TfrmMain& m) { m.bbrMenuExportControl(); },
        "Register New Tags, do Tag Replacements and do a full reconsiliation between OXR and Velmora");
    item("Update and Export", "Check for Program Updates", "bbrMenuCheckProgramUpdates",
         [](TfrmMain& m) { m.bbrMenuCheckProgramUpdates(); });
    t.push_back(
        WindowRow("Setup", "Link Livestock Keeper", "bbrMenuSections2Items0Click",
                  [](TdmGlobal& dm, IMainWindow& m) { return std::make_unique<TfrmSelectSB>(dm, &m); }));
    t.push_back(
        WindowRow("Setup", "Herd Maintenance", "bbrMenuSections2Items1Click",
                  [](TdmGlobal& dm, IMainWindow& m) { return std::make_unique<TfrmSiuCamps>(dm, &m); }));
    t.push_back(
        WindowRow("Setup", "Animal Class Maintenance", "bbrMenuSections2Items2Click",
                  [](TdmGlobal& dm, IMainWindow& m) { return std::make_unique<TfrmAnimalClass>(dm, &m); }));
    t.push_back(
        WindowRow("Setup", "Contact Detail", "bbrMenuMemberDetail",
                  [](TdmGlobal& dm, IMainWindow& m) { return std::make_unique<TfrmMemberdetail>(dm, &m); }));
    item("Backup and Restore", "Backup Database", "bbrMenuSections4Items0Click",
         [](TfrmMain& m) { oxr::bbrMenuSections4Items0Click(m.DataModule().SQLMain); });
    t.push_back(WindowRow("Backup and Restore", "Restore Database", "bbrMenuSections4Items1Click",
                          [](TdmGlobal& dm, IMainWindow& m) {
                              return std::make_unique<TfrmRestoreDB>(dm, &m, QStringLiteral(".BCK*"));
                          }));
    item("Reports", "Animal Summary", "AnimalSummaryClick", [](TfrmMain& m) { m.AnimalSummaryClick(); });
    item("Reports", "Register Summary", "MovementHistoryClick",
         [](TfrmMain& m) { m.MovementHistoryClick(); });
    item("Reports", "Animal Movement History", "AnimalMovementHistoryClick",
         [](TfrmMain& m) { m.AnimalMovementHistoryClick(); });
    item("Help", "About", "bbrMenuSections5Items0Click",
         [](TfrmMain& m) { m.bbrMenuSections5Items0Click(); });
    item("Help", "Admin Query", "bbrMenuSections5Items1Click",
         [](TfrmMain& m) { m.bbrMenuSections5Items1Click(); });
    item(
        "Help", "User Guide", "bbrMenuUserGuide", [](TfrmMain& m) { m.bbrMenuUserGuide(); },
        "The clerk's guide to the daily tasks, in the web browser");
    return t;
}

// The default makes the path absolute against the current folder before opening it with the
// desktop's handler, so relative log names resolve in the data folder set at start. The hook is
// replaceable, or can be cleared to open nothing.
std::function<void(const QString&)>& TfrmMain::OpenTextFileHook() {
    static std::function<void(const QString&)> hook = [](const QString& path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    };
    return hook;
}

// Unlike the text-file hook, this one reports whether the desktop could open the file.
// bbrMenuUserGuide uses that result to tell the user where the guide is.
std::function<bool(const QString&)>& TfrmMain::OpenDocumentHook() {
    static std::function<bool(const QString&)> hook = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return hook;
}

void TfrmMain::RunReport(TRvSystem& rv) {
    ShowReportPreview(rv, this);
}

// Every call builds fresh hooks. SelectHerd looks SelectHerdForReport up at the time of use, so
// replacing it later takes effect. When it is unset the report sees nullopt, just as if the user
// had cancelled. OpenTextFile does nothing while the static hook is cleared.
TReportHooks TfrmMain::reportHooks() {
    TReportHooks h;
    h.SelectHerd = [this](int mode) -> std::optional<TReportSelection> {
        if (!SelectHerdForReport) return std::nullopt;
        return SelectHerdForReport(mode);
    };
    h.RunReport = [this](TRvSystem& rv) { RunReport(rv); };
    h.OpenTextFile = [](const QString& path) {
        if (OpenTextFileHook()) OpenTextFileHook()(path);
    };
    return h;
}

void TfrmMain::AnimalSummaryClick() {
    oxr::AnimalSummaryClick(DataModule(), reportHooks());
}
void TfrmMain::MovementHistoryClick() {
    oxr::MovementHistoryClick(DataModule(), reportHooks());
}
void TfrmMain::AnimalMovementHistoryClick() {
    oxr::AnimalMovementHistoryClick(DataModule(), reportHooks());
}
void TfrmMain::bbrMenuTagReplHist() {
    oxr::bbrMenuTagReplHist(DataModule(), reportHooks());
}

// One button is pushed per row in menu order, so buttons_[i] always belongs to menu_[i].
// MenuButton and SetMenuItemEnabled rely on that pairing. The stretch added when a page closes
// keeps its buttons at the top.
void TfrmMain::buildMenu() {
    QWidget* page = nullptr;
    QVBoxLayout* layout = nullptr;
    QString current;
    for (const TMenuRow& it : menu_) {
        if (it.section != current) {
            if (layout) layout->addStretch(1);
            page = new QWidget(bbrMenu);
            layout = new QVBoxLayout(page);
            layout->setSpacing(2);
            bbrMenu->addItem(page, it.section);
            current = it.section;
        }
        auto* b = new QPushButton(it.caption, page);
        // The handler name becomes the button's object name, which lets callers find a menu button
        // by name.
        b->setObjectName(it.handler);
        b->setFixedHeight(30);
        b->setFlat(true);
        b->setStyleSheet(QStringLiteral("text-align: left; padding-left: 8px;"));
        if (!it.hint.isEmpty()) {
            b->setToolTip(it.hint);
            b->setStatusTip(it.hint);
        }
        if (it.run) {
            // The action is copied into the connection, so the button keeps working regardless of
            // what happens to its row afterwards.
            connect(b, &QPushButton::clicked, this, [this, run = it.run] { run(*this); });
        } else {
            // Rows without an action show a disabled button. Its tooltip is the row's hint if it
            // has one, otherwise a not-available note.
            b->setEnabled(false);
            b->setToolTip(it.hint.isEmpty() ? QStringLiteral("Not available in this version") : it.hint);
        }
        buttons_.push_back(b);
        layout->addWidget(b);
    }
    if (layout) layout->addStretch(1);
}

// Only the first row with a matching handler counts, so a duplicate handler name reaches only the
// first button. An unknown name gives nullptr.
QPushButton* TfrmMain::MenuButton(const QString& handler) const {
    for (size_t i = 0; i < menu_.size(); ++i)
        if (menu_[i].handler == handler) return buttons_[i];
    return nullptr;
}

// This disables the whole tool box, section tabs included, not just the buttons.
void TfrmMain::SetMenuEnabled(bool enabled) {
    bbrMenu->setEnabled(enabled);
}

// This touches every row carrying the handler name. A row without an action stays disabled even
// when `enabled` is true.
void TfrmMain::SetMenuItemEnabled(const QString& handler, bool enabled) {
    for (size_t i = 0; i < menu_.size(); ++i)
        if (menu_[i].handler == handler) buttons_[i]->setEnabled(enabled && menu_[i].run);
}

void TfrmMain::FormCreate(const TStartOptions& options) {
    // The start-up checks run at the first idle moment after the connection.
    QTimer::singleShot(0, this, &TfrmMain::IdleHandler);
    // A data module already installed globally is reused. Only when there is none does the window
    // create one and own it.
    if (!dmGlobal) {
        ownedDm_ = std::make_unique<TdmGlobal>();
        dmGlobal = ownedDm_.get();
    }
    dm_ = dmGlobal;
    // A cancelled selection gives nullopt. Otherwise the selection window's conversion, selection
    // and date range pass into the report selection unchanged.
    SelectHerdForReport = [this](int mode) -> std::optional<TReportSelection> {
        TfrmHerdSelect w(*dm_, mode, {}, this);
        w.exec();
        const THerdSelectResult r = w.Result();
        if (!r.ok) return std::nullopt;
        return TReportSelection{r.Convert_SIU, r.Report_Selection, r.From_Date, r.To_Date};
    };
    params_ = options.params;
    // The contact window runs modally. ContactRowExists is asked only after it closes, so the
    // caller learns whether contact details exist now.
    OpenContactForm = [this] {
        OpenForm(std::make_unique<TfrmMemberdetail>(*dm_, this));
        return ContactRowExists(*dm_);
    };
    started_ = StartConnection(options, *dm_);
    // An existing register database gets what this version adds to it; a
    // database it cannot read shows itself at the first use.
    if (started_) {
        UpgradeSysAddrOxrKey(dm_->SQLMain);
        try {
            UpgradeRegisterDatabase(dm_->SQLMain);
        } catch (const FbError&) {}
    }
    // The quit is queued, so it takes effect only once an event loop runs.
    if (!started_) QMetaObject::invokeMethod(qApp, "quit", Qt::QueuedConnection);

    // Hints of every window come to the open window's panel.
    qApp->installEventFilter(this);
    // The window is centred in the primary screen's available area. Without a screen it keeps its
    // position.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TfrmMain::IdleHandler() {
    if (activationRun_ || !started_) return;
    // The flag is set before the checks run, so an event they process cannot call this handler a
    // second time.
    activationRun_ = true;  // before the call: the checks may process events
    if (auto& hook = ActivationHook()) hook(*this);
}

// Each hook the start-up checks need is bound to this window. Terminate goes through close(), so
// closeEvent can refuse it while the reader manager runs. Database errors from the checks are
// shown to the user, and other exceptions propagate.
void TfrmMain::Activation() {
    TActivationInput in{*dm_, *this};
    in.params = params_;
    in.programFolder = QCoreApplication::applicationDirPath();
    // Passing true asks for a silent check, unlike the menu item, which calls it with its default.
    in.CheckProgramUpdates = [this] { bbrMenuCheckProgramUpdates(true); };
    in.OpenContactForm = [this] { OpenForm(std::make_unique<TfrmMemberdetail>(*dm_, this)); };
    in.OpenKeeperForm = [this] { OpenForm(std::make_unique<TfrmSelectSB>(*dm_, this)); };
    in.OpenAnimalClassForm = [this] { OpenForm(std::make_unique<TfrmAnimalClass>(*dm_, this)); };
    in.OpenFile = [](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };
    in.Terminate = [this] { close(); };
    in.StartDeepCheck = [this](const TDeepCheckInput& d) { StartDeepCheck(d); };
    in.SelectHerd = [this](int Select_What, const THerdSelectInput& input) {
        TfrmHerdSelect w(*dm_, Select_What, input, this);
        w.exec();
        return w.Result();
    };
    try {
        oxr::Activation(in);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
}

// The check reads every animal and backs the register up first: at a large
// register that takes minutes, so it runs on connections of its own while
// the user works. A restore would take the file from under it.
void TfrmMain::StartDeepCheck(const TDeepCheckInput& in) {
    // The restore button is found by its handler name. It stays disabled until the done callback
    // re-enables it, after the check's log files and messages are handled.
    const QString restore = QStringLiteral("bbrMenuSections4Items1Click");
    SetMenuItemEnabled(restore, false);
    // Assigning a new runner destroys any previous one, which stops that check and waits for it.
    deepCheck_ =
        std::make_unique<TDeepCheckRunner>(in, *this, this, [this, restore](const TDeepCheckResult& r) {
            FinishDeepCheck(
                r, *this, [](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); });
            SetMenuItemEnabled(restore, true);
        });
}

// False when no check was ever started, and also once the runner's check has ended.
bool TfrmMain::DeepCheckRunning() const {
    return deepCheck_ && deepCheck_->Running();
}

// The filter only watches: each event still goes on to the base class, so no window loses its
// status tips.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::StatusTip) ShowHint(static_cast<QStatusTipEvent*>(event)->tip());
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::ShowHint(const QString& hint) {
    if (hintDisplay_) hintDisplay_->setText(hint);
}

// While the form is open, hints go to its "statHelp" label unless the caller passes another label.
// An exception escaping exec is shown as an error rather than ending the program. hintDisplay_ is
// cleared once the form is gone, so later hints are not written to a deleted label.
void TfrmMain::OpenForm(std::unique_ptr<QDialog> form, QLabel* statHelp) {
    if (!form) return;
    if (!statHelp) statHelp = form->findChild<QLabel*>(QStringLiteral("statHelp"));
    hintDisplay_ = statHelp;
    try {
        form->exec();
    } catch (const std::exception& e) {
        Dialogs().Error(QString::fromUtf8(e.what()));
    }
    form.reset();
    hintDisplay_ = nullptr;
}

// While the reader manager runs, the close is refused with a message. Otherwise the close is
// accepted and a queued quit ends app.exec in main.
void TfrmMain::closeEvent(QCloseEvent* event) {
    // Ending now would leave the reader manager running on its own, its
    // result never read.
    if (ReaderManagerRunning()) {
        event->ignore();
        Dialogs().MessageDlg(ReaderManagerRunningMessage(), MsgType::Information, mbOK);
        return;
    }
    event->accept();
    QMetaObject::invokeMethod(qApp, "quit", Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Gauge and progress log

void TfrmMain::SetGaugeVisible(bool visible) {
    spSkinGauge1->setVisible(visible);
}
bool TfrmMain::GaugeVisible() const {
    return spSkinGauge1->isVisible();
}
void TfrmMain::SetGaugeMaximum(int maximum) {
    spSkinGauge1->setMaximum(maximum);
}
void TfrmMain::SetGaugeValue(int value) {
    spSkinGauge1->setValue(value);
}
int TfrmMain::GaugeValue() const {
    return spSkinGauge1->value();
}

// The text replaces the gauge's percentage display and is made visible even if a style would hide
// it.
void TfrmMain::SetGaugeText(const QString& text) {
    spSkinGauge1->setFormat(text);
    spSkinGauge1->setTextVisible(true);
}

bool TfrmMain::LogVisible() const {
    return ListBox1->isVisible();
}

// Arguments come as top, left, height, width. QWidget::setGeometry wants left, top, width, height,
// hence the reordering. raise puts the list above the logos and gauge.
void TfrmMain::ShowLog(int top, int left, int height, int width) {
    ListBox1->setGeometry(left, top, width, height);
    ListBox1->show();
    ListBox1->raise();
}

void TfrmMain::HideLog() {
    ListBox1->hide();
}
// Scrolling after each line keeps the newest entry in view.
void TfrmMain::AddLogLine(const QString& line) {
    ListBox1->addItem(line);
    ListBox1->scrollToBottom();
}
void TfrmMain::ClearLog() {
    ListBox1->clear();
}
void TfrmMain::RepaintLog() {
    ListBox1->repaint();
}

// Repaints immediately, then handles pending events apart from user input, so the window stays
// drawn during long work without taking clicks or keys.
void TfrmMain::Repaint() {
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// ---------------------------------------------------------------------------
// Update and Export section

void TfrmMain::bbrMenuUpdateVelmoraStatic() {
    oxr::bbrMenuUpdateVelmoraStatic(*dm_, *this, IdFTP1);
}

void TfrmMain::bbrMenuSections3Items1Click() {
    oxr::bbrMenuSections3Items1Click({*dm_, *this, IdFTP1, OpenContactForm});
}

void TfrmMain::bbrMenuExportControl() {
    oxr::bbrMenuExportControl({*dm_, *this, IdFTP1, OpenContactForm});
}

// A true result means an upgrade is under way: the window closes so the new program can take this
// one's place. closeEvent can still refuse the close while the reader manager runs.
void TfrmMain::bbrMenuCheckProgramUpdates(bool silent) {
    TProgramUpdateInput in{*this, IdFTP1};
    in.silent = silent;
    in.programFile = QCoreApplication::applicationFilePath();
    in.registerPid = QCoreApplication::applicationPid();
    in.upgradeProgram = HelperProgram(QStringLiteral("oxr2-upgrade"));
    // The new program takes this one's place once it has ended.
    if (oxr::bbrMenuCheckProgramUpdates(in)) close();
}

// ---------------------------------------------------------------------------
// Help section

void TfrmMain::bbrMenuSections5Items0Click() {
    Dialogs().MessageDlg(Get_Version(*dm_, false), MsgType::Information, mbOK);
}

void TfrmMain::bbrMenuUserGuide() {
    const QString guide = UserGuideFile();
    // Checking for the file first gives a clearer message than a failed open would, and names the
    // path the program looked for.
    if (!QFileInfo::exists(guide)) {
        Dialogs().Warning(QStringLiteral("The user guide was not found:\r\n") + guide);
        return;
    }
    if (!OpenDocumentHook()(guide))
        Dialogs().Information(
            QStringLiteral("No web browser could be started. The user guide is the file\r\n") + guide);
}

// The menu item and the Ctrl+Shift+F2 shortcut below share RunAdminQuery. They differ only in the
// name, the failure message and the final flag, which is false for the shortcut.
void TfrmMain::bbrMenuSections5Items1Click() {
    RunAdminQuery(dm_->SQLMain, {QStringLiteral("SQLQ"), QStringLiteral("Query have failed!!!"), true});
}

void TfrmMain::Action1Execute() {
    RunAdminQuery(dm_->SQLMain, {QStringLiteral("USQLQ"), QStringLiteral("Query have failed"), false});
}

}  // namespace oxr
