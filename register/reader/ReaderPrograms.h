#pragma once
// The reader application programs the register writes as "RDX.TXT": the
// observation program (basic, KCR, extended) and the departure and arrival
// register programs. Plain functions from their inputs to the program's lines
// and the notes for the final message; no database, no window.
//
// Every value taken from the databases passes ReaderValue first: the reader's
// language has no escapes, so a ";" would split a TABLE line, a "," a choice
// list or a quoted text, a '"' would end a quoted text and a line break would
// end the line.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace oxr {

enum class TObservationMode { Basic, Kcr, Extended };

// Limits of the reader's language (the compiler refuses more).
inline constexpr int kMaxChoices = 20;         // entries of a choice list
inline constexpr int kMaxChoiceLength = 11;    // characters of a choice entry
inline constexpr int kMaxGlobalEntry = 16;     // a GLOBAL entry "n:" + name as the reader shows it
inline constexpr int kMaxHerdNumber = 98;      // herds "1:" to "98:" in the GLOBAL section
inline constexpr int kMaxPermits = 99;         // 100 globals; the register programs stop one short
inline constexpr int kPermitFieldLength = 15;  // the PERMIT column's mask
inline constexpr int kKeeperKeyLength = 10;    // the LSK column's field

// Switches of the first command-line argument.
struct TReaderSwitches {
    bool scale = false;   // "SCALE": weighing-scale support
    bool btSend = false;  // "BTSEND": Bluetooth sending
};
TReaderSwitches ReaderSwitches(const QStringList& arguments);

struct TObservationProgramInput {
    TObservationMode mode = TObservationMode::Basic;
    bool nineDigit = false;  // "9 Digit Tags"
    // A tag of 9 digits goes into "RDX.$$$": the EID field takes 9 positions
    // whatever nineDigit says, or the reader would cut it.
    bool nineDigitTagWritten = false;
    bool fastPrep = false;
    TReaderSwitches switches;
    QStringList classes;    // SHORT_DESC, in their order
    QStringList keepers;    // LSKEEP_KEY
    QStringList brands;     // SB_CDE
    QStringList herds;      // SUB_HERD.SHORT_DESC, in their order
    QString establishment;  // ESTAB_CDE
    bool history = false;   // `Weights` or `Dams`: the VAR fields and the history screen
    QString version;        // Get_Version(False)
};

// One permit of the register programs' GLOBAL section: number + ":" + permit.
struct TPermitEntry {
    int number = 0;
    QString permit;
};

struct TDepartureProgramInput {
    bool nineDigit = false;
    TReaderSwitches switches;
    QList<TPermitEntry> permits;
    QString version;
};

struct TArrivalProgramInput {
    bool nineDigit = false;
    bool fastPrep = false;
    TReaderSwitches switches;
    QList<TPermitEntry> permits;
    QStringList herds;    // SHORT_DESC of the establishment's herds
    QStringList classes;  // SHORT_DESC of every class
    QString version;
};

struct TReaderProgram {
    QStringList lines;
    QStringList notes;  // for " Please note the following:", each once
};

// Adds the trimmed text unless it is already there.
void Add_Mess(const QString& text, QStringList& list);

// The value with every ";", carriage return and line feed, and every
// character of alsoBlank, replaced by a blank.
QString ReaderValue(const QString& value, const QString& alsoBlank = {});

// A keeper key as the LSK choices and the records both carry it: trimmed,
// as stored. Empty when the key cannot be written whole (longer than the LSK
// field, or holding the reader's separators): a cut key would never equal the
// stored one.
QString ReaderKeeperKey(const QString& key);

// The permits of the departure program: open departure registers (permit,
// HERD_ID) in their order, without those whose herd is excluded (an excluded
// HERD_ID that begins with the register's HERD_ID); numbered from 1.
struct TRegisterPermit {
    QString permit;
    QString herdId;
    bool onEstablishment = true;  // arrivals: the herd lies on the chosen establishment
};
QList<TPermitEntry> DeparturePermits(const QList<TRegisterPermit>& registers,
                                     const QStringList& excludedHerds);
// The permits of the arrival program: those on the establishment, numbered by
// their position among all rows.
QList<TPermitEntry> ArrivalPermits(const QList<TRegisterPermit>& registers);

TReaderProgram ObservationProgram(const TObservationProgramInput& in);
TReaderProgram DepartureProgram(const TDepartureProgramInput& in);
TReaderProgram ArrivalProgram(const TArrivalProgramInput& in);

// The file bytes: single-byte text, CR LF after every line.
QByteArray ProgramText(const QStringList& lines);

}  // namespace oxr
