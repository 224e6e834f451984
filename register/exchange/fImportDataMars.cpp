/*
 * Window that lists the tag readings from a reader session file. It lets the user choose an action
 * and default values, tick rows, and pass the ticked rows to ImportDataMars. Loading happens once,
 * in FormActivate at the first show: the file is read, the list is built and the combo boxes are
 * filled from the database. The action decides whether rows get check boxes and which panels show.
 * Ticking a row runs CheckAnimal against context(), which holds the action, the chosen herd and
 * the departure register's herd. Changing any of these clears the ticks, because the earlier
 * checks no longer hold. The building_ flag marks changes made by the code itself so that the
 * itemChanged handler ignores them.
 */
#include "fImportDataMars.h"

#include "Dialogs.h"
#include "FbDatabase.h"
#include "IMainWindow.h"
#include "uGlobFunc.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace oxr {

namespace {

// action() casts the combo index straight to TDataMarsAction, so this order must stay in step with
// that enum's values.
const char* const kActions[] = {
    "No Action - list Tags only",
    "Create Animals/Observations - Use default values for NEW animals only",
    "Create Animals/Observations - Use default values for ALL animals where possible",
    "Link to open Arrival Register",
    "Link to open Departure Register",
};

// Signals are blocked so that refilling fires no change handler half-way; callers run the handler
// themselves afterwards, as FormActivate does. An empty list leaves the index at -1.
void Fill(QComboBox* box, const TListEntries2& items) {
    const QSignalBlocker block(box);
    box->clear();
    for (const auto& [text, key] : items) box->addItem(text, key);
    if (box->count()) box->setCurrentIndex(0);
}

// With no current entry the result is `none`. For example, an empty register box read with
// Key(box, 0) gives register 0.
int Key(const QComboBox* box, int none = -1) {
    return box->currentIndex() >= 0 ? box->currentData().toInt() : none;
}

}  // namespace

