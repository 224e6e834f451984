// Statements to bytes: each statement alone in a macro; the macro record is
// action "%", control "$", screens "@" / last "&", each part closed by a zero
// byte and an empty part written as a lone zero byte.
#include <gtest/gtest.h>

#include <string>

#include "CompilerFixtures.h"

using namespace fixtures;
using namespace std::string_literals;

namespace {

// Selects which of the macro's three areas receives the statement.
enum class In { Action, Screen, Control };

// Columns 0..8 and two globals.
const std::string kProgramHead = Header() +
                                 "TABLE\n"
                                 "EID;A;1;1;1;########;;\n"         // 0 A len 8
                                 "HERD;S;0;1;1;&&&&&&&&&&;;\n"      // 1 S len 10
                                 "DOR;D;0;1;1;0000000000;now();\n"  // 2 D
                                 "TOR;T;0;1;1;0000000000;;\n"       // 3 T
                                 "CLASS;O;0;1;0;COW,BULL;;\n"       // 4 O
                                 "MSG;M;0;1;1;##;;\n"               // 5 M
                                 "WGHT;F;0;1;1;0000.00;;\n"         // 6 F
                                 "GL;G;0;1;1;##;;\n"                // 7 G
                                 "RFID;R;1;1;1;#;;\n"               // 8 R
                                 "END\n"
                                 "GLOBAL\n1:A\n2:B\nEND\n";

// The nested conditional picks one of the three strings as the target of the assignment, so only
// that area gets the statement and the others stay empty. extraHead goes between GLOBAL and MACRO,
// for sections such as GSM.
std::string Program(const std::string& statement, In in, const std::string& extraHead = "") {
    std::string action, screen, control;
    (in == In::Action ? action : in == In::Screen ? screen : control) = statement + "\n";
    return kProgramHead + extraHead + "MACRO\nbegin_macro:X\nbegin_action_area\n" + action +
           "end_action_area\nbegin_screen\n" + screen + "end_screen\nbegin_control_area\n" + control +
           "end_control_area\nend_macro\nEND\nMENU\nM0:X\nEND\n";
}

// The image order is action, control, screen, even though the source lists the screen before the
// control area. Example: Read(EID) in the action area gives "1D\0%\0\0$\0\0&\0".
std::string ExpectedMacro(const std::string& record, In in) {
    const std::string empty = "\0"s;
    return (in == In::Action ? record : empty) + "%\0"s + (in == In::Control ? record : empty) + "$\0"s +
           (in == In::Screen ? record : empty) + "&\0"s;
}

// Header word 76 holds the macro's address. Only n bytes are compared, so what follows the record
// is not checked.
std::string MacroRecord(const Result& r, size_t n) {
    const auto& image = r.compiler->image();
    return Bytes(image, U32(image, 76), static_cast<uint32_t>(n));
}

// One statement, the area it goes in, and the bytes it must produce.
struct StatementCase {
    std::string statement;
    In in;
    std::string bytes;  // the statement's record, zero byte included
};

}  // namespace

