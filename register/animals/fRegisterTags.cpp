#include "fRegisterTags.h"

#include "Dialogs.h"
#include "TagWindowParts.h"
#include "dGlobal.h"
#include "uGlobFunc.h"

#include <QAction>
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
    "USE ONLY FOR 8 DIGIT TAGS!",
    "",
    "CONSIDER ADDING ANIMALS DIRECTLY IN ACTIVE ANIMAL SCREEN!!",
    "",
    "Use this function only when you plan to apply the tags with the \"Apply Tags\"",
    "function. Tags registered here cannot be registered via an observation with the RDX ",
    "reader or by importing from Excel",
    "",
    "This function is normally only used when a reader is not available.",
    "",
    "NB: OXR Does not require Tags to be regisered against a Livestock Keeper. It",
    "is your resposnsibilty to ensure that tags are only used in the vaild Velmora",
    "Herds!",
};
}  // namespace

TfrmRegisterTags::TfrmRegisterTags(TdmGlobal& dm, IMainWindow* mainWindow)
    : TfrmRecord(dm, QStringLiteral("TAG"), mainWindow) {
    setObjectName(QStringLiteral("frmRegisterTags"));
    using A = TRecordAction;
    for (A a : {A::Copy, A::Modify, A::Delete, A::Refresh, A::View, A::Print}) Action(a)->setVisible(false);

    lblHeader_ = NewHeaderLabel(this);
    Body()->addWidget(lblHeader_);

    auto* row = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    memNote_ = NewTagNote(this, kNote);
    left->addWidget(memNote_, 1);

    lvTags_ = NewTagRunList(this);
    left->addWidget(lvTags_, 1);
    row->addLayout(left, 3);
    SetListWidget(lvTags_);

    auto* detail = new QGroupBox(QStringLiteral("Range of Tags"), this);
    detail->setObjectName(QStringLiteral("grpDetail"));
    auto* form = new QFormLayout(detail);
    auto tagEdit = [&](const char* name) {
        QLineEdit* e = NewTagEdit(detail, name);
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateSave(); });
        connect(e, &QLineEdit::editingFinished, this, [this, e] { tagLeft(e); });
        return e;
    };
    edFirstTag_ = tagEdit("edFirstTag");
    edLastTag_ = tagEdit("edLastTag");
    edNoTags_ = new QSpinBox(detail);
    edNoTags_->setObjectName(QStringLiteral("edNoTags"));
    edNoTags_->setRange(0, 9999999);
    connect(edNoTags_, &QSpinBox::valueChanged, this, [this] { UpdateSave(); });
    form->addRow(QStringLiteral("First Tag"), edFirstTag_);
    form->addRow(QStringLiteral("Last Tag"), edLastTag_);
    form->addRow(QStringLiteral("Number of Tags"), edNoTags_);
    auto* right = new QVBoxLayout();
    right->addWidget(detail);
    right->addStretch(1);
    row->addLayout(right, 2);
    SetDetailGroup(detail);
    Body()->addLayout(row, 1);
    resize(940, 500);
}

TfrmRegisterTags::~TfrmRegisterTags() = default;

void TfrmRegisterTags::RefreshList() {
    try {
        runs_ = UnappliedTagRuns(DataModule());
    } catch (const FbError& e) {
        runs_.clear();
        Dialogs().Error(e.message());
    }
    ShowTagRuns(lvTags_, runs_);
    if (!runs_.isEmpty()) lvTags_->setCurrentItem(lvTags_->topLevelItem(0));
}

int TfrmRegisterTags::EntryCount() const {
    return lvTags_->topLevelItemCount();
}

int TfrmRegisterTags::SelectedIndex() const {
    QTreeWidgetItem* i = lvTags_->currentItem();
    return i ? lvTags_->indexOfTopLevelItem(i) : -1;
}

void TfrmRegisterTags::SelectEntry(int index) {
    lvTags_->setCurrentItem(lvTags_->topLevelItem(index));
}

void TfrmRegisterTags::ClearDetail() {
    edFirstTag_->clear();
    edLastTag_->clear();
    edNoTags_->setValue(0);
    edFirstTag_->setFocus();
}

bool TfrmRegisterTags::SaveAllowed() const {
    return TagCountMatches(edFirstTag_->text(), edLastTag_->text(), edNoTags_->value());
}

void TfrmRegisterTags::tagLeft(QLineEdit* ed) {
    if (checking_ || AppFunc() == fnNone) return;
    QString tag = PadTag(ed->text());
    ed->setText(tag);
    if (tag.isEmpty()) return;
    checking_ = true;
    const bool ok = CheckCheckDigit(DataModule(), tag);
    checking_ = false;
    if (!ok) ed->setFocus();
}

bool TfrmRegisterTags::WriteRecord() {
    const std::optional<TTagRange> range = TagRange(edFirstTag_->text(), edLastTag_->text());
    if (!range || range->Count() != edNoTags_->value()) return false;
    if (RegisterTags(DataModule(), *range) == TRegisterTags::Overlap)
        Dialogs().Warning(
            QStringLiteral("Some of the tags have been registered previously! No action have been taken! "
                           "Please check and then retry!"));
    return true;
}

void TfrmRegisterTags::SetLabels() {
    const QString header =
        AppFunc() == fnAdd ? QStringLiteral("Add new range of Tags") : QStringLiteral("Tag Maintenance");
    lblHeader_->setText(header);
    setWindowTitle(header);
}

void TfrmRegisterTags::EditingChanged(bool editing) {
    // The range fields hold only a new range: leaving the edit empties them.
    if (!editing) {
        edFirstTag_->clear();
        edLastTag_->clear();
        edNoTags_->setValue(0);
    }
    for (TRecordAction a : {TRecordAction::Copy, TRecordAction::Modify, TRecordAction::Delete})
        Action(a)->setEnabled(false);
}

}  // namespace oxr
