#include "RegisterAnimalGroup.h"

#include "HerdLists.h"
#include "uComboBuilders.h"
#include "uSQLStateMents.h"

#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QToolTip>

namespace oxr {

namespace {

const QString kTooLong = QStringLiteral("The tag field takes 8-digit tags: the rest was not taken");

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
    QList<std::pair<QString, QWidget*>> rows = {{QStringLiteral("Tag Number"), edTag_},
                                                {QString(), lblAnimalDetail_}};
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

    auto onChange = [this](auto* sender, auto signal, void (TRegisterAnimalGroup::*handler)()) {
        connect(sender, signal, this, [this, handler] {
            if (!filling_) (this->*handler)();
        });
    };
    connect(edTagArrival_, &QLineEdit::editingFinished, this, [this] {
        if (!filling_) arrivalTagLeft();
    });
    onChange(edTag_, &QLineEdit::textChanged, &TRegisterAnimalGroup::herdTagChanged);
    connect(edTag_, &QLineEdit::editingFinished, this, [this] {
        if (!filling_) herdTagLeft();
    });
    onChange(boxReason_, &QComboBox::currentIndexChanged, &TRegisterAnimalGroup::evaluate);
    onChange(edTagArrival_, &QLineEdit::textChanged, &TRegisterAnimalGroup::arrivalTagEdited);
    // The field keeps its 8 characters; a longer tag typed or pasted is said,
    // not cut in silence (its check digit would then fail for another reason).
    connect(edTagArrival_, &QLineEdit::inputRejected, this, [this] {
        if (!editing()) return;
        tooLong_ = true;
        QToolTip::showText(edTagArrival_->mapToGlobal(QPoint(0, edTagArrival_->height())), kTooLong,
                           edTagArrival_);
        emit SaveAllowedChanged();
    });
    for (QLineEdit* e : {edTag_, edTagArrival_}) e->installEventFilter(this);
}

void TRegisterAnimalGroup::FillLists(TdmGlobal& dm) {
    const QScopedValueRollback<bool> filling(filling_, true);
    FillBreedList(dm, boxBreed_);
    FillProdTypeList(dm, boxProdType_);
    FillClassList(dm, boxClass_);
    TComboQuery reasons;
    BuildSQLStatements(reasons.QStrings, SqlStatement::Term, 0);
    reasons.Displ_Field = QStringLiteral("DESCR");
    reasons.Key_Field = QStringLiteral("CDE_NO");
    BuildComboBox(dm, boxReason_, reasons);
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
    shownTag_ = a.tag;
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
    if (boxBreed_->count()) boxBreed_->setCurrentIndex(0);
    if (boxProdType_->count()) boxProdType_->setCurrentIndex(0);
    shownTag_.clear();
}

void TRegisterAnimalGroup::BeginEdit(int registerNo) {
    registerNo_ = registerNo;
    tooLong_ = false;
    // Typing goes into the tag at once.
    (type_ == u"A" ? edTagArrival_ : edTag_)->setFocus();
    evaluate();
}

bool TRegisterAnimalGroup::editing() const {
    const TAppFunc f = mode_();
    return f == fnAdd || f == fnModify;
}

QString TRegisterAnimalGroup::padded(const QString& tag) {
    QString t = tag.trimmed().toUpper();
    while (!t.isEmpty() && t.size() < 8) t.prepend(QLatin1Char('0'));
    return t;
}

QString TRegisterAnimalGroup::SaveMissing() const {
    if (type_ == u"A" && tooLong_) return kTooLong;
    if (!tagProblem_.isEmpty()) return tagProblem_;
    if (type_ == u"T" && boxReason_->currentIndex() < 0) return QStringLiteral("Choose the reason");
    return {};
}

// The tag field's verdict, read again on every change: Save follows the
// field as it is typed, not only once it is left.
void TRegisterAnimalGroup::evaluate() {
    const TAppFunc f = mode_();
    tagProblem_.clear();
    if (f == fnAdd || f == fnModify) {
        if (type_ == u"A") {
            // A modify keeps its own tag: only a changed one is checked again.
            if (f == fnAdd || padded(edTagArrival_->text()) != padded(shownTag_))
                tagProblem_ = service_.ArrivalTagProblem(edTagArrival_->text(), herd_.Estab_cde, registerNo_);
        } else if (f == fnAdd) {
            const QString tag = edTag_->text().trimmed();
            if (tag.isEmpty())
                tagProblem_ = QStringLiteral("Enter the tag number");
            else if (lblAnimalDetail_->text().isEmpty())
                tagProblem_ = QStringLiteral("No active animal of this herd has the tag ") + tag;
        }
    }
    emit SaveAllowedChanged();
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
    if (type_ == u"T") boxReason_->setCurrentIndex(-1);
    evaluate();
}

// --- Checks while an animal is entered ------------------------------------------------------

// Tab or Enter in a tag field runs its leave check also where no other field
// would take the focus (a departure's tag is its only field); a refusal
// keeps the focus in the field, so the check runs once.
bool TRegisterAnimalGroup::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && editing() && !filling_ &&
        (watched == edTag_ || watched == edTagArrival_)) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            const bool ok = watched == edTag_ ? herdTagLeft() : arrivalTagLeft();
            if (!ok) return true;
        }
    }
    return QGroupBox::eventFilter(watched, e);
}

void TRegisterAnimalGroup::arrivalTagEdited() {
    tooLong_ = false;
    evaluate();
}

bool TRegisterAnimalGroup::arrivalTagLeft() {
    const TAppFunc f = mode_();
    if (f != fnAdd && f != fnModify) return true;
    if (edTagArrival_->text().trimmed().isEmpty()) return true;
    if (f == fnModify && padded(edTagArrival_->text()) == padded(shownTag_)) return true;
    const TFieldCheck c = service_.ArrivalTagLeft(edTagArrival_->text(), herd_.Estab_cde);
    if (c == TFieldCheck::Refused) edTagArrival_->setFocus();
    evaluate();
    return c != TFieldCheck::Refused;
}

void TRegisterAnimalGroup::herdTagChanged() {
    if (mode_() != fnAdd) return;
    lblAnimalDetail_->clear();
    const QString tag = edTag_->text().trimmed();
    const TLinkedAnimal a = tag.size() >= 8 ? service_.HerdAnimal(tag, herd_) : TLinkedAnimal{};
    if (a.found) lblAnimalDetail_->setText(AnimalDetailText(a));
    evaluate();
}

bool TRegisterAnimalGroup::herdTagLeft() {
    if (mode_() != fnAdd || edTag_->text().trimmed().isEmpty()) return true;
    const bool refused = service_.HerdTagLeft(edTag_->text(), herd_) == TFieldCheck::Refused;
    if (refused) edTag_->setFocus();
    evaluate();
    return !refused;
}

}  // namespace oxr