TEST(CompilerStatements, CompileToTheirRecords) {
    // The cases show field names written as column indexes (EID 0, RFID 8) and table/log as 0/1.
    // G.n becomes xn and V.n becomes yn, quoted text gets v and numbers get w. Some forms also
    // change their arguments, such as the 12 in EditChoiceFast becoming 1. A bare name such as
    // Read gives the same bytes as Read(EID), while Continue and Continue(5) are different
    // statements.
    const std::vector<StatementCase> cases = {
        {"Read(EID)", In::Action, "1D\0"s},
        {"Read", In::Action, "1D\0"s},
        {"ReadNew(EID)", In::Action, "15,0\0"s},
        {"ReadSeek(RFID)", In::Action, "14,8\0"s},
        {"PrintText(0,12,3,\"EID:\")", In::Screen, "00,0,12,3,\"EID:\"\0"s},
        {"PrintText(0,0,1,\"b(c)\")", In::Screen, "00,0,0,1,\"b(c)\"\0"s},
        {"PrintField(35,12,3,EID)", In::Screen, "01,35,12,3,0\0"s},
        {"PrintField(35,12,3,#)", In::Screen, "01,35,12,3,#\0"s},
        {"PrintCountryName(100,0,1,#)", In::Screen, "0F,100,0,1,#\0"s},
        {"PrintAnimalNo(2,10,4,RFID)", In::Screen, "08,2,10,4,8\0"s},
        {"EditMaskedField(35,38,1,HERD)", In::Screen, "1E,35,38,1,1\0"s},
        {"EditMaskedField(35,38,1,MSG)", In::Screen, "1E,35,38,1,5\0"s},
        {"EditChoiceFast(35,25,12,CLASS)", In::Screen, "4D,35,25,1,4\0"s},
        {"EditChoiceField(35,20,1,CLASS)", In::Screen, "22,35,20,1,4\0"s},
        {"EditDateField(35,10,1,DOR)", In::Screen, "2C,35,10,1,2\0"s},
        {"EditTimeField(35,10,1,TOR)", In::Screen, "2D,35,10,1,3\0"s},
        {"EditGlobalField(1,2,3,GL)", In::Screen, "2B,1,2,3,7\0"s},
        {"EditNewField(35,12,3,EID)", In::Screen, "2E,35,12,3,0\0"s},
        {"GllWeight(35,38,1,HERD)", In::Screen, "9D,35,38,1,1\0"s},
        {"TTWeight(1,1,1,HERD)", In::Screen, "9A,1,1,1,1\0"s},
        {"PrintGlobal(0,0,1,1)", In::Screen, "0C,0,0,1,1\0"s},
        {"DrawLine(0,63,127,63)", In::Screen, "0D,0,63,127,63\0"s},
        {"DrawRec(1,2,3,4)", In::Screen, "0E,1,2,3,4\0"s},
        {"SetTime(40,8,2)", In::Screen, "3D,40,8,2\0"s},
        {"SetRSParity(70,50,1)", In::Screen, "98,70,50,1\0"s},
        {"EditAddress(1,2,3)", In::Screen, "E7,1,2,3\0"s},
        {"ChoiceFilter(45,0,3)", In::Screen, "53,45,0,3\0"s},
        {"IconBT(107,0)", In::Screen, "43,107,0\0"s},
        {"IconDelete(28,51,table,0)", In::Screen, "27,28,51,0,0\0"s},
        {"IconConfirm(1,2,log,5)", In::Screen, "30,1,2,1,5\0"s},
        {"IconList(53,51,EID,0)", In::Screen, "24,53,51,0,0\0"s},
        {"DelTable()", In::Screen, "62\0"s},
        {"DelLog", In::Screen, "44\0"s},
        {"TestAntenna", In::Screen, "4E\0"s},
        {"Test", In::Screen, "33\0"s},
        {"Continue", In::Screen, "39\0"s},
        {"Continue(5)", In::Screen, "4A,5\0"s},
        {"Copy(table)", In::Control, "32,0\0"s},
        {"AddRecConf(log)", In::Action, "36,1\0"s},
        {"Empty", In::Action, "38\0"s},
        {"Sorting(EID)", In::Action, "18,0\0"s},
        {"Sorting(*)", In::Action, "18,*\0"s},
        {"SetFilter(HERD)", In::Action, "9F,1\0"s},
        {"SetFilter(HERD,1)", In::Action, "9F,1,1\0"s},
        {"SetFilter(HERD,gl.FILTER)", In::Action, "9F,1,gl.FILTER\0"s},
        {"ShowMessage(MSG)", In::Action, "19,5\0"s},
        {"Paste_p(CLASS)", In::Action, "50,4\0"s},
        {"IncPaste(HERD)", In::Action, "37,1\0"s},
        {"PutGlobal(HERD,G.1)", In::Action, "1B,1,x1\0"s},
        {"Inc(V.4,1)", In::Action, "60,y4,1\0"s},
        {"Beep(G.0[12],2)", In::Action, "35,x0,12,2\0"s},
        {"FillExp(DOR,date())", In::Action, "17,2,6F\0"s},
        {"FillExp(TOR,time())", In::Action, "17,3,70\0"s},
        {"FillExp(HERD,global(FILTER))", In::Action, "17,1,79,FILTER\0"s},
        {"FillExp(HERD,\"AB\")", In::Action, "17,1,vAB\0"s},
        {"FillExp(HERD,12)", In::Action, "17,1,w12\0"s},
        {"FillExp(HERD,\"AB\",EID)", In::Action, "17,1,vAB,0\0"s},
        {"FillExp_p(WGHT,amountRecJoined())", In::Action, "52,6,77\0"s},
        {"CatExpL(HERD,count(EID))", In::Action, "E4,1,71,0\0"s},
        {"PrintExp(100,51,1,count(*))", In::Screen, "02,100,51,1,71,*\0"s},
        {"PrintExp(90,51,1,count(HERD))", In::Screen, "02,90,51,1,71,1\0"s},
        {"PrintExp(46,0,0,count(*),7,8)", In::Screen, "02,46,0,0,71,*,7,8\0"s},
    };
    // ASSERT stops the test at the first statement that does not compile, naming it and the line
    // the compiler stopped at.
    for (const StatementCase& c : cases) {
        const Result r = Compile(Program(c.statement, c.in));
        ASSERT_EQ(r.rc, 0) << c.statement << " at line " << r.line;
        const std::string expected = ExpectedMacro(c.bytes, c.in);
        EXPECT_EQ(MacroRecord(r, expected.size()), expected) << c.statement;
    }
}

