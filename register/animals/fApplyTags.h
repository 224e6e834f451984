#pragma once
// Applies a range of registered tags to animals of a herd: tag date,
// production type, breed, class and management herd.
#include "RegisterData.h"
#include "TagRanges.h"
#include "fRecordForm.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTreeWidget;

namespace oxr {

class TfrmApplyTags : public TfrmRecord {
    Q_OBJECT
public:
    explicit TfrmApplyTags(TdmGlobal& dm, IMainWindow* mainWindow = nullptr);
    ~TfrmApplyTags() override;

    const TRegisterHerd& SelectedHerd() const { return herd_; }
    const QList<TTagRun>& Runs() const { return runs_; }
    // The clicked range.
    const QString& ChkFrom() const { return chkFRom; }
    const QString& ChkTo() const { return chkTo; }

protected:
    void RefreshList() override;
    int EntryCount() const override;
    int SelectedIndex() const override;
    void SelectEntry(int index) override;
    void ShowSelected() override;
    void ClearDetail() override;
    bool WriteRecord() override;
    bool SaveAllowed() const override;
    void SetLabels() override;
    void EditingChanged(bool editing) override;
    void showEvent(QShowEvent* e) override;

private:
    void activate();
    void readHerd();
    void herdChanged();
    void closeWhenNoTags();
    void rangeClicked();
    void tagLeft(QLineEdit* ed, const QString& word);
    void updateSave();

    TRegisterHerd herd_;
    QList<TTagRun> runs_;
    QString chkFRom, chkTo;
    bool HaveClicked = false;
    bool activated_ = false, filling_ = false;
    bool checking_ = false;  // a check's message box takes the focus: no second check meanwhile

    QLabel* lblHeader_;
    QPlainTextEdit* memNote_;
    QComboBox* boxSIU_;
    QTreeWidget* lvTags_;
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
