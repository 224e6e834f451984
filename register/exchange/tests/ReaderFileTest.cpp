// The reader file as a format of its own: records with their line numbers
// out of bytes, and the faults that refuse a file whole, without a database.
#include "ReaderFile.h"
#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace oxr;

namespace {

// Every line of this layout needs three fields, four when it starts with "X".
int layout(const QStringList& f) {
    return f.value(0) == u"X" ? 4 : 3;
}

struct Case {
    const char* name;
    QByteArray bytes;
    bool checked;         // read with the layout
    QStringList records;  // "line:field|field|..." of each record (a closing separator adds no field)
    TReaderFile::Fault fault;
    // 0 when no line is blamed, as for a cut file.
    int faultLine;
};

// Renders a record as Case::records spells it: line number, a colon, then the fields joined by |.
QString recordText(const TReaderRecord& r) {
    return QString::number(r.line) + u':' + r.fields.join(u'|');
}

TEST(ReaderFile, RecordsAndFaultsWithTheirLines) {
    using F = TReaderFile::Fault;
    // Blank lines still count in the line numbers. Each line must end in CR LF and its last field
    // in a separator: a lone LF or no ending at the end counts as cut, though Next still returns
    // what it can read. A cut last line is reported instead of an earlier incomplete one, with no
    // line. Without a layout, LF endings and short lines pass and empty lines are skipped.
    const std::vector<Case> cases = {
        {"sound, a blank line between", "A;1;x;\r\n  \r\nB;2;y;\r\n", true, {"1:A|1|x", "3:B|2|y"}, F::None, 0},
        {"comma separated", "A,\"1,5\",x,\r\n", true, {"1:A|1,5|x"}, F::None, 0},
        {"empty", "", true, {}, F::None, 0},
        {"last line cut", "A;1;x;\r\nB;2", true, {"1:A|1|x"}, F::Cut, 0},
        {"last line ended by LF alone", "A;1;x;\r\nB;2;y;\n", true, {"1:A|1|x", "2:B|2|y"}, F::Cut, 0},
        {"a blank last line without CR LF", "A;1;x;\r\n \n", true, {"1:A|1|x"}, F::Cut, 0},
        {"short of the layout", "A;1;x;\r\nX;1;x;\r\nB;2;y;\r\n", true, {"1:A|1|x"}, F::Incomplete, 2},
        {"not ended by its separator", "A;1;x;\r\nB;2;y\r\n", true, {"1:A|1|x"}, F::Incomplete, 2},
        {"a cut last line outweighs an incomplete line", "A;1;\r\nB;2;y;", true, {}, F::Cut, 0},
        {"spreadsheet lines: nothing checked", "A,1\nB\r\n\nC,3", false, {"1:A|1", "2:B", "4:C|3"}, F::None, 0},
    };
    test::TempFolder tmp;
    for (const Case& c : cases) {
        const QString path = tmp.write("RDX.$$$$", c.bytes);
        // An empty TReaderLayout checks no field counts.
        TReaderFile file(path, c.checked ? TReaderLayout(layout) : TReaderLayout{});
        const bool sound = file.Check();
        EXPECT_EQ(sound, c.fault == F::None) << c.name;
        EXPECT_EQ(file.LastFault(), c.fault) << c.name;
        EXPECT_EQ(file.FaultLine(), c.faultLine) << c.name;
        // The records up to the fault, read again.
        QStringList got;
        // A second reader opens the file afresh, so Next runs apart from the Check above.
        TReaderFile again(path, c.checked ? TReaderLayout(layout) : TReaderLayout{});
        TReaderRecord r;
        if (again.Open()) {
            while (again.Next(r)) got << recordText(r);
        }
        EXPECT_EQ(got, c.records) << c.name;
        if (sound) {
            EXPECT_EQ(file.Records(), c.records.size()) << c.name;
        }
    }
}

TEST(ReaderFile, TheMessageOfEachFault) {
    test::TempFolder tmp;
    const QString path = tmp.file("RDX.$$$$");
    // The path names a file that was never written.
    TReaderFile missing(path, layout);
    EXPECT_FALSE(missing.Check());
    EXPECT_EQ(missing.Error(), "The reader file " + path + " cannot be read!");
    // A text given to Error has its %1 replaced by the path.
    EXPECT_EQ(missing.Error("The file %1 cannot be read!"), "The file " + path + " cannot be read!");

    tmp.write("RDX.$$$$", "A;1;x;\r\nB;2");
    TReaderFile cut(path, layout);
    EXPECT_FALSE(cut.Check());
    EXPECT_EQ(cut.Error(),
              "The reader file " + path + " is incomplete: its last line is cut off. Nothing was imported.");

    tmp.write("RDX.$$$$", "A;1;x;\r\nB;2;\r\n");
    TReaderFile incomplete(path, layout);
    EXPECT_FALSE(incomplete.Check());
    EXPECT_EQ(incomplete.Error(),
              "Line 2 of the reader file " + path + " is incomplete: \"B;2;\". Nothing was imported.");

    // A file that changes after its check is not read again.
    tmp.write("RDX.$$$$", "A;1;x;\r\n");
    TReaderFile changed(path, layout);
    ASSERT_TRUE(changed.Check());
    // Rewritten after Check, so Open refuses it with Fault::Changed instead of reading the new
    // lines.
    tmp.write("RDX.$$$$", "A;1;x;\r\nB;2;y;\r\n");
    EXPECT_FALSE(changed.Open());
    EXPECT_EQ(changed.LastFault(), TReaderFile::Fault::Changed);
    EXPECT_EQ(changed.Error(),
              "The reader file " + path + " changed while it was imported. Nothing was imported.");
}

TEST(ReaderFile, TagsTimesAndWeightsAsRead) {
    struct TagCase {
        const char* field;
        const char* tag;
    };
    // Tags are trimmed, lose their leading zeros and are padded back to at least eight digits; a
    // tag of only zeros, or none, becomes empty.
    for (const TagCase& c : std::vector<TagCase>{{" 012345678 ", "12345678"},
                                                 {"1234", "00001234"},
                                                 {"123456789", "123456789"},
                                                 {"000000000", ""},
                                                 {"", ""}})
        EXPECT_EQ(NormaliseReaderTag(c.field), c.tag) << c.field;
    // A missing time means midnight and seconds are accepted; an impossible day or hour gives an
    // invalid date-time.
    EXPECT_EQ(ReadDateTime("14/03/2026", "08:01"), QDateTime(QDate(2026, 3, 14), QTime(8, 1)));
    EXPECT_EQ(ReadDateTime("14/03/2026", ""), QDateTime(QDate(2026, 3, 14), QTime(0, 0)));
    EXPECT_FALSE(ReadDateTime("32/03/2026", "08:00:00").isValid());
    EXPECT_FALSE(ReadDateTime("14/03/2026", "25:00").isValid());
    // Weights are cut to whole units, 412.5 giving 412; text and 1e30 give 0.
    EXPECT_EQ(ReadWeight(" 412.5 "), 412);
    EXPECT_EQ(ReadWeight("heavy"), 0);
    EXPECT_EQ(ReadWeight("1e30"), 0);
}

}  // namespace
