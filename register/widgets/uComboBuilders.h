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
// Runs QStrings on the register (DB 0) or static (DB 1) database.
bool ComboItems(TdmGlobal& dm, const QStringList& QStrings, const QString& Displ_Field,
                const QString& Key_Field, const QString& Second_Key, TBoxItems& items, int DB = 0);

// The establishments of the linked keepers: one item per ESTAB_EDI, text the
// trimmed ESTAB_NAME, key ESTAB_EDI; an establishment whose herds of that
// keeper are all excluded is left out. The first item is selected.
bool BuildEstabComboBox(TdmGlobal& dm, QComboBox* Box);
bool BuildEstabComboBox(TdmGlobal& dm, QListWidget* Box);
// The linked keepers with a herd not excluded on Estab_Cde: one item per
// LSKEEP_KEY, text the trimmed FULL_NAME, key LSKEEP_EDI. Nothing is selected.
bool BuildKeeperForEstabComboBox(TdmGlobal& dm, const QString& Estab_Cde, QComboBox* Box);
bool BuildKeeperForEstabComboBox(TdmGlobal& dm, const QString& Estab_Cde, QListWidget* Box);
// One item per row of QStrings: text Displ_Field, key the int of Key_Field, or
// TAcctId(Key_Field, Second_Key) when Second_Key is not empty. The first item
// is selected.
bool BuildComboBox(TdmGlobal& dm, QComboBox* Box, const QStringList& QStrings, const QString& Displ_Field,
                   const QString& Key_Field, const QString& Second_Key, int DB = 0);
bool BuildComboBox(TdmGlobal& dm, QListWidget* Box, const QStringList& QStrings, const QString& Displ_Field,
                   const QString& Key_Field, const QString& Second_Key, int DB = 0);

}  // namespace oxr
