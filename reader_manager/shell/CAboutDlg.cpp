/*
 * Builds the modal About dialog: an icon, a fixed version line, a read-only box holding the text
 * the caller passes in, and an OK button that accepts the dialog.
 */
#include "CAboutDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace rdx {

CAboutDlg::CAboutDlg(const QString& systemsText, QWidget* parent) : QDialog(parent) {
    setWindowTitle("About");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(windowIcon().pixmap(32, 32));
    // The window icon is asked for first; when it yields no pixmap at 32×32, the style's standard
    // information icon is shown instead, so the row never starts empty.
    if (icon->pixmap().isNull())
        icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    top->addWidget(icon);
    top->addWidget(new QLabel("RDX Manager version 5.42A", this), 1);
    layout->addLayout(top);
    auto* systems = new QPlainTextEdit(this);
    systems->setObjectName("systems");
    systems->setReadOnly(true);
    // The text keeps its CR LF line ends; the edit shows LF ones.
    systems->setPlainText(QString(systemsText).replace("\r\n", "\n"));
    layout->addWidget(systems);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

}  // namespace rdx
