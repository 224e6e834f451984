// Golden image of a small complete program; layout rules of the image.
#include <gtest/gtest.h>

#include <string>

#include "CompilerErrors.h"
#include "CompilerFixtures.h"

using namespace fixtures;
using namespace std::string_literals;

namespace {

const std::string kGolden =
    "HEADER\n"
    "GOLDEN\n12/12/2026\n10:20:30\ndd/mm/yyyy\nhh:mm:ss\n;\nLOG_false\n,\n"
    "BT_true\nanimal_true\nSM_true\nISO_EID_DT_frame\nSYNC_true\nNO_true\n"
    "END\n"
    "TABLE\nEID;A;1;1;1;########;;\nCLASS;O;0;1;0;COW,OX;;\nEND\n"
    "MESSAGE\nm1:Hello/World\nEND\n"
    "GLOBAL\n1:P100\n2:P200\nEND\n"
    "MACRO\nbegin_macro:NEW_REC\nbegin_action_area\nReadNew(EID)\nend_action_area\n"
    "begin_screen\nPrintField(35,12,3,EID)\nend_screen\nbegin_control_area\nCopy(table)\n"
    "end_control_area\nend_macro\nEND\n"
    "MENU\nM0:{Read,M1};{Set,M0}\nM1:NEW_REC\nEND\n"
    "START_SCREEN\nbegin_screen\nPrintText(0,0,0,\"HI\")\nend_screen\nEND\n"
    "KEYBOARD\nEnter,Short,Enter_Edit,,Exit_Edit,,,\nEND\n"
    "WARNING\nw_NOTAG:no tag\nEND\n";

}  // namespace

