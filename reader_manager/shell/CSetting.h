// The "Options" dialog: the transponder prefix, the mask characters, the
// remove-PIN choice for the next compile and the COM port list.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace rdx {

class CSetting : public QDialog {
    Q_OBJECT
public:
    // Bits of the result, as the main dialog takes them.
    enum : int { kPrefixOn = 1, kMaskOn = 2, kRemovePin = 4, kUseCom = 8 };

    CSetting(bool prefixOn, bool maskOn, char prefixCharacter, bool useCom, QWidget* parent = nullptr);

    int OptionBits() const;
    // The prefix edit's character, 0 when it is empty.
    char PrefixCharacter() const;

private:
    // Object names are the member names without the "_" (tests find them so).
    QCheckBox* prefixBox_ = nullptr;     // 1080
    QLineEdit* prefixEdit_ = nullptr;    // 1079
    QCheckBox* maskBox_ = nullptr;       // 1068
    QCheckBox* removePinBox_ = nullptr;  // 1067
    QCheckBox* useComBox_ = nullptr;     // 1069
};

}  // namespace rdx