// Each int is the error number the compile must return, negated. A 0 means the statement must
// compile.
TEST(CompilerStatements, RefusedWithTheirErrors) {
    const std::vector<std::pair<StatementCase, int>> cases = {
        {{"PrintText(0,12,3)", In::Screen, ""}, 2},
        {{"PrintText(0,12,3,\"a\",1)", In::Screen, ""}, 2},
        {{"PrintText", In::Screen, ""}, 6},
        {{"PrintText(0,12,3,\"a\"", In::Screen, ""}, 6},
        {{"PrintText(0,,3,\"x\")", In::Screen, ""}, 1},
        {{"PrintText(0,1,3,)", In::Screen, ""}, 1},
        {{"PrintText(x,1,3,\"a\")", In::Screen, ""}, 1},
        {{"Copy(table)", In::Action, ""}, 49},
        {{"ReadNew(EID)", In::Screen, ""}, 49},
        {{"PrintText(0,0,1,\"a\")", In::Control, ""}, 49},
        {{"Test1", In::Action, ""}, 49},
        {{"EndIf", In::Screen, ""}, 49},
        {{"NoSuchFunction(1)", In::Action, ""}, 49},
        {{"Copy(other)", In::Control, ""}, 3},
        {{"IconDelete(28,51,tab,0)", In::Screen, ""}, 3},
        {{"EditChoiceField(35,20,1,EID)", In::Screen, ""}, 52},
        {{"EditDateField(35,10,1,HERD)", In::Screen, ""}, 52},
        {{"EditTimeField(35,10,1,DOR)", In::Screen, ""}, 52},
        {{"PrintCountryName(1,1,1,HERD)", In::Screen, ""}, 52},
        {{"ShowMessage(EID)", In::Action, ""}, 52},
        {{"IncPaste(EID)", In::Action, ""}, 52},
        {{"ReadNew(HERD)", In::Action, ""}, 52},
        {{"EditMaskedField(1,1,1,CLASS)", In::Screen, ""}, 52},
        {{"EditGlobalField(1,1,1,HERD)", In::Screen, ""}, 52},
        {{"FillExp(EID,date())", In::Action, ""}, 52},
        {{"FillExp(HERD,amountRecJoined())", In::Action, ""}, 0},  // S allowed
        {{"FillExp(EID,amountRecJoined())", In::Action, ""}, 52},
        {{"FillExp(HERD,nosuch())", In::Action, ""}, 8},
        {{"FillExp(HERD,date)", In::Action, ""}, 7},
        {{"FillExp(12,date())", In::Action, ""}, 9},
        {{"FillExp(HERD,count())", In::Action, ""}, 9},
        {{"FillExp(HERD,\"ABCDEFGHIJK\")", In::Action, ""}, 55},
        {{"FillExp(HERD,12345678901)", In::Action, ""}, 55},
        {{"FillExp(NOPE,date())", In::Action, ""}, 7},
        {{"PrintField(1,1,1,NOPE)", In::Screen, ""}, 7},
        {{"PrintGlobal(0,0,1,2)", In::Screen, ""}, 51},
        {{"PutGlobal(HERD,G.2)", In::Action, ""}, 51},
        {{"Inc(V.3,1)", In::Action, ""}, 51},
        {{"SetFilter(HERD,5)", In::Action, ""}, 51},
        {{"FillExp(HERD,global(2))", In::Action, ""}, 51},
        {{"Beep(G.0[123],1)", In::Action, ""}, 3},
        {{"EditGlobal(1,1,1,0,_x##)", In::Screen, ""}, 16},
        {{"IconSendSMS(1,1,1,HI,0)", In::Screen, ""}, 75},
        {{"WSS(1,2,3,4,5,6,7,8,9,10,11,12)", In::Screen, ""}, 76},
    };
    for (const auto& [c, error] : cases) {
        const Result r = Compile(Program(c.statement, c.in));
        // Only the return code is checked here, not the line it stopped at.
        EXPECT_EQ(r.rc, -error) << c.statement;
    }
}

