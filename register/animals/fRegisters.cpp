/*
 * Runs the register maintenance window for one register type. The herd box drives the register
 * list, and the selected register fills the header fields and the list of its animals. The
 * selected animal is shown in the animal group. The filling_ flag marks changes the window makes
 * itself, so widget signals do not re-enter the handlers. myFocus_ names the list that record
 * navigation works on (1 registers, 2 animals), and the Animal Detail View box switches add,
 * modify, save and delete between header and animal. Reads, saves and file work go through
 * service_, and the hooks supply the work folder, document opening and report display.
 */
#include "fRegisters.h"

#include "HerdLists.h"
#include "RegisterAnimalGroup.h"
#include "Dialogs.h"
#include "IMainWindow.h"
#include "LookUp.h"
#include "ManagementTables.h"
#include "TRvSystem.h"
#include "dGlobal.h"
#include "fReportPreview.h"
#include "fHerdSelect.h"
#include "uGlobFunc.h"
#include "uGlobal.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace oxr {

namespace {

// Fills a keyed list, selecting the entry of `selectKey` or else the first.
void fillList(QListWidget* list, const TListEntries& entries, int selectKey) {
    // Updates stay off until the rebuild ends. Callers set filling_ around this call so the row
    // changes made by clear and setCurrentRow do not reach the selection handlers.
    list->setUpdatesEnabled(false);
    list->clear();
    // Example: with keys 5, 7, 9 and selectKey 7, row 1 is selected. selectKey -1 matches none, so
    // row 0 stays. No entries gives -1, meaning no current row. If two entries share the key, the
    // later row wins.
    int row = entries.isEmpty() ? -1 : 0;
    for (int i = 0; i < entries.size(); ++i) {
        // Keyed before it joins the list: one insertion per entry, no change signal after it.
        auto* item = new QListWidgetItem(entries[i].text);
        item->setData(Qt::UserRole, entries[i].key);
        list->addItem(item);
        if (entries[i].key == selectKey) row = i;
    }
    list->setCurrentRow(row);
    list->setUpdatesEnabled(true);
}

}  // namespace

