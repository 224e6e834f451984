#pragma once
// The session files of the DataMars reader: "DATE,TIME,TAG" and one reading a
// line. The tags read become the register's tags, the user picks the rows, and
// the import registers new animals with the defaults, brings known ones to the
// defaults, or puts them on an open arrival or departure register, with an
// observation (a weighing row without weight) for every reading imported.
// One transaction per import.
#include "IndexIterator.h"
#include "SessionFile.h"
#include "uImportRegistrations.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <initializer_list>
#include <vector>

namespace oxr {

class TdmGlobal;

// The items of "Action to be performed", in their order.
enum class TDataMarsAction { ListOnly = 0, NewAnimals = 1, AllAnimals = 2, Arrival = 3, Departure = 4 };

// One data line of the file that carries a national animal number.
struct TDataMarsReading {
    int line = 0;      // line number in the file, from 1
    QString tag;       // the register's tag; empty when its check digit failed
    QString readTime;  // "YYYY/MM/DD  HH:MM:SS": sorts in time order as text
};

// The readings of a file, packed: a large session file holds a million of
// them. Reads back as TDataMarsReading values.
class TDataMarsReadings {
public:
    using const_iterator = TIndexIterator<TDataMarsReadings, TDataMarsReading>;

    TDataMarsReadings() = default;
    TDataMarsReadings(std::initializer_list<TDataMarsReading> readings);
    void push_back(const TDataMarsReading& r);
    size_t size() const { return packed_.size(); }
    bool empty() const { return packed_.empty(); }
    TDataMarsReading operator[](size_t i) const;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    // A tag of up to eight Latin-1 characters and a read time in BuildList's
    // form fit the row; anything else is kept whole beside it.
    struct Packed {
        qint64 time = -1;  // the read time's fourteen digits as a number; -1: in other_
        qint32 line = 0;
        qint8 tagSize = -1;  // -1: in other_
        char tag[8] = {};
    };
    std::deque<Packed> packed_;
    QHash<size_t, std::pair<QString, QString>> other_;  // tag, read time
};

struct TDataMarsFile {
    bool compatible = false;  // the first line is "DATE,TIME,TAG"
    TDataMarsReadings readings;
    QStringList refused;  // "Line n: <line> - <reason>", one per line refused
};

// Converts a session file read a line at a time: its records' national
// numbers become the register's tags (area codes through the reference data,
// the check digit through CheckCheckDigit). Warns about a wrong first line, a
// tag whose check digit fails (besides CheckCheckDigit's own message) and, in
// one message, every line refused for its date, time, tag or area.
TDataMarsFile ReadDataMarsSession(TdmGlobal& dm, QIODevice& device);
// The same for the lines of a file as text.
TDataMarsFile ReadDataMarsLines(TdmGlobal& dm, const QStringList& lines);
// The same for a file; an unreadable file is reported and is not compatible.
TDataMarsFile ReadDataMarsFile(TdmGlobal& dm, const QString& path);

// One row of "Tags Imported".
struct TDataMarsRow {
    QString tag;
    QString readTime;
    bool operator==(const TDataMarsRow&) const = default;
};

// Without duplicates: one row per tag of 8 characters with its latest read
// time, in the order the tags first appear. With duplicates: every reading in
// file order.
std::vector<TDataMarsRow> BuildList(const TDataMarsReadings& readings, bool showDuplicates);

// A row's read time; invalid when the text is not one of BuildList's.
QDateTime DataMarsReadTime(const QString& readTime);

// What the admission check of a row needs besides the tag.
struct TDataMarsContext {
    TDataMarsAction action = TDataMarsAction::ListOnly;
    THerdContext herd;          // the default Velmora herd (actions 1 and 2)
    THerdContext registerHerd;  // the herd of the chosen departure register (action 4)
};

// Whether a row stays checked: false for an unchecked row, a row without a tag
// and an animal the action may not take. Refusals and notes are warnings
// unless Silent.
bool CheckAnimal(TdmGlobal& dm, const TDataMarsContext& ctx, const QString& tag, bool checked, bool Silent);

// The boxes of "Default Values for Observation".
// The Velmora herds of the linked keepers that are not excluded and whose
// establishment has a management herd: FULL_NAME ESTAB_NAME (SB_CDE), keyed by
// HERD_EDI, sorted.
TListEntries2 DataMarsHerds(TdmGlobal& dm);
TListEntries2 DataMarsProdTypes(TdmGlobal& dm);                       // PRODTN_TYPE_DESC by PRODTN_TYPE
TListEntries2 DataMarsSubHerds(TdmGlobal& dm, const QString& estab);  // SUB_HERD_DESC by SUB_HERD_NO
TListEntries2 DataMarsClasses(TdmGlobal& dm);                         // CLASS_DESC by CLASS_NO

// The open arrival and departure registers of every herd of the linked
// keepers: PERMIT_NO : DEP_DATE : FULL_NAME ESTAB_NAME (SB_CDE), keyed by
// REGISTER_NO.
struct TDataMarsRegisters {
    TListEntries2 arrivals, departures;
};
TDataMarsRegisters DataMarsRegisters(TdmGlobal& dm);

// A register and the Velmora herd it belongs to.
struct TDataMarsRegister {
    bool found = false;
    QString type, status, permit;
    int herdEdi = -1;
    THerdContext herd;
};
TDataMarsRegister ReadDataMarsRegister(TdmGlobal& dm, int registerNo);

struct TDataMarsDefaults {
    int herdEdi = -1;  // boxSIU
    int prodType = 0;  // boxProdType
    int breed = 0;     // boxBreed
    int subHerd = -1;  // boxCamps
    int animalClass = -1;
    int arrivalRegister = 0;  // boxArrive
    int departureRegister = 0;
};

struct TDataMarsImportInput {
    TdmGlobal& dm;
    TDataMarsAction action = TDataMarsAction::ListOnly;
    TDataMarsDefaults defaults{};
    std::vector<TDataMarsRow> rows{};  // the checked rows in list order
};

struct TDataMarsImportResult {
    enum class Outcome { NotRun, Committed, RolledBack };
    Outcome outcome = Outcome::NotRun;
    int inserted = 0;      // new animals
    int updated = 0;       // existing animals changed
    int observations = 0;  // weighing rows inserted
    int linked = 0;        // animals put on the register
    int refused = 0;       // rows the admission check or the movement rules refused
};

// What "Import" (spImportClick) does.
TDataMarsImportResult ImportDataMars(const TDataMarsImportInput& in);

}  // namespace oxr
