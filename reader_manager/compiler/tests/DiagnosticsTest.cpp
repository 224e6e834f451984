// Each snippet must stop the compile with its error number at its line.
#include <gtest/gtest.h>

#include <string>

#include "CompilerErrors.h"
#include "CompilerFixtures.h"

using namespace fixtures;

namespace {

// Concatenates n copies; with a one-line string this adds exactly n lines, which the expected line
// numbers count on.
std::string Repeat(const std::string& line, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += line;
    return out;
}

// Each column line has a distinct name C0, C1, … and the same S type and "&&" mask, so only the
// column count can make a source fail.
std::string Columns(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "C" + std::to_string(i) + ";S;0;1;1;&&;;\n";
    return out;
}

// error holds the positive number; the test compares rc with its negation.
struct Case {
    const char* what;
    std::string source;
    int error;
    int line;
};

const std::string H = Header();                                             // lines 1-10
const std::string HT = H + kTable;                                          // lines 11-13
const std::string HTM = HT + kMacro;                                        // lines 14-23
const std::string HTMN = HTM + kMenu;                                       // lines 24-26
const std::string MacroOpen = "MACRO\nbegin_macro:X\nbegin_action_area\n";  // 14-16 after HT

std::vector<Case> Cases() {
    return {
        // order of sections
        {"header only, END missing", "HEADER\nAPP\n", 21, 2},
        {"header only", H, 24, 10},
        {"TABLE before HEADER", "TABLE\n", 25, 1},
        {"TABLE twice", HT + "TABLE\n", 22, 14},
        {"GLOBAL before TABLE", H + "GLOBAL\nG:1\nEND\nTABLE\n", 28, 14},
        {"MESSAGE before TABLE", H + "MESSAGE\nm:1\nEND\nTABLE\n", 29, 14},
        {"MACRO before TABLE", H + "MACRO\n", 26, 11},
        {"MENU before MACRO", HT + "MENU\n", 27, 14},
        {"START_SCREEN before MENU", HTM + "START_SCREEN\n", 30, 24},
        {"START_SCREEN after WARNING", HTMN + "WARNING\nEND\nSTART_SCREEN\n", 31, 29},
        {"START_SCREEN after WARNING with MENU missing", HTM + "WARNING\nEND\nSTART_SCREEN\n", 30, 26},
        {"GSM after WARNING", HTMN + "WARNING\nEND\nGSM\n", 31, 29},
        {"LOG without LOG_true", HT + "LOG\n", 39, 14},
        {"MACRO with LOG_true and no LOG", Header(true) + kTable + "MACRO\n", 41, 14},
        {"PRINT after MACRO", HTM + "PRINT\n", 26, 24},
        {"PRINT before TABLE", H + "PRINT\n", 40, 11},
        {"GL_file and a GLOBAL section", Header(false, "GL_file\n") + kTable + "GLOBAL\n", 47, 15},
        {"KEYBOARD before TABLE", H + "KEYBOARD\n", 26, 11},
        {"text outside any section", H + "stray\n", 21, 11},
        {"no MENU", HTM, 24, 23},
        // HEADER
        {"15th header line",
         Header(false, "BT_true\nNO_true\nGL_section\nanimal_true\nSM_true\nSYNC_true\nrs_9600\n"), 15, 16},
        {"unknown option", Header(false, "FOO_true\n"), 1, 10},
        {"bad LOG line", "HEADER\nA\nB\nC\nD\nE\n;\nLOG_maybe\n", 1, 8},
        // Named by the header's END, where the missing line belongs.
        {"column with a short header", "HEADER\nA\nB\nC\nD\nE\n;\nEND\nTABLE\nEID;A;1;1;1;####;;\n", 15, 8},
        {"column with a short header not closed", "HEADER\nA\nB\nC\nD\nE\nTABLE\nEID;A;1;1;1;####;;\n", 15,
         7},
        // names and columns
        {"name with a dot", H + "TABLE\nA.B;A;1;1;1;####;;\n", 45, 12},
        {"name starting with a digit", H + "TABLE\n1ST;A;1;1;1;####;;\n", 65, 12},
        {"type letter X", H + "TABLE\nEID;X;1;1;1;####;;\n", 46, 12},
        {"six separators", H + "TABLE\nEID;A;1;1;1;####;\n", 19, 12},
        {"index 3", H + "TABLE\nEID;A;3;1;1;####;;\n", 1, 12},
        {"46 columns", H + "TABLE\n" + Columns(46) + "END\n" + kMacro + kMenu, 34, 71},
        {"101 globals", HT + "GLOBAL\n" + Repeat("g:1\n", 101) + "END\n" + kMacro + kMenu, 32, 129},
        {"101 messages", HT + "MESSAGE\n" + Repeat("m:1\n", 101) + "END\n" + kMacro + kMenu, 33, 129},
        // masks and choices
        {"F mask with #", H + "TABLE\nW;F;0;1;1;####;;\n", 60, 12},
        {"F mask with two points", H + "TABLE\nW;F;0;1;1;00.00.0;;\n", 61, 12},
        {"F mask ending in the point", H + "TABLE\nW;F;0;1;1;0000.;;\n", 61, 12},
        {"F mask with 8 positions", H + "TABLE\nW;F;0;1;1;0000.0000;;\n", 62, 12},
        {"S mask with 24 positions", H + "TABLE\nN;S;0;1;1;" + std::string(24, '&') + ";;\n", 4, 12},
        {"mask of 26 characters", H + "TABLE\nN;A;0;1;1;" + std::string(26, '#') + ";;\n", 4, 12},
        {"21 choices", H + "TABLE\nC;O;0;1;0;a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u;;\n", 13, 12},
        {"choice of 12 characters", H + "TABLE\nC;O;0;1;0;ABCDEFGHIJKL;;\n", 14, 12},
        // menus
        {"menu naming no macro", HTM + "MENU\nM0:NOPE\nEND\n", 10, 25},
        {"menu number not decimal", HTM + "MENU\nMx:NEW_REC\n", 5, 25},
        {"menu braces unbalanced", HTM + "MENU\nM0:{A,M1};{B,M2\n", 3, 25},
        {"menu entry of 19 characters", HTM + "MENU\nM0:{ABCDEFGHIJKLMN,M1}\n", 3, 25},
        {"menu entry of 4 characters", HTM + "MENU\nM0:{,M}\n", 3, 25},
        {"menu target without number", HTM + "MENU\nM0:{Go,Mx}\n", 5, 25},
        {"menu of a missing menu", HTM + "MENU\nM0:{Go,M7}\nEND\n", 48, 26},
        {"menu number twice", HTM + "MENU\nM0:NEW_REC\nM0:NEW_REC\n", 48, 26},
        // warnings
        {"unknown warning", HTMN + "WARNING\nw_FOO:x\n", 12, 28},
        {"warning without colon", HTMN + "WARNING\nw_WAIT\n", 12, 28},
        // keyboard
        {"key bound twice", HT + "KEYBOARD\nEnter,Short,,,,,,\nEnter,Short,Next_Screen,,,,,\n", 79, 16},
        {"unknown key word", HT + "KEYBOARD\nEnter,Short,Jump,,,,,\n", 3, 15},
        {"screen action without element", HT + "KEYBOARD\nEnter,Short,Back_To_Menu,Select,,,,\n", 80, 15},
        {"Enter_Edit with Jump_Icon", HT + "KEYBOARD\nEnter,Short,Enter_Edit,Jump_Icon,,,,\n", 80, 15},
        {"field action without Exit_Edit", HT + "KEYBOARD\nEnter,Long,,,Next_Char,Confirm,,\n", 80, 15},
        {"seven fields", HT + "KEYBOARD\nEnter,Long,,,,,\n", 80, 15},
        // macros
        {"macro without control area",
         HT + "MACRO\nbegin_macro:X\nbegin_action_area\nend_action_area\nbegin_screen\nend_screen\nend_"
              "macro\n",
         78, 20},
        {"macro without screen",
         HT + "MACRO\nbegin_macro:X\nbegin_action_area\nend_action_area\nbegin_control_area\nend_control_"
              "area\nend_macro\n",
         78, 20},
        {"area inside an area", HT + MacroOpen + "begin_screen\n", 3, 17},
        {"END inside a macro", HT + "MACRO\nbegin_macro:X\nEND\n", 78, 16},
        {"two reading statements", HT + MacroOpen + "ReadNew(EID)\nReadNew(EID)\n", 50, 18},
        {"Read after ReadSeek", HT + MacroOpen + "ReadSeek(EID)\nRead\n", 50, 18},
        {"EditReadField after ReadNew",
         HT + MacroOpen + "ReadNew(EID)\nend_action_area\nbegin_screen\nEditReadField(1,1,1,EID)\n", 50, 20},
        {"fifth Join", HT + MacroOpen + Repeat("Join(EID,EID)\n", 5), 59, 21},
        {"Copy in the action area", HT + MacroOpen + "Copy(table)\n", 49, 17},
        {"statement outside an area", HT + "MACRO\nbegin_macro:X\nReadNew(EID)\n", 49, 16},
        // the reader splits parameters at every comma, quoted or not
        {"comma inside quoted text",
         HT + MacroOpen + "end_action_area\nbegin_screen\nPrintText(0,0,1,\"a,b\")\n", 2, 19},
        {"comma inside quoted text, open parameter count",
         HT + MacroOpen + "end_action_area\nbegin_screen\nPrintExp(0,0,1,\"a,b\")\n", 2, 19},
        {"comma inside quoted text of a nested call", HT + MacroOpen + "FillExp(EID,sum(\"a,b\"))\n", 2, 17},
        {"13 screens",
         HT + "MACRO\nbegin_macro:X\n" + Repeat("begin_screen\nend_screen\n", 12) + "begin_screen\n", 77, 40},
        {"unqualified column with LOG",
         Header(true) + kTable +
             "LOG\nL1;S;0;1;1;&&&;;\nEND\nMACRO\nbegin_macro:X\nbegin_action_area\n"
             "end_action_area\nbegin_screen\nPrintField(35,12,3,EID)\n",
         3, 22},
        // start screen, printouts, SMS
        {"EditMaskedField on the start screen",
         HTMN + "START_SCREEN\nbegin_screen\nEditMaskedField(1,1,1,EID)\n", 11, 29},
        {"comma inside quoted text on the start screen",
         HTMN + "START_SCREEN\nbegin_screen\nPrintText(0,0,0,\"a,b\")\n", 2, 29},
        {"statement outside the start screen", HTMN + "START_SCREEN\nPrintText(0,0,0,\"A\")\n", 11, 28},
        {"printout name of 21", HT + "PRINT\nbegin_printout:ABCDEFGHIJKLMNOPQRSTU\n", 83, 15},
        {"printout twice", HT + "PRINT\nbegin_printout:P\nend_printout\nbegin_printout:P\n", 81, 17},
        {"21 printouts",
         HT + "PRINT\n" +
             [] {
                 std::string s;
                 for (int i = 0; i < 21; ++i)
                     s += "begin_printout:P" + std::to_string(i) + "\nend_printout\n";
                 return s;
             }(),
         82, 55},
        {"printout global that does not exist", HT + "PRINT\nbegin_printout:P\nTotal [gl.0]\n", 84, 16},
        {"printout control name unknown", HT + "PRINT\nbegin_printout:P\n<BOO>\n", 85, 16},
        {"SMS label of 13", HT + "GSM\nABCDEFGHIJKLM:hi\n", 57, 15},
        {"SMS label twice", HT + "GSM\nA:hi\nA:ho\n", 71, 16},
        {"SMS empty", HT + "GSM\nA:\n", 74, 15},
        {"SMS unknown column", HT + "GSM\nA:tag #(NOPE)\n", 7, 15},
        {"SMS over 999", HT + "GSM\nA:" + std::string(992, 'x') + "#(EID)\n", 70, 15},
        {"51 SMS",
         HT + "GSM\n" +
             [] {
                 std::string s;
                 for (int i = 0; i < 51; ++i) s += "S" + std::to_string(i) + ":x\n";
                 return s;
             }(),
         72, 65},
    };
}

}  // namespace

