/*
 * A group box of animal fields for a register window, whose rows depend on the register type.
 * Arrivals ("A") show an arrival tag with class, breed, herd and production type; other types show
 * a herd tag with a detail label, and terminations ("T") add reason, post-mortem and remarks. In
 * Add mode, edits ask the service to check the tag, and the answer sets animalOk_, which together
 * with the reason selection decides SaveAllowed and is announced through SaveAllowedChanged. Code
 * that sets values (FillLists, SetCamps, Show, Clear) raises filling_ so those checks don't run,
 * and Fill copies the fields into the caller's input.
 */
#include "RegisterAnimalGroup.h"

#include "HerdLists.h"
#include "uComboBuilders.h"
#include "uSQLStateMents.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace oxr {

namespace {

// Copies each item's text and integer data in list order.
TListEntries entriesOf(const QComboBox* box) {
    TListEntries entries;
    for (int i = 0; i < box->count(); ++i) entries << TListEntry{box->itemText(i), box->itemData(i).toInt()};
    return entries;
}

}  // namespace

TRegisterAnimalGroup::TRegisterAnimalGroup(TRegisterService& service, const QString& registerType,
                                           std::function<TAppFunc()> mode, const TRegisterHerd& herd,
                                           QWidget* parent)
    : QGroupBox(QStringLiteral("Animal"), parent),
      service_(service),
      type_(registerType),
      mode_(std::move(mode)),
      herd_(herd) {
    edTagArrival_ = NewLineEdit(this, "edTagArrival", 8);
    edTag_ = NewLineEdit(this, "edTag", 9);
    boxClass_ = Named(new QComboBox(this), "boxClass");
    boxBreed_ = Named(new QComboBox(this), "boxBreed");
    boxSubHerd_ = Named(new QComboBox(this), "boxSubHerd");
    boxProdType_ = Named(new QComboBox(this), "boxProdType");
    boxReason_ = Named(new QComboBox(this), "boxReason");
    edPostMortum_ = NewLineEdit(this, "edPostMortum", 50);
    edRemarks_ = NewLineEdit(this, "edRemarks", 100);
    lblAnimalDetail_ = Named(new QLabel(this), "lblAnimalDetail");
    // The default rows serve every type other than arrival; a termination extends them below.
    QList<std::pair<QString, QWidget*>> rows = {{QStringLiteral("Tag Number"), edTag_},
                                                {QString(), lblAnimalDetail_}};
    // An arrival replaces the rows outright, so its group has no herd tag or detail label.
    if (type_ == u"A")
        rows = {{QStringLiteral("Tag Number"), edTagArrival_},
                {QStringLiteral("Class"), boxClass_},
                {QStringLiteral("Breed"), boxBreed_},
                {QStringLiteral("OXR Herd"), boxSubHerd_},
                {QStringLiteral("Production Type"), boxProdType_}};
    else if (type_ == u"T")
        rows += {{QStringLiteral("Reason"), boxReason_},
                 {QStringLiteral("Post Mortem"), edPostMortum_},
                 {QStringLiteral("Remarks"), edRemarks_}};
    PlaceRows(new QFormLayout(this), rows,
              {edTagArrival_, edTag_, boxClass_, boxBreed_, boxSubHerd_, boxProdType_, boxReason_,
               edPostMortum_, edRemarks_, lblAnimalDetail_});

    // Every handler goes through this wrapper, which drops the signal while filling_ is set, so
    // values set from code neither call the service nor change animalOk_.
    auto onChange = [this](auto* sender, auto signal, void (TRegisterAnimalGroup::*handler)()) {
        connect(sender, signal, this, [this, handler] {
            if (!filling_) (this->*handler)();
        });
    };
    onChange(edTagArrival_, &QLineEdit::editingFinished, &TRegisterAnimalGroup::arrivalTagLeft);
    onChange(edTag_, &QLineEdit::textChanged, &TRegisterAnimalGroup::herdTagChanged);
    onChange(edTag_, &QLineEdit::editingFinished, &TRegisterAnimalGroup::herdTagLeft);
    onChange(boxReason_, &QComboBox::currentIndexChanged, &TRegisterAnimalGroup::reasonChanged);
    // Typing in the arrival tag withdraws any earlier approval at once; only the check on
    // editingFinished can grant it again.
    connect(edTagArrival_, &QLineEdit::textEdited, this, [this] { changed(false); });
}

void TRegisterAnimalGroup::FillLists(TdmGlobal& dm) {
    // The rollback restores filling_ on return, so a fill started inside another fill leaves the
    // flag raised until the outer one ends.
    const QScopedValueRollback<bool> filling(filling_, true);
    FillBreedList(dm, boxBreed_);
    FillProdTypeList(dm, boxProdType_);
    FillClassList(dm, boxClass_);
    TComboQuery reasons;
    BuildSQLStatements(reasons.QStrings, SqlStatement::Term, 0);
    reasons.Displ_Field = QStringLiteral("DESCR");
    reasons.Key_Field = QStringLiteral("CDE_NO");
    BuildComboBox(dm, boxReason_, reasons);
    // No reason is preselected, so a termination cannot be saved until the user picks one.
    boxReason_->setCurrentIndex(-1);
}

