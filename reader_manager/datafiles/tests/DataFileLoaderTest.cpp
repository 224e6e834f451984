// Database, LOG and globals texts into image records, through the compile
// driver as a send runs them.
#include <gtest/gtest.h>

#include "AppCompiler.h"
#include "CompileApplication.h"
#include "DataFileLoader.h"
#include "DataFilesTestSupport.h"

using namespace rdx;
using namespace datafiles_test;

namespace {

// The type is the letter's position in "ROMGSDTAFZH", so 'R' is 0, 'S' is 4 and 'A' is 7.
ColumnInfo Column(char type, int length) {
    ColumnInfo c;
    c.type = static_cast<int>(std::string_view("ROMGSDTAFZH").find(type));
    c.length = length;
    return c;
}

// n zero bytes, the padding expected in records.
std::string Z(int n) {
    return std::string(size_t(n), '\0');
}

std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// The three-column layout makes 8 + 15 + 10 = 33-byte records. The typed layout puts A and R
// columns between S columns, so only some fields lose a leading prefix.
TEST(RdxBuildRecord, FieldsAreCutPaddedAndStrippedOfPrefixAndLineBreaks) {
    const std::vector<ColumnInfo> three = {Column('S', 8), Column('S', 15), Column('S', 10)};
    const std::vector<ColumnInfo> typed = {Column('S', 8), Column('A', 8), Column('R', 4), Column('S', 4)};
    const TransponderPrefix off{};
    const TransponderPrefix hash{true, '#'};
    struct Case {
        const char* name;
        std::string line;
        const std::vector<ColumnInfo>* columns;
        TransponderPrefix prefix;
        std::string expected;
    } cases[] = {
        {"33-byte record", "1234;AB;", &three, off, "1234" + Z(4) + "AB" + Z(13) + Z(10)},
        {"longer field cut", "123456789;X;Y", &three, off, "12345678X" + Z(14) + "Y" + Z(9)},
        {"missing fields stay zero", "1", &three, off, "1" + Z(7) + Z(15) + Z(10)},
        {"extra fields ignored", "a;b;c;d;e", &three, off, "a" + Z(7) + "b" + Z(14) + "c" + Z(9)},
        {"prefix off keeps #", "#1;#2;#3;#4", &typed, off,
         "#1" + Z(6) + "#2" + Z(6) + "#3" + Z(2) + "#4" + Z(2)},
        {"prefix on: first field and A, R columns", "#1;#12345678;#3;#4", &typed, hash,
         "1" + Z(7) + "12345678" + "3" + Z(3) + "#4" + Z(2)},
        {"only a leading prefix goes", "1#;##2;;", &typed, hash, "1#" + Z(6) + "#2" + Z(6) + Z(4) + Z(4)},
        {"stray CR never reaches the record", "a\rb;c", &three, off, "ab" + Z(6) + "c" + Z(14) + Z(10)},
    };
    // In the "prefix on" case the first field and the A and R fields lose their '#', but the last
    // S field keeps it. In "only a leading prefix goes", "1#" keeps its trailing '#' and "##2"
    // loses just one. The stray CR is removed, not replaced by a blank.
    for (const Case& c : cases)
        EXPECT_EQ(AsText(BuildRecord(c.line, *c.columns, ';', c.prefix)), c.expected) << c.name;
    // Another separator character splits the same way.
    EXPECT_EQ(AsText(BuildRecord("12\tAB", three, '\t', off)), "12" + Z(6) + "AB" + Z(13) + Z(10));
}

// The prefix is on, so a leading '#' in the test data is stripped from the fields it applies to.
struct RdxDataFileLoader : ::testing::Test {
    TempDir dir;
    RecordingHost host;
    DataFileLoader loader{TransponderPrefix{true, '#'}};

