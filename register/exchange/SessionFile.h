#pragma once
// The session files of the DataMars reader: a first line "DATE,TIME,TAG",
// then one reading a line, "DDMMYYYY,HHMMSS,<the tag as read>". A file may
// hold several sessions, each starting with the first line again. Read a
// record at a time whatever the size of the file; what the number read means
// to the register (its area code, its check digit) is the importer's.
#include <QIODevice>
#include <QString>

#include <memory>

namespace oxr {

class TLineReader;

inline constexpr char kDataMarsHeader[] = "DATE,TIME,TAG";

struct TSessionRecord {
    enum class Kind {
        Reading,  // a national animal number with its read time
        Refused,  // a national number, but not 15 digits, or no date and time
        Foreign,  // no national number: another country's animal, not ours to list
    };
    Kind kind = Kind::Foreign;
    int line = 0;      // in the file, from 1
    QString text;      // the line, trimmed
    QString number;    // Reading: the 15 digits from "555"
    QString readTime;  // Reading: "YYYY/MM/DD  HH:MM:SS"
    QString reason;    // Refused
};

class TSessionFile {
public:
    explicit TSessionFile(QIODevice& device);
    ~TSessionFile();

    // The next data line. False at the end of the file, or at once when the
    // first line that holds something is not the first line of a session.
    bool Next(TSessionRecord& record);
    // Whether the file starts as a session file; known after the first Next.
    bool Compatible() const { return compatible_; }
    bool Failed() const;  // the device failed before the end

private:
    std::unique_ptr<TLineReader> lines_;
    bool started_ = false, compatible_ = false;
};

}  // namespace oxr
