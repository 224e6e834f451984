#pragma once
// Reads text a line at a time from a device, holding one line and one block
// of the data whatever its size, with each line's number and how it ended.
// The readers of the outside formats (register files, reader files, session
// files) are built on it; decoding the bytes is theirs.
#include <QByteArray>
#include <QIODevice>

namespace oxr {

class TLineReader {
public:
    enum class End {
        CrLf,
        Lf,
        Cr,    // a CR alone ended the line (only with crEndsLine)
        None,  // the last bytes of the data, with no line end
    };

    // With crEndsLine, a CR followed by anything but LF ends a line too; a CR
    // that is the last byte of the data ends the line as CR LF would. Without
    // it, such a CR stays in the line.
    explicit TLineReader(QIODevice& device, bool crEndsLine = false);

    // The next line without its end. False at the end of the data, or when
    // the device failed (Failed()).
    bool Next(QByteArray& line);
    int LineNo() const { return lineNo_; }  // of the line last returned, from 1
    End LineEnd() const { return end_; }
    bool Failed() const { return failed_; }

private:
    bool fill();  // reads the next block; false when there is none

    QIODevice& device_;
    const bool crEndsLine_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool atEnd_ = false;
    bool failed_ = false;
    int lineNo_ = 0;
    End end_ = End::None;
};

}  // namespace oxr
