#pragma once
// What the registers window reads and writes, without the window: the herd
// behind a herd list entry, the register list, a register's header and
// details, the permit check, header writes, close and reopen, the animals on
// a register and the functions that work on a whole register (removing a
// link, automatic linking, the Velmora list, weights).
//
// Every function reads through queries of its own and throws FbError when the
// engine fails. Writes run inside the caller's transaction on SQLMain.
#include "KeeperLinks.h"
#include "TTransaction.h"

#include <QDate>
#include <QList>
#include <QString>

namespace oxr {

class TdmGlobal;
class FbDatabase;

// The reads of one refresh of the window share one read scope of the
// transaction object per database (TTransaction::ForReads).
class TRegisterReadScope {
public:
    explicit TRegisterReadScope(TdmGlobal& dm);

private:
    TTransaction main_, lookup_;
};

// The herd behind an entry of the herd list. Identifiers that the static data
// does not hold are -1 (and are stored as such).
struct TRegisterHerd {
    int Herd_Edi = -1;
    QString Herd_Id, Estab_cde, SB_cde, Lskeep_Key;
    int Estab_Edi = -1, Sb_Edi = -1, LsKeep_edi = -1;
};
TRegisterHerd ReadRegisterHerd(TdmGlobal& dm, int herdEdi);

// The register types and their words: "A" Arrival, "D" Departure,
// "I" Inventory, "T" Termination.
QString RegisterTypeWord(const QString& type);

// The code of statement Reg: (order - 1) x 4 + 1 arrivals, + 2 departures;
// inventories 3 and terminations 4 whatever the order.
int RegisterStatementCode(const QString& type, int SelectionMode);
// "Monday, 2 March 2026", whatever the locale.
QString LongDate(const QDate& d);

struct TRegisterEntry {
    QString text;
    int key = -1;
    QString stat;
};
// ViewMode 1 all, 2 open ("O"), 3 closed ("P"); newest first.
QList<TRegisterEntry> RegisterList(TdmGlobal& dm, const QString& type, int SelectionMode, int ViewMode,
                                   const QString& herdId);

struct TRegisterHeader {
    int no = -1;  // -1: the register is gone
    QString type, stat, herdId, permitNo, refType, refHerdId, refEstabCde, refEstabType;
    int herdEdi = -1, refHerdEdi = -1, refEstabEdi = -1, districtNo = -1, refEstabTypeNo = -1;
    QDate permitDate, depDate;
    bool uploaded = false;  // UP_LOAD_RUN set
    int upLoadRun = -1;
    // Details from the static data.
    QString districtName;  // "Unknown" when not found
    QString estabName;     // "Unknown" when not found
    QString farmNo, refSbCde, estabTypeDesc;
    bool Herd_ind = false;
};
TRegisterHeader ReadRegister(TdmGlobal& dm, int registerNo);
// Statement Register_Animals: text TAG_NO, key ANIMAL_NO, in tag order.
TListEntries RegisterAnimals(TdmGlobal& dm, int registerNo);
int MovementCount(TdmGlobal& dm, int registerNo);  // statement Animals_On_Register

// The printed document of a register type: ReportToPrint 2 arrival, 3
// departure, 4 inventory, 5 termination; 0 for any other type.
int RegisterReportNumber(const QString& type);

struct TEstabType {
    QString desc;
    int no = -1;
    QString type;
    bool herdInd = false;
};
QList<TEstabType> EstabTypes(TdmGlobal& dm);  // by TYPE_DESC
// The establishment type of a herd's own establishment; no -1 when unknown.
TEstabType HerdEstabType(TdmGlobal& dm, const QString& herdId);

enum class TReferenceCheck { Valid, SameHerd, NotFound };
TReferenceCheck CheckReference(TdmGlobal& dm, bool byHerd, const QString& id, const QString& ownHerdId);

// The permit check reads every register with the permit (but `excludeRegister`):
// each must be the counterpart of the same movement, recorded by the other
// herd with this herd as its reference. Any other refuses.
struct TPermitCheck {
    bool Permit_No_Ok = true;
    int counterpart = -1;  // a counterpart's REGISTER_NO, for the automatic linking
    QDate permitDate;      // the counterpart's permit date
};
TPermitCheck CheckPermit(TdmGlobal& dm, const QString& permit, const QString& herdId, int excludeRegister);

struct TRegisterHeaderInput {
    bool add = true;
    int registerNo = -1;  // modify
    QString type;
    int herdEdi = -1;
    QString herdId;
    bool byHerd = false;  // the reference is a herd (else an establishment)
    QString refId;
    int estabTypeNo = -1;
    QString permitNo;
    QDate permitDate, depDate;  // "I" and "T": the register date in both
};
// Returns the register's number; -1 when the write changed nothing.
int SaveRegisterHeader(TdmGlobal& dm, const TRegisterHeaderInput& in);
// False when a movement refers to the register (nothing is deleted).
bool DeleteRegister(TdmGlobal& dm, int registerNo);

void SetRegisterStatus(TdmGlobal& dm, int registerNo, const QString& stat);
// The date of the upload run the register was sent with; null when none.
QDate UploadRunDate(TdmGlobal& dm, int registerNo, bool* uploaded);
void ClearUploadRun(TdmGlobal& dm, int registerNo);

// Animals of the register whose tag has moved since: a later movement on any
// row of the tag (the tag shares TRN_SEQ).
struct TAffectedAnimal {
    QString sbCde, tagNo;
};
QList<TAffectedAnimal> MovedOnAnimals(TdmGlobal& dm, int registerNo);
QByteArray AffectedAnimalsText(const TRegisterHeader& reg, const QList<TAffectedAnimal>& animals);
// Writes to a temporary name and renames into place when complete.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// Asks for a CSV file and writes `text` there whole: `saved` is shown once
// written, the write's error when it fails, nothing when no file was chosen.
void SaveCsvAs(const QByteArray& text, const QString& caption, const QString& folder, const QString& saved);

// --- Animals on a register -------------------------------------------------
struct TLinkedAnimal {
    bool found = false;
    int animalNo = -1;
    QString tag;
    int prodType = -1, cls = -1, breed = -1, subHerd = -1, animalType = -1;
    QString prodDesc, breedDesc, subHerdDesc, classDesc;
    int death = -1;
    QString postMortum, remarks;
};
// A linked animal with its descriptions; the termination details of its
// movement on `registerNo`.
TLinkedAnimal ReadLinkedAnimal(TdmGlobal& dm, int animalNo, int registerNo);
// The animal active in the herd with this tag (found false when none).
TLinkedAnimal ActiveHerdAnimal(TdmGlobal& dm, const QString& tag, const TRegisterHerd& herd);

enum class TArrivalTagCheck { Ok, Terminated, ActiveElsewhere };
TArrivalTagCheck CheckArrivalTag(TdmGlobal& dm, const QString& tag8, const QString& estabCde);

// Where an animal of the tag is active, as an arrival of it would meet it:
// no active row (None), one already on `registerNo`, or one elsewhere.
enum class TActiveTag { None, OnRegister, Elsewhere };
TActiveTag ActiveTagOf(TdmGlobal& dm, const QString& tag8, int registerNo);

struct TRemoveLinkInput {
    int registerNo = -1;
    QString registerType;
    QString permitNo;
    int animalNo = -1;
    QString tag;
};
enum class TRemoveLink { Removed, MovedOn };
// Removes the movement and, between two herds of this database, its
// counterpart, and puts the active flags back. Refused (MovedOn, nothing
// written) when the tag has a later movement than this one, its counterpart
// aside: the animal would be active twice.
TRemoveLink RemoveLink(TdmGlobal& dm, const TRemoveLinkInput& in);

struct TAutoLinkCandidate {
    QString tag;
    int cls = 0, breed = 0, prodType = 0;
};
// Animals on the counterpart register whose tag is active nowhere.
QList<TAutoLinkCandidate> AutoLinkCandidates(TdmGlobal& dm, int counterpartRegister);

// Tags joined with ",", a CR LF after every ninth (after its comma).
QString VelmoraListText(const QStringList& tags);

// The weight export: header, one line per linked animal, CR LF line ends.
// Empty when no weight was recorded.
QByteArray WeightExportText(TdmGlobal& dm, int registerNo);
// A CSV field, quoted (with doubled quotes) when it holds a comma, quote or line break.
QString CsvField(const QString& s);

// The average of a batch entry; `numeric` false when the input is not a number.
int BatchAverage(const QString& input, int count, bool* numeric);
// One weight per movement on the register at `readDate`: updated when the
// animal has one then, otherwise inserted; remark "Batch Entry".
void WriteBatchWeights(TdmGlobal& dm, int registerNo, int average, const QDateTime& readDate);

}  // namespace oxr
