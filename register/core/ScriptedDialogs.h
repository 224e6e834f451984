#pragma once
// Dialogs for tests: records every box with its text and answers questions
// from a script. A box with a single button needs no answer.
#include "Dialogs.h"

#include <deque>
#include <vector>

namespace oxr {

class ScriptedDialogs : public IDialogs {
public:
    struct Shown {
        QString kind;  // "Warning", "Error", "Information", "Confirmation", "Custom",
                       // "Message", "Input", "OpenFile", "SaveFile", "Directory"
        QString text;  // message text, or caption + "|" + prompt for the others
        unsigned buttons = 0;
        unsigned defaultButton = 0;  // the button Enter presses, as the box shows it
    };

    std::vector<Shown> shown;
    std::deque<int> answers;     // modal results for questions, in order
    std::deque<QString> inputs;  // input box texts and file names; a "\x1b" entry means cancel
    int unanswered = 0;          // questions asked with no scripted answer left

    int MessageDlg(const QString& text, MsgType type, unsigned buttons, unsigned defaultButton = 0) override;
    void ShowMessage(const QString& text) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString Directory(const QString& caption, const QString& dir) override;

    QStringList Texts() const;     // every text shown, in order
    QStringList Messages() const;  // the texts of message boxes only (no input or file dialogs)
    void Clear() {
        shown.clear();
        answers.clear();
        inputs.clear();
        unanswered = 0;
    }

private:
    QString nextInput(bool* cancelled);
};

// Installs a ScriptedDialogs for the lifetime of the object (test fixtures).
class ScopedScriptedDialogs : public ScriptedDialogs {
public:
    ScopedScriptedDialogs() { SetDialogs(this); }
    ~ScopedScriptedDialogs() override { SetDialogs(nullptr); }
};

}  // namespace oxr
