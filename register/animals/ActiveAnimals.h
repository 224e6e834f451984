#pragma once
// What the active-animals window reads, without the window: the list query
// and its skip rule, the detail of one animal (age, observations, calves,
// class and herd history, the open registers of its herd) and the three
// exports (the Velmora list, the animal CSV and the weight CSV).
//
// Every function reads through queries of its own and throws FbError when the
// engine fails.
#include "KeeperLinks.h"
#include "Variant.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace oxr {

class TdmGlobal;

// Items of "Action" in "Filter on RDX Oservations", in list order.
enum TObservationAction {
    obsDoNotCheck = 0,
    obsObserved = 1,
    obsNotObserved = 2,
    obsObservedClassChange = 3,
    obsObservedHerdChange = 4,
    obsClassChangeOnly = 5,
    obsHerdChangeOnly = 6
};
// Items of the relation to the event date, in list order.
enum TDateRelation { relOn = 0, relOnOrBefore = 1, relOnOrAfter = 2 };

QStringList ObservationActionItems();
QStringList DateRelationItems();

// --- Selection lists -------------------------------------------------------------------
// The newest reader observation of the register; invalid when there is none.
QDateTime NewestObservation(TdmGlobal& dm);
// The keeper's establishments (statement EstabLink): text the trimmed
// ESTAB_NAME, key ESTAB_EDI. With herds excluded, an establishment is listed
// only when one of the keeper's herds on it is not excluded.
TListEntries KeeperEstablishments(TdmGlobal& dm, int lsKeepEdi);
// Statement Sb_Active: text SB_CDE, key SB_EDI.
TListEntries ActiveStockBrands(TdmGlobal& dm, int lsKeepEdi, int estabEdi);
// The classes of active animals in the herd (0: every herd) that the keeper
// holds on the establishment: text CLASS_DESC, key CLASS_NO.
TListEntries ClassFilterItems(TdmGlobal& dm, int lsKeepEdi, int estabEdi, int subHerdNo);

// The filters of one list build, as numbers: 0 or less means not set.
struct TActiveFilter {
    int lsKeepEdi = -1;
    int estabEdi = -1;
    int subHerdNo = 0;
    int classNo = 0;
    int sbEdi = 0;
    int action = obsDoNotCheck;
    int relation = relOn;  // -1: none
    QDate eventDate;
    QString vid;  // "Visual ID begins with"
};

struct TActiveQuery {
    int variant = 0;  // of statement Act_Anml; 0: no establishment, no query
    QStringList SQL;
    std::vector<std::pair<QString, Variant>> params;
    // The lines from the first holding "FROM" up to the one before "ORDER":
    // the weight and animal exports select from them again.
    QStringList SQLHist;
};

// The list query of the filters. Day filters cover whole days: "On" runs from
// midnight up to, not including, the next midnight; "On or Before" includes
// the event day. "Animal NOT Observed" is a condition of the same query, so
// every query made again from SQLHist lists exactly the listed animals.
TActiveQuery BuildSql(const TActiveFilter& f);

// Runs the list query: text TAG_NO, key ANIMAL_NO, in tag order. `header`
// gets "Extracting ." at every 200th row, ".." at every 400th, "..." at every
// 600th. An empty list without a query when the filters name no establishment.
TListEntries ActiveAnimalList(TdmGlobal& dm, const TActiveQuery& q,
                              const std::function<void(const QString&)>& header = {});
QString ExtractingText(int row);  // empty when the header stays as it is

// The filters a list was last built with, as list indexes (-1: nothing
// selected). The initial values never match a real selection.
struct TFilterMemory {
    int Keeper = -2, Estab = -2, Herd = -2, Clas = -2, Sb = -2;
    int FilterA = -1, FilterH = -2;
    QDate EDate = QDate(1900, 1, 1);
    QString VID;
};
// False when nothing changed since `last`: a filter with nothing selected
// counts as unchanged; the date relation and the event date count only when
// the action checks observations.
bool ListBuildNeeded(const TFilterMemory& last, const TFilterMemory& now, bool ChangeTag);

// --- The shown animal ----------------------------------------------------------------
struct TObservationRow {
    QDateTime date;
    QString weight, comment;
};
struct TCalfRow {
    QString tag, birth, gender, ageAtCalf, interval;
};
struct THistoryRow {
    QString date, from, to;
};
// One animal as the detail shows it, read from the database (what the user
// holds in the detail group while editing is TAnimalDetail).
struct TShownAnimal {
    bool found = false;
    int animalNo = -1, estabEdi = -1, breed = -1, subHerdNo = -1, cls = -1, sbEdi = -1, prodType = -1,
        lsKeepEdi = -1;
    int Dam_Number = 0;
    QString tag, vid, srcRef, remark, estabCde, lsKeepKey, sbCde, damTag;
    QDate birthDate;
    QString age;                                   // blank without a birth date
    QList<TObservationRow> observations;           // newest first
    QList<TCalfRow> calves;                        // by birth date
    QList<THistoryRow> classChanges, herdChanges;  // newest first
};
TShownAnimal ReadAnimalDetail(TdmGlobal& dm, int animalNo, const QDate& today);

// HERD_ID of the keeper, establishment and stock brand; empty when none.
QString AnimalHerdId(TdmGlobal& dm, const QString& keeperKey, const QString& estabCde, const QString& sbCde);

// The open departure, inventory and termination registers of a herd, as the
// list's context menu offers them.
struct TOpenRegisterItem {
    QString name;  // "DEPART", "INVENT" or "TERMINATE" + REGISTER_NO
    QString caption;
    int registerNo = -1;
    QString type;
};
QList<TOpenRegisterItem> OpenRegisterItems(TdmGlobal& dm, const QString& herdId);

// --- Exports ---------------------------------------------------------------------------
// Dates in the files are "DD/MM/YYYY" whatever the locale; text fields holding
// a comma, quote or line break are quoted.
QString CsvDate(const QDate& d);

// The 18-field animal list of the listed animals (in `animalNos` order) with
// its header; CR LF line ends. `q` is the query the list was built with.
QByteArray AnimalExportText(TdmGlobal& dm, const TActiveQuery& q, const QList<int>& animalNos,
                            const QDate& today);
// The weight list of the listed animals; empty when none was weighed.
QByteArray ActiveWeightExportText(TdmGlobal& dm, const TActiveQuery& q);

}  // namespace oxr
