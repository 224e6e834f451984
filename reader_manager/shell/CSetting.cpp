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
    prefixBox = new QCheckBox("Addition of char before transponder number", this);
    prefixEdit = new QLineEdit(this);
    prefixEdit->setMaxLength(1);
    prefixEdit->setFixedWidth(40);
    prefixRow->addWidget(prefixBox);
    prefixRow->addWidget(prefixEdit);
    prefixRow->addStretch();
    layout->addLayout(prefixRow);
    maskBox = new QCheckBox("Addition of standard characters form mask to output files", this);
    removePinBox = new QCheckBox("Remove PIN Code", this);
    useComBox = new QCheckBox("Use COM ", this);
    layout->addWidget(maskBox);
    layout->addWidget(removePinBox);
    layout->addWidget(useComBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    prefixBox->setChecked(prefixOn);
    prefixEdit->setText(prefixCharacter ? QString(QChar::fromLatin1(prefixCharacter)) : QString());
    prefixEdit->setEnabled(prefixOn);
    connect(prefixBox, &QCheckBox::toggled, prefixEdit, &QLineEdit::setEnabled);
    maskBox->setChecked(maskOn);
    // Remove PIN holds for one compile only: it always starts unchecked.
    removePinBox->setChecked(false);
    useComBox->setChecked(useCom);
}

int CSetting::OptionBits() const {
    return (prefixBox->isChecked() ? kPrefixOn : 0) | (maskBox->isChecked() ? kMaskOn : 0) |
           (removePinBox->isChecked() ? kRemovePin : 0) | (useComBox->isChecked() ? kUseCom : 0);
}

char CSetting::PrefixCharacter() const {
    const QByteArray text = prefixEdit->text().toLatin1();
    return text.isEmpty() ? 0 : text[0];
}

}  // namespace rdx
