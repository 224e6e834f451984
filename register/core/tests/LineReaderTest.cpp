// Lines out of bytes: how each line ended, CR alone as an end or not, and
// lines that cross the reader's blocks.
#include "LineReader.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace oxr;

namespace {

// "text|end" per line, end one of CRLF, LF, CR, NONE.
QStringList linesOf(const QByteArray& bytes, bool crEndsLine) {
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    TLineReader r(b, crEndsLine);
    QStringList out;
    QByteArray line;
    int n = 0;
    while (r.Next(line)) {
        EXPECT_EQ(r.LineNo(), ++n);
        static const char* const ends[] = {"CRLF", "LF", "CR", "NONE"};
        const QString text = line.size() > 20 ? QStringLiteral("%1x%2").arg(line.size()).arg(line.right(1))
                                              : QString::fromLatin1(line);
        out << text + u'|' + QLatin1String(ends[static_cast<int>(r.LineEnd())]);
    }
    EXPECT_FALSE(r.Failed());
    return out;
}

TEST(LineReader, LinesWithTheirEnds) {
    const QByteArray longLine(65535, 'x');  // its CR is the last byte of the first block
    struct Case {
        const char* name;
        QByteArray bytes;
        bool crEndsLine;
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {"empty", "", false, {}},
        {"mixed ends", "a\r\nb\nc", false, {"a|CRLF", "b|LF", "c|NONE"}},
        {"blank lines", "\r\n\n\r\n", false, {"|CRLF", "|LF", "|CRLF"}},
        {"CR alone stays in the line", "a\rb\r\n", false, {"a\rb|CRLF"}},
        {"CR alone ends a line", "a\rb\r\n", true, {"a|CR", "b|CRLF"}},
        {"CR alone everywhere", "a\rb\rc", true, {"a|CR", "b|CR", "c|NONE"}},
        {"last byte a CR", "a\r", false, {"a\r|NONE"}},
        {"last byte a CR ends the line", "a\r", true, {"a|CRLF"}},
        {"CR LF across blocks", longLine + "\r\ny", true, {"65535xx|CRLF", "y|NONE"}},
        {"CR alone across blocks", longLine + "\ry\r\n", true, {"65535xx|CR", "y|CRLF"}},
        {"a line of several blocks", QByteArray(200000, 'z') + "\r\n", false, {"200000xz|CRLF"}},
    };
    for (const Case& c : cases) EXPECT_EQ(linesOf(c.bytes, c.crEndsLine), c.lines) << c.name;
}

}  // namespace
