/*
 * Reads a reader file line by line, turning each non-blank line into a record split by its own
 * separator. Check reads the whole file once, counting records and noting its size and
 * modification time. Later Open calls compare the size and time, and later Next calls compare the
 * running count, so a changed file stops with Changed. Every fault goes through fail, which keeps
 * it for Error and closes the file. The free functions below read single fields of a record.
 */
#include "ReaderFile.h"

#include "LineReader.h"
#include "uGlobFunc.h"

#include <QFileInfo>

#include <cmath>

namespace oxr {

TReaderFile::TReaderFile(QString path, TReaderLayout layout) : path_(std::move(path)), layout_(std::move(layout)) {}

TReaderFile::~TReaderFile() = default;

// Keeps the fault and where it happened for Error, and drops the reader and the file so a later
// Next returns false at once.
bool TReaderFile::fail(Fault fault, int line, const QString& text) {
    fault_ = fault;
    faultLine_ = line;
    faultText_ = text;
    lines_.reset();
    file_.close();
    return false;
}

// Size and time are compared only after a successful Check; before that, they are just taken.
bool TReaderFile::Open() {
    lines_.reset();
    file_.close();
    fault_ = Fault::None;
    file_.setFileName(path_);
    if (!file_.open(QIODevice::ReadOnly)) return fail(Fault::CannotRead);
    const QFileInfo info(path_);
    if (checked_ && (info.size() != size_ || info.lastModified() != modified_)) return fail(Fault::Changed);
    size_ = info.size();
    modified_ = info.lastModified();
    lines_ = std::make_unique<TLineReader>(file_);
    read_ = 0;
    return true;
}

bool TReaderFile::Next(TReaderRecord& r) {
    if (!lines_) return false;
    QByteArray bytes;
    while (lines_->Next(bytes)) {
        const QString text = QString::fromLatin1(bytes);
        // rdx ends every line with CR LF: a line without any end was cut.
        if (layout_ && lines_->LineEnd() == TLineReader::End::None) return fail(Fault::Cut);
        if (text.trimmed().isEmpty()) continue;
        r.line = lines_->LineNo();
        r.text = text;
        r.fields = SplitReaderLine(text);
        if (layout_) {
            // With a layout the line must end with its separator and hold at least the fields the
            // layout asks for. For example, a layout asking 11 of a line split into 10 fields
            // gives Incomplete at that line.
            const QChar sep = text.contains(u';') ? u';' : u',';
            if (!text.endsWith(sep) || r.fields.size() < layout_(r.fields))
                return fail(Fault::Incomplete, r.line, text);
        }
        // Every reading after the check meets the records the check counted.
        if (checked_ && ++read_ > records_) return fail(Fault::Changed);
        return true;
    }
    // A read error also ends the loop, so it is told apart from the real end here.
    if (lines_->Failed()) return fail(Fault::CannotRead);
    // The file's last line end is not CR LF.
    if (layout_ && lines_->LineNo() > 0 && lines_->LineEnd() != TLineReader::End::CrLf) return fail(Fault::Cut);
    // Fewer records than Check counted, like more above, means the file is not the one that was
    // checked.
    if (checked_ && read_ != records_) return fail(Fault::Changed);
    lines_.reset();
    file_.close();
    return false;
}

bool TReaderFile::Check() {
    // Cleared first so the Open and Next calls below take size and time afresh and skip the count
    // comparison.
    checked_ = false;
    records_ = 0;
    if (!Open()) return false;
    TReaderRecord r;
    while (Next(r)) ++records_;
    if (fault_ == Fault::Incomplete && layout_) {
        // A cut last line outweighs an incomplete line before it: the rest of
        // the file is read for its end only.
        const Fault first = fault_;
        const int line = faultLine_;
        const QString text = faultText_;
        // fail has closed the file, so it is opened again and read to its last line end. If it
        // cannot be opened, the incomplete line stays the fault.
        file_.setFileName(path_);
        if (file_.open(QIODevice::ReadOnly)) {
            TLineReader rest(file_);
            QByteArray bytes;
            TLineReader::End end = TLineReader::End::CrLf;
            int n = 0;
            while (rest.Next(bytes)) {
                end = rest.LineEnd();
                ++n;
            }
            file_.close();
            if (n > 0 && end != TLineReader::End::CrLf) return fail(Fault::Cut);
        }
        return fail(first, line, text);
    }
    if (Failed()) return false;
    checked_ = true;
    return true;
}

QString TReaderFile::Error(const QString& cannotRead) const {
    switch (fault_) {
        case Fault::None:
            return {};
        case Fault::CannotRead:
            return cannotRead.arg(path_);
        case Fault::Cut:
            return QStringLiteral(
                       "The reader file %1 is incomplete: its last line is cut off. Nothing was imported.")
                .arg(path_);
        case Fault::Incomplete:
            return QStringLiteral("Line %1 of the reader file %2 is incomplete: \"%3\". Nothing was imported.")
                .arg(faultLine_)
                .arg(path_, faultText_);
        case Fault::Changed:
            return QStringLiteral("The reader file %1 changed while it was imported. Nothing was imported.")
                .arg(path_);
    }
    return {};
}

TObservationLayout ObservationLayout(const QStringList& f, bool spreadsheet, bool kcr) {
    TObservationLayout l;
    if (spreadsheet) {
        l.tor = -1;
        l.wght = -1;
        l.minFields = 4;
    } else if (kcr) {
        l.kcr = true;
        l.rpl = 6, l.bry = 7, l.est = 8, l.lsk = 9, l.sb = 10;
        l.minFields = 11;
    } else if (f.size() >= 13) {
        l.extended = true;
        l.vid = 6, l.sb = 7, l.dob = 8, l.cmt = 9, l.rmk = 10, l.rpl = 12, l.est = 13, l.lsk = 14, l.dam = 15;
        l.minFields = 15;
    } else {
        l.rpl = 6, l.cmt = 7, l.est = 8, l.lsk = 9, l.sb = 10;
        l.minFields = 11;
    }
    return l;
}

QStringList SplitReaderLine(const QString& line) {
    return line.contains(u';') ? SetSourceStringCommaPoint(line) : SetSourceString(line);
}

QString NormaliseReaderTag(const QString& field) {
    QString tag = field.trimmed();
    // For example, "012345678" becomes "12345678", "1234" becomes "00001234", and "0000" pads to
    // eight zeros and so returns empty.
    if (tag.size() == 9 && tag.startsWith(u'0')) tag.remove(0, 1);
    if (tag.size() < 8) tag = tag.rightJustified(8, u'0');
    bool allZero = true;
    for (QChar c : tag)
        if (c != u'0') allZero = false;
    return allZero ? QString() : tag;
}

QDateTime ReadDateTime(const QString& date, const QString& time) {
    const QDate d = QDate::fromString(date.trimmed(), QStringLiteral("dd/MM/yyyy"));
    const QString t = time.trimmed();
    QTime tm(0, 0);
    if (!t.isEmpty()) {
        tm = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
        // "HH:mm:ss" is tried first, so "07:30" falls back to 07:30:00; an empty time stays
        // midnight.
        if (!tm.isValid()) tm = QTime::fromString(t, QStringLiteral("HH:mm"));
    }
    if (!d.isValid() || !tm.isValid()) return {};
    return QDateTime(d, tm);
}

int ReadWeight(const QString& text) {
    bool ok = false;
    const double w = text.trimmed().toDouble(&ok);
    // The bound keeps the value within int. The cast drops the fraction toward zero, so "12.9"
    // gives 12 and "-3.7" gives -3.
    if (!ok || !std::isfinite(w) || std::fabs(w) > 2e9) return 0;
    return static_cast<int>(w);
}

}  // namespace oxr
