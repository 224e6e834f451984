/*
 * Lists the active animals of a keeper and establishment, with filters, the shown animal's detail
 * and history, exports, a printed list, batch changes of breed, class and herd, and moves onto
 * open registers. The filter boxes cascade: a keeper fills its establishments, an establishment
 * fills stock brands, herds and detail keepers, a herd fills classes, and each step ends in
 * BuildList, which queries only when ListBuildNeeded finds a reason. filling_ holds back the
 * change handlers while boxes are filled by program, and checking_ keeps field checks from
 * nesting. Adding, modifying, batch changes and moves go through maintenance_, whose results
 * decide whether edit mode ends and the list is built again.
 */
#include "fActiveAnimals.h"

#include "Dialogs.h"
#include "HerdLists.h"
#include "IMainWindow.h"
#include "ManagementTables.h"
#include "RegisterData.h"
#include "TRvSystem.h"
#include "dGlobal.h"
#include "fHerdSelect.h"
#include "fReportPreview.h"
#include "uComboBuilders.h"
#include "uGlobFunc.h"
#include "uSQLStateMents.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace oxr {

namespace {

// Returns its argument so a widget can be created and named in one expression.
template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QTreeWidget* detailList(QWidget* parent, const char* name, const QStringList& columns) {
    auto* t = named(new QTreeWidget(parent), name);
    t->setRootIsDecorated(false);
    t->setHeaderLabels(columns);
    t->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return t;
}

// The optional first entry carries key 0, which stands for "all" in the filter boxes; any
// following keys come from the entries.
void fillBox(QComboBox* box, const TListEntries& entries, const QString& first = {}) {
    box->clear();
    if (!first.isEmpty()) box->addItem(first, 0);
    for (const TListEntry& e : entries) box->addItem(e.text, e.key);
}

// -1 when nothing is chosen, which keeps "no choice" apart from the key 0 of an "all" entry.
int selectedKey(const QComboBox* box) {
    return box->currentIndex() >= 0 ? box->currentData().toInt() : -1;
}

void selectKey(QComboBox* box, int key) {
    // A key that is not in the box gives index -1, so the box then shows nothing.
    box->setCurrentIndex(box->findData(key));
}

// The birth date field holds "dd/mm/yyyy" or nothing; anything else is no date.
QDate fieldDate(const QLineEdit* e) {
    bool ok = false;
    const QDate d = FieldDate(e->text(), &ok);
    return ok ? d : QDate();
}

bool fieldDateOk(const QLineEdit* e) {
    bool ok = false;
    FieldDate(e->text(), &ok);
    return ok;
}

const QString kBirthDate = QStringLiteral("Birth Date");

// The key is stored as text under Qt::UserRole; a null item gives 0, which stands for no animal.
int animalOf(const QListWidgetItem* item) {
    return item ? item->data(Qt::UserRole).toString().toInt() : 0;
}

// One item per entry, carrying its number; the batch changes read it.
void fillMenu(QMenu* menu, const TListEntries& entries) {
    menu->clear();
    for (const TListEntry& e : entries) menu->addAction(e.text)->setData(e.key);
}

}  // namespace

