/*
 * Builds the tag registration window on the shared tag window. The base gets the window name, a
 * code, the notice lines and the captions, and this class adds two tag fields and a count. Leaving
 * a tag field pads it and tests its check digit. Saving is allowed only while the count matches
 * the range the two tags span. Writing parses that range, passes it to RegisterTags and warns when
 * tags overlap earlier ones or are already taken.
 */
#include "fRegisterTags.h"

#include "Dialogs.h"
#include "dGlobal.h"
#include "uGlobFunc.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeWidget>

namespace oxr {

namespace {
// Notice text handed to the base window, one entry per line.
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
    : TfrmTagWindow(dm,
                    {"frmRegisterTags", QStringLiteral("TAG"), kNote, QStringLiteral("Range of Tags"),
                     QStringLiteral("Add new range of Tags"), QStringLiteral("Tag Maintenance")},
                    mainWindow) {
    // One check serves both tag fields.
    auto check = [this](QLineEdit* e) { return tagLeft(e); };
    edFirstTag_ = AddTagField("edFirstTag", QStringLiteral("First Tag"), check);
    edLastTag_ = AddTagField("edLastTag", QStringLiteral("Last Tag"), check);
    edNoTags_ = Named(new QSpinBox(this), "edNoTags");
    // The count accepts 0 to 9999999. ClearDetail and EditingChanged reset it to 0.
    edNoTags_->setRange(0, 9999999);
    // Each change of the count re-evaluates whether saving is allowed.
    connect(edNoTags_, &QSpinBox::valueChanged, this, [this] { UpdateSave(); });
    DetailForm()->addRow(QStringLiteral("Number of Tags"), edNoTags_);
    resize(940, 500);
}

TfrmRegisterTags::~TfrmRegisterTags() = default;

void TfrmRegisterTags::RefreshList() {
    ReadRuns();
    // Selects the first run if there is one. An empty list is left with no current item.
    if (!Runs().isEmpty()) RunList()->setCurrentItem(RunList()->topLevelItem(0));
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

// Writes the padded text back into the field. An empty field passes, and otherwise the check digit
// decides.
bool TfrmRegisterTags::tagLeft(QLineEdit* ed) {
    QString tag = PadTag(ed->text());
    ed->setText(tag);
    return tag.isEmpty() || CheckCheckDigit(DataModule(), tag);
}

bool TfrmRegisterTags::WriteRecord() {
    const std::optional<TTagRange> range = TagRange(edFirstTag_->text(), edLastTag_->text());
    // Nothing is registered when the two tags do not form a range, or when the range's count
    // differs from the entered count.
    if (!range || range->Count() != edNoTags_->value()) return false;
    QString taken;
    switch (RegisterTags(DataModule(), *range, &taken)) {
        case TRegisterTags::Registered:
            break;
        case TRegisterTags::Overlap:
            Dialogs().Warning(
                QStringLiteral("Some of the tags have been registered previously! No action have been taken! "
                               "Please check and then retry!"));
            break;
        case TRegisterTags::Taken:
            Dialogs().Warning(TagTakenMessage(taken));
            break;
    }
    // Every outcome of RegisterTags returns true. Overlapping and taken tags only add a warning.
    return true;
}

void TfrmRegisterTags::EditingChanged(bool editing) {
    // The range fields hold only a new range: leaving the edit empties them.
    if (!editing) {
        edFirstTag_->clear();
        edLastTag_->clear();
        edNoTags_->setValue(0);
    }
    // The base handler runs after the fields are emptied.
    TfrmTagWindow::EditingChanged(editing);
}

}  // namespace oxr
