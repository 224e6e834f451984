// The DataMars reader's session files as a format: each data line a reading,
// a refusal or another country's animal, with its line number; what the
// number means to the register is the import's and is tested there.
#include "SessionFile.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace oxr;

namespace {

// "line:kind:number|readTime" or "line:kind:reason".
QStringList recordsOf(QByteArray bytes, bool* compatible = nullptr) {
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    TSessionFile f(b);
    QStringList out;
    TSessionRecord r;
    while (f.Next(r)) {
        const QString n = QString::number(r.line);
        switch (r.kind) {
            case TSessionRecord::Kind::Reading:
                out << n + ":reading:" + r.number + u'|' + r.readTime;
                break;
            case TSessionRecord::Kind::Refused:
                out << n + ":refused:" + r.reason;
                break;
            case TSessionRecord::Kind::Foreign:
                out << n + ":foreign:" + r.text;
                break;
        }
    }
    if (compatible) *compatible = f.Compatible();
    return out;
}

TEST(SessionFile, EachLineIsAReadingARefusalOrAnotherCountrys) {
    const QByteArray file =
        "\r\n"
        "DATE,TIME,TAG\r\n"
        "01032011,142530,555 0000 12345678\r\n"      // 3
        "  31122010 , 000001 ,999 555000 012345678 \r\n"  // 4: trimmed, a reader's country code in front
        "01032011,142530,826 000012345678\r\n"       // 5
        "01032011,142530\r\n"                        // 6: no tag field
        "DATE,TIME,TAG\n"                            // a further session
        "01032011,142530,555 00001234\n"             // 8
        "32012011,142530,555 000012345678\n"         // 9
        "01032011,1425,555 000012345678\n"           // 10
        "01/03/2011,142530,555 000012345678";        // 11, no line end
    bool compatible = false;
    EXPECT_EQ(recordsOf(file, &compatible),
              (QStringList{"3:reading:555000012345678|2011/03/01  14:25:30",
                           "4:reading:555000012345678|2010/12/31  00:00:01",
                           "5:foreign:01032011,142530,826 000012345678",
                           "6:foreign:01032011,142530",
                           "8:refused:the tag has no 15 digits from \"555\"",
                           "9:refused:the date or time is not valid (DDMMYYYY, HHMMSS)",
                           "10:refused:the date or time is not valid (DDMMYYYY, HHMMSS)",
                           "11:refused:the date or time is not valid (DDMMYYYY, HHMMSS)"}));
    EXPECT_TRUE(compatible);
}

TEST(SessionFile, AFileNotStartingWithItsFirstLineGivesNothing) {
    for (const QByteArray& bytes :
         {QByteArray("01032011,142530,555 000012345678\r\nDATE,TIME,TAG\r\n"),
          QByteArray("\r\nDATE;TIME;TAG\r\n01032011,142530,555 000012345678\r\n"), QByteArray()}) {
        bool compatible = true;
        EXPECT_TRUE(recordsOf(bytes, &compatible).isEmpty());
        EXPECT_FALSE(compatible);
    }
}

}  // namespace
