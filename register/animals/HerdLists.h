#pragma once
// The herd list and the management-herd list as every animal window fills
// them, so the registers and the tag windows offer the same herds.
#include "KeeperLinks.h"

class QComboBox;

namespace oxr {

// The linked keepers' herds less the excluded ones: text
// "FULL_NAME ESTAB_NAME (SB_CDE)", value HERD_EDI, sorted, the first selected.
// Throws FbError.
void FillHerdList(TdmGlobal& dm, QComboBox* box);

// The management herds of an establishment; "Not Assigned" with value 1 when
// there are none, and "Not Assigned" selected when present.
void FillSubHerdList(QComboBox* box, TListEntries camps);

}  // namespace oxr
