#pragma once
// The one door to the user: every message box, input box and file dialog of the
// register goes through the installed IDialogs. The program uses the Qt
// implementation; tests install ScriptedDialogs, which records what the user
// would have seen and gives the scripted answers.
#include <QString>
#include <QStringList>

namespace oxr {

enum class MsgType { Warning, Error, Information, Confirmation, Custom };

// Buttons, combined as flags.
enum MsgButton : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbYesNo = mbYes | mbNo,
    mbYesNoCancel = mbYes | mbNo | mbCancel,
    mbOKCancel = mbOK | mbCancel,
};

// Results of a message box.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8
};

// The button Enter presses in a box of `buttons`: `asked` when the box has
// it, else the first of Yes, OK, Retry, Ignore, All, No, Cancel, Abort there.
unsigned DefaultButton(unsigned buttons, unsigned asked = 0);

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // A message box of the given type with the given buttons; returns the
    // button pressed. `defaultButton` (one of `buttons`) is what Enter
    // presses; 0: DefaultButton's choice.
    virtual int MessageDlg(const QString& text, MsgType type, unsigned buttons, unsigned defaultButton = 0) = 0;
    // A plain box with the text and an OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // An input box; returns false when cancelled (value unchanged then).
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
    // File dialogs; an empty result means cancelled.
    virtual QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString Directory(const QString& caption, const QString& dir) = 0;

    // Conveniences on top of MessageDlg.
    void Warning(const QString& text) { MessageDlg(text, MsgType::Warning, mbOK); }
    void Error(const QString& text) { MessageDlg(text, MsgType::Error, mbOK); }
    void Information(const QString& text) { MessageDlg(text, MsgType::Information, mbOK); }
    // Yes or No; a question whose Yes cannot be undone passes mbNo, so that
    // Enter does not answer it.
    bool Confirm(const QString& text, MsgButton defaultButton = mbYes) {
        return MessageDlg(text, MsgType::Confirmation, mbYesNo, defaultButton) == mrYes;
    }
    QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue) {
        QString v = defaultValue;
        return InputQuery(caption, prompt, v) ? v : defaultValue;
    }
};

// The installed implementation. The main window installs the Qt dialogs when
// nothing else is; calling Dialogs() with none installed ends the program
// loudly rather than losing the message.
IDialogs& Dialogs();
IDialogs* InstalledDialogs();  // null when none is installed
void SetDialogs(IDialogs* dialogs);

}  // namespace oxr
