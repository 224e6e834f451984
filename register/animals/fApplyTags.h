/*
 * Declares the window that assigns registered tags to a herd's animals. It derives from the shared
 * tag window and overrides its list, detail, save and edit hooks. The selected herd and the
 * clicked range can be read from outside through const accessors.
 */
#pragma once
// Applies a range of registered tags to animals of a herd: tag date,
// production type, breed, class and management herd.
#include "RegisterData.h"
#include "TagWindowParts.h"

class QComboBox;
class QDateEdit;
class QSpinBox;

namespace oxr {

class TfrmApplyTags : public TfrmTagWindow {
    Q_OBJECT
public:
    explicit TfrmApplyTags(TdmGlobal& dm, IMainWindow* mainWindow = nullptr);
    ~TfrmApplyTags() override;

    // Returns a reference to the member, so it stays valid only as long as the window does.
    const TRegisterHerd& SelectedHerd() const { return herd_; }
    // The clicked range.
    const QString& ChkFrom() const { return chkFRom; }
    const QString& ChkTo() const { return chkTo; }

protected:
    void RefreshList() override;
    void ShowSelected() override;
    void ClearDetail() override;
    bool WriteRecord() override;
    bool SaveAllowed() const override;
    void EditingChanged(bool editing) override;
    void showEvent(QShowEvent* e) override;

private:
    void activate();
    void readHerd();
    void herdChanged();
    void closeWhenNoTags();
    void rangeClicked();
    bool tagLeft(QLineEdit* ed, const QString& word);

    TRegisterHerd herd_;
    QString chkFRom, chkTo;
    bool HaveClicked = false;
    bool activated_ = false, filling_ = false;

    QComboBox* boxSIU_;
    QLineEdit* edFirstTag_;
    QLineEdit* edLastTag_;
    QSpinBox* edQty_;
    QDateEdit* edTagDate_;
    QComboBox* boxProdType_;
    QComboBox* boxBreed_;
    QComboBox* boxClass_;
    QComboBox* boxSubHerd_;
};

}  // namespace oxr
