#include "TagWindowParts.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

namespace oxr {

QPlainTextEdit* NewTagNote(QWidget* parent, std::span<const char* const> lines) {
    auto* note = new QPlainTextEdit(parent);
    note->setObjectName(QStringLiteral("memNote"));
    note->setReadOnly(true);
    note->setLineWrapMode(QPlainTextEdit::NoWrap);  // one line each, as written
    QStringList text;
    for (const char* line : lines) text << QString::fromLatin1(line);
    note->setPlainText(text.join(QLatin1Char('\n')));
    return note;
}

QTreeWidget* NewTagRunList(QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("lvTags"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("From:"), QStringLiteral("To:")});
    list->header()->setSectionResizeMode(QHeaderView::Stretch);
    return list;
}

void ShowTagRuns(QTreeWidget* list, const QList<TTagRun>& runs) {
    list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(runs.size());
    for (const TTagRun& r : runs) items << new QTreeWidgetItem(QStringList{r.From, r.To});
    list->addTopLevelItems(items);
    list->setCurrentItem(nullptr);
}

QLineEdit* NewTagEdit(QWidget* parent, const char* objectName) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(objectName));
    e->setMaxLength(8);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]{0,8}")), e));
    return e;
}

}  // namespace oxr
