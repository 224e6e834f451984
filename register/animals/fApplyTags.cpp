/*
 * Lets the user apply a range of already registered tags to new animals of one Velmora herd, on
 * top of TfrmTagWindow. The constructor adds the herd box, the two tag fields, quantity, tag date
 * and the detail combos. On first show, activate fills the lists and reads the herd before the
 * base class builds the ranges (Runs). Clicking a range stores its bounds in chkFRom/chkTo and
 * copies them into the tag fields; SaveAllowed and tagLeft keep the tags inside those bounds, and
 * WriteRecord passes everything to ApplyTags. filling_ is set while boxes and lists are filled by
 * code, so their change handlers stay quiet.
 */
#include "fApplyTags.h"

#include "Dialogs.h"
#include "HerdLists.h"
#include "IMainWindow.h"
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
    : TfrmTagWindow(dm,
                    {"frmApplyTags", QStringLiteral("APT"), kNote, QStringLiteral("Tag Animals"),
                     QStringLiteral("Apply a range of Tags"), QStringLiteral("Tag Animals")},
                    mainWindow) {
    Note()->setMaximumHeight(110);
    AddAboveList(new QLabel(QStringLiteral("Velmora Herd"), this));
    boxSIU_ = Named(new QComboBox(this), "boxSIU");
    AddAboveList(boxSIU_);

    edFirstTag_ = AddTagField("edFirstTag", QStringLiteral("First Tag"),
                              [this](QLineEdit* e) { return tagLeft(e, QStringLiteral("Firts Tag")); });
    edLastTag_ = AddTagField("edLastTag", QStringLiteral("Last Tag"),
                             [this](QLineEdit* e) { return tagLeft(e, QStringLiteral("Last Tag")); });
    edQty_ = Named(new QSpinBox(this), "edQty");
    edQty_->setRange(0, 9999999);
    connect(edQty_, &QSpinBox::valueChanged, this, [this] { UpdateSave(); });
    edTagDate_ = Named(new QDateEdit(this), "edTagDate");
    edTagDate_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edTagDate_->setCalendarPopup(true);
    // Builds each detail combo so that a user change re-runs UpdateSave; changes made while
    // filling_ is set do not.
    auto combo = [&](const char* name) {
        auto* b = Named(new QComboBox(this), name);
        connect(b, &QComboBox::currentIndexChanged, this, [this] {
            if (!filling_) UpdateSave();
        });
        return b;
    };
    boxProdType_ = combo("boxProdType");
    boxBreed_ = combo("boxBreed");
    boxClass_ = combo("boxClass");
    boxSubHerd_ = combo("boxSubHerd");
    QFormLayout* form = DetailForm();
    form->addRow(QStringLiteral("Quantity"), edQty_);
    form->addRow(QStringLiteral("Tag Date"), edTagDate_);
    form->addRow(QStringLiteral("Production Type"), boxProdType_);
    form->addRow(QStringLiteral("Breed"), boxBreed_);
    form->addRow(QStringLiteral("Class"), boxClass_);
    form->addRow(QStringLiteral("OXR Herd"), boxSubHerd_);

    connect(boxSIU_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) herdChanged();
    });
    connect(RunList(), &QTreeWidget::currentItemChanged, this, [this] {
        if (!filling_) rangeClicked();
    });
    resize(820, 520);
}

TfrmApplyTags::~TfrmApplyTags() = default;