// IconSendSMS refers to a GSM label, so the GSM section has to come before the macro in the
// source.
TEST(CompilerStatements, SmsLabelsAndSortingFeedLaterStatements) {
    const std::string gsm = "GSM\nHI:tag #(EID) of #(HERD)\nEND\n";
    Result r = Compile(Program("IconSendSMS(1,1,1,HI,0)", In::Screen, gsm));
    ASSERT_EQ(r.rc, 0) << r.line;
    std::string expected = ExpectedMacro("B5,1,1,1,HI,0\0"s, In::Screen);
    EXPECT_EQ(MacroRecord(r, expected.size()), expected);
    // SMS record: label in 12 bytes, the text with column numbers.
    const auto& image = r.compiler->image();
    // Header word 104 points at the SMS records: the label in 12 zero-padded bytes, then the text
    // with column names replaced by their indexes. That is 16 characters plus a zero here, 29
    // bytes in all.
    EXPECT_EQ(Bytes(image, U32(image, 104), 12 + 17), "HI\0\0\0\0\0\0\0\0\0\0tag #(0) of #(1)\0"s);
    // Byte 175 counts the GSM labels; the RemovePinAndSmsCount test shows 2 for two labels.
    EXPECT_EQ(image[175], 1);

    // A label that no GSM line defines is refused.
    EXPECT_EQ(Compile(Program("IconSendSMS(1,1,1,HO,0)", In::Screen, gsm)).rc, -73);

    // Alone, WSS is refused with 76, but a Sorting statement earlier in the same macro lets it
    // compile.
    const std::string withSorting =
        kProgramHead +
        "MACRO\nbegin_macro:X\nbegin_action_area\nSorting(EID)\nend_action_area\nbegin_screen\n"
        "WSS(1,2,3,4,5,6,7,8,9,10,11,12)\nend_screen\nbegin_control_area\nend_control_area\nend_macro\n"
        "END\nMENU\nM0:X\nEND\n";
    r = Compile(withSorting);
    ASSERT_EQ(r.rc, 0) << r.line;
    expected = "18,0\0%\0\0$\0"s + "61,1,2,3,4,5,6,7,8,9,10,11,12\0&\0"s;
    EXPECT_EQ(MacroRecord(r, expected.size()), expected);
}

