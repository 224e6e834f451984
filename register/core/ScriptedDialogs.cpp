/*
 * Records each dialog call as a Shown entry and answers it from scripted queues, and holds the
 * single pointer through which the program reaches its dialogs. Dialogs() dereferences what
 * SetDialogs stored, so one must be installed before any box is shown. Message boxes take answers
 * front first, and input and file dialogs take inputs. A question that finds its queue empty
 * counts in unanswered instead.
 */
#include "ScriptedDialogs.h"

namespace oxr {

namespace {
// Not owned: whoever installs it clears it before the object goes away.
IDialogs* installed = nullptr;

QString kindName(MsgType t) {
    switch (t) {
        case MsgType::Warning:
            return QStringLiteral("Warning");
        case MsgType::Error:
            return QStringLiteral("Error");
        case MsgType::Information:
            return QStringLiteral("Information");
        case MsgType::Confirmation:
            return QStringLiteral("Confirmation");
        case MsgType::Custom:
            return QStringLiteral("Custom");
    }
    return {};
}

// Exactly one button gives the result of pressing it; any combination, such as mbYes | mbNo, gives
// mrNone.
int onlyButtonResult(unsigned buttons) {
    switch (buttons) {
        case mbOK:
            return mrOk;
        case mbYes:
            return mrYes;
        case mbNo:
            return mrNo;
        case mbCancel:
            return mrCancel;
        case mbAbort:
            return mrAbort;
        case mbRetry:
            return mrRetry;
        case mbIgnore:
            return mrIgnore;
        case mbAll:
            return mrAll;
        default:
            return mrNone;
    }
}
}  // namespace

IDialogs& Dialogs() {
    // A box nobody would see must never pass unnoticed: a program or test that
    // talks to the user installs its dialogs first.
    if (!installed) qFatal("Dialogs(): no dialogs installed; the message is lost");
    return *installed;
}
IDialogs* InstalledDialogs() {
    return installed;
}
void SetDialogs(IDialogs* d) {
    installed = d;
}

// The asked default wins only when all its bits are among the buttons; otherwise the first present
// button in this order is taken. With mbYes | mbNo: asked 0 gives mbYes, asked mbNo gives mbNo,
// and asked mbNo | mbCancel gives mbYes. No buttons at all gives mbOK.
unsigned DefaultButton(unsigned buttons, unsigned asked) {
    if (asked && (buttons & asked) == asked) return asked;
    for (unsigned b : {mbYes, mbOK, mbRetry, mbIgnore, mbAll, mbNo, mbCancel, mbAbort})
        if (buttons & b) return b;
    return mbOK;
}

int ScriptedDialogs::MessageDlg(const QString& text, MsgType type, unsigned buttons, unsigned defaultButton) {
    shown.push_back({kindName(type), text, buttons, DefaultButton(buttons, defaultButton)});
    // A one-button box returns at once, consuming no answer and counting nothing.
    if (int r = onlyButtonResult(buttons)) return r;
    if (answers.empty()) {
        ++unanswered;
        // Unscripted, the box counts as dismissed: Cancel if offered, else No, else mrNone.
        return buttons & mbCancel ? mrCancel : (buttons & mbNo ? mrNo : mrNone);
    }
    int r = answers.front();
    answers.pop_front();
    return r;
}

void ScriptedDialogs::ShowMessage(const QString& text) {
    shown.push_back({QStringLiteral("Message"), text, mbOK, mbOK});
}

QString ScriptedDialogs::nextInput(bool* cancelled) {
    *cancelled = false;
    if (inputs.empty()) {
        ++unanswered;
        *cancelled = true;
        return {};
    }
    QString v = inputs.front();
    inputs.pop_front();
    // A scripted escape entry cancels without counting as unanswered.
    if (v == QStringLiteral("\x1b")) {
        *cancelled = true;
        return {};
    }
    return v;
}

bool ScriptedDialogs::InputQuery(const QString& caption, const QString& prompt, QString& value) {
    shown.push_back({QStringLiteral("Input"), caption + QLatin1Char('|') + prompt, mbOKCancel, mbOK});
    bool cancelled;
    QString v = nextInput(&cancelled);
    if (cancelled) return false;
    value = v;
    return true;
}

QString ScriptedDialogs::OpenFileName(const QString& caption, const QString& dir, const QString&) {
    shown.push_back({QStringLiteral("OpenFile"), caption + QLatin1Char('|') + dir, mbOKCancel, mbOK});
    bool cancelled;
    // A cancel and a scripted empty entry both come back as an empty string.
    return nextInput(&cancelled);
}

QString ScriptedDialogs::SaveFileName(const QString& caption, const QString& dir, const QString&) {
    shown.push_back({QStringLiteral("SaveFile"), caption + QLatin1Char('|') + dir, mbOKCancel, mbOK});
    bool cancelled;
    return nextInput(&cancelled);
}

QString ScriptedDialogs::Directory(const QString& caption, const QString& dir) {
    shown.push_back({QStringLiteral("Directory"), caption + QLatin1Char('|') + dir, mbOKCancel, mbOK});
    bool cancelled;
    return nextInput(&cancelled);
}

QStringList ScriptedDialogs::Texts() const {
    QStringList r;
    for (const Shown& s : shown) r << s.text;
    return r;
}

// Drops the four input and file kinds and keeps the order of the rest.
QStringList ScriptedDialogs::Messages() const {
    static const QStringList others = {QStringLiteral("Input"), QStringLiteral("OpenFile"),
                                       QStringLiteral("SaveFile"), QStringLiteral("Directory")};
    QStringList r;
    for (const Shown& s : shown)
        if (!others.contains(s.kind)) r << s.text;
    return r;
}

}  // namespace oxr
