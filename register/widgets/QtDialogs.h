#pragma once
// The program's dialogs: Qt message boxes, input boxes and file dialogs.
#include "Dialogs.h"

class QWidget;

namespace oxr {

class QtDialogs : public IDialogs {
public:
    int MessageDlg(const QString& text, MsgType type, unsigned buttons) override;
    void ShowMessage(const QString& text) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString Directory(const QString& caption, const QString& dir) override;
};

}  // namespace oxr
