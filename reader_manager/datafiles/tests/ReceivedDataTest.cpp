// A received image written back as files: names, texts, the header check.
#include <gtest/gtest.h>

#include <cstring>

#include "AppCompiler.h"
#include "CompileApplication.h"
#include "DataFileLoader.h"
#include "DataFilesTestSupport.h"
#include "ReceivedData.h"

using namespace rdx;
using namespace datafiles_test;

// DeriveReceiveFileNames takes the extension from the file name part only, never from a folder:
// "/h/v1.2/data" has none. The log name puts " log" before that extension. The dump name swaps the
// extension for ".dba", or appends ".dba" when the path already ends in ".dba". The globals file
// is "global out.txt" in the same folder, numbered " 1" when that is the received path itself.
TEST(RdxReceiveFileNames, ComeFromTheFileNamePartAndNeverCollide) {
    struct Case {
        std::string path, dump, log, globals;
    } cases[] = {
        {"/h/oxr/RDX.$$$$", "/h/oxr/RDX.dba", "/h/oxr/RDX log.$$$$", "/h/oxr/global out.txt"},
        {"/h/v1.2/data", "/h/v1.2/data.dba", "/h/v1.2/data log", "/h/v1.2/global out.txt"},
        {"/h/x.y/out.2.txt", "/h/x.y/out.2.dba", "/h/x.y/out.2 log.txt", "/h/x.y/global out.txt"},
        {"/h/a b/My File.CSV", "/h/a b/My File.dba", "/h/a b/My File log.CSV", "/h/a b/global out.txt"},
        // The raw dump must not be replaced by the database text, nor the
        // globals text by it.
        {"/h/x.dba", "/h/x.dba.dba", "/h/x log.dba", "/h/global out.txt"},
        {"/h/global out.txt", "/h/global out.dba", "/h/global out log.txt", "/h/global out 1.txt"},
    };
    for (const Case& c : cases) {
        const ReceiveFileNames n = DeriveReceiveFileNames(c.path);
        // The database text is always written to the requested path unchanged.
        EXPECT_EQ(n.database, c.path);
        EXPECT_EQ(n.dump, c.dump) << c.path;
        EXPECT_EQ(n.log, c.log) << c.path;
        EXPECT_EQ(n.globals, c.globals) << c.path;
    }
}

// Each test converts into the fixture's temporary folder, and its host records what conversion
// logs and reports.
struct RdxReceived : ::testing::Test {
    TempDir dir;
    RecordingHost host;
    std::vector<uint8_t> image;

    // Every test starts from an image sent with a LOG, so LOG records are present unless a test
    // replaces the image.
    void SetUp() override { image = Sent(true); }

    // The image a send of this application, database and LOG leaves in the reader.
    std::vector<uint8_t> Sent(bool log) {
        // The "#" on the first database line is the transponder prefix; with the prefix on,
        // conversion writes it before every EID, even "87654321", which had none.
        DataFileLoader loader(TransponderPrefix{true, '#'});
        RecordingHost h;
        CompileRequest r;
        r.applicationPath = dir.Write("app.txt", Application(log) + "GLOBAL\nNORTH\nS:SOUTH\nEND\n");
        r.databasePath = dir.Write("db.txt", "#12345678;NORTH\n87654321;SOUTH\n");
        r.logPath = dir.Write("log.txt", "11111111;250\n22222222;300\n33333333;\n");
        r.sourceMode = kApplicationDatabaseAndLog;
        r.sendLog = log;
        r.memorySize = kMemory260k;
        CompileResult c = CompileApplication(r, h, &loader);
        EXPECT_TRUE(c.compiled) << h.log;
        // The first block is never transferred: it comes back erased.
        std::memset(c.image.data(), 0xFF, 64);
        return c.image;
    }

    int Convert(bool prefix = true) {
        ReceiveRequest r;
        r.dataPath = dir.File("RDX.$$$$");
        r.prefix = TransponderPrefix{prefix, '#'};
        return ConvertReceivedImage(image, r, host);
    }
};

