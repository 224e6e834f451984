#pragma once
// The keepers linked to this installation (LSKEEP), the Velmora herds they
// exclude (HERD_EXCLUDE), the search for keepers to link and the details the
// keeper window shows. Every function reads or writes through its own
// queries and throws FbError when the engine fails.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace oxr {

class TdmGlobal;

// A list entry: the text shown and the integer key it stands for.
struct TListEntry {
    QString text;
    int key = -1;
    bool operator==(const TListEntry&) const = default;
};
using TListEntries = QList<TListEntry>;

// Captions and values of a detail group, in the order shown.
using TDetailFields = QList<QPair<QString, QString>>;

struct TLinkedKeepers {
    TListEntries keepers;     // text FULL_NAME, key LSKEEP_EDI, in LSKEEP order
    QStringList keys;         // LSKEEP_KEY of each entry
    QStringList missingKeys;  // linked keepers no longer in LIT_LSKEEP
};
TLinkedKeepers ReadLinkedKeepers(TdmGlobal& dm);
// The warning for a linked keeper that the static data no longer holds.
QString KeeperMissingMessage(const QString& lsKeepKey);

// The Velmora herds of one keeper less the excluded ones: text
// "ESTAB_NAME (SB_CDE)", key HERD_EDI, sorted by text.
TListEntries KeeperHerds(TdmGlobal& dm, int lsKeepEdi);
// Every linked keeper's herds less the excluded ones: text
// "FULL_NAME ESTAB_NAME (SB_CDE)", key HERD_EDI, sorted by text.
TListEntries AllLinkedHerds(TdmGlobal& dm);

// The variant of the LsKeep statement a search uses: 4 by key (exactly eight
// characters), 3 name and ID, 2 name, 1 ID; 0 when the fields allow no search.
int LsKeepVariant(const QString& name, const QString& id, const QString& key);
// Active keepers found by the variant the fields choose: text FULL_NAME, key LSKEEP_EDI.
TListEntries SearchKeepers(TdmGlobal& dm, const QString& name, const QString& id, const QString& key);

TDetailFields KeeperDetail(TdmGlobal& dm, int lsKeepEdi);  // empty values when not found
TDetailFields HerdDetail(TdmGlobal& dm, int herdEdi);
QString KeeperKey(TdmGlobal& dm, int lsKeepEdi);  // LSKEEP_KEY, empty when not found

// Writes inside the caller's transaction on SQLMain. Linking a keeper already
// linked fails on the key.
void LinkKeeper(TdmGlobal& dm, const QString& lsKeepKey, int lsKeepEdi);
// Rows removed (one when the keeper was linked, none when the row had gone).
int UnlinkKeeper(TdmGlobal& dm, int lsKeepEdi);
// False when the herd is not in the static data.
bool ExcludeHerd(TdmGlobal& dm, int herdEdi);

// Delete in the keeper window: unlinks the keeper, or excludes the herd, in a
// transaction of its own. A row that had gone or a failed write keeps nothing
// and warns "Post Error! Rollback occurred!".
void DeleteKeeperLink(TdmGlobal& dm, int lsKeepEdi);
void DeleteHerdLink(TdmGlobal& dm, int herdEdi);

}  // namespace oxr