    // An empty database or LOG text leaves its path empty, and the source mode and sendLog follow
    // from which texts are given.
    CompileResult Compile(const std::string& app, const std::string& db, const std::string& log,
                          uint32_t memory = kMemory260k) {
        CompileRequest r;
        r.applicationPath = dir.Write("app.txt", app);
        r.databasePath = db.empty() ? "" : dir.Write("db.txt", db);
        r.logPath = log.empty() ? "" : dir.Write("log.txt", log);
        r.sourceMode = db.empty()    ? kApplicationOnly
                       : log.empty() ? kApplicationAndDatabase
                                     : kApplicationDatabaseAndLog;
        r.sendLog = !log.empty();
        r.memorySize = memory;
        return CompileApplication(r, host, &loader);
    }
};

// The comment line and the blank line give no records. The two remaining rows make 13-byte
// records, 26 bytes in all, with "SOUTHERN" cut to 5 characters and an erased byte after them. The
// LOG rows are 12-byte records, 24 bytes in all, placed downward from the last byte.
TEST_F(RdxDataFileLoader, DatabaseFollowsTheApplicationAndLogFillsTheTopOfMemory) {
    const CompileResult r =
        Compile(Application(), "// herd list\r\n#12345678;NORTH\r\n\r\n87654321;SOUTHERN\r\n",
                "11111111;250\n#22222222;300\n");
    ASSERT_TRUE(r.compiled) << host.log;
    ASSERT_EQ(r.image.size(), kMemory260k);
    EXPECT_EQ(r.databaseSize, 26u);
    const std::string db(reinterpret_cast<const char*>(r.image.data()) + r.applicationEnd, 27);
    EXPECT_EQ(db, "12345678NORTH87654321SOUTH\xFF");
    EXPECT_EQ(r.logSize, 24u);
    const std::string top(reinterpret_cast<const char*>(r.image.data()) + kMemory260k - 25, 25);
    // The first LOG line takes the last 12 bytes, the second the 12 below.
    EXPECT_EQ(top,
              "\xFF"
              "22222222300" +
                  Z(1) + "11111111250" + Z(1));
}

TEST_F(RdxDataFileLoader, DataThatDoesNotFitIsError23) {
    std::string rows;
    // 23000 records of at least 12 bytes come to 276000 bytes, more than the 262144 bytes of
    // memory.
    for (int i = 0; i < 23000; ++i) rows += "12345678;HERD\n";  // 23000 records of 12 or 13 bytes > 256 KiB
    CompileResult r = Compile(Application(), rows, "");
    EXPECT_FALSE(r.compiled);
    EXPECT_EQ(r.errorCode, -23);
    EXPECT_NE(host.log.find("ERROR: 23 Memory overflow, decrease amount of data in DataBase file"),
              std::string::npos)
        << host.log;

    host = RecordingHost{};
    // The same rows sent as LOG overflow with the same code.
    r = Compile(Application(), "1;A\n", rows);
    EXPECT_FALSE(r.compiled);
    EXPECT_EQ(r.errorCode, -23);
}

// A database file that cannot be opened cancels the send instead of failing the compile, and no
// binary is written.
TEST_F(RdxDataFileLoader, MissingDatabaseOrLogFileCancelsTheSending) {
    CompileRequest r;
    r.applicationPath = dir.Write("app.txt", Application());
    r.databasePath = dir.File("missing.txt");
    r.sourceMode = kApplicationAndDatabase;
    r.memorySize = kMemory260k;
    CompileResult result = CompileApplication(r, host, &loader);
    EXPECT_FALSE(result.compiled);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(host.log, "Sending canceled.\r\n");
    EXPECT_EQ(host.messages, std::vector<std::string>{"Warning|TABLE file can not be opened."});
    EXPECT_FALSE(dir.Exists("app.bin"));

    host = RecordingHost{};
    r.databasePath = dir.Write("db.txt", "1;A\n");
    // A LOG path that cannot be opened cancels in the same way, with its own message.
    r.logPath = dir.File("nolog.txt");
    r.sourceMode = kApplicationDatabaseAndLog;
    r.sendLog = true;
    result = CompileApplication(r, host, &loader);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Warning|LOG file can not be opened."});
}

// With sendLog off, the host is never asked for a file and no LOG is loaded.
TEST_F(RdxDataFileLoader, LogIsLoadedOnlyWhenAskedForAndAsksForAFileWithoutAPath) {
    CompileRequest r;
    r.applicationPath = dir.Write("app.txt", Application());
    r.sourceMode = kApplicationOnly;
    r.memorySize = kMemory260k;
    r.sendLog = false;
    CompileResult result = CompileApplication(r, host, &loader);
    ASSERT_TRUE(result.compiled);
    EXPECT_EQ(result.logSize, 0u);
    EXPECT_TRUE(host.filters.empty());

    // Ticked "Send LOG to RDX" without a third path: the Open dialog, Cancel skips.
    r.sendLog = true;
    // With an empty LOG path the host is asked for a file with the LOG filter. The recording host
    // gives none, so the compile ends with an empty LOG.
    result = CompileApplication(r, host, &loader);
    ASSERT_TRUE(result.compiled);
    EXPECT_EQ(result.logSize, 0u);
    EXPECT_EQ(host.filters, std::vector<std::string>{"Text LOG file *.txt|*.txt|Any LOG file *.*|*.*||"});
}

// The UTF-16 database is read through a single-byte "db.scp" companion written next to it. The '#'
// is stripped, and "N" is padded to its 5-byte column, giving 9 characters plus 4 zeros.
TEST_F(RdxDataFileLoader, Utf16DatabaseIsConvertedThroughItsCompanionFile) {
    // "#12345678;N" as UTF-16 little-endian with its byte-order mark.
    std::string wide("\xFF\xFE", 2);
    for (char c : std::string("#12345678;N\r\n")) wide += std::string{c, '\0'};
    const CompileResult r = Compile(Application(false), wide, "");
    ASSERT_TRUE(r.compiled) << host.log;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.image.data()) + r.applicationEnd, 13),
              "12345678N" + Z(4));
    EXPECT_EQ(TempDir::Read(dir.File("db.scp")), "#12345678;N\r\n");
}

TEST_F(RdxDataFileLoader, GlobalsFileBecomesRecordsOf23Bytes) {
    dir.Write("global in.txt", "1:HERD NORTH\r\n\r\nBARE VALUE\r\n");
    CompileResult r = Compile(Application(false, "GL_file\n"), "", "");
    ASSERT_TRUE(r.compiled) << host.log;
    // Three lines give three slots; the empty line becomes 23 zero bytes, and "1:" does not reach
    // the first record.
    EXPECT_EQ(r.image[168], 3);
    // The globals address is the little-endian word at byte 96 of the header.
    const uint32_t at = r.image[96] | r.image[97] << 8 | r.image[98] << 16 | uint32_t(r.image[99]) << 24;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.image.data()) + at, 69),
              "HERD NORTH" + Z(13) + Z(23) + "BARE VALUE" + Z(13));

    // A value of 24 characters exceeds the 23-byte slot and fails the compile with -55.
    dir.Write("global in.txt", "123456789012345678901234\n");  // 24 characters
    r = Compile(Application(false, "GL_file\n"), "", "");
    EXPECT_FALSE(r.compiled);
    EXPECT_EQ(r.errorCode, -55);

    // No file: no globals, and the compile goes on.
    std::filesystem::remove(dir.File("global in.txt"));
    r = Compile(Application(false, "GL_file\n"), "", "");
    ASSERT_TRUE(r.compiled) << host.log;
    EXPECT_EQ(r.image[168], 0);
}
