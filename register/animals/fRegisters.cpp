#include "fRegisters.h"

#include "ContactDetails.h"
#include "HerdLists.h"
#include "Dialogs.h"
#include "IMainWindow.h"
#include "LookUp.h"
#include "ManagementTables.h"
#include "RegisterFile.h"
#include "TRvSystem.h"
#include "TTransaction.h"
#include "dGlobal.h"
#include "fReportPreview.h"
#include "fHerdSelect.h"
#include "uComboBuilders.h"
#include "uGlobFunc.h"
#include "uGlobal.h"
#include "uSQLStateMents.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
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
const QString kPostError = QStringLiteral("Post Error! Rollback occurred!");
const QString kCrLf = QStringLiteral("\r\n");

QString statementText(int number, int param) {
    QStringList l;
    BuildSQLStatements(l, number, param);
    return l.join(QLatin1Char('\n'));
}

// Rolls back quietly and shows the rollback message.
void postError(TTransaction& t) {
    t.Rollback();
    Dialogs().MessageDlg(kPostError, MsgType::Error, mbOK);
}
}  // namespace

TfrmRegister::TfrmRegister(TdmGlobal& dm, const QString& Register_Type, IMainWindow* mainWindow,
                           TRegisterWindowHooks hooks)
    : TfrmRecord(dm, QStringLiteral("REG"), mainWindow),
      registerType_(Register_Type),
      hooks_(std::move(hooks)),
      movements_(dm) {
    if (hooks_.workFolder.isEmpty()) hooks_.workFolder = DataFolder();
    if (!hooks_.openDocument)
        hooks_.openDocument = [](const QString& f) { QDesktopServices::openUrl(QUrl::fromLocalFile(f)); };
    setWindowTitle(RegisterTypeWord(registerType_) + QStringLiteral(" Register Maintenance"));
    if (!hooks_.runReport) hooks_.runReport = [this](TRvSystem& rv) { ShowReportPreview(rv, this); };
    connect(actPrint, &QAction::triggered, this, [this] { actPrintExecute(); });
    actPrint->setEnabled(false);

    // The register's own commands get a bar of their own below the common one.
    auto* commands = new QToolBar(this);
    commands->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Body()->addWidget(commands);
    auto command = [this, commands](const char* name, const char* caption, const char* hint,
                                    void (TfrmRegister::*h)()) {
        auto* a = new QAction(QString::fromLatin1(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setStatusTip(QString::fromLatin1(hint));
        connect(a, &QAction::triggered, this, [this, h] { (this->*h)(); });
        commands->addAction(a);
        return a;
    };
    actOpenClose = command("actOpenClose", "Close Register", "Close or open the selected register",
                           &TfrmRegister::actOpenCloseExecute);
    actLookup = command("actLookup", "Lookup", "Look up a Velmora herd or establishment",
                        &TfrmRegister::actLookupExecute);
    actImportExport = command("actImportExport", "Import/Export Register", "Exchange a register as a file",
                              &TfrmRegister::actImportExportExecute);
    actExportWeights = command("actExportWeights", "Export Weigh Records", "Export the recorded weights",
                               &TfrmRegister::actExportWeightsExecute);
    actVelmoraList =
        command("actVelmoraList", "Velmora list", "Create a CSV list for copy/paste on Velmora website",
                &TfrmRegister::actVelmoraListExecute);
    actBatchWeights = command("actBatchWeights", "Batch load Average Weights", "Enter one average weight",
                              &TfrmRegister::actBatchWeightsExecute);

    lblHeader_ = NewHeaderLabel(this);
    Body()->addWidget(lblHeader_);

    // Orders and views.
    auto* menus = new QHBoxLayout();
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
    const QString dateWord = moving() ? RegisterTypeWord(registerType_) : QStringLiteral("Register");
    group({(registerType_ == u"A" ? QStringLiteral("Arrival")
            : moving()            ? QStringLiteral("Departure")
                                  : dateWord) +
               QStringLiteral(" Date"),
           QStringLiteral("Permit Date"), QStringLiteral("Permit Number")},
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
    boxSIU_ = new QComboBox(left);
    boxSIU_->setObjectName(QStringLiteral("boxSIU"));
    leftLayout->addWidget(new QLabel(QStringLiteral("Velmora Herd"), left));
    leftLayout->addWidget(boxSIU_);
    auto* lists = new QHBoxLayout();
    lbRegisters_ = new QListWidget(left);
    lbRegisters_->setObjectName(QStringLiteral("lbRegisters"));
    lbAnimals_ = new QListWidget(left);
    lbAnimals_->setObjectName(QStringLiteral("lbAnimals"));
    lbAnimals_->setMaximumWidth(130);
    // A register can hold thousands of tags, all one line high.
    lbAnimals_->setUniformItemSizes(true);
    lists->addWidget(lbRegisters_, 2);
    lists->addWidget(lbAnimals_, 1);
    leftLayout->addLayout(lists, 1);
    cbAnimalView_ = new QCheckBox(QStringLiteral("Animal Detail View"), left);
    cbAnimalView_->setObjectName(QStringLiteral("cbAnimalView"));
    leftLayout->addWidget(cbAnimalView_);
    row->addWidget(left, 1);
    SetListWidget(left);

    auto* right = new QVBoxLayout();
    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    right->addWidget(lblStatus_);

    grpHeader_ = new QGroupBox(QStringLiteral("Register"), this);
    auto* hf = new QFormLayout(grpHeader_);
    edPermitNo_ = new QLineEdit(grpHeader_);
    edPermitNo_->setObjectName(QStringLiteral("edPermitNo"));
    edPermitNo_->setMaxLength(10);
    auto dateEdit = [&](const char* name) {
        auto* d = new QDateEdit(grpHeader_);
        d->setObjectName(QString::fromLatin1(name));
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
        d->setDate(Date());
        return d;
    };
    edPermitDate_ = dateEdit("edPermitDate");
    edDepDate_ = dateEdit("edDepDate");
    edRegDate_ = dateEdit("edRegDate");
    boxEstabType_ = new QComboBox(grpHeader_);
    boxEstabType_->setObjectName(QStringLiteral("boxEstabType"));
    edRefId_ = new QLineEdit(grpHeader_);
    edRefId_->setObjectName(QStringLiteral("edRefId"));
    edRefId_->setMaxLength(10);
    lblRefNote_ =
        new QLabel(QStringLiteral("Please enter a valid refference ID or Code. Use the Lookup function \n"
                                  "(Binoculars) on the Menu Bar to easily find such a value."),
                   grpHeader_);
    lblRefDetail_ = new QLabel(grpHeader_);
    lblRefDetail_->setObjectName(QStringLiteral("lblRefDetail"));
    if (moving()) {
        hf->addRow(QStringLiteral("Permit Number"), edPermitNo_);
        hf->addRow(QStringLiteral("Permit Date"), edPermitDate_);
        hf->addRow(RegisterTypeWord(registerType_) + QStringLiteral(" Date"), edDepDate_);
        hf->addRow(QStringLiteral("Estab Type"), boxEstabType_);
        hf->addRow(QStringLiteral("Reference"), edRefId_);
        hf->addRow(lblRefNote_);
        hf->addRow(lblRefDetail_);
        edRegDate_->hide();
    } else {
        hf->addRow(QStringLiteral("Register Date"), edRegDate_);
        for (QWidget* w : {static_cast<QWidget*>(edPermitNo_), static_cast<QWidget*>(edPermitDate_),
                           static_cast<QWidget*>(edDepDate_), static_cast<QWidget*>(boxEstabType_),
                           static_cast<QWidget*>(edRefId_), static_cast<QWidget*>(lblRefNote_),
                           static_cast<QWidget*>(lblRefDetail_)})
            w->hide();
    }
    lblRefNote_->hide();
    right->addWidget(grpHeader_);

    grpAnimal_ = new QGroupBox(QStringLiteral("Animal"), this);
    auto* af = new QFormLayout(grpAnimal_);
    auto combo = [&](const char* name) {
        auto* b = new QComboBox(grpAnimal_);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    edTagArrival_ = new QLineEdit(grpAnimal_);
    edTagArrival_->setObjectName(QStringLiteral("edTagArrival"));
    edTagArrival_->setMaxLength(8);
    edTag_ = new QLineEdit(grpAnimal_);
    edTag_->setObjectName(QStringLiteral("edTag"));
    edTag_->setMaxLength(9);
    boxClass_ = combo("boxClass");
    boxBreed_ = combo("boxBreed");
    boxSubHerd_ = combo("boxSubHerd");
    boxProdType_ = combo("boxProdType");
    boxReason_ = combo("boxReason");
    edPostMortum_ = new QLineEdit(grpAnimal_);
    edPostMortum_->setObjectName(QStringLiteral("edPostMortum"));
    edPostMortum_->setMaxLength(50);
    edRemarks_ = new QLineEdit(grpAnimal_);
    edRemarks_->setObjectName(QStringLiteral("edRemarks"));
    edRemarks_->setMaxLength(100);
    lblAnimalDetail_ = new QLabel(grpAnimal_);
    lblAnimalDetail_->setObjectName(QStringLiteral("lblAnimalDetail"));
    if (registerType_ == u"A") {
        af->addRow(QStringLiteral("Tag Number"), edTagArrival_);
        af->addRow(QStringLiteral("Class"), boxClass_);
        af->addRow(QStringLiteral("Breed"), boxBreed_);
        af->addRow(QStringLiteral("OXR Herd"), boxSubHerd_);
        af->addRow(QStringLiteral("Production Type"), boxProdType_);
        for (QWidget* w : {static_cast<QWidget*>(edTag_), static_cast<QWidget*>(boxReason_),
                           static_cast<QWidget*>(edPostMortum_), static_cast<QWidget*>(edRemarks_),
                           static_cast<QWidget*>(lblAnimalDetail_)})
            w->hide();
    } else {
        af->addRow(QStringLiteral("Tag Number"), edTag_);
        af->addRow(lblAnimalDetail_);
        if (registerType_ == u"T") {
            af->addRow(QStringLiteral("Reason"), boxReason_);
            af->addRow(QStringLiteral("Post Mortem"), edPostMortum_);
            af->addRow(QStringLiteral("Remarks"), edRemarks_);
        } else {
            for (QWidget* w : {static_cast<QWidget*>(boxReason_), static_cast<QWidget*>(edPostMortum_),
                               static_cast<QWidget*>(edRemarks_)})
                w->hide();
        }
        for (QWidget* w : {static_cast<QWidget*>(edTagArrival_), static_cast<QWidget*>(boxClass_),
                           static_cast<QWidget*>(boxBreed_), static_cast<QWidget*>(boxSubHerd_),
                           static_cast<QWidget*>(boxProdType_)})
            w->hide();
    }
    right->addWidget(grpAnimal_);
    right->addStretch(1);
    row->addLayout(right, 1);
    Body()->addLayout(row, 1);

    connect(boxSIU_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) herdChanged();
    });
    connect(lbRegisters_, &QListWidget::currentRowChanged, this, [this] {
        if (filling_) return;
        myFocus_ = 1;
        registerChanged();
        EnableButtons(false);
    });
    connect(lbAnimals_, &QListWidget::currentRowChanged, this, [this] {
        if (filling_) return;
        myFocus_ = 2;
        showAnimal();
        EnableButtons(false);
    });
    connect(cbAnimalView_, &QCheckBox::toggled, this, [this] {
        if (filling_) return;
        if (!animalView() && lbRegisters_->count() > 0) myFocus_ = 1;
        EnableButtons(false);
        SetLabels();
    });
    connect(boxEstabType_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) estabTypeChanged();
    });
    connect(edRefId_, &QLineEdit::textChanged, this, [this] {
        if (!filling_) refIdChanged();
    });
    connect(edPermitNo_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) edPermitNo_->setText(t.toUpper());
        permitNoOk_ = false;
        updateSave();
    });
    connect(edPermitNo_, &QLineEdit::editingFinished, this, [this] {
        if (!filling_) permitLeft();
    });
    connect(edTagArrival_, &QLineEdit::textEdited, this, [this] {
        animalOk_ = false;
        updateSave();
    });
    connect(edTagArrival_, &QLineEdit::editingFinished, this, [this] {
        if (!filling_) arrivalTagLeft();
    });
    connect(edTag_, &QLineEdit::textChanged, this, [this] {
        if (!filling_) herdTagChanged();
    });
    connect(edTag_, &QLineEdit::editingFinished, this, [this] {
        if (!filling_) herdTagLeft();
    });
    connect(boxReason_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) reasonChanged();
    });
    actTransSave->disconnect(this);
    connect(actTransSave, &QAction::triggered, this, &TfrmRegister::saveExecute);
    resize(980, 560);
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
    orderActions_.value(mode - 1)->setChecked(true);
    if (MainWindow()) MainWindow()->Selections().SortOrder = mode;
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
    if (!activated_) activate();
    TfrmRecord::showEvent(e);
}