// Only the widgets are built here; the file and the database are read later, in FormActivate.
TfrmImportDataMars::TfrmImportDataMars(TdmGlobal& dm, IMainWindow* mainWindow,
                                       const QString& Report_Selection)
    : TfrmRecord(dm, QStringLiteral("DMI"), mainWindow), Report_Selection_(Report_Selection) {
    setObjectName(QStringLiteral("frmImportDataMars"));
    setWindowTitle(QStringLiteral("Import from Datamars Reader"));
    // Nothing here is edited: the list, the choices and "Import".
    for (QAction* a : ToolBar()->actions())
        if (a != Action(TRecordAction::Exit)) a->setVisible(false);

    auto* header = NewHeaderLabel(this, QStringLiteral("DataMars Livestock ID RFID Reader"), 4);
    Body()->addWidget(header);
    auto* fileLabel = new QLabel(QDir::toNativeSeparators(Report_Selection), this);
    fileLabel->setObjectName(QStringLiteral("lblFile"));
    Body()->addWidget(fileLabel);

    auto* columns = new QHBoxLayout();
    Body()->addLayout(columns, 1);

    auto* tags = new QGroupBox(QStringLiteral("Tags Imported"), this);
    auto* tv = new QVBoxLayout(tags);
    auto* top = new QHBoxLayout();
    lblCount_ = new QLabel(tags);
    lblCount_->setObjectName(QStringLiteral("lblCount"));
    top->addWidget(lblCount_, 1);
    spSkinCheckRadioBox2_ = new QCheckBox(QStringLiteral("Show Duplicates"), tags);
    spSkinCheckRadioBox2_->setObjectName(QStringLiteral("spSkinCheckRadioBox2"));
    top->addWidget(spSkinCheckRadioBox2_);
    tv->addLayout(top);
    ListView1_ = new QTreeWidget(tags);
    ListView1_->setObjectName(QStringLiteral("ListView1"));
    ListView1_->setRootIsDecorated(false);
    ListView1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1_->setHeaderLabels({QStringLiteral("Tag No"), QStringLiteral("Date and Time")});
    ListView1_->header()->setSectionsClickable(true);
    ListView1_->setColumnWidth(0, 150);
    ListView1_->setContextMenuPolicy(Qt::CustomContextMenu);
    tv->addWidget(ListView1_);
    columns->addWidget(tags, 1);

    auto* right = new QVBoxLayout();
    auto* actionBox = new QGroupBox(QStringLiteral("Action to be performed"), this);
    auto* av = new QVBoxLayout(actionBox);
    spSkinComboBox1_ = new QComboBox(actionBox);
    spSkinComboBox1_->setObjectName(QStringLiteral("spSkinComboBox1"));
    // The entries carry no data; the index alone identifies the action.
    for (const char* a : kActions) spSkinComboBox1_->addItem(QString::fromLatin1(a));
    av->addWidget(spSkinComboBox1_);
    right->addWidget(actionBox);

    pnlRegister_ = new QGroupBox(QStringLiteral("Open Register"), this);
    pnlRegister_->setObjectName(QStringLiteral("pnlRegister"));
    auto* rv = new QVBoxLayout(pnlRegister_);
    boxArrive_ = new QComboBox(pnlRegister_);
    boxArrive_->setObjectName(QStringLiteral("boxArrive"));
    boxDepart_ = new QComboBox(pnlRegister_);
    boxDepart_->setObjectName(QStringLiteral("boxDepart"));
    rv->addWidget(boxArrive_);
    rv->addWidget(boxDepart_);
    right->addWidget(pnlRegister_);

    pnlDefaults_ = new QGroupBox(QStringLiteral("Default Values for Observation"), this);
    pnlDefaults_->setObjectName(QStringLiteral("pnlDefaults"));
    auto* form = new QFormLayout(pnlDefaults_);
    auto box = [&](const char* name, const char* caption) {
        auto* b = new QComboBox(pnlDefaults_);
        b->setObjectName(QString::fromLatin1(name));
        form->addRow(QString::fromLatin1(caption), b);
        return b;
    };
    boxSIU_ = box("boxSIU", "Velmora Herd");
    Herd_Id_ = new QLabel(pnlDefaults_);
    Herd_Id_->setObjectName(QStringLiteral("Herd_Id"));
    form->addRow(QStringLiteral("Herd Id"), Herd_Id_);
    boxProdType_ = box("boxProdType", "Production Type");
    boxBreed_ = box("boxBreed", "Breed");
    boxCamps_ = box("boxCamps", "OXR Herd");
    boxAnmlType_ = box("boxAnmlType", "Animal Class");
    right->addWidget(pnlDefaults_);
    right->addStretch(1);
    spImport_ = new QPushButton(QStringLiteral("Import"), this);
    spImport_->setObjectName(QStringLiteral("spImport"));
    right->addWidget(spImport_);
    columns->addLayout(right, 1);

    // All four commands go through SetAllChecked, which checks each row again when it ticks it.
    popup_ = new QMenu(this);
    popup_->addAction(QStringLiteral("Check All"), this, [this] { SetAllChecked(true, false); });
    popup_->addAction(QStringLiteral("Un-Check All"), this, [this] { SetAllChecked(false, false); });
    popup_->addAction(QStringLiteral("Check All Selected Records"), this,
                      [this] { SetAllChecked(true, true); });
    popup_->addAction(QStringLiteral("Un-Check All Selected Records"), this,
                      [this] { SetAllChecked(false, true); });

    connect(ListView1_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popup_->exec(ListView1_->viewport()->mapToGlobal(p)); });
    // itemChanged also fires for check states that the code sets; ListView1MouseDown filters those
    // out through building_.
    connect(ListView1_, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item) { ListView1MouseDown(item); });
    connect(ListView1_->header(), &QHeaderView::sectionClicked, this,
            &TfrmImportDataMars::ListView1ColumnClick);
    connect(spSkinCheckRadioBox2_, &QCheckBox::toggled, this, [this] { spSkinCheckRadioBox2Click(); });
    connect(spSkinComboBox1_, &QComboBox::currentIndexChanged, this, [this] { spSkinComboBox1Change(); });
    connect(boxSIU_, &QComboBox::currentIndexChanged, this, [this] { boxSIUChange(); });
    connect(boxDepart_, &QComboBox::currentIndexChanged, this, [this] { departureChange(); });
    connect(boxArrive_, &QComboBox::currentIndexChanged, this, [this] { arrivalChange(); });
    connect(spImport_, &QPushButton::clicked, this, [this] { spImportClick(); });
    resize(900, 560);
}

void TfrmImportDataMars::showEvent(QShowEvent* e) {
    // showEvent runs on every show, but FormActivate does its work only the first time.
    TfrmRecord::showEvent(e);
    FormActivate();
}

