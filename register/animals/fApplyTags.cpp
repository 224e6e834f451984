#include "fApplyTags.h"

#include "Dialogs.h"
#include "HerdLists.h"
#include "IMainWindow.h"
#include "TagWindowParts.h"
#include "ManagementTables.h"
#include "dGlobal.h"
#include "uComboBuilders.h"
#include "uGlobFunc.h"
#include "uSQLStateMents.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace oxr {

namespace {
const char* const kNote[] = {
    "NB: OXR cannot validate tags against the tag order process.",
    "It is your resposnsibilty to ensure that tags are only used in vaild Velmora ",
    "Herds! ",
    "Velmora will not accept invalid registrations.",
    "ONLY FOR 8 DIGIT TAGS",
};
}  // namespace

TfrmApplyTags::TfrmApplyTags(TdmGlobal& dm, IMainWindow* mainWindow)
    : TfrmRecord(dm, QStringLiteral("APT"), mainWindow) {
    setObjectName(QStringLiteral("frmApplyTags"));
    using A = TRecordAction;
    for (A a : {A::Copy, A::Modify, A::Delete, A::Refresh, A::View, A::Print}) Action(a)->setVisible(false);

    lblHeader_ = NewHeaderLabel(this);
    Body()->addWidget(lblHeader_);

    auto* row = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    memNote_ = NewTagNote(this, kNote);
    memNote_->setMaximumHeight(110);
    left->addWidget(memNote_);
    boxSIU_ = new QComboBox(this);
    boxSIU_->setObjectName(QStringLiteral("boxSIU"));
    left->addWidget(new QLabel(QStringLiteral("Velmora Herd"), this));
    left->addWidget(boxSIU_);
    lvTags_ = NewTagRunList(this);
    left->addWidget(lvTags_, 1);
    row->addLayout(left, 3);
    SetListWidget(lvTags_);

    auto* detail = new QGroupBox(QStringLiteral("Tag Animals"), this);
    detail->setObjectName(QStringLiteral("grpDetail"));
    auto* form = new QFormLayout(detail);
    auto tagEdit = [&](const char* name, const char* word) {
        QLineEdit* e = NewTagEdit(detail, name);
        connect(e, &QLineEdit::textChanged, this, [this] { updateSave(); });
        connect(e, &QLineEdit::editingFinished, this,
                [this, e, w = QString::fromLatin1(word)] { tagLeft(e, w); });
        return e;
    };
    edFirstTag_ = tagEdit("edFirstTag", "Firts Tag");
    edLastTag_ = tagEdit("edLastTag", "Last Tag");
    edQty_ = new QSpinBox(detail);
    edQty_->setObjectName(QStringLiteral("edQty"));
    edQty_->setRange(0, 9999999);
    connect(edQty_, &QSpinBox::valueChanged, this, [this] { updateSave(); });
    edTagDate_ = new QDateEdit(detail);
    edTagDate_->setObjectName(QStringLiteral("edTagDate"));
    edTagDate_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edTagDate_->setCalendarPopup(true);
    auto combo = [&](const char* name) {
        auto* b = new QComboBox(detail);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QComboBox::currentIndexChanged, this, [this] { updateSave(); });
        return b;
    };
    boxProdType_ = combo("boxProdType");
    boxBreed_ = combo("boxBreed");
    boxClass_ = combo("boxClass");
    boxSubHerd_ = combo("boxSubHerd");
    form->addRow(QStringLiteral("First Tag"), edFirstTag_);
    form->addRow(QStringLiteral("Last Tag"), edLastTag_);
    form->addRow(QStringLiteral("Quantity"), edQty_);
    form->addRow(QStringLiteral("Tag Date"), edTagDate_);
    form->addRow(QStringLiteral("Production Type"), boxProdType_);
    form->addRow(QStringLiteral("Breed"), boxBreed_);
    form->addRow(QStringLiteral("Class"), boxClass_);
    form->addRow(QStringLiteral("OXR Herd"), boxSubHerd_);
    auto* right = new QVBoxLayout();
    right->addWidget(detail);
    right->addStretch(1);
    row->addLayout(right, 2);
    SetDetailGroup(detail);
    Body()->addLayout(row, 1);

    connect(boxSIU_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) herdChanged();
    });
    connect(lvTags_, &QTreeWidget::currentItemChanged, this, [this] {
        if (!filling_) rangeClicked();
    });
    resize(820, 520);
}

TfrmApplyTags::~TfrmApplyTags() = default;

void TfrmApplyTags::showEvent(QShowEvent* e) {
    const bool first = !activated_;
    if (first) activate();
    TfrmRecord::showEvent(e);  // builds the ranges
    if (first) closeWhenNoTags();
}

