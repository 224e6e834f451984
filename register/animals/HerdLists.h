#pragma once
// The lists every animal window fills, so the registers, active animals and
// the tag windows offer the same entries, and the animal list they copy out.
#include "KeeperLinks.h"

class QComboBox;
class QListWidget;

namespace oxr {

// The linked keepers' herds less the excluded ones: text
// "FULL_NAME ESTAB_NAME (SB_CDE)", value HERD_EDI, sorted, the first selected.
// Throws FbError.
void FillHerdList(TdmGlobal& dm, QComboBox* box);

// The management herds of an establishment; "Not Assigned" with value 1 when
// there are none, and "Not Assigned" selected when present.
void FillSubHerdList(QComboBox* box, TListEntries camps);

// BREED_DESC by ANML_BREED, PRODTN_TYPE_DESC by PRODTN_TYPE (both with the
// first entry selected) and CLASS_DESC by CLASS_NO. Throw FbError.
void FillBreedList(TdmGlobal& dm, QComboBox* box);
void FillProdTypeList(TdmGlobal& dm, QComboBox* box);
void FillClassList(TdmGlobal& dm, QComboBox* box);

// Puts the listed tags on the clipboard for Velmora's validation screen and
// says so; an empty list does nothing.
void CopyVelmoraList(const QListWidget* animals);

}  // namespace oxr