TfrmActiveAnimals::TfrmActiveAnimals(TdmGlobal& dm, IMainWindow* mainWindow, QString exportFolder,
                                     TSelectHerd selectHerd)
    : TfrmRecord(dm, QStringLiteral("ACT"), mainWindow),
      exportFolder_(std::move(exportFolder)),
      selectHerd_(std::move(selectHerd)),
      maintenance_(dm) {
    setWindowTitle(QStringLiteral("Active Animals"));
    setObjectName(QStringLiteral("frmActiveAnimals"));

    using A = TRecordAction;
    // Copy, Delete and View are not offered; Print becomes the list print and stays disabled until
    // updateCommands finds animals listed.
    for (A a : {A::Copy, A::Delete, A::View}) Action(a)->setVisible(false);
    QAction* print = Action(A::Print);
    SetActionCaption(print, QStringLiteral("Pr&int List"));
    print->setVisible(true);
    print->setStatusTip(QStringLiteral("Print list (selected animals)"));
    print->setToolTip(print->statusTip());
    print->setEnabled(false);
    connect(print, &QAction::triggered, this, [this] { actPrintExecute(); });

    // A member pointer lets one helper connect each command to its own handler; Exit is passed as
    // the last argument of every command.
    auto tool = [&](const char* name, const char* caption, const char* hint,
                    void (TfrmActiveAnimals::*run)()) {
        return AddCommand(
            name, QString::fromLatin1(caption), QString::fromLatin1(hint), [this, run] { (this->*run)(); },
            nullptr, Action(A::Exit));
    };
    actVelmoraList_ = tool("actVelmoraList", "90/40 Check",
                           "Create a CSV list for copy/paste on Velmora website (selected animals)",
                           &TfrmActiveAnimals::actVelmoraListExecute);
    actExportAnimals_ = tool("actExportAnimals", "Export Animals", "Export Animals (selected animals)",
                             &TfrmActiveAnimals::actExportAnimalsExecute);
    actExportWeights_ = tool("actExportWeights", "Export Weights", "Export Weight List (delected animals)",
                             &TfrmActiveAnimals::actExportWeightsExecute);

    auto* menuBar = new QMenuBar(this);
    menuBar->addMenu(QStringLiteral("File"))->addAction(Action(A::Exit));
    QMenu* edit = menuBar->addMenu(QStringLiteral("Edit"));
    edit->addActions({Action(A::Modify), Action(A::Add), Action(A::Save), Action(A::Cancel)});
    // The menu bar is set on the layout, so it sits above the body.
    layout()->setMenuBar(menuBar);

    // --- Filters and list --------------------------------------------------------------
    auto* split = new QSplitter(Qt::Horizontal, this);
    Body()->addWidget(split, 1);
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    grpHeader_ = named(new QGroupBox(QStringLiteral("Header"), left), "grpHeader");
    auto* hf = new QFormLayout(grpHeader_);
    boxKeeper_ = named(new QComboBox(grpHeader_), "boxKeeper");
    boxEstab_ = named(new QComboBox(grpHeader_), "boxEstab");
    boxHerdFilter_ = named(new QComboBox(grpHeader_), "boxHerdFilter");
    boxClassFilter_ = named(new QComboBox(grpHeader_), "boxClassFilter");
    boxSbFilter_ = named(new QComboBox(grpHeader_), "boxSbFilter");
    edSearchTag_ = named(new QLineEdit(grpHeader_), "edSearchTag");
    edVidFilter_ = named(new QLineEdit(grpHeader_), "edVidFilter");
    edVidFilter_->setMaxLength(10);
    hf->addRow(QStringLiteral("Keeper"), boxKeeper_);
    hf->addRow(QStringLiteral("Establishment"), boxEstab_);
    hf->addRow(QStringLiteral("OXR Herd"), boxHerdFilter_);
    hf->addRow(QStringLiteral("OXR Animal Class"), boxClassFilter_);
    hf->addRow(QStringLiteral("Stock Brand"), boxSbFilter_);
    hf->addRow(QStringLiteral("Search for Tag"), edSearchTag_);
    hf->addRow(QStringLiteral("Visual ID begins with"), edVidFilter_);
    auto* obs =
        named(new QGroupBox(QStringLiteral("Filter on RDX Oservations"), grpHeader_), "grpObservations");
    auto* of = new QFormLayout(obs);
    boxAction_ = named(new QComboBox(obs), "boxAction");
    boxAction_->addItems(ObservationActionItems());
    boxRelation_ = named(new QComboBox(obs), "boxRelation");
    boxRelation_->addItems(DateRelationItems());
    edEventDate_ = named(new QDateEdit(obs), "edEventDate");
    edEventDate_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edEventDate_->setCalendarPopup(true);
    of->addRow(QStringLiteral("Action"), boxAction_);
    of->addRow(QStringLiteral("Relation"), boxRelation_);
    of->addRow(QStringLiteral("Event date"), edEventDate_);
    hf->addRow(obs);
    leftLayout->addWidget(grpHeader_);
    lblHeader_ = named(new QLabel(left), "lblHeader");
    QFont bold = lblHeader_->font();
    bold.setBold(true);
    lblHeader_->setFont(bold);
    leftLayout->addWidget(lblHeader_);
    auto* listBox = new QGroupBox(QStringLiteral("Available Animals"), left);
    auto* ll = new QVBoxLayout(listBox);
    lbAnimals_ = named(new QListWidget(listBox), "lbAnimals");
    lbAnimals_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbAnimals_->setContextMenuPolicy(Qt::CustomContextMenu);
    ll->addWidget(lbAnimals_);
    leftLayout->addWidget(listBox, 1);

    // --- Reference and detail ----------------------------------------------------------
    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    grpReference_ = named(new QGroupBox(QStringLiteral("Velmora Reference"), right), "grpReference");
    auto* rf = new QHBoxLayout(grpReference_);
    auto refLabel = [&](const char* caption, const char* name) {
        rf->addWidget(new QLabel(QString::fromLatin1(caption), grpReference_));
        auto* l = named(new QLabel(grpReference_), name);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(80);
        rf->addWidget(l);
        return l;
    };
    lblKeeperKey_ = refLabel("Keeper Key", "lblKeeperKey");
    lblEstabCde_ = refLabel("Estab Cde", "lblEstabCde");
    lblHerdId_ = refLabel("Herd ID", "lblHerdId");
    rightLayout->addWidget(grpReference_);

    grpDetail_ = named(new QGroupBox(QStringLiteral("Animal Detail"), right), "grpDetail");
    auto* dg = new QGridLayout(grpDetail_);
    edTag_ = named(new QLineEdit(grpDetail_), "edTag");
    edTag_->setMaxLength(9);
    // textEdited fires only for the user's typing, and setText does not emit it, so the uppercase
    // text does not loop back here; the comparison leaves text that is already uppercase alone.
    connect(edTag_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) edTag_->setText(t.toUpper());
    });
    edVid_ = named(new QLineEdit(grpDetail_), "edVid");
    edVid_->setMaxLength(20);
    boxSubHerd_ = named(new QComboBox(grpDetail_), "boxSubHerd");
    boxClass_ = named(new QComboBox(grpDetail_), "boxClass");
    boxBreed_ = named(new QComboBox(grpDetail_), "boxBreed");
    boxKeeper2_ = named(new QComboBox(grpDetail_), "boxKeeper2");
    boxSb_ = named(new QComboBox(grpDetail_), "boxSb");
    edSrcRef_ = named(new QLineEdit(grpDetail_), "edSrcRef");
    edSrcRef_->setReadOnly(true);
    // A date typed over the field's own "__/__/____": day, month and year in
    // their places, or nothing at all.
    edBirthDate_ = named(new QLineEdit(grpDetail_), "edBirthDate");
    edBirthDate_->setInputMask(QStringLiteral("99/99/9999;_"));
    edBirthDate_->setToolTip(QStringLiteral("DD/MM/YYYY, or empty"));
    lblAge_ = named(new QLabel(grpDetail_), "lblAge");
    edRemark_ = named(new QLineEdit(grpDetail_), "edRemark");
    edRemark_->setMaxLength(30);
    boxProdType_ = named(new QComboBox(grpDetail_), "boxProdType");
    edDam_ = named(new QLineEdit(grpDetail_), "edDam");
    edDam_->setMaxLength(9);
    int row = 0;
    // A widget with something beside it takes one column and the companion takes the third;
    // without one, the widget spans both columns.
    auto field = [&](const char* caption, QWidget* w, QWidget* beside = nullptr) {
        dg->addWidget(new QLabel(QString::fromLatin1(caption), grpDetail_), row, 0);
        dg->addWidget(w, row, 1, 1, beside ? 1 : 2);
        if (beside) dg->addWidget(beside, row, 2);
        ++row;
    };
    field("Tag Number", edTag_);
    field("Visual / Extra ID", edVid_);
    field("OXR Herd", boxSubHerd_);
    field("OXR Class", boxClass_);
    field("Breed", boxBreed_);
    field("Keeper", boxKeeper2_);
    field("Stock Brand Code", boxSb_);
    field("Permit # / Tag Date", edSrcRef_);
    field("Birth Date", edBirthDate_, lblAge_);
    field("Remark", edRemark_);
    field("Production Type", boxProdType_);
    field("Dam", edDam_);
    rightLayout->addWidget(grpDetail_);

    // Batch changes of breed, class and herd from the detail lists' menus.
    mnuBreed_ = named(new QMenu(this), "mnuBreed");
    mnuClass_ = named(new QMenu(this), "mnuClass");
    mnuHerd_ = named(new QMenu(this), "mnuHerd");
    mnuRegisters_ = named(new QMenu(this), "mnuRegisters");
    struct BatchMenu {
        QComboBox* box;
        QMenu* menu;
        TBatchKind kind;
    };
    // Each detail box opens its own batch menu on right click, and a choice from that menu runs
    // batchChange with the matching kind.
    for (const BatchMenu& b : {BatchMenu{boxBreed_, mnuBreed_, TBatchKind::Breed},
                               BatchMenu{boxClass_, mnuClass_, TBatchKind::Class},
                               BatchMenu{boxSubHerd_, mnuHerd_, TBatchKind::Herd}}) {
        b.box->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(b.box, &QWidget::customContextMenuRequested, this,
                [this, b](const QPoint& p) { batchMenuRequested(b.box, b.menu, b.kind, p); });
        connect(b.menu, &QMenu::triggered, this, [this, kind = b.kind](QAction* a) { batchChange(kind, a); });
    }
    // The list's menu: the moves onto open registers, and the batch changes,
    // which start from the animal shown.
    mnuList_ = named(new QMenu(this), "mnuList");
    mnuListClass_ = named(new QMenu(this), "mnuListClass");
    mnuListBreed_ = named(new QMenu(this), "mnuListBreed");
    mnuListHerd_ = named(new QMenu(this), "mnuListHerd");
    // The list's menu opens only while browsing, and an empty menu is not shown at all.
    connect(lbAnimals_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (AppFunc() != fnNone) return;
        BuildListMenu();
        if (!mnuList_->isEmpty()) mnuList_->popup(lbAnimals_->viewport()->mapToGlobal(p));
    });
    // Every menu holding an action reports it triggered: the register items
    // run through their own menu only, the batch items through their submenu.
    connect(mnuRegisters_, &QMenu::triggered, this, &TfrmActiveAnimals::moveToRegister);
    for (const auto& [menu, kind] :
         {std::pair{mnuListClass_, TBatchKind::Class}, std::pair{mnuListBreed_, TBatchKind::Breed},
          std::pair{mnuListHerd_, TBatchKind::Herd}})
        connect(menu, &QMenu::triggered, this, [this, kind](QAction* a) { batchChange(kind, a); });

    // Field checks. The detail is filled by program under `filling_`; only the
    // user's entries while editing run them.
    connect(edTag_, &QLineEdit::editingFinished, this, &TfrmActiveAnimals::tagLeft);
    connect(edDam_, &QLineEdit::editingFinished, this, &TfrmActiveAnimals::damLeft);
    // The birth date is checked on focus in and out in eventFilter, so the reason for the focus
    // change can be told apart.
    edBirthDate_->installEventFilter(this);
    // These handlers run only for choices the user makes while editing, never while the detail is
    // being filled.
    auto onChoice = [this](QComboBox* box, void (TfrmActiveAnimals::*handler)()) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, handler] {
            if (!filling_ && AppFunc() != fnNone) (this->*handler)();
        });
    };
    onChoice(boxKeeper2_, &TfrmActiveAnimals::keeperChosen);
    onChoice(boxSb_, &TfrmActiveAnimals::stockBrandChosen);

    auto* history = new QGroupBox(QStringLiteral("Change History"), right);
    auto* hl = new QHBoxLayout(history);
    lvClassHistory_ = detailList(history, "lvClassHistory", {"Date", "From Class", "To Class"});
    lvHerdHistory_ = detailList(history, "lvHerdHistory", {"Date", "From Herd", "To Herd"});
    hl->addWidget(lvClassHistory_);
    hl->addWidget(lvHerdHistory_);
    rightLayout->addWidget(history, 1);

    boxRecords_ = named(new QComboBox(right), "boxRecords");
    boxRecords_->addItems({QStringLiteral("RDX Observations"), QStringLiteral("Calf Records")});
    rightLayout->addWidget(boxRecords_);
    stkRecords_ = new QStackedWidget(right);
    lvObservations_ = detailList(stkRecords_, "lvObservations", {"Event Date", "Weight", "Comment"});
    lvCalves_ = detailList(stkRecords_, "lvCalves",
                           {"Tag Number", "Birth Date", "Gender", "Age @ Calf ", "Interval"});
    stkRecords_->addWidget(lvObservations_);
    stkRecords_->addWidget(lvCalves_);
    rightLayout->addWidget(stkRecords_, 1);
    // Page 0 is the observations and page 1 the calves, in the order in which they are added to
    // both the box and the stack.
    connect(boxRecords_, &QComboBox::currentIndexChanged, stkRecords_, &QStackedWidget::setCurrentIndex);
    // The detail side gets two parts of the width for every part of the filter side.
    split->setStretchFactor(1, 2);

    SetListWidget(lbAnimals_);
    SetDetailGroup(grpDetail_);

    // Selections made by program run the same handling as the user's; the
    // cascades below rely on it. `filling_` holds them while a box is refilled.
    auto onChange = [this](QComboBox* box, void (TfrmActiveAnimals::*handler)()) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, handler] {
            if (!filling_) (this->*handler)();
        });
    };
    onChange(boxKeeper_, &TfrmActiveAnimals::keeperSelected);
    onChange(boxEstab_, &TfrmActiveAnimals::estabSelected);
    onChange(boxHerdFilter_, &TfrmActiveAnimals::herdSelected);
    // A stock brand choice runs the herd handling, so the class filter is read again before the
    // list is built.
    onChange(boxSbFilter_, &TfrmActiveAnimals::herdSelected);
    onChange(boxClassFilter_, &TfrmActiveAnimals::BuildList);
    onChange(boxAction_, &TfrmActiveAnimals::BuildList);
    onChange(boxRelation_, &TfrmActiveAnimals::BuildList);
    connect(edEventDate_, &QDateEdit::dateChanged, this, [this] {
        if (!filling_) BuildList();
    });
    // The visual ID filter is applied only when editing finishes, so no query runs for each key
    // pressed.
    connect(edVidFilter_, &QLineEdit::editingFinished, this, [this] {
        if (!filling_) BuildList();
    });
    connect(edSearchTag_, &QLineEdit::returnPressed, this, &TfrmActiveAnimals::SearchTag);
    // While the list is being filled the row changes are held back; BuildList shows the animal
    // once it has finished.
    connect(lbAnimals_, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_) {
            showAnimal();
            EnableButtons(AppFunc() != fnNone);
        }
    });
    connect(lbAnimals_, &QListWidget::itemSelectionChanged, this, [this] { updateCommands(); });
    resize(1100, 700);
}

