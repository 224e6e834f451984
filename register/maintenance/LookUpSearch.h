#pragma once
// The searches of the Velmora lookup: herds by keeper and establishment name,
// or establishments by name, optionally of one establishment type. Runs on
// the static database; throws FbError.
#include <QList>
#include <QString>
#include <QStringList>

namespace oxr {

class TdmGlobal;

// The type list's two entries without a type condition.
inline constexpr int kAnyTypeWithHerds = 9999;
inline constexpr int kAnyTypeWithoutHerds = 8888;

struct TLookupType {
    QString text;
    int key = -1;
};
// "Any Type WITH Herds", "Any Type WITHOUT Herds", then LIT_ESTABTYPE by TYPE_DESC.
QList<TLookupType> LookupTypes(TdmGlobal& dm);
// Whether a type entry looks up herds.
bool LookupHerdMode(TdmGlobal& dm, int typeKey);
bool LookupSearchEnabled(bool herdMode, const QString& keeperName, const QString& estabName);

// The statement lines; `withType` adds the type condition.
QStringList LookupHerdSQL(bool withType);
QStringList LookupEstabSQL(bool withType);

// One row per result: herds "Herd ID", "Keeper", "Establishment", "SB",
// "District", "Type"; establishments "Estab CDE", "Establishment", "District", "Type".
QList<QStringList> LookupSearch(TdmGlobal& dm, bool herdMode, int typeKey, const QString& keeperName,
                                const QString& estabName);

}  // namespace oxr