TfrmRegister::TfrmRegister(TdmGlobal& dm, const QString& Register_Type, IMainWindow* mainWindow,
                           TRegisterWindowHooks hooks)
    : TfrmRecord(dm, QStringLiteral("REG"), mainWindow),
      registerType_(Register_Type),
      hooks_(std::move(hooks)),
      service_(dm) {
    // Hooks left empty get defaults: the data folder, the desktop's opener for local files, and a
    // report preview parented to this window.
    if (hooks_.workFolder.isEmpty()) hooks_.workFolder = DataFolder();
    if (!hooks_.openDocument)
        hooks_.openDocument = [](const QString& f) { QDesktopServices::openUrl(QUrl::fromLocalFile(f)); };
    if (!hooks_.runReport) hooks_.runReport = [this](TRvSystem& rv) { ShowReportPreview(rv, this); };
    setWindowTitle(RegisterTypeWord(registerType_) + QStringLiteral(" Register Maintenance"));
    connect(Action(TRecordAction::Print), &QAction::triggered, this, [this] { actPrintExecute(); });
    // Print stays off until updateCommands enables it for a selected register.
    Action(TRecordAction::Print)->setEnabled(false);

    // The register's own commands get a bar of their own below the common one.
    auto* commands = new QToolBar(this);
    commands->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Body()->addWidget(commands);
    // Wraps a member handler as a named command on the register's own bar.
    auto command = [this, commands](const char* name, const char* caption, const char* hint,
                                    void (TfrmRegister::*h)()) {
        return AddCommand(
            name, QString::fromLatin1(caption), QString::fromLatin1(hint), [this, h] { (this->*h)(); },
            commands);
    };
    actOpenClose_ = command("actOpenClose", "Close Register", "Close or open the selected register",
                            &TfrmRegister::actOpenCloseExecute);
    actLookup_ = command("actLookup", "Lookup", "Look up a Velmora herd or establishment",
                         &TfrmRegister::actLookupExecute);
    actImportExport_ = command("actImportExport", "Import/Export Register", "Exchange a register as a file",
                               &TfrmRegister::actImportExportExecute);
    actExportWeights_ = command("actExportWeights", "Export Weigh Records", "Export the recorded weights",
                                &TfrmRegister::actExportWeightsExecute);
    actVelmoraList_ =
        command("actVelmoraList", "Velmora list", "Create a CSV list for copy/paste on Velmora website",
                &TfrmRegister::actVelmoraListExecute);
    actBatchWeights_ = command("actBatchWeights", "Batch load Average Weights", "Enter one average weight",
                               &TfrmRegister::actBatchWeightsExecute);

    lblHeader_ = NewHeaderLabel(this);
    Body()->addWidget(lblHeader_);

    // Orders and views.
    auto* menus = new QHBoxLayout();
    // Builds an exclusive action group with the first action checked. Action i calls the setter
    // with i + 1, so modes are 1-based and the setters index their action list with mode - 1.
    // Object names run prefix1 to prefix3.
    auto group = [&](const QStringList& captions, const char* prefix, QList<QAction*>& into,
                     void (TfrmRegister::*set)(int)) {
        auto* g = new QActionGroup(this);
        auto* bar = new QToolBar(this);
        for (int i = 0; i < captions.size(); ++i) {
            auto* a = new QAction(captions[i], g);
            a->setObjectName(QString::fromLatin1(prefix) + QString::number(i + 1));
            a->setCheckable(true);
            a->setChecked(i == 0);
            connect(a, &QAction::triggered, this, [this, set, i] { (this->*set)(i + 1); });
            bar->addAction(a);
            into << a;
        }
        menus->addWidget(bar);
    };
    // Moving registers name the first order and date with the register type's word. Other
    // registers use Register.
    const QString dateWord = moving() ? RegisterTypeWord(registerType_) : QStringLiteral("Register");
    group(
        {dateWord + QStringLiteral(" Date"), QStringLiteral("Permit Date"), QStringLiteral("Permit Number")},
        "actOrder", orderActions_, &TfrmRegister::SetSelectionMode);
    group({QStringLiteral("All Registers"), QStringLiteral("Open Registers"),
           QStringLiteral("Printed Registers")},
          "actView", viewActions_, &TfrmRegister::SetViewMode);
    menus->addStretch(1);
    Body()->addLayout(menus);

    auto* row = new QHBoxLayout();
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    boxSIU_ = Named(new QComboBox(left), "boxSIU");
    leftLayout->addWidget(new QLabel(QStringLiteral("Velmora Herd"), left));
    leftLayout->addWidget(boxSIU_);
    auto* lists = new QHBoxLayout();
    lbRegisters_ = Named(new QListWidget(left), "lbRegisters");
    lbAnimals_ = Named(new QListWidget(left), "lbAnimals");
    lbAnimals_->setMaximumWidth(130);
    // A register can hold thousands of tags, all one line high.
    lbAnimals_->setUniformItemSizes(true);
    lists->addWidget(lbRegisters_, 2);
    lists->addWidget(lbAnimals_, 1);
    leftLayout->addLayout(lists, 1);
    cbAnimalView_ = Named(new QCheckBox(QStringLiteral("Animal Detail View"), left), "cbAnimalView");
    leftLayout->addWidget(cbAnimalView_);
    row->addWidget(left, 1);
    SetListWidget(left);

    auto* right = new QVBoxLayout();
    lblStatus_ = Named(new QLabel(this), "lblStatus");
    right->addWidget(lblStatus_);

    grpHeader_ = new QGroupBox(QStringLiteral("Register"), this);
    edPermitNo_ = NewLineEdit(grpHeader_, "edPermitNo", 10);
    auto dateEdit = [&](const char* name) {
        auto* d = Named(new QDateEdit(grpHeader_), name);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
        // Each date field starts at Date(). showHeader and clearHeader fall back to it when a
        // stored date is invalid.
        d->setDate(Date());
        return d;
    };
    edPermitDate_ = dateEdit("edPermitDate");
    edDepDate_ = dateEdit("edDepDate");
    edRegDate_ = dateEdit("edRegDate");
    boxEstabType_ = Named(new QComboBox(grpHeader_), "boxEstabType");
    edRefId_ = NewLineEdit(grpHeader_, "edRefId", 10);
    lblRefNote_ =
        new QLabel(QStringLiteral("Please enter a valid refference ID or Code. Use the Lookup function \n"
                                  "(Binoculars) on the Menu Bar to easily find such a value."),
                   grpHeader_);
    lblRefDetail_ = Named(new QLabel(grpHeader_), "lblRefDetail");
    // A non-moving register shows only its register date. A moving one shows permit, dates, type
    // and reference instead. The second list names every header widget, whether or not it gets a
    // row.
    QList<std::pair<QString, QWidget*>> headerRows = {{QStringLiteral("Register Date"), edRegDate_}};
    if (moving())
        headerRows = {{QStringLiteral("Permit Number"), edPermitNo_},
                      {QStringLiteral("Permit Date"), edPermitDate_},
                      {dateWord + QStringLiteral(" Date"), edDepDate_},
                      {QStringLiteral("Estab Type"), boxEstabType_},
                      {QStringLiteral("Reference"), edRefId_},
                      {QString(), lblRefNote_},
                      {QString(), lblRefDetail_}};
    PlaceRows(new QFormLayout(grpHeader_), headerRows,
              {edPermitNo_, edPermitDate_, edDepDate_, edRegDate_, boxEstabType_, edRefId_, lblRefNote_,
               lblRefDetail_});
    // The note is shown by EditingChanged only while editing a moving header.
    lblRefNote_->hide();
    right->addWidget(grpHeader_);

    grpAnimal_ = new TRegisterAnimalGroup(
        service_, registerType_, [this] { return animalView() ? AppFunc() : fnNone; }, herd_, this);
    connect(grpAnimal_, &TRegisterAnimalGroup::SaveAllowedChanged, this, [this] { UpdateSave(); });
    right->addWidget(grpAnimal_);
    right->addStretch(1);
    row->addLayout(right, 1);
    Body()->addLayout(row, 1);

    // What the user changes runs its handler; what the window fills (filling_) does not.
    auto onChange = [this](auto* sender, auto signal, void (TfrmRegister::*handler)()) {
        // The flag is read when the signal arrives, so any change made while filling_ is set is
        // ignored.
        connect(sender, signal, this, [this, handler] {
            if (!filling_) (this->*handler)();
        });
    };
    onChange(boxSIU_, &QComboBox::currentIndexChanged, &TfrmRegister::herdChanged);
    onChange(lbRegisters_, &QListWidget::currentRowChanged, &TfrmRegister::registerSelected);
    onChange(lbAnimals_, &QListWidget::currentRowChanged, &TfrmRegister::animalSelected);
    onChange(cbAnimalView_, &QCheckBox::toggled, &TfrmRegister::viewToggled);
    onChange(boxEstabType_, &QComboBox::currentIndexChanged, &TfrmRegister::estabTypeChanged);
    onChange(edRefId_, &QLineEdit::textChanged, &TfrmRegister::refIdChanged);
    onChange(edPermitNo_, &QLineEdit::editingFinished, &TfrmRegister::permitLeft);
    // Typing upper-cases the permit and marks it unchecked, which blocks saving until the check on
    // leaving passes. setText does not emit textEdited, so this handler does not loop.
    connect(edPermitNo_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) edPermitNo_->setText(t.toUpper());
        permitNoOk_ = false;
        UpdateSave();
    });
    resize(980, 560);
}