TEST_F(RdxReceived, DatabaseLogAndGlobalsComeBackAsText) {
    ASSERT_EQ(Convert(), 0) << host.log;
    EXPECT_EQ(TempDir::Read(dir.File("RDX.$$$$")), "#12345678;NORTH;\r\n#87654321;SOUTH;\r\n");
    // The reader keeps its newest LOG record lowest: the lines come back in
    // reverse order, every field followed by the separator.
    EXPECT_EQ(TempDir::Read(dir.File("RDX log.$$$$")), "#33333333;;\r\n#22222222;300;\r\n#11111111;250;\r\n");
    EXPECT_EQ(TempDir::Read(dir.File("global out.txt")), "NORTH\r\nSOUTH\r\n");
    // The raw dump is the image byte for byte, written beside the text files.
    EXPECT_EQ(TempDir::Read(dir.File("RDX.dba")), std::string(image.begin(), image.end()));
    EXPECT_EQ(host.log,
              "Data received, Analyzing...\r\nData analyzed\r\nData is available at the location:\r\n" +
                  dir.File("RDX.$$$$") + "\r\n");

    // Converting again overwrites the earlier text; with the prefix off the EIDs come back bare.
    ASSERT_EQ(Convert(false), 0);
    EXPECT_EQ(TempDir::Read(dir.File("RDX.$$$$")), "12345678;NORTH;\r\n87654321;SOUTH;\r\n");
}

TEST_F(RdxReceived, AnErasedRecordEndsTheDatabaseAndLogFlagZeroWritesNoLog) {
    // The little-endian word at 84 is the database address, the same word the "database beyond
    // memory" case spoils.
    const uint32_t db = image[84] | image[85] << 8 | image[86] << 16 | uint32_t(image[87]) << 24;
    // The second 13-byte record (8 EID bytes and 5 HERD bytes) is erased to 0xFF. The third record
    // written after it must then be ignored, since an erased record ends the database.
    std::memset(image.data() + db + 13, 0xFF, 13);
    std::memcpy(image.data() + db + 26, "99999999EAST\0", 13);
    ASSERT_EQ(Convert(false), 0);
    EXPECT_EQ(TempDir::Read(dir.File("RDX.$$$$")), "12345678;NORTH;\r\n");

    // Sent without a LOG, the image's LOG flag is zero. The earlier log file is removed, so its
    // absence shows that this conversion wrote none.
    image = Sent(false);
    std::filesystem::remove(dir.File("RDX log.$$$$"));
    ASSERT_EQ(Convert(false), 0);
    EXPECT_FALSE(dir.Exists("RDX log.$$$$"));
    EXPECT_EQ(TempDir::Read(dir.File("RDX.$$$$")), "12345678;NORTH;\r\n87654321;SOUTH;\r\n");
}

TEST_F(RdxReceived, FieldBytesNeverBreakTheLineOrItsColumns) {
    const uint32_t db = image[84] | image[85] << 8 | image[86] << 16 | uint32_t(image[87]) << 24;
    // The 13 bytes fill EID with "12;4\r\n78" and HERD with "A\nB;C". Each separator and
    // line-break byte comes back as a space: "12 4  78" and "A B C".
    std::memcpy(image.data() + db, "12;4\r\n78A\nB;C", 13);
    ASSERT_EQ(Convert(false), 0);
    EXPECT_EQ(TempDir::Read(dir.File("RDX.$$$$")), "12 4  78;A B C;\r\n87654321;SOUTH;\r\n");
}

