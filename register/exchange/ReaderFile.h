#pragma once
// The reader file "RDX.$$$$" that rdx writes from the reader's memory (and
// the spreadsheet lines the registration import reads the same way): lines of
// fields, each ended by the separator, every line ended by CR LF. Read a
// record at a time, whatever the size of the file; nothing here knows the
// database.
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace oxr {

class TLineReader;

// One line of a reader file that holds something.
struct TReaderRecord {
    int line = 0;        // in the file, from 1
    QString text;        // as read, without its line end
    QStringList fields;  // split by the line's separator
};

// The fields a line of the file's layout needs, from what the line holds.
using TReaderLayout = std::function<int(const QStringList& fields)>;

class TReaderFile {
public:
    enum class Fault {
        None,
        CannotRead,  // the file cannot be opened
        Cut,         // the last line has no CR LF: rdx did not finish it
        Incomplete,  // a line short of its layout, or not ended by its separator
        Changed,     // the file is not the one the first reading saw
    };

    // With a layout the file is checked as rdx writes it; without one (a
    // spreadsheet's lines) any line end will do and nothing is checked.
    explicit TReaderFile(QString path, TReaderLayout layout = {});
    ~TReaderFile();

    // Reads the whole file once: true when it is sound. Every later reading
    // starts with Open and meets the same records.
    bool Check();
    // Starts at the first line. False when the file cannot be opened or has
    // changed since Check.
    bool Open();
    // The next line that holds something. False at the end of the file, or at
    // a fault (Failed()).
    bool Next(TReaderRecord& record);

    bool Failed() const { return fault_ != Fault::None; }
    Fault LastFault() const { return fault_; }
    int FaultLine() const { return faultLine_; }
    const QString& Path() const { return path_; }
    int Records() const { return records_; }  // of the whole file, known after Check
    // The message for the fault; a file that cannot be opened is `cannotRead`
    // with the path in it.
    QString Error(const QString& cannotRead = QStringLiteral("The reader file %1 cannot be read!")) const;

private:
    bool fail(Fault fault, int line = 0, const QString& text = {});

    const QString path_;
    const TReaderLayout layout_;
    QFile file_;
    std::unique_ptr<TLineReader> lines_;
    qint64 size_ = -1;
    QDateTime modified_;
    bool checked_ = false;
    int records_ = 0;
    int read_ = 0;  // records of the reading under way
    Fault fault_ = Fault::None;
    int faultLine_ = 0;
    QString faultText_;
};

// Field positions of the departure and arrival registers' reader files: the
// TABLE sections of DepartureProgram and ArrivalProgram (ReaderPrograms.cpp)
// write them, and change with them.
namespace DepartureField {
constexpr int Permit = 0, Eid = 1, Dor = 2, Tor = 3, Wght = 4, Rpl = 5, Cmt = 6, Count = 7;
}
namespace ArrivalField {
constexpr int Permit = 0, Eid = 1, Class = 2, Herd = 3, Dor = 4, Tor = 5, Wght = 6, Cmt = 8, Count = 9;
}

// Field positions of an observation line (-1: the layout has no such field):
// the basic and extended reader programs, the KCR program, or a spreadsheet's
// line. ObservationTable (ReaderPrograms.cpp) writes the reader's, and changes
// with this.
struct TObservationLayout {
    int tor = 4, wght = 5, rpl = -1, cmt = -1, est = -1, lsk = -1, sb = -1;
    int vid = -1, dob = -1, rmk = -1, dam = -1, bry = -1;
    int minFields = 4;
    bool extended = false, kcr = false;
};
// A reader line of 13 fields or more is of the extended program.
TObservationLayout ObservationLayout(const QStringList& fields, bool spreadsheet, bool kcr);

// Fields of a line: ";" when the line holds one, else ",".
QStringList SplitReaderLine(const QString& line);

// The reader's tag as the register keeps it: trimmed, a nine-character tag
// with a leading "0" loses it, shorter tags are padded with "0" to 8.
// Empty when nothing usable remains (empty or all zeros).
QString NormaliseReaderTag(const QString& field);

// "DD/MM/YYYY" and "HH:MM:SS" (or "HH:MM", or no time): invalid when either is
// not a date or time.
QDateTime ReadDateTime(const QString& date, const QString& time);

// The integer part of a weight as read; 0 when it is not a number.
int ReadWeight(const QString& text);

}  // namespace oxr
