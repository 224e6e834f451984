#pragma once
// The keeper's own code lists: management herds (SUB_HERD) per establishment
// and animal classes (ANML_CLASS), with the rules their windows apply before
// writing. Functions throw FbError when the engine fails; writes run inside
// the caller's transaction on SQLMain.
#include "KeeperLinks.h"

namespace oxr {

// The short description the reader shows: an empty one (after trimming)
// becomes the first ten characters of the description, trimmed.
QString DefaultShortDesc(const QString& desc, const QString& shortDesc);
// The reader programs join short descriptions with "," and ";".
bool HasListSeparator(const QString& shortDesc);

// NoDescription: an entry needs a name before anything else is checked.
enum class TSaveCheck { Ok, Duplicate, Separator, NoVelmoraClass, NoDescription };
enum class TDeleteOutcome { Deleted, InUse, Gone };

// --- Management herds -----------------------------------------------------------
struct TSubHerd {
    int no = -1;  // -1 for a new herd
    QString estabCde;
    QString desc;
    QString shortDesc;
};

QString EstabCode(TdmGlobal& dm, int estabEdi);  // LIT_ESTAB.ESTAB_CDE, empty when unknown
TListEntries SubHerdsOf(TdmGlobal& dm, const QString& estabCde);
TSubHerd ReadSubHerd(TdmGlobal& dm, int subHerdNo);
// Names and short names are unique per establishment (trimmed, any case).
TSaveCheck CheckSubHerd(TdmGlobal& dm, const TSubHerd& herd);
int InsertSubHerd(TdmGlobal& dm, const TSubHerd& herd);   // the new SUB_HERD_NO
bool UpdateSubHerd(TdmGlobal& dm, const TSubHerd& herd);  // false when the row had gone
// Refused while an active animal is in the herd.
TDeleteOutcome DeleteSubHerd(TdmGlobal& dm, int subHerdNo);

// --- Animal classes -----------------------------------------------------------------
struct TAnimalClass {
    int no = -1;  // -1 for a new class
    QString desc;
    QString gend;  // "M" or "F"
    QString shortDesc;
    QString rptGrp;
    int velmoraClass = -1;  // LIT_CLASS.ANML_CLASS; -1 none chosen
};

TListEntries AnimalClasses(TdmGlobal& dm);  // statement Anml_Class, type 1
// Statement Cde_Gender ordered by CDE_NO: the first entry is male.
TListEntries GenderEntries(TdmGlobal& dm);
TListEntries VelmoraClasses(TdmGlobal& dm);                // statement Velmora_Class, type 1
TAnimalClass ReadAnimalClass(TdmGlobal& dm, int classNo);  // no = -1 when not found
// Descriptions and short descriptions are unique over all classes.
TSaveCheck CheckAnimalClass(TdmGlobal& dm, const TAnimalClass& cls);
int InsertAnimalClass(TdmGlobal& dm, const TAnimalClass& cls);
bool UpdateAnimalClass(TdmGlobal& dm, const TAnimalClass& cls);
TDeleteOutcome DeleteAnimalClass(TdmGlobal& dm, int classNo);

}  // namespace oxr
