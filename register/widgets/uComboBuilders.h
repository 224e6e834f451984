#pragma once
// Filling selection boxes from the databases: the establishments and keepers
// linked to this installation (less the excluded herds) and any query's rows.
// Each item carries its key as item data (Qt::UserRole): an int, or a TAcctId
// when the rows have two keys.
#include "uGlobFunc.h"

#include <QList>
#include <QVariant>

class QComboBox;
class QListWidget;

namespace oxr {

class TdmGlobal;

struct TBoxItem {
    QString text;
    QVariant key;
    bool operator==(const TBoxItem&) const = default;
};
using TBoxItems = QList<TBoxItem>;

// The rows behind the boxes, in the order they are added. False (with the
// engine's text shown through Dialogs()) when a query failed; `items` then holds
// what was read before the failure.
bool EstabComboItems(TdmGlobal& dm, TBoxItems& items);
bool KeeperForEstabComboItems(TdmGlobal& dm, const QString& Estab_Cde, TBoxItems& items);

// A box filled from any query: its lines, the database it runs on, and the
// fields of each row that give the item's text and key.
struct TComboQuery {
    QStringList QStrings;
    QString Displ_Field;  // the item's text
    QString Key_Field;    // the item's key: the int of this field,
    QString Second_Key;   // or, when set, TAcctId(Key_Field, Second_Key)
    int DB = 0;           // 0 the register database, 1 the static one
};
bool ComboItems(TdmGlobal& dm, const TComboQuery& q, TBoxItems& items);

// The establishments of the linked keepers: one item per ESTAB_EDI, text the
// trimmed ESTAB_NAME, key ESTAB_EDI; an establishment whose herds of that
// keeper are all excluded is left out. The first item is selected.
bool BuildEstabComboBox(TdmGlobal& dm, QComboBox* Box);
bool BuildEstabComboBox(TdmGlobal& dm, QListWidget* Box);
// The linked keepers with a herd not excluded on Estab_Cde: one item per
// LSKEEP_KEY, text the trimmed FULL_NAME, key LSKEEP_EDI. Nothing is selected.
bool BuildKeeperForEstabComboBox(TdmGlobal& dm, const QString& Estab_Cde, QComboBox* Box);
bool BuildKeeperForEstabComboBox(TdmGlobal& dm, const QString& Estab_Cde, QListWidget* Box);
// One item per row of the query. The first item is selected.
bool BuildComboBox(TdmGlobal& dm, QComboBox* Box, const TComboQuery& q);
bool BuildComboBox(TdmGlobal& dm, QListWidget* Box, const TComboQuery& q);

}  // namespace oxr