void TfrmRegister::registerSelected() {
    // Points navigation at the register list.
    myFocus_ = 1;
    registerChanged();
    EnableButtons(false);
}

void TfrmRegister::animalSelected() {
    // Points navigation at the animal list.
    myFocus_ = 2;
    showAnimal();
    EnableButtons(false);
}

void TfrmRegister::viewToggled() {
    // Leaving the animal view moves navigation back to the registers, when there are any.
    if (!animalView() && lbRegisters_->count() > 0) myFocus_ = 1;
    EnableButtons(false);
    SetLabels();
}

TfrmRegister::~TfrmRegister() = default;

bool TfrmRegister::animalView() const {
    return cbAnimalView_->isChecked();
}

int TfrmRegister::SelectedRegister() const {
    const QListWidgetItem* i = lbRegisters_->currentItem();
    return i ? i->data(Qt::UserRole).toInt() : -1;
}

int TfrmRegister::SelectedAnimal() const {
    const QListWidgetItem* i = lbAnimals_->currentItem();
    return i ? i->data(Qt::UserRole).toInt() : -1;
}

void TfrmRegister::SetAnimalView(bool on) {
    cbAnimalView_->setChecked(on);
}

void TfrmRegister::SetSelectionMode(int mode) {
    selectionMode_ = mode;
    // Mode 1 checks the first order action. The order is kept in the session selections, where
    // activate restores it.
    orderActions_.value(mode - 1)->setChecked(true);
    if (MainWindow()) MainWindow()->Selections().SortOrder = mode;
    // -1 matches no key, so the reload selects the first register.
    reloadRegisters(-1);
    EnableButtons(false);
}

void TfrmRegister::SetViewMode(int mode) {
    viewMode_ = mode;
    viewActions_.value(mode - 1)->setChecked(true);
    reloadRegisters(-1);
    EnableButtons(false);
}

void TfrmRegister::showEvent(QShowEvent* e) {
    // The lists are filled on the first show only.
    if (!activated_) activate();
    TfrmRecord::showEvent(e);
}

