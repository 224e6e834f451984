/*
 * Builds the Options dialog from the values passed in, and the caller reads the choices back
 * afterwards. OptionBits packs the four check boxes into the kPrefixOn, kMaskOn, kRemovePin and
 * kUseCom bits, and PrefixCharacter returns the single typed character. The prefix edit can be
 * used only while its box is checked, and a signal connection keeps the two in step. The
 * remove-PIN box ignores the arguments and always starts unchecked.
 */
#include "CSetting.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace rdx {

CSetting::CSetting(bool prefixOn, bool maskOn, char prefixCharacter, bool useCom, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Options");
    auto* layout = new QVBoxLayout(this);
    auto* prefixRow = new QHBoxLayout;
    prefixBox_ = new QCheckBox("Addition of char before transponder number", this);
    prefixBox_->setObjectName("prefixBox");
    prefixEdit_ = new QLineEdit(this);
    prefixEdit_->setObjectName("prefixEdit");
    // One character at most, since PrefixCharacter returns a single char.
    prefixEdit_->setMaxLength(1);
    prefixEdit_->setFixedWidth(40);
    prefixRow->addWidget(prefixBox_);
    prefixRow->addWidget(prefixEdit_);
    prefixRow->addStretch();
    layout->addLayout(prefixRow);
    maskBox_ = new QCheckBox("Addition of standard characters form mask to output files", this);
    maskBox_->setObjectName("maskBox");
    removePinBox_ = new QCheckBox("Remove PIN Code", this);
    removePinBox_->setObjectName("removePinBox");
    useComBox_ = new QCheckBox("Use COM ", this);
    useComBox_->setObjectName("useComBox");
    layout->addWidget(maskBox_);
    layout->addWidget(removePinBox_);
    layout->addWidget(useComBox_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    prefixBox_->setChecked(prefixOn);
    // A zero prefixCharacter shows an empty edit instead of a NUL character.
    prefixEdit_->setText(prefixCharacter ? QString(QChar::fromLatin1(prefixCharacter)) : QString());
    prefixEdit_->setEnabled(prefixOn);
    // The connection fires only on later toggles, so the line above sets the starting state.
    connect(prefixBox_, &QCheckBox::toggled, prefixEdit_, &QLineEdit::setEnabled);
    maskBox_->setChecked(maskOn);
    // Remove PIN holds for one compile only: it always starts unchecked.
    removePinBox_->setChecked(false);
    useComBox_->setChecked(useCom);
}

int CSetting::OptionBits() const {
    // Example: with the prefix box and Use COM checked and the other two unchecked, the result is
    // 1 | 8 = 9.
    return (prefixBox_->isChecked() ? kPrefixOn : 0) | (maskBox_->isChecked() ? kMaskOn : 0) |
           (removePinBox_->isChecked() ? kRemovePin : 0) | (useComBox_->isChecked() ? kUseCom : 0);
}

char CSetting::PrefixCharacter() const {
    const QByteArray text = prefixEdit_->text().toLatin1();
    // An empty edit gives 0, the same value the constructor shows as an empty edit.
    return text.isEmpty() ? 0 : text[0];
}

}  // namespace rdx