void TRegisterAnimalGroup::SetCamps(const TListEntries& camps) {
    const QScopedValueRollback<bool> filling(filling_, true);
    FillSubHerdList(boxSubHerd_, camps);
}

TListEntries TRegisterAnimalGroup::Breeds() const {
    return entriesOf(boxBreed_);
}

TListEntries TRegisterAnimalGroup::Classes() const {
    return entriesOf(boxClass_);
}

void TRegisterAnimalGroup::Show(const TLinkedAnimal& a) {
    const QScopedValueRollback<bool> filling(filling_, true);
    edTagArrival_->setText(a.tag);
    edTag_->setText(a.tag);
    // findData gives -1 for a value missing from the list, which leaves that box empty.
    boxClass_->setCurrentIndex(boxClass_->findData(a.cls));
    boxBreed_->setCurrentIndex(boxBreed_->findData(a.breed));
    boxSubHerd_->setCurrentIndex(boxSubHerd_->findData(a.subHerd));
    boxProdType_->setCurrentIndex(boxProdType_->findData(a.prodType));
    boxReason_->setCurrentIndex(boxReason_->findData(a.death));
    edPostMortum_->setText(a.postMortum);
    edRemarks_->setText(a.remarks);
    lblAnimalDetail_->setText(a.found ? AnimalDetailText(a) : QString());
}

void TRegisterAnimalGroup::Clear() {
    const QScopedValueRollback<bool> filling(filling_, true);
    for (QLineEdit* e : {edTagArrival_, edTag_, edPostMortum_, edRemarks_}) e->clear();
    boxReason_->setCurrentIndex(-1);
    lblAnimalDetail_->clear();
    // Class and herd keep their selection; breed and production type return to the first entry
    // when the list has any.
    if (boxBreed_->count()) boxBreed_->setCurrentIndex(0);
    if (boxProdType_->count()) boxProdType_->setCurrentIndex(0);
    animalOk_ = false;
}

bool TRegisterAnimalGroup::SaveAllowed() const {
    if (type_ == u"T" && boxReason_->currentIndex() < 0) return false;
    // A termination always needs a reason; modifying one needs no tag check because the animal was
    // chosen from the register, while every other case needs animalOk_.
    return animalOk_ || (type_ == u"T" && mode_() == fnModify);
}

void TRegisterAnimalGroup::Fill(TRegisterAnimalInput& in) const {
    in.arrival = {edTagArrival_->text(), boxClass_->currentData().toInt(), boxBreed_->currentData().toInt(),
                  boxSubHerd_->currentData().toInt(), boxProdType_->currentData().toInt()};
    in.tag = edTag_->text();
    in.death = boxReason_->currentData().toInt();
    in.postMortum = edPostMortum_->text();
    in.remarks = edRemarks_->text();
}

void TRegisterAnimalGroup::Refused() {
    // Clearing the reason disables Save, so the user must choose a reason again.
    if (type_ == u"T") boxReason_->setCurrentIndex(-1);
}

void TRegisterAnimalGroup::changed(bool ok) {
    animalOk_ = ok;
    emit SaveAllowedChanged();
}

// --- Checks while an animal is added --------------------------------------------------------

void TRegisterAnimalGroup::arrivalTagLeft() {
    // A blank tag is not checked, leaving animalOk_ false as textEdited set it.
    if (mode_() != fnAdd || edTagArrival_->text().trimmed().isEmpty()) return;
    const TFieldCheck c = service_.ArrivalTagLeft(edTagArrival_->text(), herd_.Estab_cde);
    if (c == TFieldCheck::Refused) edTagArrival_->setFocus();
    // Only Refused moves focus back, but any answer other than Ok keeps saving blocked.
    changed(c == TFieldCheck::Ok);
}

void TRegisterAnimalGroup::herdTagChanged() {
    if (mode_() != fnAdd) return;
    lblAnimalDetail_->clear();
    const QString tag = edTag_->text().trimmed();
    // The lookup runs only once the trimmed tag has at least 8 characters; for example "1234567"
    // clears the label and gives a not-found animal, blocking save.
    const TLinkedAnimal a = tag.size() >= 8 ? service_.HerdAnimal(tag, herd_) : TLinkedAnimal{};
    if (a.found) lblAnimalDetail_->setText(AnimalDetailText(a));
    changed(a.found && (type_ != u"T" || boxReason_->currentIndex() >= 0));
}

void TRegisterAnimalGroup::herdTagLeft() {
    if (mode_() != fnAdd || edTag_->text().trimmed().isEmpty()) return;
    // This check can only withdraw the approval herdTagChanged gave, never grant it.
    const bool refused = service_.HerdTagLeft(edTag_->text(), herd_) == TFieldCheck::Refused;
    if (refused) edTag_->setFocus();
    changed(animalOk_ && !refused);
}

void TRegisterAnimalGroup::reasonChanged() {
    if (mode_() == fnAdd)
        changed(!edTag_->text().trimmed().isEmpty() && boxReason_->currentIndex() >= 0 &&
                service_.HerdAnimal(edTag_->text(), herd_).found);
    else if (mode_() == fnModify)
        changed(true);
}

}  // namespace oxr
