/*
 * Checks the code-table helpers that turn UTF-16 application sources into single-byte text. One
 * part checks that an index maps to a code point in the Chinese and Japanese tables. Another
 * detects UTF-16 from the byte-order mark and a leading "//jpn0" or "//chn0" line, then converts
 * the text by the rules traced below. The last part checks the extension swap used to name files
 * beside the source.
 */
#include <gtest/gtest.h>

#include "CodeTables.h"

using rdx::CodeTable;

TEST(CompilerCodeTables, EntriesOfBothTables) {
    EXPECT_EQ(rdx::CodeTableEntry(CodeTable::Chinese, 1), 0x4E0D);
    EXPECT_EQ(rdx::CodeTableEntry(CodeTable::Chinese, 39), 0x53D1);
    EXPECT_EQ(rdx::CodeTableEntry(CodeTable::Chinese, 124), 0x5706);
    EXPECT_EQ(rdx::CodeTableEntry(CodeTable::Chinese, 254), 0x9F84);
    EXPECT_EQ(rdx::CodeTableEntry(CodeTable::Japanese, 1), 0x65E5);
    EXPECT_EQ(rdx::CodeTableEntry(CodeTable::Japanese, 129), 0x30FC);
    EXPECT_EQ(rdx::CodeTableEntry(CodeTable::Japanese, 254), 0x9F62);
    // Each listed index, among them line feed 10, carriage return 13 and space 32, must come back
    // unchanged from both tables, while indices such as 1 or 254 give CJK code points.
    for (int own : {0, 10, 13, 32, 34, 38, 40, 44, 46, 62, 64, 90, 95, 97, 123, 125, 255}) {
        EXPECT_EQ(rdx::CodeTableEntry(CodeTable::Chinese, static_cast<uint8_t>(own)), own);
        EXPECT_EQ(rdx::CodeTableEntry(CodeTable::Japanese, static_cast<uint8_t>(own)), own);
    }
}

TEST(CompilerCodeTables, DetectionAndConversion) {
    EXPECT_FALSE(rdx::DetectSourceEncoding("HEADER").utf16);
    // A lone 0xFF is only half a byte-order mark, so it must not count as UTF-16.
    EXPECT_FALSE(rdx::DetectSourceEncoding("\xFF").utf16);
    // The explicit length of 14 keeps the embedded zero bytes that a plain C string would cut off,
    // here the UTF-16LE form of "//jpn0".
    const auto le =
        rdx::DetectSourceEncoding(std::string("\xFF\xFE/\0/\0j\0p\0n\0"
                                              "0\0",
                                              14));
    EXPECT_TRUE(le.utf16);
    EXPECT_FALSE(le.bigEndian);
    EXPECT_EQ(le.table, CodeTable::Japanese);
    // The selector spells "//jpn1" in big-endian order, one digit off the Japanese selector.
    const auto be =
        rdx::DetectSourceEncoding(std::string("\xFE\xFF\0/\0/\0j\0p\0n\0"
                                              "1",
                                              14));
    EXPECT_TRUE(be.bigEndian);
    EXPECT_EQ(be.table, CodeTable::Chinese);  // neither "//jpn0" nor "//chn0"

    // BOM dropped, ASCII and Latin-1 kept, table characters to their index,
    // unknown characters and a trailing odd byte dropped.
    const std::string le16(
        "\xFF\xFE"
        "A\0"
        "\xE9\0"
        "\xE5\x65"
        "\x00\x4E"
        "\x0A\0"
        "Z",
        13);
    // Trace: FF FE is dropped, "A" and U+00E9 stay as bytes 41 and E9, bytes E5 65 read as U+65E5
    // which is Japanese index 1 and gives 0x01, U+4E00 is dropped, 0A gives a line feed, and the
    // lone "Z" is dropped.
    EXPECT_EQ(rdx::ConvertUtf16Source(le16, {true, false, CodeTable::Japanese}), "A\xE9\x01\n");
    const std::string be16(
        "\xFE\xFF"
        "\x4E\x0D"
        "\0B",
        6);
    // Big-endian bytes 4E 0D read as U+4E0D, Chinese index 1, so it becomes 0x01; bytes 00 42 give
    // "B".
    EXPECT_EQ(rdx::ConvertUtf16Source(be16, {true, true, CodeTable::Chinese}),
              "\x01"
              "B");

    // Only the last three characters change, so Windows and POSIX paths keep their directories and
    // the dot.
    EXPECT_EQ(rdx::ReplaceLastThree("C:\\a\\rdx.txt", "bin"), "C:\\a\\rdx.bin");
    EXPECT_EQ(rdx::ReplaceLastThree("/tmp/app.txt", "scp"), "/tmp/app.scp");
}
