/*
 * Reads DataMars session files one record at a time. The first non-blank line must be the header;
 * otherwise every Next returns false. Later headers are skipped as new sessions. Each data line is
 * classed by its tag field: with no "555" it is Foreign, otherwise it is Refused unless the tag,
 * date and time pass, in which case it becomes a Reading.
 */
#include "SessionFile.h"

#include "LineReader.h"
#include "uGlobFunc.h"

#include <QDateTime>

#include <algorithm>

namespace oxr {

namespace {

// Exactly n characters, all digits; a shorter or longer text fails.
bool digits(const QString& s, int n) {
    return s.size() == n && std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); });
}

}  // namespace

TSessionFile::TSessionFile(QIODevice& device) : lines_(std::make_unique<TLineReader>(device)) {}

TSessionFile::~TSessionFile() = default;

bool TSessionFile::Failed() const {
    return lines_->Failed();
}

bool TSessionFile::Next(TSessionRecord& r) {
    QByteArray bytes;
    while (lines_->Next(bytes)) {
        const QString line = QString::fromLatin1(bytes).trimmed();
        if (line.isEmpty()) continue;
        if (!started_) {
            started_ = true;
            compatible_ = line == QLatin1String(kDataMarsHeader);
            if (!compatible_) return false;
            continue;
        }
        if (!compatible_) return false;
        if (line == QLatin1String(kDataMarsHeader)) continue;  // a further session in the same file
        r = TSessionRecord{};
        r.line = lines_->LineNo();
        r.text = line;
        const QStringList f = SetSourceString(line);
        QString tag = f.value(2);
        tag.remove(u' ');
        // Spaces are removed first, so a tag printed in groups still gives one run of digits. The
        // 15 characters are taken from the first "555", wherever it stands.
        const qsizetype at = tag.indexOf(QStringLiteral("555"));
        if (at < 0) return true;  // Foreign
        tag = tag.mid(at, 15);
        r.kind = TSessionRecord::Kind::Refused;
        if (!digits(tag, 15)) {
            r.reason = QStringLiteral("the tag has no 15 digits from \"555\"");
            return true;
        }
        const QString date = f.value(0).trimmed(), time = f.value(1).trimmed();
        // The date is reordered from DDMMYYYY to YYYY/MM/DD and the time gets colons, with two
        // spaces between them. The parse below rejects, for instance, a month of 13.
        const QString readTime = date.mid(4, 4) + u'/' + date.mid(2, 2) + u'/' + date.left(2) +
                                 QStringLiteral("  ") + time.left(2) + u':' + time.mid(2, 2) + u':' +
                                 time.mid(4, 2);
        if (!digits(date, 8) || !digits(time, 6) ||
            !QDateTime::fromString(readTime, QStringLiteral("yyyy/MM/dd  HH:mm:ss")).isValid()) {
            r.reason = QStringLiteral("the date or time is not valid (DDMMYYYY, HHMMSS)");
            return true;
        }
        r.kind = TSessionRecord::Kind::Reading;
        r.number = tag;
        r.readTime = readTime;
        return true;
    }
    return false;
}

}  // namespace oxr
