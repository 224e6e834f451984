#include "HerdLists.h"

#include "KeeperLinks.h"

#include <QComboBox>

namespace oxr {

void FillHerdList(TdmGlobal& dm, QComboBox* box) {
    const TListEntries herds = AllLinkedHerds(dm);
    box->clear();
    for (const TListEntry& h : herds) box->addItem(h.text, h.key);
}

void FillSubHerdList(QComboBox* box, TListEntries camps) {
    if (camps.isEmpty()) camps << TListEntry{QStringLiteral("Not Assigned"), 1};
    box->clear();
    for (const TListEntry& c : camps) box->addItem(c.text, c.key);
    const int na = box->findText(QStringLiteral("Not Assigned"));
    box->setCurrentIndex(na >= 0 ? na : 0);
}

}  // namespace oxr