void TfrmRegister::activate() {
    activated_ = true;
    // Filling the herd box fires currentIndexChanged. With filling_ set, herdChanged waits and
    // then runs once at the end.
    filling_ = true;
    try {
        FillHerdList(DataModule(), boxSIU_);
        grpAnimal_->FillLists(DataModule());
        estabTypes_ = EstabTypes(DataModule());
        boxEstabType_->clear();
        for (const TEstabType& t : estabTypes_) boxEstabType_->addItem(t.desc, t.no);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    if (MainWindow()) {
        const TSessionSelections& s = MainWindow()->Selections();
        // Restores the session herd by its row in the box, and the order when it is 1 to 3. Values
        // out of range are ignored.
        if (s.SiuNo >= 0 && s.SiuNo < boxSIU_->count()) boxSIU_->setCurrentIndex(s.SiuNo);
        if (s.SortOrder >= 1 && s.SortOrder <= 3) {
            selectionMode_ = s.SortOrder;
            orderActions_.value(selectionMode_ - 1)->setChecked(true);
        }
    }
    filling_ = false;
    herdChanged();
}

TListEntries TfrmRegister::subHerds() {
    try {
        // A read error gives an empty list of camps.
        return SubHerdsOf(DataModule(), herd_.Estab_cde);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return {};
    }
}

void TfrmRegister::herdChanged() {
    // The box's item data is the herd number. No selection gives -1 and an empty herd.
    const int edi = boxSIU_->currentIndex() >= 0 ? boxSIU_->currentData().toInt() : -1;
    try {
        // On a read error herd_ keeps its previous value.
        herd_ = edi >= 0 ? ReadRegisterHerd(DataModule(), edi) : TRegisterHerd{};
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    // Only a real herd is written to the session, as both its row and its number.
    if (MainWindow() && edi >= 0) {
        MainWindow()->Selections().SiuNo = boxSIU_->currentIndex();
        MainWindow()->Selections().Selected_Siu = edi;
    }
    filling_ = true;
    // The camp list is set under filling_ so the group's change signals do not act on it.
    grpAnimal_->SetCamps(subHerds());
    filling_ = false;
    // Reselects the register saved last if this herd lists it, otherwise the first.
    reloadRegisters(lastRegister_);
}

void TfrmRegister::RefreshList() {
    if (animalView())
        reloadAnimals(SelectedAnimal());
    else
        reloadRegisters(SelectedRegister());
}

void TfrmRegister::reloadRegisters(int selectKey) {
    QList<TRegisterEntry> list;
    // Without a herd id no list is read and the register list empties.
    if (!herd_.Herd_Id.isEmpty()) {
        try {
            list = RegisterList(DataModule(), registerType_, selectionMode_, viewMode_, herd_.Herd_Id);
        } catch (const FbError& e) {
            Dialogs().Error(e.message());
        }
    }
    filling_ = true;
    TListEntries entries;
    for (const TRegisterEntry& e : list) entries << TListEntry{e.text, e.key};
    fillList(lbRegisters_, entries, selectKey);
    // Each reload returns to the register view. The box change is muted by filling_, so
    // viewToggled does not run, and registerChanged below takes its place.
    cbAnimalView_->setChecked(false);
    filling_ = false;
    // Navigation returns to the register list.
    myFocus_ = 1;
    registerChanged();
}

void TfrmRegister::registerChanged() {
    const TRegisterReadScope reads(DataModule());
    const int no = SelectedRegister();
    // header_ is reset before the read, so a failed or skipped read does not leave the previous
    // register's header.
    header_ = {};
    try {
        if (no >= 0) header_ = ReadRegister(DataModule(), no);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    showHeader();
    // The animal list follows the new register and selects its first animal.
    reloadAnimals(-1);
    SetLabels();
}

void TfrmRegister::reloadAnimals(int selectKey) {
    const TRegisterReadScope reads(DataModule());
    TListEntries animals;
    const int no = SelectedRegister();
    // anmls_ counts movements, not list rows. It feeds the header label and the command state.
    anmls_ = 0;
    try {
        if (no >= 0) {
            animals = RegisterAnimals(DataModule(), no);
            anmls_ = MovementCount(DataModule(), no);
        }
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    filling_ = true;
    fillList(lbAnimals_, animals, selectKey);
    filling_ = false;
    showAnimal();
    SetLabels();
}

void TfrmRegister::showHeader() {
    // Filling the fields must not run the change handlers, which would reset the permit and
    // reference flags.
    filling_ = true;
    const TRegisterHeader& h = header_;
    if (h.no < 0) {
        clearHeader();
        lblStatus_->clear();
        herdInd_ = false;
    } else {
        edPermitNo_->setText(h.permitNo);
        edPermitDate_->setDate(h.permitDate.isValid() ? h.permitDate : Date());
        edDepDate_->setDate(h.depDate.isValid() ? h.depDate : Date());
        // The register date is read from the permit date, where Save stores it for non-moving
        // registers.
        edRegDate_->setDate(h.permitDate.isValid() ? h.permitDate : Date());
        // findData gives -1 for an unknown type, which leaves the box empty.
        boxEstabType_->setCurrentIndex(boxEstabType_->findData(h.refEstabTypeNo));
        herdInd_ = h.Herd_ind;
        // Reference type H holds a herd id. Any other type holds an establishment code.
        edRefId_->setText(h.refType == u"H" ? h.refHerdId : h.refEstabCde);
        lblRefDetail_->setText(
            QStringLiteral("District: %1\nEstablishment: %2 (%3)\nCode: %4\nType: %5\nHerd: %6 %7")
                .arg(h.districtName, h.estabName, h.farmNo, h.refEstabCde, h.estabTypeDesc, h.refSbCde,
                     h.refHerdId));
        lblStatus_->setText(h.stat == u"O" ? QStringLiteral("Open") : QStringLiteral("Closed"));
    }
    // The command offers to open only a selected register whose status is not O.
    actOpenClose_->setText(h.no >= 0 && h.stat != u"O" ? QStringLiteral("Open Register")
                                                       : QStringLiteral("Close Register"));
    filling_ = false;
}

void TfrmRegister::clearHeader() {
    edPermitNo_->clear();
    edRefId_->clear();
    for (QDateEdit* d : {edPermitDate_, edDepDate_, edRegDate_}) d->setDate(Date());
    boxEstabType_->setCurrentIndex(-1);
    lblRefDetail_->clear();
}

void TfrmRegister::showAnimal() {
    const TRegisterReadScope reads(DataModule());
    filling_ = true;
    const int no = SelectedAnimal();
    TLinkedAnimal a;
    try {
        if (no >= 0) a = ReadLinkedAnimal(DataModule(), no, SelectedRegister());
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    grpAnimal_->Show(a);
    filling_ = false;
}

int TfrmRegister::EntryCount() const {
    // Counts and rows follow myFocus_: 2 means the animal list, and any other value means the
    // register list.
    return myFocus_ == 2 ? lbAnimals_->count() : lbRegisters_->count();
}

int TfrmRegister::SelectedIndex() const {
    return myFocus_ == 2 ? lbAnimals_->currentRow() : lbRegisters_->currentRow();
}

void TfrmRegister::SelectEntry(int index) {
    // The selection handlers stay silent here. Showing the entry is left to the caller.
    filling_ = true;
    if (myFocus_ == 2)
        lbAnimals_->setCurrentRow(index);
    else
        lbRegisters_->setCurrentRow(index);
    filling_ = false;
}

void TfrmRegister::ShowSelected() {
    // The cases are checked in order: idle animal navigation, then any animal-view edit, then idle
    // register display. What remains is an add or modify of a header.
    if (myFocus_ == 2 && AppFunc() == fnNone) {
        showAnimal();
        return;
    }
    if (animalView()) {
        showAnimal();
        return;
    }
    if (AppFunc() == fnNone) {
        registerChanged();
        return;
    }
    // Modify: the stored reference and permit stand until changed.
    showHeader();
    // These flags let the edit be saved without re-entering the reference or permit. counterpart_
    // -1 means no link offer, until SaveCheck rechecks the permit.
    validLink_ = true;
    permitNoOk_ = true;
    counterpart_ = -1;
}

void TfrmRegister::ClearDetail() {
    filling_ = true;
    if (animalView()) {
        grpAnimal_->Clear();
    } else {
        clearHeader();
        // A new header starts invalid, so saving stays blocked until a reference and a permit pass
        // their checks.
        validLink_ = false;
        permitNoOk_ = false;
        counterpart_ = -1;
    }
    filling_ = false;
}

// --- Enabling -------------------------------------------------------------------------

bool TfrmRegister::SaveAllowed() const {
    // In the animal view the group decides. A non-moving header may always be saved. A moving one
    // needs a checked permit, a valid reference and an establishment type.
    if (animalView()) return grpAnimal_->SaveAllowed();
    if (!moving()) return true;
    return permitNoOk_ && validLink_ && boxEstabType_->currentIndex() >= 0;
}

void TfrmRegister::EditingChanged(bool editing) {
    if (MainWindow()) MainWindow()->SetMenuEnabled(!editing);
    const bool view = animalView();
    // While editing, only the section in use is enabled. Outside an edit both are disabled.
    grpHeader_->setEnabled(editing && !view);
    grpAnimal_->setEnabled(editing && view);
    // The reference field shows for moving registers while editing, or when a register is
    // selected.
    edRefId_->setVisible(moving() && (editing || header_.no >= 0));
    lblRefNote_->setVisible(moving() && editing && !view);
    Action(TRecordAction::Copy)->setEnabled(false);
    Action(TRecordAction::Print)->setEnabled(false);
    // During an edit every register command is off except Lookup, which stays on for moving header
    // edits. Copy and Print are off in both cases.
    if (editing) {
        Action(TRecordAction::Modify)->setEnabled(false);
        for (QAction* a :
             {actOpenClose_, actImportExport_, actExportWeights_, actVelmoraList_, actBatchWeights_})
            a->setEnabled(false);
        actLookup_->setEnabled(moving() && !view);
        return;
    }
    // Outside an edit, the command states come from RegisterCommands.
    updateCommands();
}

void TfrmRegister::updateCommands() {
    // Gathers the window state into one struct, from which RegisterCommands decides every command.
    TRegisterCommandState state;
    state.type = registerType_;
    state.animalView = animalView();
    state.hasRegister = header_.no >= 0;
    state.open = registerOpen();
    state.hasAnimal = SelectedAnimal() >= 0;
    state.registers = lbRegisters_->count();
    state.animals = lbAnimals_->count();
    state.movements = anmls_;
    const TRegisterCommands c = RegisterCommands(state);
    using A = TRecordAction;
    Action(A::Add)->setEnabled(c.add);
    Action(A::Modify)->setEnabled(c.modify);
    Action(A::Delete)->setEnabled(c.remove);
    actOpenClose_->setEnabled(c.openClose);
    Action(A::Print)->setEnabled(c.print);
    // Lookup only serves header edits, so it is off outside them.
    actLookup_->setEnabled(false);
    actVelmoraList_->setEnabled(c.velmoraList);
    actExportWeights_->setEnabled(c.exportWeights);
    actBatchWeights_->setEnabled(c.batchWeights);
    actImportExport_->setEnabled(c.exchange.enabled);
    // The caption is supplied together with the enabled state.
    actImportExport_->setText(c.exchange.caption);
}

void TfrmRegister::SetLabels() {
    const QString word = RegisterTypeWord(registerType_);
    // Only an add or modify in the animal view changes the heading. Otherwise the heading shows
    // the movement count, for example ending in (12 - Animals) for 12 movements.
    if (animalView() && AppFunc() == fnAdd)
        lblHeader_->setText(QStringLiteral("Add Animal to %1 Register").arg(word));
    else if (animalView() && AppFunc() == fnModify)
        lblHeader_->setText(QStringLiteral("Modify Animal on %1 Register").arg(word));
    else
        lblHeader_->setText(QStringLiteral("%1 Register Maintenance (%2 - Animals)").arg(word).arg(anmls_));
}

// --- Reference and permit ------------------------------------------------------------

void TfrmRegister::estabTypeChanged() {
    const int i = boxEstabType_->currentIndex();
    // herdInd_ takes the selected type's herd flag. No selection, or a row beyond estabTypes_,
    // counts as an establishment. Rows line up with estabTypes_ because activate fills the box in
    // that order.
    herdInd_ = i >= 0 && i < estabTypes_.size() && estabTypes_[i].herdInd;
    HelpPanel()->setText(herdInd_ ? QStringLiteral("Enter a valid Herd ID")
                                  : QStringLiteral("Enter a valid Estabishment Code"));
    // The reference is rechecked against the new kind.
    refIdChanged();
}

void TfrmRegister::refIdChanged() {
    validLink_ = service_.ReferenceValid(herdInd_, edRefId_->text(), herd_.Herd_Id);
    UpdateSave();
}

bool TfrmRegister::checkPermit(bool leaving) {
    // Modify passes the selected register's number and add passes -1. leaving is true when the
    // field was left, and false when SaveCheck calls.
    const TPermitField f = service_.CheckPermitField(
        edPermitNo_->text(), herd_.Herd_Id, AppFunc() == fnModify ? SelectedRegister() : -1, leaving);
    // If the check could not be read, the flags keep their values and the result is false.
    if (!f.read) return false;
    permitNoOk_ = f.check.Permit_No_Ok;
    counterpart_ = f.check.counterpart;
    // Setting the box here runs estabTypeChanged, which rechecks the reference. herdInd_ is then
    // set from the returned type.
    if (permitNoOk_ && counterpart_ >= 0) {
        // The counterpart's permit date, and leaving, the own establishment's type.
        if (f.check.permitDate.isValid()) edPermitDate_->setDate(f.check.permitDate);
        if (f.ownType.no >= 0) {
            boxEstabType_->setCurrentIndex(boxEstabType_->findData(f.ownType.no));
            herdInd_ = f.ownType.herdInd;
        }
    }
    UpdateSave();
    return permitNoOk_;
}

void TfrmRegister::permitLeft() {
    // Checks only while adding or modifying a moving header.
    if (!moving() || animalView() || (AppFunc() != fnAdd && AppFunc() != fnModify)) return;
    checkPermit(true);
}

void TfrmRegister::actLookupExecute() {
    // The dialog is made once and reused. It is preset with the current kind and type.
    if (!lookup_) lookup_ = new TfrmLookup(DataModule(), this);
    lookup_->Herd_Ind = herdInd_;
    if (boxEstabType_->currentIndex() >= 0) lookup_->Estab_Desc = boxEstabType_->currentText();
    lookup_->exec();
    // The pick is used only in an add or modify, and only when an id was chosen. A type text not
    // in the box leaves the type as it was. Setting the id runs refIdChanged.
    if ((AppFunc() != fnAdd && AppFunc() != fnModify) || lookup_->Selected_Id.isEmpty()) return;
    const int at = boxEstabType_->findText(lookup_->Selected_Type);
    if (at >= 0) boxEstabType_->setCurrentIndex(at);
    edRefId_->setText(lookup_->Selected_Id.trimmed());
}

// --- Tags ------------------------------------------------------------------------------

// --- Save ------------------------------------------------------------------------------

// A permit another register holds keeps the window in its edit.
bool TfrmRegister::SaveCheck() {
    // Only a moving header is checked, with leaving false. A failed check returns false.
    return animalView() || !moving() || checkPermit(false);
}

TSaveStep TfrmRegister::Save() {
    TTaskResult r;
    if (animalView()) {
        TRegisterAnimalInput in;
        in.registerType = registerType_;
        in.herd = herd_;
        in.registerNo = SelectedRegister();
        in.permitNo = header_.permitNo;
        in.add = AppFunc() == fnAdd;
        in.animalNo = SelectedAnimal();
        grpAnimal_->Fill(in);
        r = service_.SaveAnimal(in);
        if (r.moveRefused) grpAnimal_->Refused();
    } else {
        TRegisterHeaderInput in;
        // Every function other than modify saves a new header.
        in.add = AppFunc() != fnModify;
        in.registerNo = SelectedRegister();
        in.type = registerType_;
        in.herdEdi = herd_.Herd_Edi;
        in.herdId = herd_.Herd_Id;
        in.byHerd = herdInd_;
        in.refId = edRefId_->text();
        in.estabTypeNo = boxEstabType_->currentIndex() >= 0 ? boxEstabType_->currentData().toInt() : -1;
        // A non-moving register uses the herd id as its permit and its register date for both
        // dates.
        in.permitNo = moving() ? edPermitNo_->text() : herd_.Herd_Id;
        in.permitDate = moving() ? edPermitDate_->date() : edRegDate_->date();
        in.depDate = moving() ? edDepDate_->date() : edRegDate_->date();
        r = service_.SaveHeader(in);
        // Only a committed save remembers the register and permit, which ShowSaved and autoLink
        // use.
        if (r.outcome == TTaskOutcome::Committed) {
            lastRegister_ = r.registerNo;
            lastPermit_ = r.permitNo;
        }
    }
    // Stopped keeps the edit open, Committed counts as saved, and RolledBack counts as not saved.
    switch (r.outcome) {
        case TTaskOutcome::Stopped:
            return TSaveStep::Editing;
        case TTaskOutcome::Committed:
            return TSaveStep::Saved;
        case TTaskOutcome::RolledBack:
            break;
    }
    return TSaveStep::NotSaved;
}

void TfrmRegister::ShowSaved(bool saved) {
    if (animalView())
        reloadAnimals(SelectedAnimal());
    else
        reloadRegisters(saved ? lastRegister_ : SelectedRegister());
}

// A new or changed arrival register whose permit a counterpart holds offers its animals.
void TfrmRegister::Saved() {
    if (!animalView() && registerType_ == u"A" && counterpart_ >= 0) autoLink();
}

void TfrmRegister::DeleteRecord() {
    if (!animalView()) {
        // Outside the animal view, delete removes the selected register header.
        service_.DeleteHeader(SelectedRegister());
        return;
    }
    TRemoveLinkInput in;
    in.registerNo = SelectedRegister();
    in.registerType = registerType_;
    in.permitNo = header_.permitNo;
    in.animalNo = SelectedAnimal();
    // The tag is the list text of the selected animal.
    if (lbAnimals_->currentItem()) in.tag = lbAnimals_->currentItem()->text();
    service_.DeleteAnimal(in);
}

// --- Close and reopen ------------------------------------------------------------------

// The register document of the selected register, as the herd and header show it.
void TfrmRegister::actPrintExecute() {
    const int no = header_.no;
    const int report = RegisterReportNumber(registerType_);
    // Printing needs a register, a report number other than 0 and no edit in progress.
    if (no < 0 || report == 0 || AppFunc() != fnNone) return;
    TRvSystem rv(DataModule());
    TRegisterDocInput doc;
    doc.registerNo = no;
    doc.permitNo = header_.permitNo;
    // Inventories and terminations keep their register date in both dates.
    doc.movementDate = moving() ? header_.depDate : header_.permitDate;
    doc.herdEdi = herd_.Herd_Edi;
    doc.herdId = herd_.Herd_Id;
    doc.keeperKey = herd_.Lskeep_Key;
    doc.estabCde = herd_.Estab_cde;
    rv.Request = RegisterDocument(registerType_, doc);
    hooks_.runReport(rv);
}

void TfrmRegister::actOpenCloseExecute() {
    const int no = SelectedRegister();
    // Works only while idle with a register selected. The reload reselects that register.
    if (no < 0 || AppFunc() != fnNone) return;
    service_.OpenClose({header_, hooks_.workFolder, hooks_.openDocument});
    reloadRegisters(no);
    EnableButtons(false);
}

// --- Automatic linking -----------------------------------------------------------------

std::optional<int> TfrmRegister::chooseFrom(int selectWhat, const TListEntries& rows) {
    THerdSelectInput in;
    in.rows = rows;
    TfrmHerdSelect w(DataModule(), selectWhat, in, this);
    w.exec();
    const THerdSelectResult r = w.Result();
    // A cancel or a negative selection gives no choice.
    if (!r.ok || r.Selected_Siu < 0) return std::nullopt;
    return r.Selected_Siu;
}

void TfrmRegister::autoLink() {
    TAutoLinkInput in;
    in.counterpart = counterpart_;
    in.herd = herd_;
    in.registerNo = lastRegister_;
    in.permitNo = lastPermit_;
    in.choose = [this](int what, const TListEntries& rows) { return chooseFrom(what, rows); };
    // A stopped link leaves the window as it is. Otherwise the herd is read again and its
    // registers are reloaded.
    if (service_.AutoLink(in).outcome == TTaskOutcome::Stopped) return;
    herdChanged();
    EnableButtons(false);
}

// --- Register file exchange -------------------------------------------------------------

void TfrmRegister::actImportExportExecute() {
    // Exchange needs the register view, no edit and a selected register. RegisterExchange chooses
    // none, import, export, or asking the user.
    if (animalView() || AppFunc() != fnNone || header_.no < 0) return;
    switch (RegisterExchange(registerType_, true, registerOpen(), anmls_).action) {
        case TExchange::None:
            return;
        case TExchange::Import:
            importRegister();
            break;
        case TExchange::Ask:
            // Yes imports and No exports.
            if (Dialogs().Confirm(QStringLiteral(
                    "Do you want to Import a file (answer No if you want to export this Register)?")))
                importRegister();
            else
                exportRegister();
            break;
        case TExchange::Export:
            exportRegister();
            break;
    }
    // The register is reselected after either direction.
    reloadRegisters(header_.no);
    EnableButtons(false);
}

void TfrmRegister::exportRegister() {
    service_.ExportFile({herd_, header_, hooks_.workFolder});
}

void TfrmRegister::importRegister() {
    TImportFileInput in;
    in.registerType = registerType_;
    in.herd = herd_;
    in.registerNo = header_.no;
    in.permitNo = header_.permitNo;
    in.folder = hooks_.workFolder;
    in.breeds = grpAnimal_->Breeds();
    in.classes = grpAnimal_->Classes();
    in.choose = [this](int what, const TListEntries& rows) { return chooseFrom(what, rows); };
    // The status panel shows an add while the animals are written.
    in.busy = [this](bool on) {
        // FProcCode is set to 0 when the work starts, and the function returns to fnNone when it
        // ends.
        if (on) FProcCode = QStringLiteral("0");
        SetAppFunc(on ? fnAdd : fnNone);
    };
    service_.ImportFile(in);
}

// --- Whole-register functions -----------------------------------------------------------

void TfrmRegister::actVelmoraListExecute() {
    // Built from the animals listed for the selected register.
    CopyVelmoraList(lbAnimals_);
}

void TfrmRegister::actExportWeightsExecute() {
    service_.ExportWeights(header_.no, hooks_.workFolder);
}

void TfrmRegister::actBatchWeightsExecute() {
    // Average weights go to the selected register with its departure date.
    service_.BatchWeights(SelectedRegister(), header_.depDate);
}

}  // namespace oxr