TfrmActiveAnimals::~TfrmActiveAnimals() = default;

// --- Opening and the cascades ----------------------------------------------------------

void TfrmActiveAnimals::showEvent(QShowEvent* e) {
    // The first show runs activate; later shows do not.
    if (!activated_) activate();
    TfrmRecord::showEvent(e);
}

// Runs once: it marks the window activated, puts it in the browse state, starts the maintenance
// and sets the observation filter's defaults.
void TfrmActiveAnimals::activate() {
    activated_ = true;
    SetAppFunc(fnNone);
    maintenance_.Activate();
    QDateTime newest;
    try {
        newest = NewestObservation(DataModule());
    } catch (const FbError&) {}
    // Held so that setting the date and the two boxes does not build a list before any keeper has
    // been loaded.
    filling_ = true;
    edEventDate_->setDate((newest.isValid() ? newest : Now()).date());
    boxAction_->setCurrentIndex(obsDoNotCheck);
    boxRelation_->setCurrentIndex(relOn);
    filling_ = false;
}

// Reloads the breed, keeper, production type and class lists, then starts the filter cascade at
// the first keeper.
void TfrmActiveAnimals::RefreshList() {
    TdmGlobal& dm = DataModule();
    filling_ = true;
    try {
        FillBreedList(dm, boxBreed_);
        TListEntries breeds;
        for (int i = 0; i < boxBreed_->count(); ++i)
            breeds.push_back({boxBreed_->itemText(i), boxBreed_->itemData(i).toInt()});
        // The menus are built from the box's entries after it is filled, so a menu item's key is
        // the same as the box entry's key.
        fillMenu(mnuBreed_, breeds);
        fillMenu(mnuListBreed_, breeds);

        const TLinkedKeepers linked = ReadLinkedKeepers(dm);
        // Each missing keeper key gets its own warning; the keepers that were found are still
        // listed.
        for (const QString& key : linked.missingKeys) Dialogs().Warning(KeeperMissingMessage(key));
        TListEntries keepers = linked.keepers;
        // Sorted by text; keepers with the same text stay in the order in which they were read.
        std::stable_sort(keepers.begin(), keepers.end(),
                         [](const TListEntry& a, const TListEntry& b) { return a.text < b.text; });
        fillBox(boxKeeper_, keepers);
        // Adding the first item makes it current under filling_; -1 makes sure the
        // setCurrentIndex(0) below is a real change that emits the signal.
        boxKeeper_->setCurrentIndex(-1);

        FillProdTypeList(dm, boxProdType_);
        FillClassList(dm, boxClass_);
        TListEntries classes;
        for (int i = 0; i < boxClass_->count(); ++i)
            classes.push_back({boxClass_->itemText(i), boxClass_->itemData(i).toInt()});
        fillMenu(mnuClass_, classes);
        fillMenu(mnuListClass_, classes);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    filling_ = false;
    // With no keepers nothing cascades, and the detail keeps whatever it showed before.
    if (boxKeeper_->count() > 0) {
        boxKeeper_->setCurrentIndex(0);  // runs the keeper selection
        showAnimal();
    }
}

// Reads the keeper's key and establishments, then either passes on to the first establishment or
// clears everything that depends on a keeper.
void TfrmActiveAnimals::keeperSelected() {
    TdmGlobal& dm = DataModule();
    // -1 when the keeper box is empty; it is passed on to the reads as it is.
    const int keeper = selectedKey(boxKeeper_);
    TListEntries estabs;
    try {
        lblKeeperKey_->setText(KeeperKey(dm, keeper));
        estabs = KeeperEstablishments(dm, keeper);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    lblHerdId_->clear();
    filling_ = true;
    fillBox(boxEstab_, estabs);
    // As with the keeper box, -1 makes the next setCurrentIndex(0) emit the change, so
    // estabSelected runs.
    boxEstab_->setCurrentIndex(-1);
    filling_ = false;
    if (!estabs.isEmpty()) {
        boxEstab_->setCurrentIndex(0);  // runs the establishment selection
        return;
    }
    // Nothing of another keeper may stay on screen.
    filling_ = true;
    for (QComboBox* b : {boxHerdFilter_, boxClassFilter_, boxSbFilter_, boxSubHerd_, boxSb_, boxKeeper2_})
        b->clear();
    mnuHerd_->clear();
    mnuListHerd_->clear();
    lblEstabCde_->clear();
    filling_ = false;
    // Built with the cleared boxes, whose selected keys are all -1.
    BuildList();
}

// Fills the stock brand, herd and detail keeper boxes for the chosen establishment, all under
// filling_, so the index changes inside run no handler; herdSelected then runs once.
void TfrmActiveAnimals::estabSelected() {
    TdmGlobal& dm = DataModule();
    const int keeper = selectedKey(boxKeeper_);
    const int estab = selectedKey(boxEstab_);
    filling_ = true;
    try {
        lblEstabCde_->setText(EstabCode(dm, estab));
        lblHerdId_->clear();
        // An "all" entry alone, until herdSelected reads the classes.
        fillBox(boxClassFilter_, {}, QStringLiteral("All Animal Types"));
        const TListEntries brands = ActiveStockBrands(dm, keeper, estab);
        fillBox(boxSbFilter_, brands, QStringLiteral("All"));
        fillBox(boxSb_, brands);
        boxSbFilter_->setCurrentIndex(0);
        const TListEntries herds = SubHerdsOf(dm, lblEstabCde_->text());
        fillBox(boxHerdFilter_, herds, QStringLiteral("All Herds"));
        fillBox(boxSubHerd_, herds);
        TListEntries menuHerds = herds;
        // In a menu text an ampersand marks a shortcut letter, so it is shown as '+'; the keys
        // stay the same.
        for (TListEntry& h : menuHerds) h.text.replace(QLatin1Char('&'), QLatin1Char('+'));
        fillMenu(mnuHerd_, menuHerds);
        fillMenu(mnuListHerd_, menuHerds);
        boxHerdFilter_->setCurrentIndex(0);
        // The establishment code is trimmed for this lookup only.
        BuildKeeperForEstabComboBox(dm, lblEstabCde_->text().trimmed(), boxKeeper2_);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    filling_ = false;
    herdSelected();
    showAnimal();
    BuildList();
}

// Reads the classes of the keeper, establishment and herd, fills the class filter and builds the
// list.
void TfrmActiveAnimals::herdSelected() {
    TListEntries classes;
    try {
        // "All Herds" (key 0) and no herd (-1) are both passed as 0.
        classes = ClassFilterItems(DataModule(), selectedKey(boxKeeper_), selectedKey(boxEstab_),
                                   std::max(0, selectedKey(boxHerdFilter_)));
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    filling_ = true;
    fillBox(boxClassFilter_, classes, QStringLiteral("All Animal Types"));
    filling_ = false;
    // fillBox has already made the "all" entry current, so this emits nothing and the list is
    // built explicitly below.
    boxClassFilter_->setCurrentIndex(0);
    BuildList();
}

// --- The list ----------------------------------------------------------------------------

TFilterMemory TfrmActiveAnimals::currentFilters() const {
    TFilterMemory m;
    m.Keeper = boxKeeper_->currentIndex();
    m.Estab = boxEstab_->currentIndex();
    m.Herd = boxHerdFilter_->currentIndex();
    m.Clas = boxClassFilter_->currentIndex();
    m.Sb = boxSbFilter_->currentIndex();
    m.FilterA = boxAction_->currentIndex();
    m.FilterH = boxRelation_->currentIndex();
    m.EDate = edEventDate_->date();
    m.VID = edVidFilter_->text();
    return m;
}

// The filters as keys, for the query and the report; a box with no choice gives -1.
TActiveFilter TfrmActiveAnimals::currentFilter() const {
    TActiveFilter f;
    f.lsKeepEdi = selectedKey(boxKeeper_);
    f.estabEdi = selectedKey(boxEstab_);
    f.subHerdNo = selectedKey(boxHerdFilter_);
    f.classNo = selectedKey(boxClassFilter_);
    f.sbEdi = selectedKey(boxSbFilter_);
    f.action = boxAction_->currentIndex();
    f.relation = boxRelation_->currentIndex();
    f.eventDate = edEventDate_->date();
    f.vid = edVidFilter_->text();
    return f;
}

// Builds the animal list from the current filters, stores them in memory_ on success and shows the
// first animal.
void TfrmActiveAnimals::BuildList() {
    const TFilterMemory now = currentFilters();
    // Nothing is queried unless ListBuildNeeded finds a reason in memory_, the current filters or
    // ChangeTag.
    if (!ListBuildNeeded(memory_, now, ChangeTag)) return;
    lblHeader_->setText(QStringLiteral("Run query"));
    query_ = BuildSql(currentFilter());
    TListEntries animals;
    bool failed = false;
    try {
        animals =
            ActiveAnimalList(DataModule(), query_, [this](const QString& h) { lblHeader_->setText(h); });
    } catch (const FbError& e) {
        failed = true;
        Dialogs().Error(e.message());
    }
    // Under filling_, clearing and refilling the list fires no showAnimal for each row change.
    filling_ = true;
    lbAnimals_->clear();
    for (const TListEntry& a : animals) {
        auto* item = new QListWidgetItem(a.text, lbAnimals_);
        item->setData(Qt::UserRole, QString::number(a.key));
    }
    // The first animal is made current; an empty result leaves no current row.
    if (!animals.isEmpty()) lbAnimals_->setCurrentRow(0);
    filling_ = false;
    // From now on showCount writes the header.
    Data_Set_ = true;
    if (failed) {
        // A failed query must not pass for an empty list: the next build runs it again.
        memory_ = TFilterMemory{};
        ClearDetail();
        lblHeader_->clear();
    } else {
        memory_ = now;
        showAnimal();
    }
    // The buttons follow the mode, whether the build succeeded or failed.
    EnableButtons(AppFunc() != fnNone);
}

int TfrmActiveAnimals::EntryCount() const {
    return lbAnimals_->count();
}

int TfrmActiveAnimals::SelectedIndex() const {
    return lbAnimals_->currentRow();
}

// The row change emits under filling_, so the animal is not shown here; ShowSelected shows it.
void TfrmActiveAnimals::SelectEntry(int index) {
    filling_ = true;
    lbAnimals_->clearSelection();
    lbAnimals_->setCurrentRow(index);
    filling_ = false;
    // An index with no item scrolls nothing.
    if (QListWidgetItem* i = lbAnimals_->item(index)) lbAnimals_->scrollToItem(i);
}

void TfrmActiveAnimals::ShowSelected() {
    showAnimal();
}

// The first listed animal whose text starts with the trimmed search text becomes the only
// selection; an empty search matches the first item, and no match changes nothing.
void TfrmActiveAnimals::SearchTag() {
    const QString text = edSearchTag_->text().trimmed();
    for (int i = 0; i < lbAnimals_->count(); ++i) {
        if (!lbAnimals_->item(i)->text().startsWith(text)) continue;
        lbAnimals_->clearSelection();
        // Set outside filling_, so the row change shows the animal.
        lbAnimals_->setCurrentRow(i);
        lbAnimals_->setFocus();
        lbAnimals_->scrollToItem(lbAnimals_->item(i));
        return;
    }
}

// --- The shown animal ------------------------------------------------------------------

void TfrmActiveAnimals::ClearDetail() {
    // Empties the detail fields, selects nothing in the detail boxes, clears the history and
    // record lists and sets the maintenance's dam number to 0.
    for (QLineEdit* e : {edTag_, edVid_, edSrcRef_, edBirthDate_, edRemark_, edDam_}) e->clear();
    lblAge_->clear();
    for (QComboBox* b : {boxSubHerd_, boxClass_, boxBreed_, boxKeeper2_, boxSb_, boxProdType_})
        b->setCurrentIndex(-1);
    for (QTreeWidget* t : {lvClassHistory_, lvHerdHistory_, lvObservations_, lvCalves_}) t->clear();
    maintenance_.SetDam_Number(0);
}

// The header shows the mode while adding or modifying, otherwise the number of listed animals, for
// example "12 Active Animals".
void TfrmActiveAnimals::showCount() {
    // Nothing is written before the first list build.
    if (!Data_Set_) return;
    if (AppFunc() == fnAdd)
        lblHeader_->setText(QStringLiteral("Add Animal"));
    else if (AppFunc() == fnModify)
        lblHeader_->setText(QStringLiteral("Modify Animal"));
    else
        lblHeader_->setText(QString::number(lbAnimals_->count()) + QStringLiteral(" Active Animals"));
}

// Reads the current animal's detail and fills the fields, the history and record lists, the herd
// ID and the menu of open registers.
void TfrmActiveAnimals::showAnimal() {
    QListWidgetItem* item = lbAnimals_->currentItem();
    // With no animal the detail, the register menu and the herd ID are cleared, so no other
    // animal's values stay on screen.
    if (lbAnimals_->count() == 0 || !item) {
        ClearDetail();
        mnuRegisters_->clear();
        lblHerdId_->clear();
        showCount();
        return;
    }
    showCount();
    const int animalNo = animalOf(item);
    // Held for the whole fill, so selecting keys in the detail boxes does not run keeperChosen or
    // stockBrandChosen.
    const QScopedValueRollback<bool> filling(filling_, true);
    // Errors while showing are not reported: the detail keeps what it got.
    try {
        const TShownAnimal d = ReadAnimalDetail(DataModule(), animalNo, Date());
        // An animal that is not found leaves the detail as it was.
        if (!d.found) return;
        ClearDetail();
        edBirthDate_->setText(CsvDate(d.birthDate));
        lblAge_->setText(d.age);
        for (const TObservationRow& o : d.observations)
            new QTreeWidgetItem(lvObservations_, {o.date.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                                                  o.weight, o.comment});
        for (const TCalfRow& c : d.calves)
            new QTreeWidgetItem(lvCalves_, {c.tag, c.birth, c.gender, c.ageAtCalf, c.interval});
        for (const THistoryRow& h : d.classChanges)
            new QTreeWidgetItem(lvClassHistory_, {h.date, h.from, h.to});
        for (const THistoryRow& h : d.herdChanges)
            new QTreeWidgetItem(lvHerdHistory_, {h.date, h.from, h.to});
        selectKey(boxSubHerd_, d.subHerdNo);
        selectKey(boxSb_, d.sbEdi);
        selectKey(boxClass_, d.cls);
        selectKey(boxBreed_, d.breed);
        selectKey(boxKeeper2_, d.lsKeepEdi);
        selectKey(boxProdType_, d.prodType);
        // The tag is taken from the list item's text rather than from the detail read.
        edTag_->setText(item->text());
        edVid_->setText(d.vid);
        edSrcRef_->setText(d.srcRef);
        edRemark_->setText(d.remark);
        maintenance_.SetDam_Number(d.Dam_Number);
        // A dam number below 1 leaves the dam field empty whatever damTag holds.
        edDam_->setText(d.Dam_Number >= 1 ? d.damTag : QString());
        // Built from the filter keeper's key, the establishment code and the stock brand just
        // selected, so it has to come after selectKey(boxSb_, …).
        lblHerdId_->setText(
            AnimalHerdId(DataModule(), lblKeeperKey_->text(), lblEstabCde_->text(), boxSb_->currentText()));
        mnuRegisters_->clear();
        // Each register action carries the register number in its data and a name of its own, both
        // of which moveToRegister reads.
        for (const TOpenRegisterItem& r : OpenRegisterItems(DataModule(), lblHerdId_->text())) {
            QAction* a = mnuRegisters_->addAction(r.caption);
            a->setObjectName(r.name);
            a->setData(r.registerNo);
        }
    } catch (const FbError&) {}
}

// --- Commands ----------------------------------------------------------------------------

QString TfrmActiveAnimals::SaveMissing() const {
    // Empty means nothing is missing; only adding asks the maintenance about required fields,
    // while the birth date is checked in both modes.
    if (AppFunc() == fnAdd) {
        const QString missing = TAnimalMaintenance::SaveMissing(detail());
        if (!missing.isEmpty()) return missing;
    }
    if (!fieldDateOk(edBirthDate_)) return kBirthDate + QStringLiteral(": not a date (DD/MM/YYYY)");
    return {};
}

// The list's menu as the animal shown offers it: its open registers, and its
// class, breed and herd to change on every listed animal that shares it.
void TfrmActiveAnimals::BuildListMenu() {
    // The register actions are the same objects as those in mnuRegisters_; they are only added to
    // this menu as well.
    mnuList_->clear();
    mnuList_->addActions(mnuRegisters_->actions());
    // Without a current animal the menu holds the registers alone.
    if (!lbAnimals_->currentItem()) return;
    if (!mnuList_->isEmpty()) mnuList_->addSeparator();
    const std::tuple<QMenu*, QComboBox*, const char*> batches[] = {
        {mnuListClass_, boxClass_, "Change Class \"%1\" to"},
        {mnuListBreed_, boxBreed_, "Change Breed \"%1\" to"},
        {mnuListHerd_, boxSubHerd_, "Change OXR Herd \"%1\" to"}};
    for (const auto& [menu, box, caption] : batches) {
        // For example, a shown class "Heifer" gives the title Change Class "Heifer" to.
        menu->setTitle(QString::fromLatin1(caption).arg(box->currentText().trimmed()));
        // A submenu is disabled when the detail box shows no value or there is nothing to change
        // to.
        menu->setEnabled(box->currentIndex() >= 0 && !menu->isEmpty());
        mnuList_->addMenu(menu);
    }
}

void TfrmActiveAnimals::SetLabels() {
    showCount();
}

// Export Animals stays enabled even while editing; its handler returns at once on an empty list.
void TfrmActiveAnimals::updateCommands() {
    const bool editing = AppFunc() != fnNone;
    const bool listed = lbAnimals_->count() > 0;
    actVelmoraList_->setEnabled(!editing && listed);
    actExportWeights_->setEnabled(!editing && listed);
    actExportAnimals_->setEnabled(true);
    Action(TRecordAction::Print)->setEnabled(!editing && listed);
}

void TfrmActiveAnimals::actPrintExecute() {
    // Does nothing while editing, while query_.variant is 0, or when no animals are listed.
    if (AppFunc() != fnNone || query_.variant == 0 || lbAnimals_->count() == 0) return;
    TRvSystem rv(DataModule());
    rv.Request = TActiveAnimalsReport{currentFilter(), boxEstab_->currentText(),
                                      boxClassFilter_->currentText(), boxHerdFilter_->currentText()};
    // runReport_, when it is set, takes the request in place of the preview.
    if (runReport_)
        runReport_(rv);
    else
        ShowReportPreview(rv, this);
}

void TfrmActiveAnimals::EditingChanged(bool editing) {
    // The filters are locked while editing, so the list cannot change under the entry.
    grpHeader_->setEnabled(!editing);
    updateCommands();
}

void TfrmActiveAnimals::actVelmoraListExecute() {
    CopyVelmoraList(lbAnimals_);
}

void TfrmActiveAnimals::actExportAnimalsExecute() {
    // The keys go out in list order, one per listed animal, whether or not they are selected.
    if (lbAnimals_->count() == 0) return;
    const QString file = Dialogs().SaveFileName(QStringLiteral("Save file"), exportFolder_,
                                                QStringLiteral("CSV files (*.csv)"));
    if (file.isEmpty()) return;
    QList<int> animals;
    for (int i = 0; i < lbAnimals_->count(); ++i)
        animals << lbAnimals_->item(i)->data(Qt::UserRole).toString().toInt();
    try {
        QString error;
        // A write failure shows the error text it returns; the message of success is shown only
        // once the file has been written.
        if (!WriteFileAtomically(file, AnimalExportText(DataModule(), query_, animals, Date()), &error)) {
            Dialogs().Error(error);
            return;
        }
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return;
    }
    Dialogs().Information(QStringLiteral("Animal list have been saved!"));
}

void TfrmActiveAnimals::actExportWeightsExecute() {
    if (lbAnimals_->count() == 0) return;
    try {
        const QByteArray text = ActiveWeightExportText(DataModule(), query_);
        // With no weights no file dialog is opened.
        if (text.isEmpty()) {
            Dialogs().Information(QStringLiteral("No weights found!"));
            return;
        }
        SaveCsvAs(text, QStringLiteral("Save file"), exportFolder_,
                  QStringLiteral("Weight list have been saved!"));
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
}

// --- Animal maintenance -----------------------------------------------------------------

QList<int> TfrmActiveAnimals::listedAnimals() const {
    // In list order, so an animal's index here is its row.
    QList<int> animals;
    for (int i = 0; i < lbAnimals_->count(); ++i) animals << animalOf(lbAnimals_->item(i));
    return animals;
}

void TfrmActiveAnimals::selectAnimal(int animalNo) {
    // An animal that is not listed leaves the selection as it was.
    const int row = listedAnimals().indexOf(animalNo);
    if (row >= 0) SelectEntry(row);
}

// A snapshot of the detail as shown: an unchosen box gives -1, and a birth date that cannot be
// read gives an invalid date.
TAnimalDetail TfrmActiveAnimals::detail() const {
    TAnimalDetail d;
    d.animalNo = animalOf(lbAnimals_->currentItem());
    d.tag = edTag_->text();
    d.vid = edVid_->text();
    d.remark = edRemark_->text();
    d.birthDate = fieldDate(edBirthDate_);
    d.dam = edDam_->text();
    d.herd = selectedKey(boxSubHerd_);
    d.herdText = boxSubHerd_->currentText();
    d.animalClass = selectedKey(boxClass_);
    d.classText = boxClass_->currentText();
    d.breed = selectedKey(boxBreed_);
    d.prodType = selectedKey(boxProdType_);
    d.keeper = selectedKey(boxKeeper2_);
    d.keeperText = boxKeeper2_->currentText();
    d.stockBrand = selectedKey(boxSb_);
    d.stockBrandText = boxSb_->currentText();
    d.herdId = lblHerdId_->text();
    return d;
}

// Add keeps the herd, class, breed and production type of the animal shown before.
void TfrmActiveAnimals::NewEntry() {
    maintenance_.BeginAdd();
    // Held while the fields are cleared and the keeper is set, so the choice handlers do not run.
    const QScopedValueRollback<bool> filling(filling_, true);
    for (QLineEdit* e : {edTag_, edVid_, edSrcRef_, edBirthDate_, edDam_, edRemark_}) e->clear();
    lblAge_->clear();
    for (QTreeWidget* t : {lvClassHistory_, lvHerdHistory_, lvObservations_, lvCalves_}) t->clear();
    // The detail keeper starts as the filter keeper, or as nothing when that key is not in the
    // box.
    selectKey(boxKeeper2_, selectedKey(boxKeeper_));
}

void TfrmActiveAnimals::EditStarted(TAppFunc f) {
    // Loads the stock brands of the keeper preset by NewEntry.
    if (f == fnAdd)
        keeperChosen();  // the keeper's stock brands, none chosen yet
    else
        maintenance_.BeginModify(detail());  // the animal as shown again in the edit state
    edTag_->setFocus();
}

void TfrmActiveAnimals::EditEnded() {
    // Whenever editing ends, the maintenance's edit state is dropped.
    maintenance_.Cancel();
}

bool TfrmActiveAnimals::SaveCheck() {
    // Saving is refused outside add and modify.
    if (AppFunc() != fnAdd && AppFunc() != fnModify) return false;
    if (!birthDateChecked()) {
        edBirthDate_->setFocus();
        return false;
    }
    return true;
}

// An impossible birth date is refused, naming the field, once for each text.
bool TfrmActiveAnimals::birthDateChecked() {
    // Each refused text is remembered, so a focus-out check and a save check of the same text warn
    // only once.
    if (fieldDateOk(edBirthDate_)) return true;
    const QString text = edBirthDate_->text();
    if (text != refusedBirthDate_) {
        refusedBirthDate_ = text;
        Dialogs().Warning(kBirthDate + QStringLiteral(": ") + text +
                          QStringLiteral(" is not a date. Type it as DD/MM/YYYY, or leave it empty."));
    }
    return false;
}

// Save is the maintenance's add or modify, each a transaction of its own.
TSaveStep TfrmActiveAnimals::Save() {
    const TAppFunc mode = AppFunc();
    SetAppFunc(mode);  // the status panel shows the save under way
    TSaveResult r;
    try {
        // The detail is read again at the moment of saving, after every field check has run.
        r = mode == fnAdd ? maintenance_.SaveAdd(detail()) : maintenance_.SaveModify(detail());
    } catch (const FbError& e) {
        // A check read failed before anything was written: the entry stays.
        Dialogs().Error(e.message());
        return TSaveStep::Editing;
    }
    // An outcome that keeps edit mode leaves the entry as it is, for the user to correct.
    if (!r.LeaveEditMode()) return TSaveStep::Editing;

    // A change row of a kind makes the next list build query again.
    const TFilterMemory initial;
    if (r.resetClass) memory_.Clas = initial.Clas;
    if (r.resetHerd) memory_.Herd = initial.Herd;
    if (r.resetSb) memory_.Sb = initial.Sb;
    if (r.resetKeeper) memory_.Keeper = initial.Keeper;
    // The animal to select again is the saved one when the save went through, and otherwise the
    // animal that was current.
    saved_ = {mode, r.rebuildList,
              r.outcome == TSaveOutcome::Saved ? r.animalNo : animalOf(lbAnimals_->currentItem())};
    return r.outcome == TSaveOutcome::Saved ? TSaveStep::Saved : TSaveStep::NotSaved;
}

// No reload of the filters: a new animal or tag runs the list build, and the
// animal saved (or the one shown) is selected again.
void TfrmActiveAnimals::ShowSaved(bool saved) {
    // Only a save that went through changes the filter lists.
    if (saved) refreshFilterLists();
    if (saved && saved_.rebuildList) {
        // ChangeTag is set around this one build only, so later builds go back to comparing the
        // filters.
        ChangeTag = true;
        BuildList();
        ChangeTag = false;
    }
    selectAnimal(saved_.animalNo);
    showAnimal();
}

void TfrmActiveAnimals::Saved() {
    // After a modify the focus goes back to the list; after an add it stays where it was.
    if (saved_.mode == fnModify) lbAnimals_->setFocus();
}

// A save may have given the listed animals a class or stock brand the filter
// lists did not offer yet, or taken the last of one away: they are read
// again, the choice kept where it still exists.
void TfrmActiveAnimals::refreshFilterLists() {
    // The selected keys are taken before the refill, so they can be looked up again afterwards.
    const int cls = selectedKey(boxClassFilter_);
    const int sb = selectedKey(boxSbFilter_);
    TListEntries classes, brands;
    try {
        classes = ClassFilterItems(DataModule(), selectedKey(boxKeeper_), selectedKey(boxEstab_),
                                   std::max(0, selectedKey(boxHerdFilter_)));
        brands = ActiveStockBrands(DataModule(), selectedKey(boxKeeper_), selectedKey(boxEstab_));
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        // On failure both boxes keep their current entries.
        return;
    }
    const QScopedValueRollback<bool> filling(filling_, true);
    fillBox(boxClassFilter_, classes, QStringLiteral("All Animal Types"));
    // A key that is gone gives findData -1, which falls back to index 0, the "all" entry.
    boxClassFilter_->setCurrentIndex(std::max(0, boxClassFilter_->findData(cls)));
    fillBox(boxSbFilter_, brands, QStringLiteral("All"));
    boxSbFilter_->setCurrentIndex(std::max(0, boxSbFilter_->findData(sb)));
}

// Checks the tag when the field is left while editing, and writes the tag back as TagFieldExit
// leaves it.
void TfrmActiveAnimals::tagLeft() {
    if (AppFunc() == fnNone || checking_) return;
    const QScopedValueRollback<bool> checking(checking_, true);
    QString tag = edTag_->text();
    bool ok = false;
    try {
        ok = maintenance_.TagFieldExit(tag);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    if (!ok) {
        edTag_->setFocus();
        return;
    }
    edTag_->setText(tag);
    UpdateSave();
}

void TfrmActiveAnimals::damLeft() {
    if (AppFunc() == fnNone || checking_) return;
    const QScopedValueRollback<bool> checking(checking_, true);
    // The defaults keep the text and send the focus back, which is what happens when the check
    // read fails.
    TDamCheck c{edDam_->text(), true};
    try {
        c = maintenance_.DamFieldExit(edDam_->text(), edTag_->text());
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    edDam_->setText(c.field);
    if (c.refocus) edDam_->setFocus();
}

bool TfrmActiveAnimals::eventFilter(QObject* watched, QEvent* e) {
    // Handles focus changes only for the birth date field while editing and outside another check.
    if (watched == edBirthDate_ && AppFunc() != fnNone && !checking_) {
        if (e->type() == QEvent::FocusIn) {
            // An empty field is offered a date, all of it selected: what is
            // typed replaces it from the first digit on.
            if (fieldDateOk(edBirthDate_)) {
                const QDate shown = fieldDate(edBirthDate_);
                const QDate offered = maintenance_.BirthDateEnter(shown);
                if (offered != shown) edBirthDate_->setText(CsvDate(offered));
            }
            // Deferred to the event loop so that the selection is made after the line edit has
            // handled the focus itself.
            QTimer::singleShot(0, edBirthDate_, [e = edBirthDate_] { e->selectAll(); });
        } else if (e->type() == QEvent::FocusOut) {
            const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
            // Another window taking the focus (a message box) is no leaving.
            if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) {
                // Held so that a warning box's focus changes start no other field check.
                const QScopedValueRollback<bool> checking(checking_, true);
                // The maintenance is told of the date only when the text passes.
                if (birthDateChecked()) maintenance_.BirthDateExit(fieldDate(edBirthDate_));
            }
        }
    }
    // The event is never consumed here; the base form always gets it.
    return TfrmRecord::eventFilter(watched, e);
}

// Fills the stock brands of the detail keeper on the filter establishment, none chosen; a failure
// leaves the box empty.
void TfrmActiveAnimals::keeperChosen() {
    QList<TStockBrandItem> brands;
    try {
        brands = maintenance_.KeeperChosen(selectedKey(boxKeeper2_), selectedKey(boxEstab_));
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    {
        const QScopedValueRollback<bool> filling(filling_, true);
        boxSb_->clear();
        for (const TStockBrandItem& b : brands) boxSb_->addItem(b.SB_CDE, b.SB_EDI);
        boxSb_->setCurrentIndex(-1);
    }
    // A new animal's Velmora herd comes from the stock brand still to be chosen;
    // a keeper with a single stock brand on the establishment has it chosen.
    if (AppFunc() == fnAdd) {
        lblHerdId_->clear();
        if (boxSb_->count() == 1) {
            {
                // Held so that the onChoice handler does not run as well; stockBrandChosen runs
                // once, explicitly.
                const QScopedValueRollback<bool> filling(filling_, true);
                boxSb_->setCurrentIndex(0);
            }
            stockBrandChosen();
        }
    }
    // Save follows the choice in every mode.
    UpdateSave();
}

void TfrmActiveAnimals::stockBrandChosen() {
    // While modifying only Save is updated; the herd ID stays as it was shown.
    if (AppFunc() == fnAdd) {
        // The herd of the keeper chosen in the detail, who may differ from the
        // filter's: the new animal is entered on that keeper's herd.
        try {
            lblHerdId_->setText(
                maintenance_.StockBrandChosen(KeeperKey(DataModule(), selectedKey(boxKeeper2_)),
                                              lblEstabCde_->text(), boxSb_->currentText()));
        } catch (const FbError& e) {
            Dialogs().Error(e.message());
        }
    }
    UpdateSave();
}

// The detail lists show the animal being modified; only then is there an
// animal whose value a batch change starts from. While browsing the detail
// group is disabled, and an entry being added is no animal of the list.
void TfrmActiveAnimals::batchMenuRequested(QComboBox* box, QMenu* menu, TBatchKind kind, const QPoint& at) {
    if (AppFunc() != fnModify || menu->isEmpty()) return;
    // The maintenance is told the kind and the value shown before the menu opens.
    maintenance_.BatchMenuOpened(kind, box->currentText());
    menu->popup(box->mapToGlobal(at));
}

// Returns the date given in the herd selection, or none when it is cancelled; selectHerd_ takes
// the place of the dialog when it is set.
std::optional<QDate> TfrmActiveAnimals::askActionDate() {
    THerdSelectResult r;
    if (selectHerd_) {
        r = selectHerd_(9);
    } else {
        TfrmHerdSelect w(DataModule(), 9, {}, this);
        w.exec();
        r = w.Result();
    }
    if (!r.ok) return std::nullopt;
    return r.From_Date;
}

// From a detail list's menu while modifying, or from the list's menu while browsing.
void TfrmActiveAnimals::batchChange(TBatchKind kind, QAction* item) {
    const bool modifying = AppFunc() == fnModify;
    // Adding returns at once; only modifying and browsing go on.
    if (!modifying && AppFunc() != fnNone) return;
    // The detail box of the same kind supplies the value the change starts from.
    const QComboBox* box = kind == TBatchKind::Breed   ? boxBreed_
                           : kind == TBatchKind::Class ? boxClass_
                                                       : boxSubHerd_;
    TBatchInput in;
    in.kind = kind;
    in.newValue = item->data().toInt();
    in.newCaption = item->text();
    in.fromMenu = true;
    in.shownAnimal = animalOf(lbAnimals_->currentItem());
    in.listText = box->currentText();
    in.animals = listedAnimals();
    // The date is asked for only if the maintenance calls for it.
    in.askActionDate = [this] { return askActionDate(); };
    TBatchResult r;
    try {
        r = maintenance_.BatchChange(in);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return;
    }
    // An outcome that keeps the state returns without ending the edit or reading anything again.
    if (!r.LeaveEditMode()) return;
    // A change made while modifying ends the edit before the list is read again.
    if (modifying) EndEdit();
    if (r.outcome == TBatchOutcome::Committed) {
        // Resetting the herd memory makes BuildList query again, and the animal shown is then
        // selected again where it is still listed.
        memory_.Herd = TFilterMemory{}.Herd;
        refreshFilterLists();
        BuildList();
        selectAnimal(in.shownAnimal);
    }
    showAnimal();
    // Buttons are set for browsing, since any edit has ended by now.
    EnableButtons(false);
    SetLabels();
}

void TfrmActiveAnimals::moveToRegister(QAction* item) {
    if (AppFunc() != fnNone) return;
    TMoveInput in;
    in.registerNo = item->data().toInt();
    in.itemName = item->objectName();
    in.fromMenu = true;
    // True only for a particular herd: "All Herds" is 0 and no choice is -1.
    in.herdFilterSet = selectedKey(boxHerdFilter_) >= 1;
    in.animals = listedAnimals();
    // Rows of the selected items, for the maintenance to pick the animals to move.
    for (const QListWidgetItem* i : lbAnimals_->selectedItems()) in.selected << lbAnimals_->row(i);
    TMoveResult r;
    try {
        r = maintenance_.MoveToRegister(in);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return;
    }
    if (r.outcome != TMoveOutcome::Moved) return;
    {
        // The moved animals leave the list without a query; an inventory keeps them.
        const QScopedValueRollback<bool> filling(filling_, true);
        // Going from the end means takeItem never shifts a row that has not been visited yet;
        // takeItem hands the item over, so it is deleted here.
        for (int i = lbAnimals_->count() - 1; i >= 0; --i)
            if (!r.remaining.contains(animalOf(lbAnimals_->item(i)))) delete lbAnimals_->takeItem(i);
        lbAnimals_->clearSelection();
        // The index comes from the maintenance's result; an index with no row leaves nothing
        // current.
        lbAnimals_->setCurrentRow(r.selectIndex);
    }
    showAnimal();
    EnableButtons(false);
}

// --- Closing -----------------------------------------------------------------------------

void TfrmActiveAnimals::storeSelection() {
    // The reader preparation offers this establishment next.
    if (MainWindow() && AppFunc() == fnNone && lbAnimals_->count() > 0 && boxEstab_->currentIndex() >= 0)
        MainWindow()->Selections().Selected_Siu = selectedKey(boxEstab_);
}

// Closing stores the establishment first; reject below does the same, so either way of closing
// records it.
void TfrmActiveAnimals::closeEvent(QCloseEvent* e) {
    storeSelection();
    TfrmRecord::closeEvent(e);
}

// Escape or a dialog rejection closes without a closeEvent, so the selection is stored here as
// well.
void TfrmActiveAnimals::reject() {
    storeSelection();
    TfrmRecord::reject();
}

}  // namespace oxr
