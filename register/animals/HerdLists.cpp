/*
 * Fills the combo boxes the animal windows share and copies the listed tags out. Herds come from
 * AllLinkedHerds and camps from the caller; breed, production type and class each go through
 * BuildComboBox with a statement from BuildSQLStatements. CopyVelmoraList formats the list
 * widget's texts with VelmoraListText, puts them on the clipboard and tells the user.
 */
#include "HerdLists.h"

#include "Dialogs.h"
#include "KeeperLinks.h"
#include "RegisterData.h"
#include "uComboBuilders.h"
#include "uSQLStateMents.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>

namespace oxr {

namespace {
// BuildSQLStatements may give several lines; they are joined by newlines into one entry, so the
// combo query gets a single statement text.
QStringList statementLines(int number, int param) {
    QStringList l;
    BuildSQLStatements(l, number, param);
    return QStringList{l.join(QLatin1Char('\n'))};
}
}  // namespace

void FillHerdList(TdmGlobal& dm, QComboBox* box) {
    const TListEntries herds = AllLinkedHerds(dm);
    box->clear();
    for (const TListEntry& h : herds) box->addItem(h.text, h.key);
}

// Taken by value, so the placeholder is added without touching the caller's list. Empty camps give
// one item, "Not Assigned" with key 1, which is then selected; a list without that text selects
// its first item.
void FillSubHerdList(QComboBox* box, TListEntries camps) {
    if (camps.isEmpty()) camps << TListEntry{QStringLiteral("Not Assigned"), 1};
    box->clear();
    for (const TListEntry& c : camps) box->addItem(c.text, c.key);
    const int na = box->findText(QStringLiteral("Not Assigned"));
    box->setCurrentIndex(na >= 0 ? na : 0);
}

void FillBreedList(TdmGlobal& dm, QComboBox* box) {
    TComboQuery q;
    q.QStrings = statementLines(SqlStatement::Breed_, 1);
    q.Displ_Field = QStringLiteral("BREED_DESC");
    q.Key_Field = QStringLiteral("ANML_BREED");
    q.DB = 1;
    BuildComboBox(dm, box, q);
}

void FillProdTypeList(TdmGlobal& dm, QComboBox* box) {
    TComboQuery q;
    q.QStrings = statementLines(SqlStatement::ProdType_, 1);
    q.Displ_Field = QStringLiteral("PRODTN_TYPE_DESC");
    q.Key_Field = QStringLiteral("PRODTN_TYPE");
    q.DB = 1;
    BuildComboBox(dm, box, q);
}

void FillClassList(TdmGlobal& dm, QComboBox* box) {
    TComboQuery q;
    q.QStrings = statementLines(SqlStatement::Anml_Class, 1);
    q.Displ_Field = QStringLiteral("CLASS_DESC");
    q.Key_Field = QStringLiteral("CLASS_NO");
    BuildComboBox(dm, box, q);
}

// An empty list returns before the clipboard is touched, so the clipboard keeps what it held and
// no message shows.
void CopyVelmoraList(const QListWidget* animals) {
    QStringList tags;
    for (int i = 0; i < animals->count(); ++i) tags << animals->item(i)->text();
    if (tags.isEmpty()) return;
    QGuiApplication::clipboard()->setText(VelmoraListText(tags));
    const QString crlf = QStringLiteral("\r\n");
    Dialogs().Information(
        QStringLiteral("A list of animals has been pasted on your Windows clipboard.") + crlf +
        QStringLiteral("Open the 90/40 days Validation screen on the Velmora website then") + crlf +
        QStringLiteral("paste the list in the Tag No: Edit Box."));
}

}  // namespace oxr