void TfrmImportDataMars::FormActivate() {
    if (activated_) return;
    activated_ = true;
    file_ = ReadDataMarsFile(DataModule(), Report_Selection_);
    // BuildList runs while checkBoxes_ is still false, so Import starts disabled.
    BuildList();
    try {
        Fill(boxSIU_, DataMarsHerds(DataModule()));
        Fill(boxProdType_, DataMarsProdTypes(DataModule()));
        Fill(boxBreed_, ImportBreeds(DataModule()));
        Fill(boxAnmlType_, DataMarsClasses(DataModule()));
        const TDataMarsRegisters regs = DataMarsRegisters(DataModule());
        Fill(boxArrive_, regs.arrivals);
        Fill(boxDepart_, regs.departures);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    // Fill blocked the signals, so the herd and the departure register are loaded here by direct
    // calls.
    boxSIUChange();
    departureChange();
    {
        // The action is reset without a signal and its handler is then called once directly, so it
        // runs exactly once whether or not the index changed.
        const QSignalBlocker block(spSkinComboBox1_);
        spSkinComboBox1_->setCurrentIndex(0);
    }
    spSkinComboBox1Change();
}

TDataMarsAction TfrmImportDataMars::action() const {
    // An index of -1 from an empty combo is clamped to 0, which is ListOnly.
    return static_cast<TDataMarsAction>(std::max(0, spSkinComboBox1_->currentIndex()));
}

TDataMarsContext TfrmImportDataMars::context() const {
    return {action(), herd_, departureHerd_};
}

void TfrmImportDataMars::BuildList() {
    // The "Show Duplicates" box decides whether BuildList in uImportDataMars keeps repeated
    // readings.
    const std::vector<TDataMarsRow> rows = oxr::BuildList(file_.readings, spSkinCheckRadioBox2_->isChecked());
    // setCheckState below would fire itemChanged for each new row; building_ makes the handler
    // skip them.
    building_ = true;
    ListView1_->clear();
    for (const TDataMarsRow& r : rows) {
        auto* item = new QTreeWidgetItem(ListView1_, {r.tag, r.readTime});
        if (checkBoxes_) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
    }
    building_ = false;
    // After a rebuild the rows are in BuildList's order, so the next header click on any column
    // sorts ascending. The label reads, for example, "12 active records".
    sortColumn_ = -1;
    lblCount_->setText(QString::number(rows.size()) + QStringLiteral(" active records"));
    enableImport();
}

// Turning the boxes on leaves every row unticked; turning them off removes the boxes entirely.
void TfrmImportDataMars::setCheckBoxes(bool on) {
    checkBoxes_ = on;
    building_ = true;
    for (int i = 0; i < ListView1_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView1_->topLevelItem(i);
        if (on) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            // Clearing the CheckStateRole data hides the box; setting Unchecked would still draw
            // one.
            item->setData(0, Qt::CheckStateRole, QVariant());
        }
    }
    building_ = false;
}

void TfrmImportDataMars::spSkinComboBox1Change() {
    const TDataMarsAction a = action();
    static const char* const titles[] = {"", "Default Values for NEW observed animals",
                                         "Default Values for ALL observed animals",
                                         "Default Values for ALL ariving animals", ""};
    // An empty title leaves the previous one in place; those actions hide the panel anyway.
    if (titles[static_cast<int>(a)][0])
        pnlDefaults_->setTitle(QString::fromLatin1(titles[static_cast<int>(a)]));
    bool boxes = false, defaults = false, registers = false;
    switch (a) {
        case TDataMarsAction::ListOnly:
            break;
        case TDataMarsAction::NewAnimals:
        case TDataMarsAction::AllAnimals:
            boxes = defaults = true;
            break;
        case TDataMarsAction::Arrival:
            // With no open register, all three flags stay false: the action combo shows Arrival,
            // but the window behaves as ListOnly, with no boxes, no panels and Import disabled.
            if (boxArrive_->count() == 0) {
                Dialogs().Warning(QStringLiteral("No open Arrival Register is available!"));
                break;
            }
            boxes = defaults = registers = true;
            break;
        case TDataMarsAction::Departure:
            if (boxDepart_->count() == 0) {
                Dialogs().Warning(QStringLiteral("No open Departure Register is available!"));
                break;
            }
            // Departure shows the register panel and boxes but no defaults panel.
            boxes = registers = true;
            break;
    }
    // Rows ticked under another action were checked by other rules: every change starts unticked.
    setCheckBoxes(boxes);
    // This runs after the boxes are reset. It makes the arrival register's herd the default, and a
    // change of herd then clears the ticks again through boxSIUChange.
    if (registers && a == TDataMarsAction::Arrival) arrivalChange();
    pnlDefaults_->setVisible(defaults);
    pnlRegister_->setVisible(registers);
    boxArrive_->setVisible(a == TDataMarsAction::Arrival);
    boxDepart_->setVisible(a == TDataMarsAction::Departure);
    // With the boxes off, enableImport always disables Import.
    enableImport();
}