void TfrmRegister::activate() {
    activated_ = true;
    filling_ = true;
    try {
        FillHerdList(DataModule(), boxSIU_);
        FillBreedList(DataModule(), boxBreed_);
        FillProdTypeList(DataModule(), boxProdType_);
        FillClassList(DataModule(), boxClass_);
        BuildComboBox(DataModule(), boxReason_, QStringList{statementText(SqlStatement::Term, 0)},
                      QStringLiteral("DESCR"), QStringLiteral("CDE_NO"), {}, 0);
        boxReason_->setCurrentIndex(-1);
        estabTypes_ = EstabTypes(DataModule());
        boxEstabType_->clear();
        for (const TEstabType& t : estabTypes_) boxEstabType_->addItem(t.desc, t.no);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    if (MainWindow()) {
        const TSessionSelections& s = MainWindow()->Selections();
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
        return SubHerdsOf(DataModule(), herd_.Estab_cde);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return {};
    }
}

void TfrmRegister::herdChanged() {
    const int edi = boxSIU_->currentIndex() >= 0 ? boxSIU_->currentData().toInt() : -1;
    try {
        herd_ = edi >= 0 ? ReadRegisterHerd(DataModule(), edi) : TRegisterHerd{};
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    if (MainWindow() && edi >= 0) {
        MainWindow()->Selections().SiuNo = boxSIU_->currentIndex();
        MainWindow()->Selections().Selected_Siu = edi;
    }
    filling_ = true;
    FillSubHerdList(boxSubHerd_, subHerds());
    filling_ = false;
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
    if (!herd_.Herd_Id.isEmpty()) {
        try {
            list = RegisterList(DataModule(), registerType_, selectionMode_, viewMode_, herd_.Herd_Id);
        } catch (const FbError& e) {
            Dialogs().Error(e.message());
        }
    }
    filling_ = true;
    lbRegisters_->clear();
    int row = list.isEmpty() ? -1 : 0;
    for (int i = 0; i < list.size(); ++i) {
        auto* item = new QListWidgetItem(list[i].text, lbRegisters_);
        item->setData(Qt::UserRole, list[i].key);
        if (list[i].key == selectKey) row = i;
    }
    lbRegisters_->setCurrentRow(row);
    cbAnimalView_->setChecked(false);
    filling_ = false;
    myFocus_ = 1;
    registerChanged();
}

void TfrmRegister::registerChanged() {
    const TRegisterReadScope reads(DataModule());
    const int no = SelectedRegister();
    header_ = {};
    try {
        if (no >= 0) header_ = ReadRegister(DataModule(), no);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    showHeader();
    reloadAnimals(-1);
    SetLabels();
}

void TfrmRegister::reloadAnimals(int selectKey) {
    const TRegisterReadScope reads(DataModule());
    TListEntries animals;
    const int no = SelectedRegister();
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
    lbAnimals_->setUpdatesEnabled(false);
    lbAnimals_->clear();
    int row = animals.isEmpty() ? -1 : 0;
    for (int i = 0; i < animals.size(); ++i) {
        // Keyed before it joins the list: one insertion per tag, no change signal after it.
        auto* item = new QListWidgetItem(animals[i].text);
        item->setData(Qt::UserRole, animals[i].key);
        lbAnimals_->addItem(item);
        if (animals[i].key == selectKey) row = i;
    }
    lbAnimals_->setCurrentRow(row);
    lbAnimals_->setUpdatesEnabled(true);
    filling_ = false;
    showAnimal();
    SetLabels();
}

void TfrmRegister::showHeader() {
    filling_ = true;
    const TRegisterHeader& h = header_;
    if (h.no < 0) {
        edPermitNo_->clear();
        edRefId_->clear();
        edPermitDate_->setDate(Date());
        edDepDate_->setDate(Date());
        edRegDate_->setDate(Date());
        boxEstabType_->setCurrentIndex(-1);
        lblRefDetail_->clear();
        lblStatus_->clear();
        herdInd_ = false;
    } else {
        edPermitNo_->setText(h.permitNo);
        edPermitDate_->setDate(h.permitDate.isValid() ? h.permitDate : Date());
        edDepDate_->setDate(h.depDate.isValid() ? h.depDate : Date());
        edRegDate_->setDate(h.permitDate.isValid() ? h.permitDate : Date());
        boxEstabType_->setCurrentIndex(boxEstabType_->findData(h.refEstabTypeNo));
        herdInd_ = h.Herd_ind;
        edRefId_->setText(h.refType == u"H" ? h.refHerdId : h.refEstabCde);
        lblRefDetail_->setText(
            QStringLiteral("District: %1\nEstablishment: %2 (%3)\nCode: %4\nType: %5\nHerd: %6 %7")
                .arg(h.districtName, h.estabName, h.farmNo, h.refEstabCde, h.estabTypeDesc, h.refSbCde,
                     h.refHerdId));
        lblStatus_->setText(h.stat == u"O" ? QStringLiteral("Open") : QStringLiteral("Closed"));
    }
    actOpenClose->setText(h.no >= 0 && h.stat != u"O" ? QStringLiteral("Open Register")
                                                      : QStringLiteral("Close Register"));
    filling_ = false;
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
    edTagArrival_->setText(a.tag);
    edTag_->setText(a.tag);
    boxClass_->setCurrentIndex(boxClass_->findData(a.cls));
    boxBreed_->setCurrentIndex(boxBreed_->findData(a.breed));
    boxSubHerd_->setCurrentIndex(boxSubHerd_->findData(a.subHerd));
    boxProdType_->setCurrentIndex(boxProdType_->findData(a.prodType));
    boxReason_->setCurrentIndex(boxReason_->findData(a.death));
    edPostMortum_->setText(a.postMortum);
    edRemarks_->setText(a.remarks);
    lblAnimalDetail_->setText(a.found ? QStringLiteral("Class: %1\nBreed: %2\nOXR Herd: %3\nProduction: %4")
                                            .arg(a.classDesc, a.breedDesc, a.subHerdDesc, a.prodDesc)
                                      : QString());
    filling_ = false;
}

int TfrmRegister::EntryCount() const {
    return myFocus_ == 2 ? lbAnimals_->count() : lbRegisters_->count();
}

int TfrmRegister::SelectedIndex() const {
    return myFocus_ == 2 ? lbAnimals_->currentRow() : lbRegisters_->currentRow();
}

void TfrmRegister::SelectEntry(int index) {
    filling_ = true;
    if (myFocus_ == 2)
        lbAnimals_->setCurrentRow(index);
    else
        lbRegisters_->setCurrentRow(index);
    filling_ = false;
}

void TfrmRegister::ShowSelected() {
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
    validLink_ = true;
    permitNoOk_ = true;
    counterpart_ = -1;
}

void TfrmRegister::ClearDetail() {
    filling_ = true;
    if (animalView()) {
        edTagArrival_->clear();
        edTag_->clear();
        boxReason_->setCurrentIndex(-1);
        edPostMortum_->clear();
        edRemarks_->clear();
        lblAnimalDetail_->clear();
        if (boxBreed_->count()) boxBreed_->setCurrentIndex(0);
        if (boxProdType_->count()) boxProdType_->setCurrentIndex(0);
        animalOk_ = false;
    } else {
        edPermitNo_->clear();
        edRefId_->clear();
        edPermitDate_->setDate(Date());
        edDepDate_->setDate(Date());
        edRegDate_->setDate(Date());
        boxEstabType_->setCurrentIndex(-1);
        lblRefDetail_->clear();
        validLink_ = false;
        permitNoOk_ = false;
        counterpart_ = -1;
    }
    filling_ = false;
}

// --- Enabling -------------------------------------------------------------------------

bool TfrmRegister::SaveAllowed() const {
    if (animalView()) {
        if (registerType_ == u"T" && boxReason_->currentIndex() < 0) return false;
        return animalOk_ || (registerType_ == u"T" && AppFunc() == fnModify);
    }
    if (!moving()) return true;
    return permitNoOk_ && validLink_ && boxEstabType_->currentIndex() >= 0;
}

void TfrmRegister::updateSave() {
    if (AppFunc() != fnNone) actTransSave->setEnabled(SaveAllowed());
}

void TfrmRegister::EditingChanged(bool editing) {
    if (MainWindow()) MainWindow()->SetMenuEnabled(!editing);
    const bool view = animalView();
    grpHeader_->setEnabled(editing && !view);
    grpAnimal_->setEnabled(editing && view);
    edRefId_->setVisible(moving() && (editing || header_.no >= 0));
    lblRefNote_->setVisible(moving() && editing && !view);
    actDataCopy->setEnabled(false);
    actPrint->setEnabled(false);
    if (editing) {
        actDataModify->setEnabled(false);
        for (QAction* a : {actOpenClose, actImportExport, actExportWeights, actVelmoraList, actBatchWeights})
            a->setEnabled(false);
        actLookup->setEnabled(moving() && !view);
        return;
    }
    updateCommands();
}

void TfrmRegister::updateCommands() {
    const bool view = animalView();
    const bool open = registerOpen();
    const bool hasRegister = header_.no >= 0;
    const bool hasAnimal = SelectedAnimal() >= 0;
    if (view) {
        actDataAdd->setEnabled(!hasRegister || open);
        actDataModify->setEnabled(hasAnimal && open && (registerType_ == u"A" || registerType_ == u"T"));
        actDataDelete->setEnabled(hasAnimal && open);
    } else {
        actDataAdd->setEnabled(true);
        actDataModify->setEnabled(open);
        actDataDelete->setEnabled(open);
    }
    actOpenClose->setEnabled(lbRegisters_->count() > 0);
    actPrint->setEnabled(hasRegister && RegisterReportNumber(registerType_) > 0);
    actLookup->setEnabled(false);
    const bool lists = lbRegisters_->count() > 0 && lbAnimals_->count() > 0;
    actVelmoraList->setEnabled(view && lists);
    actExportWeights->setEnabled(view && lists);
    actBatchWeights->setEnabled(hasRegister);
    // The file exchange works on the selected register in header view.
    bool exchange = false;
    QString caption = QStringLiteral("Import/Export Register");
    if (!view && hasRegister) {
        if (registerType_ == u"A") {
            if (open) {
                exchange = true;
                caption =
                    anmls_ > 0 ? QStringLiteral("Import/Export Register") : QStringLiteral("Import Register");
            } else if (anmls_ > 0) {
                exchange = true;
                caption = QStringLiteral("Export Register");
            }
        } else if (registerType_ == u"D") {
            exchange = true;
            caption =
                open && anmls_ == 0 ? QStringLiteral("Import Register") : QStringLiteral("Export Register");
        }
    }
    actImportExport->setEnabled(exchange);
    actImportExport->setText(caption);
}

void TfrmRegister::SetLabels() {
    const QString word = RegisterTypeWord(registerType_);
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
    herdInd_ = i >= 0 && i < estabTypes_.size() && estabTypes_[i].herdInd;
    if (statHelp)
        statHelp->setText(herdInd_ ? QStringLiteral("Enter a valid Herd ID")
                                   : QStringLiteral("Enter a valid Estabishment Code"));
    refIdChanged();
}

void TfrmRegister::refIdChanged() {
    validLink_ = false;
    const QString id = edRefId_->text().trimmed();
    if (id.size() == 8) {
        try {
            switch (CheckReference(DataModule(), herdInd_, id, herd_.Herd_Id)) {
                case TReferenceCheck::Valid:
                    validLink_ = true;
                    break;
                case TReferenceCheck::SameHerd:
                    Dialogs().Warning(QStringLiteral("From and to Herds must be different!"));
                    break;
                case TReferenceCheck::NotFound:
                    break;
            }
        } catch (const FbError& e) {
            Dialogs().Error(e.message());
        }
    }
    updateSave();
}

bool TfrmRegister::checkPermit(bool leaving) {
    const QString permit = edPermitNo_->text().trimmed().toUpper();
    TPermitCheck c;
    try {
        c = CheckPermit(DataModule(), permit, herd_.Herd_Id, AppFunc() == fnModify ? SelectedRegister() : -1);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return false;
    }
    permitNoOk_ = c.Permit_No_Ok;
    counterpart_ = c.counterpart;
    if (!permitNoOk_) {
        Dialogs().Warning(QStringLiteral(
            "This Permit number exist on the system! You will not be able to post the record!"));
    } else if (c.counterpart >= 0) {
        if (c.permitDate.isValid()) edPermitDate_->setDate(c.permitDate);
        if (leaving) {
            try {
                const TEstabType own = HerdEstabType(DataModule(), herd_.Herd_Id);
                if (own.no >= 0) {
                    boxEstabType_->setCurrentIndex(boxEstabType_->findData(own.no));
                    herdInd_ = own.herdInd;
                }
            } catch (const FbError& e) {
                Dialogs().Error(e.message());
            }
        }
    }
    updateSave();
    return permitNoOk_;
}

void TfrmRegister::permitLeft() {
    if (!moving() || animalView() || (AppFunc() != fnAdd && AppFunc() != fnModify)) return;
    checkPermit(true);
}

void TfrmRegister::actLookupExecute() {
    if (!lookup_) lookup_ = new TfrmLookup(DataModule(), this);
    lookup_->Herd_Ind = herdInd_;
    if (boxEstabType_->currentIndex() >= 0) lookup_->Estab_Desc = boxEstabType_->currentText();
    lookup_->exec();
    if ((AppFunc() != fnAdd && AppFunc() != fnModify) || lookup_->Selected_Id.isEmpty()) return;
    const int at = boxEstabType_->findText(lookup_->Selected_Type);
    if (at >= 0) boxEstabType_->setCurrentIndex(at);
    edRefId_->setText(lookup_->Selected_Id.trimmed());
}

// --- Tags ------------------------------------------------------------------------------

void TfrmRegister::arrivalTagLeft() {
    if (AppFunc() != fnAdd || !animalView()) return;
    QString tag = edTagArrival_->text().trimmed().toUpper();
    if (tag.isEmpty()) return;
    animalOk_ = false;
    if (!CheckCheckDigit(DataModule(), tag)) {
        edTagArrival_->setFocus();
        updateSave();
        return;
    }
    while (tag.size() < 8) tag.prepend(QLatin1Char('0'));
    try {
        switch (CheckArrivalTag(DataModule(), tag, herd_.Estab_cde)) {
            case TArrivalTagCheck::Terminated:
                Dialogs().Warning(QStringLiteral("This annimal was terminated, it cannot arrive!"));
                edTagArrival_->setFocus();
                break;
            case TArrivalTagCheck::ActiveElsewhere:
                Dialogs().Warning(
                    QStringLiteral("This annimal is active in another Establishment, it cannot arrive in!"));
                edTagArrival_->setFocus();
                break;
            case TArrivalTagCheck::Ok:
                animalOk_ = true;
                break;
        }
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    updateSave();
}

void TfrmRegister::herdTagChanged() {
    if (AppFunc() != fnAdd || !animalView()) return;
    animalOk_ = false;
    lblAnimalDetail_->clear();
    const QString tag = edTag_->text().trimmed();
    if (tag.size() >= 8) {
        try {
            const TLinkedAnimal a = ActiveHerdAnimal(DataModule(), tag, herd_);
            if (a.found) {
                animalOk_ = registerType_ != u"T" || boxReason_->currentIndex() >= 0;
                lblAnimalDetail_->setText(QStringLiteral("Class: %1\nBreed: %2\nOXR Herd: %3\nProduction: %4")
                                              .arg(a.classDesc, a.breedDesc, a.subHerdDesc, a.prodDesc));
            }
        } catch (const FbError& e) {
            Dialogs().Error(e.message());
        }
    }
    updateSave();
}

void TfrmRegister::herdTagLeft() {
    if (AppFunc() != fnAdd || !animalView()) return;
    QString tag = edTag_->text().trimmed();
    if (tag.isEmpty()) return;
    if (!CheckCheckDigit(DataModule(), tag)) {
        animalOk_ = false;
        edTag_->setFocus();
        updateSave();
        return;
    }
    try {
        if (!ActiveHerdAnimal(DataModule(), tag, herd_).found) {
            animalOk_ = false;
            Dialogs().Warning(
                QStringLiteral("This is not a valid Animal in this Velmora Herd! Please retype carefully!"));
            edTag_->setFocus();
        }
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    updateSave();
}

void TfrmRegister::reasonChanged() {
    if (AppFunc() == fnAdd && animalView())
        animalOk_ = !edTag_->text().trimmed().isEmpty() && boxReason_->currentIndex() >= 0 &&
                    ActiveHerdAnimal(DataModule(), edTag_->text(), herd_).found;
    else if (AppFunc() == fnModify)
        animalOk_ = true;
    updateSave();
}

// --- Save ------------------------------------------------------------------------------

void TfrmRegister::saveExecute() {
    const TAppFunc mode = AppFunc();
    const bool view = animalView();
    // A permit another register holds keeps the window in its edit.
    if (!view && moving() && !checkPermit(false)) return;
    FProcCode = QStringLiteral("-SAV") + AppFuncPrefix(mode);
    TTransaction t(DataModule().SQLMain);
    if (!t.Begin()) return;
    bool ok = false;
    try {
        ok = (view ? writeAnimal() : writeHeader()) && t.Commit();
    } catch (const FbError&) {
        ok = false;
    }
    if (!ok) postError(t);
    SetAppFunc(fnNone);
    if (view)
        reloadAnimals(SelectedAnimal());
    else
        reloadRegisters(ok ? lastRegister_ : SelectedRegister());
    EnableButtons(false);
    SetLabels();
    if (ok && !view && registerType_ == u"A" && counterpart_ >= 0) autoLink();
}

bool TfrmRegister::WriteRecord() {
    return animalView() ? writeAnimal() : writeHeader();
}

bool TfrmRegister::writeHeader() {
    TRegisterHeaderInput in;
    in.add = AppFunc() != fnModify;
    in.registerNo = SelectedRegister();
    in.type = registerType_;
    in.herdEdi = herd_.Herd_Edi;
    in.herdId = herd_.Herd_Id;
    in.byHerd = herdInd_;
    in.refId = edRefId_->text();
    in.estabTypeNo = boxEstabType_->currentIndex() >= 0 ? boxEstabType_->currentData().toInt() : -1;
    in.permitNo = moving() ? edPermitNo_->text() : herd_.Herd_Id;
    in.permitDate = moving() ? edPermitDate_->date() : edRegDate_->date();
    in.depDate = moving() ? edDepDate_->date() : edRegDate_->date();
    const int no = SaveRegisterHeader(DataModule(), in);
    if (no < 0) return false;
    lastRegister_ = no;
    lastPermit_ = in.permitNo.trimmed().toUpper();
    return true;
}

bool TfrmRegister::writeAnimal() {
    const int reg = SelectedRegister();
    if (reg < 0) return false;
    MoveResult r;
    if (registerType_ == u"A") {
        ArrivalInput in;
        in.add_mode = AppFunc() == fnAdd;
        in.Key = in.add_mode ? 0 : SelectedAnimal();
        in.Prodtn_type = boxProdType_->currentData().toInt();
        in.Animal_Class = boxClass_->currentData().toInt();
        in.Breed_no = boxBreed_->currentData().toInt();
        in.Sub_herd_no = boxSubHerd_->currentData().toInt();
        in.Estab_edi = herd_.Estab_Edi;
        in.Sb_edi = herd_.Sb_Edi;
        in.LsKeep_edi = herd_.LsKeep_edi;
        in.Register_no = reg;
        in.Tag_no = edTagArrival_->text();
        in.permit = header_.permitNo;
        in.Estab_cde = herd_.Estab_cde;
        in.LSKeep_Key = herd_.Lskeep_Key;
        in.sb_cde = herd_.SB_cde;
        r = movements_.Validate_Arrival(in);
    } else if (registerType_ == u"T") {
        TerminateInput in;
        in.AppFunc = AppFunc() == fnAdd      ? TerminateInput::Mode::Add
                     : AppFunc() == fnModify ? TerminateInput::Mode::Modify
                                             : TerminateInput::Mode::Other;
        in.Tag_No = edTag_->text().trimmed();
        in.LSKeep_Key = herd_.Lskeep_Key;
        in.Estab_cde = herd_.Estab_cde;
        in.sb_cde = herd_.SB_cde;
        in.Register_no = reg;
        in.Death = boxReason_->currentData().toInt();
        in.Post_Mortum = edPostMortum_->text();
        in.Remarks = edRemarks_->text();
        in.Animal_No = SelectedAnimal();
        r = movements_.Validate_Terminate(in);
        if (r.outcome == MoveOutcome::Refused) boxReason_->setCurrentIndex(-1);
    } else if (AppFunc() == fnAdd) {
        r = movements_.Validate_Departure(reg, edTag_->text().trimmed(), herd_.Estab_cde, herd_.Lskeep_Key,
                                          herd_.SB_cde);
    }
    return r.MayCommit();
}

// --- Delete ----------------------------------------------------------------------------

void TfrmRegister::DeleteRecord() {
    if (animalView())
        deleteAnimal();
    else
        deleteHeader();
}

void TfrmRegister::deleteHeader() {
    const int no = SelectedRegister();
    TTransaction t(DataModule().SQLMain);
    if (no < 0 || !t.Begin()) return;
    if (!Dialogs().Confirm(QStringLiteral("Are you sure you want to delete this register?"))) return;
    try {
        if (!DeleteRegister(DataModule(), no)) {
            Dialogs().Warning(QStringLiteral("Please first remove all animals linked to this register!"));
            return;
        }
        if (!t.Commit()) postError(t);
    } catch (const FbError&) {
        postError(t);
    }
}

void TfrmRegister::deleteAnimal() {
    const int animal = SelectedAnimal();
    TTransaction t(DataModule().SQLMain);
    if (animal < 0 || !t.Begin()) return;
    if (!Dialogs().Confirm(QStringLiteral("Are you sure you want to delete this animal?"))) return;
    TRemoveLinkInput in;
    in.registerNo = SelectedRegister();
    in.registerType = registerType_;
    in.permitNo = header_.permitNo;
    in.animalNo = animal;
    in.tag = lbAnimals_->currentItem()->text();
    try {
        if (RemoveLink(DataModule(), in) == TRemoveLink::MovedOn) {
            Dialogs().Warning(QStringLiteral("Animal %1 has moved on since this register! Its link cannot be "
                                             "removed while a later movement exists.")
                                  .arg(in.tag));
            return;
        }
        if (!t.Commit()) postError(t);
    } catch (const FbError&) {
        postError(t);
    }
}

// --- Close and reopen ------------------------------------------------------------------

// The register document of the selected register, as the herd and header show it.
void TfrmRegister::actPrintExecute() {
    const int no = header_.no;
    const int report = RegisterReportNumber(registerType_);
    if (no < 0 || report == 0 || AppFunc() != fnNone) return;
    try {
        OpenRegisterReport(DataModule(), no);
    } catch (const FbError& e) {
        Dialogs().Error(QStringLiteral("Report could not be printed!\r\n") + e.message());
        return;
    }
    TRvSystem rv(DataModule());
    rv.ReportToPrint = report;
    TRegisterDocInput& doc = rv.RegisterDoc;
    doc.registerNo = no;
    doc.permitNo = header_.permitNo;
    // Inventories and terminations keep their register date in both dates.
    doc.movementDate = moving() ? header_.depDate : header_.permitDate;
    doc.herdEdi = herd_.Herd_Edi;
    doc.herdId = herd_.Herd_Id;
    doc.keeperKey = herd_.Lskeep_Key;
    doc.estabCde = herd_.Estab_cde;
    hooks_.runReport(rv);
}

void TfrmRegister::actOpenCloseExecute() {
    const int no = SelectedRegister();
    if (no < 0 || AppFunc() != fnNone) return;
    TTransaction t(DataModule().SQLMain);
    try {
        if (header_.stat == u"O") {
            if (!Dialogs().Confirm(
                    QStringLiteral("You have requested to close this Register. Is this correct?")))
                return;
            if (!t.Begin()) return;
            SetRegisterStatus(DataModule(), no, QStringLiteral("P"));
            bool uploaded = false;
            const QDate sent = UploadRunDate(DataModule(), no, &uploaded);
            if (uploaded &&
                Dialogs().Confirm(
                    QStringLiteral(
                        "This register was previously closed as it was flagged to be uploaded to the "
                        "Velmora system on ") +
                    LongDate(sent) + kCrLf +
                    QStringLiteral("Changes to this register will necessitate it to be up loaded again!") +
                    kCrLf + QStringLiteral("Do you want to flag it for uploading again?")))
                ClearUploadRun(DataModule(), no);
            if (!t.Commit()) postError(t);
        } else {
            const QList<TAffectedAnimal> moved = MovedOnAnimals(DataModule(), no);
            if (!moved.isEmpty()) {
                if (!Dialogs().Confirm(
                        QStringLiteral("You have requested to open this CLOSED register.") + kCrLf +
                        QStringLiteral(
                            "This is not advisable as it can compromise system integrity. A total of ") +
                        QString::number(moved.size()) + QStringLiteral(" animals") + kCrLf +
                        QStringLiteral("on this register have subsequent been added to other registers!") +
                        kCrLf + QStringLiteral("Only do this if you absolutely have to!") + kCrLf +
                        QStringLiteral("Are you 100% sure you want to open this Register?") + kCrLf))
                    return;
                const QString path = hooks_.workFolder + QStringLiteral("/Work/Affected_Animals.TXT");
                QString error;
                if (!WriteFileAtomically(path, AffectedAnimalsText(header_, moved), &error)) {
                    Dialogs().Error(error);
                    return;
                }
                hooks_.openDocument(path);
                if (!Dialogs().Confirm(QStringLiteral("Do you still want to open this register?"))) return;
            }
            if (!t.Begin()) return;
            SetRegisterStatus(DataModule(), no, QStringLiteral("O"));
            if (!t.Commit()) postError(t);
        }
    } catch (const FbError&) {
        postError(t);
    }
    reloadRegisters(no);
    EnableButtons(false);
}

// --- Automatic linking -----------------------------------------------------------------

bool TfrmRegister::chooseFrom(int selectWhat, const TListEntries& rows, int& chosen) {
    THerdSelectInput in;
    in.rows = rows;
    TfrmHerdSelect w(DataModule(), selectWhat, in, this);
    w.exec();
    const THerdSelectResult r = w.Result();
    if (!r.ok || r.Selected_Siu < 0) return false;
    chosen = r.Selected_Siu;
    return true;
}

void TfrmRegister::autoLink() {
    QList<TAutoLinkCandidate> candidates;
    try {
        candidates = AutoLinkCandidates(DataModule(), counterpart_);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return;
    }
    if (candidates.isEmpty()) return;
    if (!Dialogs().Confirm(
            QStringLiteral("A total of ") + QString::number(candidates.size()) +
            QStringLiteral(" animal(s) can automatically be linked to this register. Do you want "
                           "to continue?")))
        return;
    TTransaction t(DataModule().SQLMain);
    if (!t.Begin(true)) return;
    const TListEntries camps = subHerds();
    if (camps.isEmpty()) {
        Dialogs().Warning(QStringLiteral("First please create at least one OXR Herd?"));
        return;
    }
    int camp = -1;
    if (!chooseFrom(1, camps, camp)) return;
    int linked = 0;
    bool failed = false;
    try {
        for (const TAutoLinkCandidate& c : candidates) {
            ArrivalInput in;
            in.Prodtn_type = c.prodType;
            in.Animal_Class = c.cls;
            in.Breed_no = c.breed;
            in.Sub_herd_no = camp;
            in.Estab_edi = herd_.Estab_Edi;
            in.Sb_edi = herd_.Sb_Edi;
            in.LsKeep_edi = herd_.LsKeep_edi;
            in.Register_no = lastRegister_;
            in.Tag_no = c.tag;
            in.permit = lastPermit_;
            in.Estab_cde = herd_.Estab_cde;
            in.LSKeep_Key = herd_.Lskeep_Key;
            in.sb_cde = herd_.SB_cde;
            const MoveResult r = movements_.Validate_Arrival(in);
            // A failed write may have left part of that animal behind: nothing stays.
            if (r.outcome == MoveOutcome::Failed) {
                failed = true;
                break;
            }
            if (r.IsLinked()) ++linked;
        }
    } catch (const FbError&) {
        failed = true;
    }
    if (failed || linked == 0 || !t.Commit()) {
        postError(t);
    } else {
        Dialogs().Information(QStringLiteral("A total of ") + QString::number(linked) +
                              QStringLiteral(" animals have been imported!"));
    }
    herdChanged();
    EnableButtons(false);
}

// --- Register file exchange -------------------------------------------------------------

void TfrmRegister::actImportExportExecute() {
    if (animalView() || AppFunc() != fnNone || header_.no < 0) return;
    bool import = false;
    if (registerType_ == u"A") {
        if (!registerOpen())
            import = false;
        else if (anmls_ > 0)
            import = Dialogs().Confirm(QStringLiteral(
                "Do you want to Import a file (answer No if you want to export this Register)?"));
        else
            import = true;
    } else if (registerType_ == u"D") {
        import = registerOpen() && anmls_ == 0;
    } else {
        return;
    }
    if (import)
        importRegister();
    else
        exportRegister();
    reloadRegisters(header_.no);
    EnableButtons(false);
}

void TfrmRegister::exportRegister() {
    try {
        const TContactDetails contact = ReadContactDetails(DataModule());
        if (!ContactComplete(contact)) {
            Dialogs().Information(
                QStringLiteral("You need to update your contact details!") + kCrLf +
                QStringLiteral("Your name, telephone number and e-mail adress are needed for "
                               "electronic delivery of data."));
            return;
        }
        const QString file = Dialogs().SaveFileName(QStringLiteral("Export Register"), hooks_.workFolder,
                                                    QStringLiteral("OXR Register (*.oxr)"));
        if (file.isEmpty()) return;
        TRegisterFileHeader h;
        h.contact = contact;
        h.exportDate = Date();
        h.estabCde = herd_.Estab_cde;
        h.permitNo = header_.permitNo;
        h.movementDate = header_.depDate;
        QString error;
        if (!WriteFileAtomically(
                file, RegisterFileText(h, RegisterFileAnimals(DataModule(), header_.no, header_.depDate)),
                &error)) {
            Dialogs().Error(error);
            return;
        }
        Dialogs().Information(QStringLiteral("Register is exported."));
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
}

void TfrmRegister::importRegister() {
    const QString file = Dialogs().OpenFileName(
        QStringLiteral("Open Import File"), hooks_.workFolder,
        QStringLiteral("OXR Register (*.oxr);;Auction Electronic Data Transfer (*.auc)"));
    if (file.isEmpty()) return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        Dialogs().Error(f.errorString());
        return;
    }
    const QString permit = header_.permitNo;
    const TRegisterFileImport parsed = ReadRegisterFile(f, file, permit);
    if (parsed.check != TRegisterFileCheck::Ok) {
        Dialogs().Warning(RegisterFileRefusal(parsed));
        return;
    }
    if (parsed.tags.isEmpty()) {
        Dialogs().Warning(QStringLiteral("The file contains ZERO Departure Register records for Permit: ") +
                          permit + kCrLf + QStringLiteral("Nothing will be imported."));
        return;
    }
    if (!Dialogs().Confirm(QStringLiteral("The file contains ") + QString::number(parsed.tags.size()) +
                           QStringLiteral(" Departure Register records for Permit: ") + permit + kCrLf +
                           QStringLiteral("Do you want to import?")))
        return;
    int camp = -1, breed = -1, cls = -1;
    if (registerType_ == u"A") {
        const TListEntries camps = subHerds();
        if (camps.isEmpty()) {
            Dialogs().Warning(
                QStringLiteral("First please create at least one OXR Herd for this Establishment?"));
            return;
        }
        if (!chooseFrom(1, camps, camp)) return;
        TListEntries breeds, classes;
        for (int i = 0; i < boxBreed_->count(); ++i)
            breeds << TListEntry{boxBreed_->itemText(i), boxBreed_->itemData(i).toInt()};
        if (!chooseFrom(2, breeds, breed)) return;
        for (int i = 0; i < boxClass_->count(); ++i)
            classes << TListEntry{boxClass_->itemText(i), boxClass_->itemData(i).toInt()};
        if (classes.isEmpty()) {
            Dialogs().Warning(QStringLiteral("First please create at least one Animal Class?"));
            return;
        }
        if (!chooseFrom(3, classes, cls)) return;
    }
    TTransaction t(DataModule().SQLMain);
    if (!t.Begin()) return;
    FProcCode = QStringLiteral("0");
    SetAppFunc(fnAdd);
    int linked = 0;
    bool failed = false;
    try {
        for (const QString& tag : parsed.tags) {
            MoveResult r;
            if (registerType_ == u"A") {
                ArrivalInput in;
                in.Prodtn_type = 102;
                in.Animal_Class = cls;
                in.Breed_no = breed;
                in.Sub_herd_no = camp;
                in.Estab_edi = herd_.Estab_Edi;
                in.Sb_edi = herd_.Sb_Edi;
                in.LsKeep_edi = herd_.LsKeep_edi;
                in.Register_no = header_.no;
                in.Tag_no = tag;
                in.permit = permit;
                in.Estab_cde = herd_.Estab_cde;
                in.LSKeep_Key = herd_.Lskeep_Key;
                in.sb_cde = herd_.SB_cde;
                r = movements_.Validate_Arrival(in);
            } else {
                r = movements_.Validate_Departure(header_.no, tag, herd_.Estab_cde, herd_.Lskeep_Key,
                                                  herd_.SB_cde);
            }
            if (r.outcome == MoveOutcome::Failed) {
                failed = true;
                break;
            }
            if (r.IsLinked()) ++linked;
        }
    } catch (const FbError&) {
        failed = true;
    }
    if (failed || linked == 0 || !t.Commit())
        postError(t);
    else
        Dialogs().Information(QStringLiteral("A total of ") + QString::number(linked) +
                              QStringLiteral(" animals have been imported!"));
    SetAppFunc(fnNone);
}

// --- Whole-register functions -----------------------------------------------------------

void TfrmRegister::actVelmoraListExecute() {
    CopyVelmoraList(lbAnimals_);
}

void TfrmRegister::actExportWeightsExecute() {
    if (header_.no < 0) return;
    try {
        const QByteArray text = WeightExportText(DataModule(), header_.no);
        if (text.isEmpty()) {
            Dialogs().Information(QStringLiteral("No weights found!"));
            return;
        }
        const QString file = Dialogs().SaveFileName(QStringLiteral("Export Weigh Records"), hooks_.workFolder,
                                                    QStringLiteral("CSV files (*.csv)"));
        if (file.isEmpty()) return;
        QString error;
        if (!WriteFileAtomically(file, text, &error)) {
            Dialogs().Error(error);
            return;
        }
        Dialogs().Information(QStringLiteral("Weight list have been saved!"));
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
}

void TfrmRegister::actBatchWeightsExecute() {
    const int no = SelectedRegister();
    if (no < 0) return;
    int count = 0;
    try {
        count = MovementCount(DataModule(), no);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return;
    }
    if (count == 0) {
        Dialogs().Warning(QStringLiteral("No Animals detected!"));
        return;
    }
    if (!Dialogs().Confirm(QStringLiteral("You are about to add average weights for ") +
                           QString::number(count) + QStringLiteral(" animals. Do tou want to continue?")))
        return;
    QString input;
    if (!Dialogs().InputQuery(QStringLiteral("Batch Weight"), QStringLiteral("Enter TOTAL weight"), input))
        return;
    bool numeric = false;
    const int average = BatchAverage(input, count, &numeric);
    if (!numeric) {
        Dialogs().Warning(input + QStringLiteral("Is not a valid value!"));
        return;
    }
    if (average < 50 || average > 1000) {
        Dialogs().Warning(QStringLiteral("An average weight of ") + QString::number(average) +
                          QStringLiteral("kg seems hardly possible. Please try again!"));
        return;
    }
    if (!Dialogs().Confirm(QStringLiteral("Do you want to create weight records for ") +
                           QString::number(count) + QStringLiteral(" animals to the vaue of ") +
                           QString::number(average) + QStringLiteral("kg?")))
        return;
    const QDate day = header_.depDate.isValid() ? header_.depDate : Date();
    RunInTransaction(DataModule().SQLMain, [&] {
        WriteBatchWeights(DataModule(), no, average, QDateTime(day, QTime(0, 0)));
        return true;
    });
}

}  // namespace oxr
