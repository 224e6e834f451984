#pragma once
// Changes an older register database needs to reach the shape of RegisterSchema.
// Each is idempotent: it looks before it changes, so the start-up may run it
// on every start.
#include <QString>

namespace oxr {

class FbDatabase;

// SYS_ADDR.OXR_KEY, the installation's access key for the Velmora uploads.
// True when the column is there afterwards; a failure keeps the engine's text
// in `error`. Throws nothing. Must run outside a transaction of `db`.
bool UpgradeSysAddrOxrKey(FbDatabase& db, QString* error = nullptr);

}  // namespace oxr
