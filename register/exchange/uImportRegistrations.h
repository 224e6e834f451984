#pragma once
// Bringing animals into the register in bulk: the observations captured on
// the reader (new animals registered, known ones updated, weighings kept) or
// a spreadsheet's comma-separated lines (new animals of one Velmora herd).
// One transaction per file.
#include "uReaderFile.h"

#include <functional>
#include <utility>
#include <vector>

namespace oxr {

class TdmGlobal;
class TAnimalStore;

// The items of the radio groups "Changes to OXR Herd link" and
// "Changes to OXR Animal Class link", in their order.
enum class TLinkOption { Ignore = 0, Confirm = 1, Apply = 2 };

// The Velmora herd an animal is registered against, and its identifiers.
struct THerdContext {
    QString Herd_Id, Estab_cde, SB_cde, Lskeep_Key;
    int Estab_Edi = -1, Sb_Edi = -1, LsKeep_edi = -1;
    bool valid = false;  // a herd of the reference data has this establishment, keeper and brand
};

// The herd with this HERD_EDI (the spreadsheet's selection).
THerdContext HerdByEdi(TdmGlobal& dm, int herdEdi);
// The herd of the establishment, keeper and brand codes a reader line names.
THerdContext HerdByCodes(TdmGlobal& dm, const QString& estab, const QString& keeper, const QString& brand);

// A new animal registered from a reading: active, ear-tagged, of the herd's
// keeper, establishment and brand, tagged when it was read.
struct TReadAnimal {
    QString tag;
    QDateTime read;
    int breed = 0;
    int prodType = 0;
    int subHerd = -1;      // none
    int animalClass = -1;  // none
};
// Writes it through the animal store; its key, 0 when none was left. Throws FbError.
int InsertReadAnimal(TAnimalStore& store, const THerdContext& herd, const TReadAnimal& a);

// A change of class (2), management herd (3), keeper (4) or stock brand (5)
// an import made to an existing animal, dated today. Throws FbError, or
// TransactionFailed when the animal's history numbers are used up.
void WriteImportChange(TAnimalStore& store, int animalNo, int type, const Variant& from, const Variant& to,
                       const QString& fromDescr, const QString& toDescr);

using TListEntries2 = std::vector<std::pair<QString, int>>;  // text, key
// The Velmora herds of the register's keepers, less the excluded ones,
// sorted: FULL_NAME ESTAB_NAME (SB_CDE), keyed by HERD_EDI.
TListEntries2 ImportHerds(TdmGlobal& dm);
// The cattle breeds: BREED_DESC keyed by ANML_BREED.
TListEntries2 ImportBreeds(TdmGlobal& dm);

struct TRegistrationImportInput {
    TdmGlobal& dm;
    QString folder{};  // working folder: "RDX.$$$$", "import_errors.txt"
    bool ImportFromExcel = false;
    QString file{};          // spreadsheet: the chosen file
    bool fileOnly = false;   // FILE: the existing "RDX.$$$$" without the reader
    bool kcr = false;        // KCR: the reader program's KCR layout
    TRunReader runReader{};  // empty: the real reader manager
    int breed = 0;           // boxBreed
    int herdEdi = -1;        // boxSIU (spreadsheet)
    TLinkOption HerdLink = TLinkOption::Confirm;
    TLinkOption ClassLink = TLinkOption::Confirm;
    std::function<void(const TListEntries2& classes)> showClasses{};  // the class names and their counts
    std::function<void(const QString& path)> openFile{};              // "import_errors.txt"
};

struct TRegistrationImportResult {
    enum class Outcome { NotRun, Cancelled, Committed, RolledBack };
    Outcome outcome = Outcome::NotRun;
    int inserted = 0;   // new animals
    int updated = 0;    // existing animals
    int weighings = 0;  // weighing rows inserted or changed
    int refused = 0;    // lines refused
};

// What "Import" (BitBtn1Click) does.
TRegistrationImportResult ImportRegistrations(const TRegistrationImportInput& in);

// Field 7 and field 5 of a KCR line as the animal's identifier: "09-0012".
QString KcrIdentifier(const QString& year, const QString& number);

}  // namespace oxr