TEST_F(RdxReceived, InconsistentImagesKeepOnlyTheRawDump) {
    auto put32 = [](std::vector<uint8_t>& im, uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) im[at + uint32_t(i)] = uint8_t(v >> (8 * i));
    };
    // Each case spoils a fresh copy of the good image, so every failure comes from that case's
    // single change.
    const std::vector<uint8_t> good = image;
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> spoil;
    } cases[] = {
        {"header address", [&](auto& im) { put32(im, 64, 117); }},
        {"table address", [&](auto& im) { put32(im, 68, 0xFFFFFFFF); }},
        {"too many columns", [](auto& im) { im[166] = 46; }},
        {"database beyond memory", [&](auto& im) { put32(im, 84, kMemory260k + 1); }},
        {"database inside the header", [&](auto& im) { put32(im, 84, 100); }},
        {"LOG flag", [](auto& im) { im[165] = 0xFF; }},
        {"LOG columns beyond memory", [&](auto& im) { put32(im, 100, kMemory260k - 100); }},
        {"LOG columns in the header", [&](auto& im) { put32(im, 100, 0); }},
        {"globals beyond memory", [&](auto& im) { put32(im, 96, kMemory260k - 40); }},
        {"separator is a line break", [](auto& im) { im[164] = '\n'; }},
        {"image shorter than its header", [](auto& im) { im.resize(170); }},
    };
    for (const Case& c : cases) {
        image = good;
        c.spoil(image);
        for (const char* f : {"RDX.$$$$", "RDX log.$$$$", "global out.txt"})
            std::filesystem::remove(dir.File(f));
        // A fresh host makes the check of no messages apply to this case alone.
        host = RecordingHost{};
        // An inconsistent image gives a negative result without any message. Only the raw dump is
        // written, and it holds the spoiled bytes.
        EXPECT_LT(Convert(), 0) << c.name;
        EXPECT_EQ(TempDir::Read(dir.File("RDX.dba")), std::string(image.begin(), image.end())) << c.name;
        EXPECT_FALSE(dir.Exists("RDX.$$$$")) << c.name;
        EXPECT_FALSE(dir.Exists("RDX log.$$$$")) << c.name;
        EXPECT_FALSE(dir.Exists("global out.txt")) << c.name;
        EXPECT_TRUE(host.messages.empty()) << c.name;
    }
}

TEST_F(RdxReceived, AnErasedReaderIsSaidToHoldNoData) {
    std::fill(image.begin(), image.end(), uint8_t{0xFF});
    // A fully erased image is told apart from an inconsistent one: it returns kReceiveReaderEmpty
    // with a single warning, and the dump is still written.
    EXPECT_EQ(Convert(), kReceiveReaderEmpty);
    EXPECT_EQ(host.messages, std::vector<std::string>{std::string("RDX warning|") + kReaderHoldsNoData});
    EXPECT_EQ(TempDir::Read(dir.File("RDX.dba")), std::string(image.begin(), image.end()));
    EXPECT_FALSE(dir.Exists("RDX.$$$$"));
}

TEST_F(RdxReceived, UnwritableTargetIsReported) {
    ReceiveRequest r;
    r.dataPath = dir.File("no such folder/RDX.$$$$");
    // The dump is derived and written first, so its name, not the requested text path, is the one
    // reported.
    EXPECT_LT(ConvertReceivedImage(image, r, host), 0);
    EXPECT_EQ(host.messages,
              std::vector<std::string>{"RDX warning|The file " + dir.File("no such folder/RDX.dba") +
                                       " is not available!"});
}

TEST_F(RdxReceived, UnicodeReaderGetsUtf16TextsBesideTheirSingleByteCompanions) {
    // ToReaderUtf16 starts with the FE FF byte order mark and writes two big-endian bytes per
    // input byte; "A" becomes 00 41.
    EXPECT_EQ(ToReaderUtf16(std::string("A\x01\xFF", 3), CodeTable::Chinese),
              std::string("\xFE\xFF\x00\x41\x4E\x0D\x00\xFF", 8));
    EXPECT_EQ(ToReaderUtf16("\x01", CodeTable::Japanese), std::string("\xFE\xFF\x65\xE5", 4));

    ReceiveRequest r;
    r.dataPath = dir.File("out.txt");
    r.unicodeTable = CodeTable::Japanese;
    ASSERT_EQ(ConvertReceivedImage(image, r, host), 0);
    // With a Unicode table set, the single-byte text goes to the ".scp" companion and the
    // requested path gets the UTF-16 text.
    EXPECT_EQ(TempDir::Read(dir.File("out.scp")), "12345678;NORTH;\r\n87654321;SOUTH;\r\n");
    const std::string wide = TempDir::Read(dir.File("out.txt"));
    // There are two mark bytes plus two bytes for each of the 34 characters of the two
    // 17-character lines.
    ASSERT_EQ(wide.size(), 2 + 2 * 34u);
    EXPECT_EQ(wide.substr(0, 6), std::string("\xFE\xFF\x00"
                                             "1\x00"
                                             "2",
                                             6));
}
