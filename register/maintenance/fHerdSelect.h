#pragma once
// The small selection window other functions open to choose a management
// herd, breed, class, establishment, period, Velmora herd or action date. The
// caller reads Result() after it closes; Result().ok tells whether "Ok" was
// pressed.
#include "HerdSelectModes.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;

namespace oxr {

class TdmGlobal;

class TfrmHerdSelect : public QDialog {
    Q_OBJECT
public:
    TfrmHerdSelect(TdmGlobal& dm, int Select_What, const THerdSelectInput& input = {},
                   QWidget* parent = nullptr);

    THerdSelectResult Result() const;

    void actOkExecute();
    void actExitExecute();

private:
    void checkDates(QDateEdit* left);

    const THerdSelectMode* mode_;
    bool ok_ = false;
    bool checking_ = false;
    QLabel* lblHeader_;
    QComboBox* boxSIU_;
    QDateEdit* edFromDate_;
    QDateEdit* edToDate_;
    QCheckBox* cbExtended_;
    QCheckBox* cbFast_;
    QCheckBox* cbNine_;
};

}  // namespace oxr