// activate runs before the base showEvent, so the herd and lists are filled when the ranges are
// built. The no-tags close and the first-range selection run only on the first show, after the
// ranges exist.
void TfrmApplyTags::showEvent(QShowEvent* e) {
    const bool first = !activated_;
    if (first) activate();
    TfrmRecord::showEvent(e);  // builds the ranges
    if (!first) return;
    closeWhenNoTags();
    // The first range is the one to apply from unless the user picks another:
    // Add works at once.
    if (!Runs().isEmpty()) SelectEntry(0);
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
    // With no herd chosen, edi is -1: herd_ is reset, the sub-herd box gets an empty list and the
    // stored selection is left alone.
    const int edi = boxSIU_->currentIndex() >= 0 ? boxSIU_->currentData().toInt() : -1;
    TListEntries camps;
    try {
        herd_ = edi >= 0 ? ReadRegisterHerd(DataModule(), edi) : TRegisterHerd{};
        // On a database error the message is shown and the sub-herd box is filled with whatever
        // was read, possibly nothing.
        if (edi >= 0) camps = SubHerdsOf(DataModule(), herd_.Estab_cde);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    if (MainWindow() && edi >= 0) MainWindow()->Selections().Selected_Siu = edi;
    filling_ = true;
    FillSubHerdList(boxSubHerd_, camps);
    filling_ = false;
}

// A new herd rebuilds the ranges and clears the clicked range, so buttons are disabled until one
// is clicked. With no ranges the window warns and closes without reading the herd.
void TfrmApplyTags::herdChanged() {
    RefreshList();
    EnableButtons(false);
    if (Runs().isEmpty()) {
        closeWhenNoTags();
        return;
    }
    readHerd();
}

void TfrmApplyTags::closeWhenNoTags() {
    if (!Runs().isEmpty()) return;
    Dialogs().Warning(QStringLiteral("Please first register tags!"));
    // Queued: a dialog closed while it is being shown would leave its modal loop running.
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

// Clearing chkFRom/chkTo and HaveClicked makes SaveAllowed fail until a range is clicked again;
// the tag fields show "0" meanwhile.
void TfrmApplyTags::RefreshList() {
    filling_ = true;
    ReadRuns();
    filling_ = false;
    HaveClicked = false;
    chkFRom.clear();
    chkTo.clear();
    edFirstTag_->setText(QStringLiteral("0"));
    edLastTag_->setText(QStringLiteral("0"));
}

void TfrmApplyTags::rangeClicked() {
    ShowSelected();
    EnableButtons(false);
}

void TfrmApplyTags::ShowSelected() {
    QTreeWidgetItem* i = RunList()->currentItem();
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
    // Needs a clicked range and a chosen herd before anything else is checked.
    if (!HaveClicked || boxSIU_->currentIndex() < 0) return false;
    const QString a = edFirstTag_->text().trimmed(), b = edLastTag_->text().trimmed();
    // Bounds are compared as strings, which orders tags of equal length as numbers: with range
    // 10000001 to 10000050, 10000020 passes and 10000051 fails.
    auto inRange = [this](const QString& t) { return t >= chkFRom && t <= chkTo; };
    return inRange(a) && inRange(b) && TagCountMatches(a, b, edQty_->value()) &&
           boxProdType_->currentIndex() >= 0 && boxBreed_->currentIndex() >= 0 &&
           boxClass_->currentIndex() >= 0 && boxSubHerd_->currentIndex() >= 0;
}

// Leaving a tag field: within the clicked range, and its check digit.
bool TfrmApplyTags::tagLeft(QLineEdit* ed, const QString& word) {
    // Before a range is clicked both bounds are empty, so any non-empty tag is rejected as above
    // the upper bound, while an empty tag passes without a check-digit test.
    if (filling_) return true;
    QString t = ed->text().trimmed();
    if (t < chkFRom) {
        Dialogs().Warning(word + QStringLiteral(" must be >= ") + chkFRom);
        return false;
    }
    if (t > chkTo) {
        Dialogs().Warning(word + QStringLiteral(" must be <= ") + chkTo);
        return false;
    }
    return t.isEmpty() || CheckCheckDigit(DataModule(), t);
}

bool TfrmApplyTags::WriteRecord() {
    const std::optional<TTagRange> range = TagRange(edFirstTag_->text(), edLastTag_->text());
    // When TagRange yields no range, nothing is written and the save reports failure.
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

void TfrmApplyTags::EditingChanged(bool editing) {
    // The herd is locked during an edit so the ranges cannot change under it; when the edit ends,
    // Add is enabled only if a range has been clicked.
    boxSIU_->setEnabled(!editing);
    if (!editing) Action(TRecordAction::Add)->setEnabled(HaveClicked);
    TfrmTagWindow::EditingChanged(editing);
}

}  // namespace oxr