void TfrmImportDataMars::boxSIUChange() {
    try {
        // With an empty herd box the key is -1. On a database error, herd_ keeps its earlier
        // value, and the herd label and sub-herd list are not updated.
        herd_ = HerdByEdi(DataModule(), Key(boxSIU_));
        Herd_Id_->setText(herd_.Herd_Id);
        Fill(boxCamps_, DataMarsSubHerds(DataModule(), herd_.Estab_cde));
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    // The main window's selected herd changes only when a herd is actually chosen.
    if (MainWindow() && boxSIU_->currentIndex() >= 0) MainWindow()->Selections().Selected_Siu = Key(boxSIU_);
    // The rows were checked against the herd before.
    SetAllChecked(false, false);
}

void TfrmImportDataMars::departureChange() {
    try {
        // An empty register box reads register 0. On error, departureHerd_ keeps its old value.
        departureHerd_ = ReadDataMarsRegister(DataModule(), Key(boxDepart_, 0)).herd;
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    // Ticks are cleared only while Departure is the current action.
    if (action() == TDataMarsAction::Departure) SetAllChecked(false, false);
}

// Arrivals join a management herd of the register's own establishment: its
// herd becomes the default when the list offers it.
void TfrmImportDataMars::arrivalChange() {
    try {
        // findData gives -1 when the register's herd is not listed, and the herd box is then left
        // as it is. A real index change fires boxSIUChange.
        const int at = boxSIU_->findData(ReadDataMarsRegister(DataModule(), Key(boxArrive_, 0)).herdEdi);
        if (at >= 0) boxSIU_->setCurrentIndex(at);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
}

void TfrmImportDataMars::spSkinCheckRadioBox2Click() {
    BuildList();
}

void TfrmImportDataMars::ListView1ColumnClick(int column) {
    // A second click on the same column reverses the order; for example, Tag No sorts ascending,
    // then descending, and a later click on Date sorts ascending again.
    sortAscending_ = column == sortColumn_ ? !sortAscending_ : true;
    sortColumn_ = column;
    ListView1_->sortItems(column, sortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// The user ticked or cleared a row: a ticked row passes the check with its messages.
void TfrmImportDataMars::ListView1MouseDown(QTreeWidgetItem* item) {
    // This skips changes made by the code and changes made while the boxes are off.
    if (building_ || !checkBoxes_) return;
    // Only ticking is checked; clearing a tick needs no check. The row is made current first, so
    // it is the selected row while the check's messages show.
    if (item->checkState(0) == Qt::Checked) {
        ListView1_->setCurrentItem(item);
        try {
            if (!CheckAnimal(DataModule(), context(), item->text(0), true, false)) {
                // The tick is undone under building_ so that this handler is not entered again by
                // its own change. On an FbError the row stays ticked.
                building_ = true;
                item->setCheckState(0, Qt::Unchecked);
                building_ = false;
            }
        } catch (const FbError& e) {
            Dialogs().Error(e.message());
        }
    }
    enableImport();
}

void TfrmImportDataMars::SetAllChecked(bool checked, bool selectedOnly) {
    if (!checkBoxes_) return;
    building_ = true;
    try {
        for (int i = 0; i < ListView1_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = ListView1_->topLevelItem(i);
            if (selectedOnly && !item->isSelected()) continue;
            // Only ticking consults CheckAnimal, and rows that fail stay unticked. An FbError
            // stops the loop: earlier rows keep their new state and later rows their old one.
            const bool keep = checked && CheckAnimal(DataModule(), context(), item->text(0), true, true);
            item->setCheckState(0, keep ? Qt::Checked : Qt::Unchecked);
        }
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    // building_ is reset after the try block, so it is cleared on both the normal and the error
    // path.
    building_ = false;
    enableImport();
}

void TfrmImportDataMars::enableImport() {
    bool any = false;
    for (bool c : CheckedRows()) any = any || c;
    // Import needs the boxes shown and at least one ticked row.
    spImport_->setEnabled(checkBoxes_ && any);
}

// Both lists follow the current display order, sorting included, so index i in Rows and in
// CheckedRows is the same row.
std::vector<TDataMarsRow> TfrmImportDataMars::Rows() const {
    std::vector<TDataMarsRow> rows;
    for (int i = 0; i < ListView1_->topLevelItemCount(); ++i)
        rows.push_back({ListView1_->topLevelItem(i)->text(0), ListView1_->topLevelItem(i)->text(1)});
    return rows;
}

std::vector<bool> TfrmImportDataMars::CheckedRows() const {
    std::vector<bool> checked;
    for (int i = 0; i < ListView1_->topLevelItemCount(); ++i)
        checked.push_back(checkBoxes_ && ListView1_->topLevelItem(i)->checkState(0) == Qt::Checked);
    return checked;
}

void TfrmImportDataMars::spImportClick() {
    TDataMarsImportInput in{DataModule(), action()};
    // All defaults are collected whatever the action. Empty boxes give -1 for the herd, sub-herd
    // and class, and 0 for production type, breed and the registers.
    in.defaults.herdEdi = Key(boxSIU_);
    in.defaults.prodType = Key(boxProdType_, 0);
    in.defaults.breed = Key(boxBreed_, 0);
    in.defaults.subHerd = Key(boxCamps_);
    in.defaults.animalClass = Key(boxAnmlType_);
    in.defaults.arrivalRegister = Key(boxArrive_, 0);
    in.defaults.departureRegister = Key(boxDepart_, 0);
    const std::vector<TDataMarsRow> rows = Rows();
    const std::vector<bool> checked = CheckedRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (checked[i]) in.rows.push_back(rows[i]);
    // With nothing ticked there is no import call, and last_ is left unchanged.
    if (in.rows.empty()) return;
    try {
        // If ImportDataMars throws, last_ keeps the previous result. Outcomes other than Committed
        // leave the ticks, so the same rows can be tried again.
        last_ = ImportDataMars(in);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return;
    }
    // What was imported is not offered a second time.
    if (last_.outcome == TDataMarsImportResult::Outcome::Committed) SetAllChecked(false, false);
}

int TfrmImportDataMars::EntryCount() const {
    return ListView1_->topLevelItemCount();
}

int TfrmImportDataMars::SelectedIndex() const {
    // Gives -1 when no row is current.
    return ListView1_->indexOfTopLevelItem(ListView1_->currentItem());
}

void TfrmImportDataMars::SelectEntry(int index) {
    ListView1_->setCurrentItem(ListView1_->topLevelItem(index));
}

void TfrmImportDataMars::EditingChanged(bool) {
    // The editing flag is ignored.
    Action(TRecordAction::Exit)->setEnabled(true);  // never edits, so it can always be closed
}

std::unique_ptr<TfrmImportDataMars> MenuImportFromDataMars(TdmGlobal& dm, IMainWindow& main,
                                                           const TDataMarsDrive& drive) {
    // A readerDrive hook, when set, replaces GetReaderDrive; the result "**" is treated as no
    // reader being found.
    QString Drive = drive.readerDrive ? drive.readerDrive() : GetReaderDrive();
    if (Drive == QLatin1String("**")) {
        Dialogs().Warning(
            QStringLiteral("Datamars Reader NOT found! Try to locate a appropiate data file yourself"));
        Drive = drive.fallback.isEmpty() ? QDir::homePath() : drive.fallback;
    }
    const QString Report_Selection = Dialogs().OpenFileName(
        QStringLiteral("Input File"), Drive, QStringLiteral("DataMars data files (session*.txt)"));
    // A cancelled dialog or a path that does not exist gives null, and no window is made.
    if (Report_Selection.isEmpty() || !QFileInfo::exists(Report_Selection)) return nullptr;
    return std::make_unique<TfrmImportDataMars>(dm, &main, Report_Selection);
}

}  // namespace oxr