// Every case runs even after a failure, and the what text names the failing case in the output;
// Compile also finishes the image, so errors raised by FinishImage are caught here too.
TEST(CompilerDiagnostics, EachSnippetStopsWithItsErrorAndLine) {
    for (const Case& c : Cases()) {
        const Result r = Compile(c.source);
        EXPECT_EQ(r.rc, -c.error) << c.what;
        EXPECT_EQ(r.line, c.line) << c.what;
    }
}

TEST(CompilerDiagnostics, AcceptedVariantsOfTheCheckedForms) {
    // Each variant sits just inside a limit that Cases refuses: 45 columns against 46, 100 globals
    // against 101, six header options against seven, and a menu entry of 18 characters,
    // "{ABCDEFGHIJKLM,M1}", against 19. Header().substr(7) removes "HEADER\n", which is 7
    // characters, so the line with blanks and tabs replaces it.
    const std::vector<std::pair<const char*, std::string>> ok = {
        {"F mask with the decimal point", H + "TABLE\nW;F;0;1;1;0000.00;;\nEND\n" + kMacro + kMenu},
        {"20 choices of 11", H + "TABLE\nC;O;0;1;0;" +
                                 [] {
                                     // Builds "aaaaaaaaaaa,bbbbbbbbbbb,…", twenty choices of
                                     // eleven letters each, with commas only between choices.
                                     std::string s;
                                     for (int i = 0; i < 20; ++i)
                                         s += (i ? "," : "") + std::string(11, 'a' + i);
                                     return s;
                                 }() +
                                 ";;\nEND\n" + kMacro + kMenu},
        {"45 columns", H + "TABLE\n" + Columns(45) + "END\n" + kMacro + kMenu},
        {"100 globals and messages", HT + "GLOBAL\n" + Repeat("g:1\n", 100) + "END\nMESSAGE\n" +
                                         Repeat("m:1\n", 100) + "END\n" + kMacro + kMenu},
        {"14 header lines", Header(false, "BT_true\nNO_true\nGL_section\nanimal_true\nSM_true\nSYNC_true\n") +
                                kTable + kMacro + kMenu},
        {"menu entry of 18", HTM + "MENU\nM0:{ABCDEFGHIJKLM,M1}\nM1:NEW_REC\nEND\n"},
        {"table-qualified column with LOG",
         Header(true) + kTable +
             "LOG\nL1;S;0;1;1;&&&;;\nEND\nMACRO\nbegin_macro:X\nbegin_action_area\n"
             "end_action_area\nbegin_screen\nPrintField(35,12,3,table.EID)\nPrintField(1,1,1,log.L1)\nend_"
             "screen\n"
             "begin_control_area\nCopy(log)\nend_control_area\nend_macro\nEND\nMENU\nM0:X\nEND\n"},
        {"comments, blanks and tabs",
         "// c\n\n\t HEADER \t\n" + Header().substr(7) + kTable + kMacro + kMenu},
        {"4 Joins", HT + MacroOpen + Repeat("Join(EID,EID)\n", 4) +
                        "end_action_area\nbegin_screen\nend_screen\nbegin_control_area\nend_control_"
                        "area\nend_macro\nEND\n"
                        "MENU\nM0:X\nEND\n"},
        {"nested call and a bracket inside quoted text",
         HT + MacroOpen +
             "FillExp(EID,global(FILTER))\nend_action_area\nbegin_screen\nPrintText(0,0,1,\"b(c)\")\n"
             "end_screen\nbegin_control_area\nend_control_area\nend_macro\nEND\nMENU\nM0:X\nEND\n"},
    };
    // The line is printed as well, so a wrongly refused variant shows where the compiler stopped.
    for (const auto& [what, source] : ok) {
        const Result r = Compile(source);
        EXPECT_EQ(r.rc, 0) << what << " at line " << r.line;
    }
}

