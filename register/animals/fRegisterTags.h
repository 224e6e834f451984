#pragma once
// Registers a range of 8-digit tags bought for later use, and lists the runs
// of registered tags that are not applied yet.
#include "TagWindowParts.h"

class QSpinBox;

namespace oxr {

class TfrmRegisterTags : public TfrmTagWindow {
    Q_OBJECT
public:
    explicit TfrmRegisterTags(TdmGlobal& dm, IMainWindow* mainWindow = nullptr);
    ~TfrmRegisterTags() override;

protected:
    void RefreshList() override;
    void ShowSelected() override {}
    void ClearDetail() override;
    bool WriteRecord() override;
    bool SaveAllowed() const override;
    void EditingChanged(bool editing) override;

private:
    bool tagLeft(QLineEdit* ed);

    QLineEdit* edFirstTag_;
    QLineEdit* edLastTag_;
    QSpinBox* edNoTags_;
};

}  // namespace oxr
