// Program texts against golden files written by hand, one of each kind, and
// the lists, notes and records that shape them.
#include <gtest/gtest.h>

#include <QFile>

#include "ReaderDatabase.h"
#include "ReaderPrograms.h"

using namespace oxr;

namespace {

// Golden reads a file from the source tree's golden folder as Latin-1 and splits it at line feeds.
// If the open fails, the read is empty, the list ends up with no lines, and the size check in
// ExpectLines fails.
QStringList Golden(const QString& name) {
    QFile f(QStringLiteral(OXR_SOURCE_DIR_DEFAULT "/register/reader/tests/golden/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    QStringList lines = QString::fromLatin1(f.readAll()).split(u'\n');
    // Because the file ends with a line feed, the split leaves one empty string after the last
    // line; dropping it keeps the counts comparable.
    lines.removeLast();  // after the last line end
    return lines;
}

// ASSERT_EQ returns from this function at the first line that differs and reports it counted from
// 1. So the size check runs only when every shared line matches, and it then catches lines that
// are missing or extra.
void ExpectLines(const QStringList& actual, const QStringList& expected) {
    for (int i = 0; i < std::min(actual.size(), expected.size()); ++i)
        ASSERT_EQ(actual[i].toStdString(), expected[i].toStdString()) << "line " << i + 1;
    EXPECT_EQ(actual.size(), expected.size());
}

}  // namespace

// Each observation mode (Basic, Kcr, Extended) is checked against its own golden text, together
// with the notes that mode and its lists produce.
TEST(ReaderProgramText, ObservationProgramsMatchTheirGoldenTexts) {
    TObservationProgramInput basic;
    basic.mode = TObservationMode::Basic;
    basic.fastPrep = true;
    basic.switches.scale = true;
    basic.classes = {"COWS", "HEIFERS", "BULLS"};
    basic.keepers = {"K1", "K2", " K1 "};  // a keeper met twice is listed once
    basic.brands = {"SB1", "SB2"};
    basic.herds = {"NORTH", "SOUTH"};
    basic.establishment = "E1234";
    basic.version = "2.0.0.0";
    TReaderProgram p = ObservationProgram(basic);
    ExpectLines(p.lines, Golden("observation_basic.txt"));
    // With fastPrep the choice fields get "Fast Key" notes. Several keepers add the
    // multiple-keeper notes, and two different brands add the stockbrand notes.
    EXPECT_EQ(
        p.notes,
        QStringList({"Fast Key selection will be enabled for Field Class",
                     "Selection of multiple Livestock Keepers will be possible. This will be based on "
                     "the KEY's only",
                     "Ensure that you memorise the Livestock Keeper Keys",
                     "Fast Key selection will be enabled for Field Livestock Keeper",
                     "Selection of multiple Stockbrands will be possible.",
                     "Ensure to select a SB on the second screen when reading the first animal in a group",
                     "Fast Key selection will be enabled for Field Stockbrand"}));

    TObservationProgramInput kcr;
    kcr.mode = TObservationMode::Kcr;
    kcr.classes = {"COWS", "HEIFERS"};
    kcr.keepers = {"K1"};
    kcr.brands = {"SB1"};
    kcr.herds = {"NORTH"};
    kcr.establishment = "E1234";
    kcr.version = "2.0.0.0";
    p = ObservationProgram(kcr);
    ExpectLines(p.lines, Golden("observation_kcr.txt"));
    // A Kcr program with one keeper, one brand and one herd gets no notes at all, even with two
    // classes.
    EXPECT_TRUE(p.notes.isEmpty());

    TObservationProgramInput ext;
    ext.mode = TObservationMode::Extended;
    ext.nineDigit = true;
    ext.switches.btSend = true;
    ext.classes = {"COWS"};
    ext.keepers = {"K1", "K2"};
    // These two equal brands draw no stockbrand note, unlike the two different brands of the basic
    // program.
    ext.brands = {"SB1", "SB1"};
    ext.herds = {"NORTH"};
    ext.establishment = "E1234";
    ext.history = true;
    ext.version = "2.0.0.0";
    p = ObservationProgram(ext);
    ExpectLines(p.lines, Golden("observation_extended.txt"));
    // Without fastPrep the notes say "Menu selection" where the basic program says "Fast Key
    // selection".
    EXPECT_EQ(p.notes,
              QStringList({"Menu selection will be enabled for Field Class",
                           "Selection of multiple Livestock Keepers will be possible. This will be based on "
                           "the KEY's only",
                           "Ensure that you memorise the Livestock Keeper Keys",
                           "Menu selection will be enabled for Field Livestock Keeper"}));
}

TEST(ReaderProgramText, RegisterProgramsMatchTheirGoldenTexts) {
    TDepartureProgramInput d;
    d.version = "2.0.0.0";
    // The second register's herd is excluded: the third becomes "2:".
    d.permits = DeparturePermits({{"P100", "H1"}, {"P200", "H2"}, {"P300", "H3"}}, {"H2X", "H9"});
    TReaderProgram p = DepartureProgram(d);
    ExpectLines(p.lines, Golden("departure.txt"));
    EXPECT_TRUE(p.notes.isEmpty());

    TArrivalProgramInput a;
    a.version = "2.0.0.0";
    a.fastPrep = true;
    a.switches = {true, true};
    a.classes = {"COWS", "HEIFERS"};
    a.herds = {"NORTH CAMP 1", "SOUTH"};
    // A register of another establishment keeps its number.
    a.permits = ArrivalPermits({{"A1", "", true}, {"A2", "", false}, {"A3", "", true}});
    p = ArrivalProgram(a);
    ExpectLines(p.lines, Golden("arrival.txt"));
    // Only the class and herd fields get notes here, and fastPrep makes both of them Fast Key
    // fields.
    EXPECT_EQ(p.notes, QStringList({"Fast Key selection will be enabled for Field Class",
                                    "Fast Key selection will be enabled for Field Herd"}));
}

TEST(ReaderProgramText, ListsAreCutToWhatTheReaderTakesWithANote) {
    TObservationProgramInput in;
    in.fastPrep = true;
    // Eleven classes, CLASSNAME01X to CLASSNAME11X. Every one is kept but cut to ten characters,
    // so the CLASS line lists nine "CLASSNAME0" and two "CLASSNAME1". At this count the class
    // field becomes a menu (EditChoiceField) despite fastPrep.
    for (int i = 1; i <= 11; ++i) in.classes << QStringLiteral("CLASSNAME%1X").arg(i, 2, 10, QChar(u'0'));
    // There are 120 herds; only the first 98 fit, which is why the note below counts 22 left out.
    for (int i = 1; i <= 120; ++i) in.herds << QStringLiteral("HERD NAME NUMBER %1").arg(i);
    in.keepers = {"KEEPER-KEY-LONG", "K2"};
    // The brand "STOCKBRAND1" is cut to the nine characters "STOCKBRAN". In "SB;2" the semicolon,
    // which separates the fields of the line, becomes a space.
    in.brands = {"STOCKBRAND1", "SB;2"};
    in.version = "2.0.0.0\r\nSTATIC";
    const TReaderProgram p = ObservationProgram(in);
    EXPECT_TRUE(p.lines.contains(
        "  CLASS;O;0;1;0;" +
        QStringList({"CLASSNAME0", "CLASSNAME0", "CLASSNAME0", "CLASSNAME0", "CLASSNAME0", "CLASSNAME0",
                     "CLASSNAME0", "CLASSNAME0", "CLASSNAME0", "CLASSNAME1", "CLASSNAME1"})
            .join(u',') +
        ";;"));
    EXPECT_TRUE(p.lines.contains("   EditChoiceField(35,25,1,CLASS)"));
    // A key the LSK field cannot hold whole is left out: a cut key would match no keeper.
    EXPECT_TRUE(p.lines.contains("  LSK;S;0;0;1;&&&&&&&&&&;K2;"));
    EXPECT_TRUE(p.lines.contains("  SB;O;0;1;0;STOCKBRAN,SB 2;;"));
    EXPECT_TRUE(p.lines.contains("  OBSERVE BASIC 2.0.0.0  STATIC"));
    const qsizetype global = p.lines.indexOf("GLOBAL");
    // A herd line is its number, a colon and the name, cut to 16 characters in all: "1:HERD NAME
    // NUMB" and "98:HERD NAME NUM" are both 16.
    EXPECT_EQ(p.lines[global + 1], "1:HERD NAME NUMB");
    EXPECT_EQ(p.lines[global + 98], "98:HERD NAME NUM");
    EXPECT_EQ(p.lines[global + 99], "END");
    EXPECT_TRUE(p.notes.contains("Menu selection will be enabled for Field Class"));
    EXPECT_TRUE(p.notes.contains(
        "These Livestock Keeper Keys cannot be written on the reader and were left out: KEEPER-KEY-LONG"));
    EXPECT_TRUE(p.notes.contains("The reader takes the first 98 OXR Herds; 22 further herds were left out."));

    // 150 permits, one too long for its entry: 99 taken and numbered without
    // a gap, the rest named.
    QList<TPermitEntry> permits;
    // Entry 5 fits exactly. Entry 6 is "6:" plus 15 characters, 17 in all, so it is dropped and P7
    // moves up to number 6. The 99 slots then end at P100, and 150 − 1 − 99 = 50 permits are left
    // out.
    for (int i = 1; i <= 150; ++i) permits << TPermitEntry{i, QStringLiteral("P%1").arg(i)};
    permits[4].permit = "PERMIT-1234567";  // "5:" + 14 characters = 16 fits
    permits[5].permit = "PERMIT-12345678";
    TDepartureProgramInput d;
    d.permits = permits;
    const TReaderProgram dp = DepartureProgram(d);
    const qsizetype g = dp.lines.indexOf("GLOBAL");
    EXPECT_EQ(dp.lines[g + 5], "5:PERMIT-1234567");
    EXPECT_EQ(dp.lines[g + 6], "6:P7");
    EXPECT_EQ(dp.lines[g + 99], "99:P100");
    EXPECT_EQ(dp.lines[g + 100], "END");
    EXPECT_EQ(dp.notes,
              QStringList({"These permits are too long for the reader and were left out: PERMIT-12345678",
                           "The reader takes 99 permits; 50 further permits were left out."}));
}

// An extended program without brands still offers the brand field, as an empty Fast Key choice
// rather than printed text.
TEST(ReaderProgramText, ExtendedProgramWithoutABrandOffersTheBrandChoice) {
    TObservationProgramInput in;
    in.mode = TObservationMode::Extended;
    in.fastPrep = true;
    in.classes = {"COW"};
    in.keepers = {"K1"};
    const TReaderProgram p = ObservationProgram(in);
    EXPECT_TRUE(p.lines.contains("  SB;O;0;1;0;;;"));
    EXPECT_TRUE(p.lines.contains("   EditChoiceFast(35,38,1,SB)"));
    EXPECT_FALSE(p.lines.contains("   PrintText(35,38,1,\"\")"));
    EXPECT_TRUE(p.notes.contains("Fast Key selection will be enabled for Field Stockbrand"));
    // Basic keeps one brand or none as text.
    in.mode = TObservationMode::Basic;
    // In Basic mode the SB field is a text field with an empty value.
    EXPECT_TRUE(ObservationProgram(in).lines.contains("  SB;S;0;0;1;&&&&&&&&&&;;"));
}

// ReaderKeeperKey trims surrounding spaces and keeps the case. It returns an empty key for more
// than ten characters ("K123456789" has ten and is kept, "K1234567890" has eleven), for a ';' or
// ',' and for an empty input.
TEST(ReaderProgramText, KeeperKeysAreWrittenWholeOrNotAtAll) {
    const struct {
        const char* key;
        const char* written;
    } cases[] = {{" k100001 ", "k100001"},
                 {"K123456789", "K123456789"},
                 {"K1234567890", ""},
                 {"K1;2", ""},
                 {"K1,2", ""},
                 {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(ReaderKeeperKey(c.key), c.written) << c.key;
}

// AnyNineDigitTag is true when any tag has nine digits, or when its second argument is true even
// if every tag has eight. The EID and RPL masks then take nine characters, and a note explains
// this.
TEST(ReaderProgramText, NineDigitTagsWidenTheTagFieldsWithANote) {
    TObservationProgramInput in;
    in.mode = TObservationMode::Extended;
    in.nineDigitTagWritten = AnyNineDigitTag({"12345678", "123456789"}, false);
    ASSERT_TRUE(in.nineDigitTagWritten);
    EXPECT_FALSE(AnyNineDigitTag({"12345678"}, false));
    EXPECT_TRUE(AnyNineDigitTag({"12345678"}, true));
    const TReaderProgram p = ObservationProgram(in);
    EXPECT_TRUE(p.lines.contains("  EID;A;1;1;1;#########;;"));
    EXPECT_TRUE(p.lines.contains("  RPL;A;1;1;1;#########;;"));
    EXPECT_TRUE(p.notes.contains("The reader holds 9 digit tags, so the tag fields take 9 digits"));
}

// Every line, the last and the empty ones included, ends with CRLF. ReaderSwitches turns
// "kcr_scale" into scale and "BTSEND" into btSend, but "SCALE" does not set scale.
TEST(ReaderProgramText, FileEndsEveryLineWithCrLf) {
    EXPECT_EQ(ProgramText({"HEADER", "", "\tEND"}), QByteArray("HEADER\r\n\r\n\tEND\r\n"));
    EXPECT_EQ(ReaderSwitches({"kcr_scale"}).scale, true);
    EXPECT_EQ(ReaderSwitches({"BTSEND"}).btSend, true);
    EXPECT_EQ(ReaderSwitches({"X", "SCALE"}).scale, false);
}

TEST(ReaderDatabaseText, RecordsCarryExactlyTheTableFields) {
    TRecordOptions o;
    o.nineDigit = true;
    o.establishment = "E1234";
    o.today = QDate(2024, 9, 1);
    // With nineDigit an eight-digit tag is padded to "012345678". The vid "09-0012" is split into
    // "0012" and "09", which go to separate fields. A missing vid leaves both fields empty, and
    // the establishment is filled in for each record.
    EXPECT_EQ(KcrRecordLines({{"12345678", "COWS", QString("09-0012"), "K1", "SB1"},
                              {"123456789", "BULLS", std::nullopt, "K2", "SB2"}},
                             o),
              QStringList({"012345678;*Do not Use*;COWS;;;0012;;09;E1234;K1;SB1",
                           "123456789;*Do not Use*;BULLS;;;;;;E1234;K2;SB2"}));

    TExtendedAnimal a;
    a.tag = "12345678";
    a.herd = "north camp one";
    a.classDesc = "COWS";
    a.vid = "09-0012";
    a.sbCde = "SB1";
    a.birthDate = QDate(2021, 7, 1);
    a.remark = "R";
    a.lskeepKey = "keeperkey1";
    a.damTag = "87654321";
    // Eight weighings on the 3rd of each month from August back to January, weighing 300.5, 290.5
    // and so on down by 10; the third weighing is then set to zero.
    for (int i = 0; i < 8; ++i) a.weighings << TWeighing{QDate(2024, 8 - i, 3), 300.5 - i * 10};
    a.weighings[2].weight = 0;
    o.nineDigit = false;
    // Without history the second field is "*Do not Use*". The birth date is written as dd/MM/yyyy,
    // and the herd is uppercased and cut to the ten characters "NORTH CAMP".
    EXPECT_EQ(
        ExtendedRecordLines({a}, o),
        QStringList("12345678;*Do not Use*;COWS;;;;09-0012;SB1;01/07/2021;;R;NORTH CAMP;;E1234;keeperkey1;"
                    "87654321"));
    // The keeper choice lists the key as stored; one it cannot hold is not written.
    a.lskeepKey = "keeperkey12";
    EXPECT_TRUE(ExtendedRecordLines({a}, o).first().endsWith(";E1234;;87654321"));
    o.history = true;
    o.prepInGroups = true;
    // With history and prepInGroups the second field carries the herd as stored, and six history
    // fields follow. The first is the age, 3 y, 2 m from 1 Jul 2021 to 1 Sep 2024, and the count
    // of eight weighings. Five weighing slots come next, where the zero weight of June is an empty
    // slot; the other weighings do not appear. The keeper key is empty because it is eleven
    // characters.
    EXPECT_EQ(ExtendedRecordLines({a}, o),
              QStringList("12345678;north camp one;COWS;;;;09-0012;SB1;01/07/2021;;R;NORTH CAMP;;E1234;;"
                          "87654321;Age: 3 y, 2 m 8 x Wgh;03 Aug 24 300.5kg;03 Jul 24 290.5kg;;"
                          "03 May 24 270.5kg;03 Apr 24 260.5kg"));

    TExtendedAnimal dam;
    dam.tag = "1";
    dam.calves = {{QDate(2024, 1, 9), "223456789", "F"}, {QDate(), "22345678", "M"}};
    EXPECT_EQ(HistoryFields(dam, o.today),
              QStringList({"Age: ? 2 x Calf", "223456789 Jan 24 F", "22345678 ??? ?? M", "", "", ""}));
}
