#include "TagWindowParts.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace oxr {

QLabel* NewTagHeader(QWidget* parent) {
    auto* header = new QLabel(parent);
    header->setObjectName(QStringLiteral("lblHeader"));
    QFont f = header->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    header->setFont(f);
    return header;
}

QPlainTextEdit* NewTagNote(QWidget* parent, const QStringList& lines) {
    auto* note = new QPlainTextEdit(parent);
    note->setObjectName(QStringLiteral("memNote"));
    note->setReadOnly(true);
    note->setLineWrapMode(QPlainTextEdit::NoWrap);  // one line each, as written
    note->setPlainText(lines.join(QLatin1Char('\n')));
    return note;
}

}  // namespace oxr
