#pragma once
// Registers a range of 8-digit tags bought for later use, and lists the runs
// of registered tags that are not applied yet.
#include "TagRanges.h"
#include "fRecordForm.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTreeWidget;

namespace oxr {

class TfrmRegisterTags : public TfrmRecord {
    Q_OBJECT
public:
    explicit TfrmRegisterTags(TdmGlobal& dm, IMainWindow* mainWindow = nullptr);
    ~TfrmRegisterTags() override;

    const QList<TTagRun>& Runs() const { return runs_; }

protected:
    void RefreshList() override;
    int EntryCount() const override;
    int SelectedIndex() const override;
    void SelectEntry(int index) override;
    void ShowSelected() override {}
    void ClearDetail() override;
    bool WriteRecord() override;
    bool SaveAllowed() const override;
    void SetLabels() override;
    void EditingChanged(bool editing) override;

private:
    void tagLeft(QLineEdit* ed);

    QList<TTagRun> runs_;
    bool checking_ = false;  // a check's message box takes the focus: no second check meanwhile

    QLabel* lblHeader_;
    QPlainTextEdit* memNote_;
    QTreeWidget* lvTags_;
    QLineEdit* edFirstTag_;
    QLineEdit* edLastTag_;
    QSpinBox* edNoTags_;
};

}  // namespace oxr