TEST(CompilerDiagnostics, ReportLinesAndMessages) {
    // The number appears once as positive before the text and once as negative after it, followed
    // by the line and a closing line, all with CRLF endings.
    EXPECT_EQ(rdx::FormatCompileErrorReport(-3, 12),
              "\r\nERROR: 3 syntax error in expression-3 at line:12\r\n"
              "Compilation failed. No data will be send.\r\n");
    EXPECT_EQ(rdx::CompilerErrorMessage(50),
              "Multiply Read-function declaration in Macro, refer manual for more detailed inforamtion");
    EXPECT_EQ(rdx::CompilerErrorMessage(21), "Missing or outsize END declaration");
    // Numbers without an entry, inside the table or past it, give an empty text.
    EXPECT_EQ(rdx::CompilerErrorMessage(20), "");
    EXPECT_EQ(rdx::CompilerErrorMessage(99), "");
    EXPECT_EQ(rdx::CompilerErrorMessage(85), "Syntax error in expression.");
    EXPECT_EQ(rdx::CompilerErrorMessage(rdx::kErrParameterCount),
              "not apropriate amount of parameters in function");
    // Numbers without an entry have an empty text; every other number has one.
    for (int n = 0; n < rdx::kErrorTableSize; ++n) {
        const bool none = n == 0 || n == 20 || (n >= 42 && n <= 44) || n >= 86;
        EXPECT_EQ(rdx::CompilerErrorMessage(n).empty(), none) << n;
    }
}