// Addresses: TABLE 179 (two 62-byte columns, then "COW;OX\0" at 303),
// MESSAGE 310, GLOBAL 340, MACRO 386 (29 bytes), MENU 415 (29 bytes),
// START_SCREEN 444 (16 bytes), KEYBOARD 460 (8 bytes), WARNING 468.
TEST(CompilerImage, GoldenSmallProgram) {
    const Result r = Compile(kGolden, rdx::kMemory260k);
    ASSERT_EQ(r.rc, 0) << "line " << r.line;
    const std::vector<uint8_t>& img = r.compiler->image();
    ASSERT_EQ(img.size(), 262144u);

    EXPECT_EQ(Bytes(img, 0, 64), std::string(64, '\0'));
    EXPECT_EQ(U32(img, 64), 116u);
    EXPECT_EQ(U32(img, 68), 179u);
    EXPECT_EQ(U32(img, 72), 415u);
    EXPECT_EQ(U32(img, 76), 386u);
    EXPECT_EQ(U32(img, 80), 468u);
    EXPECT_EQ(U32(img, 84), 468u + 1590u);
    EXPECT_EQ(U32(img, 88), 310u);
    EXPECT_EQ(U32(img, 92), 444u);
    EXPECT_EQ(U32(img, 96), 340u);
    EXPECT_EQ(U32(img, 100), 0u);
    EXPECT_EQ(U32(img, 104), 0xFFFFFFFFu);
    EXPECT_EQ(U32(img, 108), 0xFFFFFFFFu);  // no PRINT; KEYBOARD never shows here
    EXPECT_EQ(U32(img, 112), 0u);

    EXPECT_EQ(Bytes(img, 116, 12), "GOLDEN\0\0\0\0\0\0"s);
    EXPECT_EQ(Bytes(img, 128, 10), "12/12/2026");
    EXPECT_EQ(Bytes(img, 138, 8), "10:20:30");
    EXPECT_EQ(Bytes(img, 146, 10), "dd/mm/yyyy");
    EXPECT_EQ(Bytes(img, 156, 8), "hh:mm:ss");
    const std::string tail = ";0"s + "\x02\x01\x02" + ",1" + "\x00\x01\x01\x02\x00\x01\x00\x03"s;
    EXPECT_EQ(Bytes(img, 164, 15), tail);

    // Column records.
    std::string eid = "EID\0\0\0\0\0\0\0\0\0"s + char(7 + 128 + 64 + 32) + char(8) + std::string(23, '\0') +
                      "########" + std::string(17, '\0');
    EXPECT_EQ(Bytes(img, 179, 62), eid);
    std::string cls = "CLASS\0\0\0\0\0\0\0"s + char(1 + 64) + char(10) + std::string(23, '\0') +
                      "\x2F\x01\0\0"s + std::string(21, '\0');
    EXPECT_EQ(Bytes(img, 241, 62), cls);
    EXPECT_EQ(Bytes(img, 303, 7), "COW;OX\0"s);

    EXPECT_EQ(Bytes(img, 310, 30), "Hello\nWorld"s + std::string(19, '\0'));
    EXPECT_EQ(Bytes(img, 340, 46), "P100"s + std::string(19, '\0') + "P200" + std::string(19, '\0'));

    EXPECT_EQ(Bytes(img, 386, 29), "15,0\0%\0"s + "32,0\0$\0"s + "01,35,12,3,0\0&\0"s);
    EXPECT_EQ(Bytes(img, 415, 29), "Read;C00000182;Set;M0000019F\0"s);
    EXPECT_EQ(Bytes(img, 444, 16), "00,0,0,0,\"HI\"\0&\0"s);
    EXPECT_EQ(Bytes(img, 460, 8), "ESESEC  ");

    // Warning table: defaults keep their case, set texts are upper case.
    EXPECT_EQ(Bytes(img, 468, 30), "Please\nwait!"s + std::string(18, '\0'));
    EXPECT_EQ(Bytes(img, 468 + 3 * 30, 30), "This value\nmust be not null!\n\0"s);
    EXPECT_EQ(Bytes(img, 468 + 15 * 30, 30), "NO TAG"s + std::string(24, '\0'));
    EXPECT_EQ(Bytes(img, 468 + 52 * 30, 30), "Fields are\nnot Equal!"s + std::string(9, '\0'));

    EXPECT_EQ(img[2058], 0xFF);
    EXPECT_EQ(img.back(), 0xFF);
    EXPECT_EQ(static_cast<size_t>(std::count(img.begin() + 2058, img.end(), 0xFF)), img.size() - 2058);
}

TEST(CompilerImage, MissingSectionsAndDefaults) {
    const Result r = Compile(Minimal());
    ASSERT_EQ(r.rc, 0) << r.line;
    const auto& img = r.compiler->image();
    // TABLE 179..240, macro at 241: "\0%\0\0$\0\0&\0", then the warning table.
    EXPECT_EQ(U32(img, 76), 241u);
    EXPECT_EQ(U32(img, 72), 250u);
    EXPECT_EQ(U32(img, 80), 250u);
    EXPECT_EQ(U32(img, 84), 250u + 1590u);
    EXPECT_EQ(U32(img, 88), 0u);
    EXPECT_EQ(U32(img, 96), 0u);
    EXPECT_EQ(U32(img, 92), 0xFFFFFFFFu);
    EXPECT_EQ(U32(img, 104), 0xFFFFFFFFu);
    EXPECT_EQ(U32(img, 108), 0xFFFFFFFFu);
    EXPECT_EQ(Bytes(img, 241, 9), "\0%\0\0$\0\0&\0"s);
    EXPECT_EQ(img[169], '.');
    EXPECT_EQ(img[170], '0');
    EXPECT_EQ(img[174], 0);
    EXPECT_EQ(img[178], 0);
    EXPECT_EQ(Bytes(img, 250 + 15 * 30, 30), "No Tag."s + std::string(23, '\0'));
}