void TfrmApplyTags::activate() {
    activated_ = true;
    filling_ = true;
    try {
        FillHerdList(DataModule(), boxSIU_);
        FillBreedList(DataModule(), boxBreed_);
        FillProdTypeList(DataModule(), boxProdType_);
        FillClassList(DataModule(), boxClass_);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    edTagDate_->setDate(Date());
    filling_ = false;
    readHerd();
}

void TfrmApplyTags::readHerd() {
    const int edi = boxSIU_->currentIndex() >= 0 ? boxSIU_->currentData().toInt() : -1;
    TListEntries camps;
    try {
        herd_ = edi >= 0 ? ReadRegisterHerd(DataModule(), edi) : TRegisterHerd{};
        if (edi >= 0) camps = SubHerdsOf(DataModule(), herd_.Estab_cde);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    if (MainWindow() && edi >= 0) MainWindow()->Selections().Selected_Siu = edi;
    filling_ = true;
    FillSubHerdList(boxSubHerd_, camps);
    filling_ = false;
}

void TfrmApplyTags::herdChanged() {
    RefreshList();
    EnableButtons(false);
    if (runs_.isEmpty()) {
        closeWhenNoTags();
        return;
    }
    readHerd();
}

void TfrmApplyTags::closeWhenNoTags() {
    if (!runs_.isEmpty()) return;
    Dialogs().Warning(QStringLiteral("Please first register tags!"));
    // Queued: a dialog closed while it is being shown would leave its modal loop running.
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

void TfrmApplyTags::RefreshList() {
    try {
        runs_ = UnappliedTagRuns(DataModule());
    } catch (const FbError& e) {
        runs_.clear();
        Dialogs().Error(e.message());
    }
    filling_ = true;
    ShowTagRuns(lvTags_, runs_);
    filling_ = false;
    HaveClicked = false;
    chkFRom.clear();
    chkTo.clear();
    edFirstTag_->setText(QStringLiteral("0"));
    edLastTag_->setText(QStringLiteral("0"));
}

int TfrmApplyTags::EntryCount() const {
    return lvTags_->topLevelItemCount();
}

int TfrmApplyTags::SelectedIndex() const {
    QTreeWidgetItem* i = lvTags_->currentItem();
    return i ? lvTags_->indexOfTopLevelItem(i) : -1;
}

void TfrmApplyTags::SelectEntry(int index) {
    lvTags_->setCurrentItem(lvTags_->topLevelItem(index));
}

void TfrmApplyTags::rangeClicked() {
    ShowSelected();
    EnableButtons(false);
}

void TfrmApplyTags::ShowSelected() {
    QTreeWidgetItem* i = lvTags_->currentItem();
    if (!i) return;
    chkFRom = i->text(0);
    chkTo = i->text(1);
    HaveClicked = true;
    edFirstTag_->setText(chkFRom);
    edLastTag_->setText(chkTo);
}

void TfrmApplyTags::ClearDetail() {
    // Add keeps the clicked range in the fields to narrow down from.
    edFirstTag_->setFocus();
}

bool TfrmApplyTags::SaveAllowed() const {
    if (!HaveClicked || boxSIU_->currentIndex() < 0) return false;
    const QString a = edFirstTag_->text().trimmed(), b = edLastTag_->text().trimmed();
    auto inRange = [this](const QString& t) { return t >= chkFRom && t <= chkTo; };
    return inRange(a) && inRange(b) && TagCountMatches(a, b, edQty_->value()) &&
           boxProdType_->currentIndex() >= 0 && boxBreed_->currentIndex() >= 0 &&
           boxClass_->currentIndex() >= 0 && boxSubHerd_->currentIndex() >= 0;
}

void TfrmApplyTags::updateSave() {
    if (!filling_) UpdateSave();
}

void TfrmApplyTags::tagLeft(QLineEdit* ed, const QString& word) {
    if (checking_ || filling_ || AppFunc() == fnNone) return;
    checking_ = true;
    const QString t = ed->text().trimmed();
    bool ok = true;
    if (t < chkFRom) {
        Dialogs().Warning(word + QStringLiteral(" must be >= ") + chkFRom);
        ok = false;
    } else if (t > chkTo) {
        Dialogs().Warning(word + QStringLiteral(" must be <= ") + chkTo);
        ok = false;
    } else if (!t.isEmpty()) {
        QString tag = t;
        ok = CheckCheckDigit(DataModule(), tag);
    }
    checking_ = false;
    if (!ok) ed->setFocus();
}

bool TfrmApplyTags::WriteRecord() {
    const std::optional<TTagRange> range = TagRange(edFirstTag_->text(), edLastTag_->text());
    if (!range) return false;
    TApplyTagsInput in;
    in.herd = herd_;
    in.range = *range;
    in.tagDate = edTagDate_->date();
    in.Prodtn_type = boxProdType_->currentData().toInt();
    in.Breed_no = boxBreed_->currentData().toInt();
    in.Animal_Class = boxClass_->currentData().toInt();
    in.Sub_herd_no = boxSubHerd_->currentData().toInt();
    return ApplyTags(DataModule(), in);
}

void TfrmApplyTags::SetLabels() {
    const QString header =
        AppFunc() == fnAdd ? QStringLiteral("Apply a range of Tags") : QStringLiteral("Tag Animals");
    lblHeader_->setText(header);
    setWindowTitle(header);
}

void TfrmApplyTags::EditingChanged(bool editing) {
    boxSIU_->setEnabled(!editing);
    if (!editing) Action(TRecordAction::Add)->setEnabled(HaveClicked);
    for (TRecordAction a : {TRecordAction::Copy, TRecordAction::Modify, TRecordAction::Delete})
        Action(a)->setEnabled(false);
}

}  // namespace oxr