// With a LOG section, a field must be named as table.X or log.X. Log columns are numbered from 50,
// so L1 is 51 and L2 is 52.
TEST(CompilerStatements, LogColumnsAreQualifiedAndNumberedFrom50) {
    const std::string head = Header(true) +
                             "TABLE\nEID;A;1;1;1;########;;\nEND\n"
                             "LOG\nL0;S;0;1;1;&&&;;\nL1;G;0;1;1;##;;\nL2;A;0;1;1;##;;\nEND\n"
                             "GLOBAL\n1:A\nEND\n";
    auto program = [&](const std::string& action, const std::string& screen) {
        return head + "MACRO\nbegin_macro:X\nbegin_action_area\n" + action +
               "end_action_area\nbegin_screen\n" + screen +
               "end_screen\nbegin_control_area\nend_control_area\nend_macro\nEND\nMENU\nM0:X\nEND\n";
    };
    Result r =
        Compile(program("PutGlobal(log.L1,0)\n", "PrintField(1,2,3,log.L2)\nPrintField(4,5,6,table.EID)\n"));
    ASSERT_EQ(r.rc, 0) << r.line;
    const std::string expected = "1B,51,0\0%\0\0$\0"s + "01,1,2,3,52\0"s + "01,4,5,6,0\0&\0"s;
    EXPECT_EQ(MacroRecord(r, expected.size()), expected);

    EXPECT_EQ(Compile(program("PutGlobal(log.L0,0)\n", "")).rc, -52);
    // An unqualified name is refused once the program has a log, and an unknown prefix such as
    // tab. gets a different error.
    EXPECT_EQ(Compile(program("", "PrintField(1,2,3,EID)\n")).rc, -3);
    EXPECT_EQ(Compile(program("", "PrintField(1,2,3,tab.EID)\n")).rc, -2);
    EXPECT_EQ(Compile(program("", "EditMaskedField(1,2,3,log.L1)\n")).rc, -52);
    // EditWComaField refuses the A-type L2 but accepts the S-type L0.
    EXPECT_EQ(Compile(program("", "EditWComaField(1,2,3,log.L2)\n")).rc, -52);
    EXPECT_EQ(Compile(program("", "EditWComaField(1,2,3,log.L0)\n")).rc, 0);
}

// Printout markup becomes bytes: <STX> is 0x02, <CR><LF> is CR LF and <SP> a space. #(EID) becomes
// #(0), and [gl.1], [ex.date], [gl.FILTER] and [ex.hex4] become [GL1], [EX.1], [GL.99] and
// [EX.54]. Each line ends with a zero byte, and "[END]" closes the printouts. Header word 108
// points at them.
TEST(CompilerStatements, PrintoutTextAndStartScreen) {
    const std::string source = kProgramHead +
                               "PRINT\nbegin_printout:LABEL\n<STX>Tag #(EID) [gl.1] "
                               "[ex.date]<CR><LF>\n[gl.FILTER][ex.hex4]<SP>\nend_printout\nEND\n"
                               "MACRO\nbegin_macro:X\nbegin_action_area\nPrint(LABEL,1,2)\nend_action_"
                               "area\nbegin_screen\nend_screen\n"
                               "begin_control_area\nend_control_area\nend_macro\nEND\nMENU\nM0:X\nEND\n"
                               "START_SCREEN\nbegin_screen\nPrintText(0,0,0,\"HI\")\nend_screen\nbegin_"
                               "screen\nPrintVersion(0,58,0)\nend_screen\nEND\n";
    const Result r = Compile(source);
    ASSERT_EQ(r.rc, 0) << r.line;
    const auto& image = r.compiler->image();
    const std::string printout =
        "LABEL\0"s + "\x02Tag #(0) [GL1] [EX.1]\r\n\0"s + "[GL.99][EX.54] \0"s + "[END]";
    EXPECT_EQ(Bytes(image, U32(image, 108), static_cast<uint32_t>(printout.size())), printout);
    // Print keeps the printout's name as text.
    const std::string macro = "BE,LABEL,1,2\0%\0\0$\0\0&\0"s;
    EXPECT_EQ(MacroRecord(r, macro.size()), macro);
    // Two start screens: the first ends with "@", the last with "&", and header word 92 points at
    // them.
    const std::string start = "00,0,0,0,\"HI\"\0@\0"s + "10,0,58,0\0&\0"s;
    EXPECT_EQ(Bytes(image, U32(image, 92), static_cast<uint32_t>(start.size())), start);
}