TEST(CompilerImage, ColumnRecordForms) {
    const std::string source = Header() +
                               "TABLE\n"
                               "D;D;2;0;0;0000000000;now();\n"
                               "W;F;0;1;0;00_#0.0_/0/0;1.5;\n"
                               "S;S;0;0;1;&&&;ABCDEFGHIJKLMNOPQRSTUVWXYZ;\n"
                               "END\n" +
                               kMacro + kMenu;
    const Result r = Compile(source);
    ASSERT_EQ(r.rc, 0) << r.line;
    const auto& img = r.compiler->image();
    // D, index 2: length 10 - 128; "now()" is byte 14 = 1.
    EXPECT_EQ(img[179 + 12], 5);
    EXPECT_EQ(img[179 + 13], static_cast<uint8_t>(10 - 128));
    EXPECT_EQ(Bytes(img, 179 + 14, 23), "\x01"s + std::string(22, '\0'));
    // F: fixed length 8; "_#" stays a literal pair, "_/" is "/", "/" a line break.
    EXPECT_EQ(img[241 + 12], 8 + 64);
    EXPECT_EQ(img[241 + 13], 8);
    EXPECT_EQ(Bytes(img, 241 + 14, 4), "1.5\0"s);
    EXPECT_EQ(Bytes(img, 241 + 37, 13), "00_#0.0/0\n0\0\0"s);
    // S: three positions; a default longer than 23 is cut.
    EXPECT_EQ(img[303 + 12], 4 + 32);
    EXPECT_EQ(img[303 + 13], 3);
    EXPECT_EQ(Bytes(img, 303 + 14, 23), "ABCDEFGHIJKLMNOPQRSTUVW");
}

TEST(CompilerImage, RemovePinAndSmsCount) {
    rdx::AppCompiler c(rdx::kMemory260k);
    ASSERT_EQ(c.CompileText(Header() + kTable + "GSM\nA:x\nB:y\nEND\n" + kMacro + kMenu), 0);
    ASSERT_EQ(c.FinishImage(true), 0);
    EXPECT_EQ(c.image()[177], 1);
    EXPECT_EQ(c.image()[175], 2);
    EXPECT_EQ(U32(c.image(), 104), 241u);
}

// No write may pass the memory: a line or the warning table that would
// overrun stops with the "too much characters" error.
TEST(CompilerImage, WritesStayInsideTheMemory) {
    auto printout = [](int lines, int width) {
        std::string s = Header() + kTable + "PRINT\nbegin_printout:P\n";
        for (int i = 0; i < lines; ++i) s += std::string(static_cast<size_t>(width), 'x') + "\n";
        return s + "end_printout\nEND\n" + kMacro + kMenu;
    };
    // Application part: 241 + "P\0" + 1000 per line + "[END]" + 9-byte macro,
    // then 1590 bytes of warnings, all below 262144 - 64.
    Result r = Compile(printout(260, 999));
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.compiler->applicationEnd(), 241u + 2 + 260000 + 5 + 9 + 1590);

    r = Compile(printout(261, 999));  // the warning table would reach 262847
    EXPECT_EQ(r.rc, -rdx::kErrTooMuchCharacters);

    r = Compile(printout(1, 300000));  // one line longer than the memory
    EXPECT_EQ(r.rc, -rdx::kErrTooMuchCharacters);
    EXPECT_EQ(r.line, 16);

    std::string globals = Header() + kTable + "GLOBAL\n";
    for (int i = 0; i < 12000; ++i) globals += "g:" + std::to_string(i) + "\n";
    r = Compile(globals + "END\n");
    EXPECT_EQ(r.rc, -rdx::kErrTooMuchCharacters);

    // A macro is written at end_macro; its buffered statements count too.
    std::string macro = Header() + kTable + "MACRO\nbegin_macro:X\nbegin_action_area\n";
    for (int i = 0; i < 60000; ++i) macro += "Paste(EID)\n";
    r = Compile(macro);
    EXPECT_EQ(r.rc, -rdx::kErrTooMuchCharacters);
}
