#pragma once
// The animal detail of the registers window ("Animal Detail View"): the
// fields an animal on a register is shown and entered with, which differ by
// register type (an arrival's tag with its class, breed, management herd and
// production type; a departure's or termination's tag with the animal's
// details, and a termination's reason and texts), and the checks run when
// they are left. The window keeps the lists, the edit mode and the save.
#include "RegisterService.h"
#include "fRecordForm.h"

#include <QGroupBox>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace oxr {

class TRegisterAnimalGroup : public QGroupBox {
    Q_OBJECT
public:
    // `mode`: the window's edit mode while the detail view is on, else fnNone;
    // `herd`: the selected herd, as the window keeps it.
    TRegisterAnimalGroup(TRegisterService& service, const QString& registerType,
                         std::function<TAppFunc()> mode, const TRegisterHerd& herd, QWidget* parent);

    // Class, breed, production type and termination reasons. Throws FbError.
    void FillLists(TdmGlobal& dm);
    void SetCamps(const TListEntries& camps);  // the herd's management herds
    TListEntries Breeds() const;
    TListEntries Classes() const;

    void Show(const TLinkedAnimal& a);  // found false: nothing selected
    void Clear();                       // a new entry: the first breed and production type
    bool SaveAllowed() const;
    // The fields into a save.
    void Fill(TRegisterAnimalInput& in) const;
    // A termination was refused: its reason is chosen again.
    void Refused();

signals:
    void SaveAllowedChanged();

private:
    void arrivalTagLeft();
    void herdTagChanged();
    void herdTagLeft();
    void reasonChanged();
    void changed(bool ok);

    TRegisterService& service_;
    QString type_;
    std::function<TAppFunc()> mode_;
    const TRegisterHerd& herd_;
    bool animalOk_ = false;
    bool filling_ = false;

    QLineEdit* edTagArrival_;
    QLineEdit* edTag_;
    QComboBox* boxClass_;
    QComboBox* boxBreed_;
    QComboBox* boxSubHerd_;
    QComboBox* boxProdType_;
    QComboBox* boxReason_;
    QLineEdit* edPostMortum_;
    QLineEdit* edRemarks_;
    QLabel* lblAnimalDetail_;
};

}  // namespace oxr
