/*
 * Implements IDialogs with modal Qt dialogs, each parented to the window that is active at the
 * call. MessageDlg turns the mb button flags into Qt standard buttons through kButtons, then maps
 * the pressed Qt button back to its mr result through the same table. A new button therefore needs
 * only one new row in that table.
 */
#include "QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace oxr {

namespace {
QWidget* parentWindow() {
    // This can be null when no window of the application is active; the dialog is then shown as a
    // top-level window.
    return QApplication::activeWindow();
}

// The messages end lines the Windows way: CR LF is one break, as are a lone
// CR and a lone LF.
QString boxText(const QString& text) {
    QString shown = text;
    // CR LF must be replaced before a lone CR is. Otherwise "a\r\nb" would become "a\n\nb", which
    // adds an empty line.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

struct ButtonMap {
    unsigned flag;
    QMessageBox::StandardButton qt;
    int result;
};
// Each row pairs a flag with its Qt button and the result returned for it; mbAll maps to YesToAll.
const ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
    {mbAll, QMessageBox::YesToAll, mrAll},
};
}  // namespace

int QtDialogs::MessageDlg(const QString& text, MsgType type, unsigned buttons) {
    QMessageBox box(parentWindow());
    switch (type) {
        case MsgType::Warning:
            box.setIcon(QMessageBox::Warning);
            box.setWindowTitle(QStringLiteral("Warning"));
            break;
        case MsgType::Error:
            box.setIcon(QMessageBox::Critical);
            box.setWindowTitle(QStringLiteral("Error"));
            break;
        case MsgType::Information:
            box.setIcon(QMessageBox::Information);
            box.setWindowTitle(QStringLiteral("Information"));
            break;
        case MsgType::Confirmation:
            box.setIcon(QMessageBox::Question);
            box.setWindowTitle(QStringLiteral("Confirm"));
            break;
        case MsgType::Custom:
            box.setWindowTitle(QApplication::applicationDisplayName());
            break;
    }
    box.setText(boxText(text));
    QMessageBox::StandardButtons qtButtons;
    // Flags without a row are ignored. When no known flag is set (for example, buttons == 0), the
    // box still gets an OK button so it can be closed.
    for (const ButtonMap& b : kButtons)
        if (buttons & b.flag) qtButtons |= b.qt;
    if (!qtButtons) qtButtons = QMessageBox::Ok;
    box.setStandardButtons(qtButtons);
    const int pressed = box.exec();
    // exec returns the pressed standard button. Any value that has no row in the table yields
    // mrCancel.
    for (const ButtonMap& b : kButtons)
        if (pressed == b.qt) return b.result;
    return mrCancel;
}

void QtDialogs::ShowMessage(const QString& text) {
    QMessageBox box(parentWindow());
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(boxText(text));
    box.exec();
}

bool QtDialogs::InputQuery(const QString& caption, const QString& prompt, QString& value) {
    bool ok = false;
    // The current value is passed as the initial text and is overwritten only on OK, so a
    // cancelled query leaves the caller's value as it was.
    QString v = QInputDialog::getText(parentWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok) value = v;
    return ok;
}

QString QtDialogs::OpenFileName(const QString& caption, const QString& dir, const QString& filter) {
    // Like the other file dialogs here, this returns an empty string when the user cancels.
    return QFileDialog::getOpenFileName(parentWindow(), caption, dir, filter);
}

QString QtDialogs::SaveFileName(const QString& caption, const QString& dir, const QString& filter) {
    return QFileDialog::getSaveFileName(parentWindow(), caption, dir, filter);
}

QString QtDialogs::Directory(const QString& caption, const QString& dir) {
    return QFileDialog::getExistingDirectory(parentWindow(), caption, dir);
}

}  // namespace oxr
