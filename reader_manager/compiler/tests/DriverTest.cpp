// The compile driver with real files: image file, errors.dat, questions,
// UTF-16 sources.
#include <gtest/gtest.h>

#include "CompileApplication.h"
#include "CompilerErrors.h"
#include "CompilerFixtures.h"
#include "ScriptedHost.h"
#include "TempDir.h"

using namespace fixtures;
using namespace std::string_literals;

namespace {

// Each hook counts its calls and returns 0 through the comma expression, so the compile goes on as
// if the load worked.
struct CountingLoader : rdx::IDataFileLoader {
    int databaseCalls = 0;
    int logCalls = 0;
    int IncludeDatabase(const rdx::DataLoadContext&) override { return ++databaseCalls, 0; }
    int IncludeLog(const rdx::DataLoadContext&) override { return ++logCalls, 0; }
};

// Writes the byte-order mark, then splits each code unit into its high and low byte, high first
// when big-endian.
std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

}  // namespace

// The image file is the full 262144-byte memory: it starts with 64 zero bytes, and every byte from
// applicationEnd on is 0xFF. No app.bin.tmp may remain after a successful write.
TEST(CompilerDriver, WritesTheWholeMemoryImageNextToTheSource) {
    TempDir dir;
    ScriptedHost host;
    rdx::CompileRequest req;
    req.applicationPath = dir.Write("app.txt", Minimal());
    req.sourceMode = rdx::kApplicationOnly;
    req.memorySize = rdx::kMemory260k;
    const rdx::CompileResult r = rdx::CompileApplication(req, host);
    ASSERT_TRUE(r.compiled) << host.log;
    const std::string file = TempDir::Read(dir.File("app.bin"));
    ASSERT_EQ(file.size(), 262144u);
    EXPECT_EQ(file.substr(0, 64), std::string(64, '\0'));
    EXPECT_EQ(file.substr(250 + 1590), std::string(262144 - 250 - 1590, '\xFF'));
    EXPECT_EQ(r.applicationEnd, 250u + 1590u);
    EXPECT_FALSE(std::filesystem::exists(dir.File("app.bin.tmp")));
}

// With the source already named app.bin, the image goes to app.bin.bin and the source bytes stay
// exactly as written.
TEST(CompilerDriver, ASourceNamedLikeItsImageIsNeverOverwritten) {
    TempDir dir;
    ScriptedHost host;
    rdx::CompileRequest req;
    req.applicationPath = dir.Write("app.bin", Minimal());
    req.sourceMode = rdx::kApplicationOnly;
    req.memorySize = rdx::kMemory260k;
    const rdx::CompileResult r = rdx::CompileApplication(req, host);
    ASSERT_TRUE(r.compiled) << host.log;
    EXPECT_EQ(TempDir::Read(dir.File("app.bin")), Minimal());
    EXPECT_EQ(r.imagePath, dir.File("app.bin.bin"));
    EXPECT_EQ(TempDir::Read(dir.File("app.bin.bin")).size(), 262144u);
}

TEST(CompilerDriver, UnattendedErrorLeavesErrorsDatAndTheOldImage) {
    TempDir dir;
    ScriptedHost host;
    host.unattended = true;
    host.errorsDatPath = dir.File("errors.dat");
    host.log = "Compilation ...\r\n";
    dir.Write("app.bin", "previous image");
    rdx::CompileRequest req;
    req.applicationPath = dir.Write("app.txt", Header() + "TABLE\nTABLE\n");
    req.sourceMode = rdx::kApplicationOnly;
    const rdx::CompileResult r = rdx::CompileApplication(req, host);
    EXPECT_FALSE(r.compiled);
    EXPECT_EQ(r.errorCode, -22);
    EXPECT_EQ(r.lineNumber, 12);
    EXPECT_EQ(host.failures, 1);
    EXPECT_EQ(TempDir::Read(dir.File("errors.dat")),
              "Compilation ...\r\n\r\nERROR: 22 Multiply declaration of the same section-22 at line:12\r\n"
              "Compilation failed. No data will be send.");
    EXPECT_EQ(TempDir::Read(dir.File("app.bin")), "previous image");
    EXPECT_EQ(rdx::ReportCompileError(host, -3, 1), 0);
    host.unattended = false;
    EXPECT_EQ(rdx::ReportCompileError(host, -3, 1), 1);
}

// A request with mode 0 and no path takes its file from the host's Open dialog and asks one
// question. The loader is called only when that answer is yes, the LOG hook is skipped because the
// header says LOG_false, and with no memory size set the image comes out kMemory8M long.
TEST(CompilerDriver, CompilerMenuAsksForTheDatabase) {
    TempDir dir;
    const std::string app = dir.Write("app.txt", Minimal());
    for (bool ok : {false, true}) {
        ScriptedHost host;
        host.answers = {ok};
        host.files = {app};  // the Open dialog of the menu item
        CountingLoader loader;
        rdx::CompileRequest req;  // mode 0, no path
        const rdx::CompileResult r = rdx::CompileApplication(req, host, &loader);
        ASSERT_TRUE(r.compiled) << host.log;
        EXPECT_EQ(host.questions,
                  std::vector<std::string>{"DB file|Do you want to include the DataBase file"});
        EXPECT_EQ(host.log, "Do you want to include the DataBase file\r\n");
        EXPECT_EQ(loader.databaseCalls, ok ? 1 : 0);
        EXPECT_EQ(loader.logCalls, 0);  // LOG_false
        EXPECT_EQ(r.image.size(), rdx::kMemory8M);
    }

    // With no file offered the dialog counts as cancelled: nothing is logged and no failure is
    // counted.
    ScriptedHost cancelled;  // Cancel in the Open dialog ends the command quietly
    const rdx::CompileResult r = rdx::CompileApplication(rdx::CompileRequest{}, cancelled);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(cancelled.log, "");
    EXPECT_EQ(cancelled.failures, 0);
}

TEST(CompilerDriver, FileProblemsAndOverrunAreReported) {
    TempDir dir;
    ScriptedHost host;
    rdx::CompileRequest req;
    req.applicationPath = dir.File("missing.txt");
    req.sourceMode = rdx::kApplicationOnly;
    rdx::CompileResult r = rdx::CompileApplication(req, host);
    EXPECT_EQ(r.errorCode, -17);
    EXPECT_NE(host.log.find("ERROR: 17 Indicated application file is unable to open.-17 at line:0\r\n"),
              std::string::npos);

    ScriptedHost host2;
    req.memorySize = rdx::kMemory260k;
    // 12000 global lines overrun the 260k memory, and the expected code shows the overflow is
    // reported instead of the count limit of 100 globals. The dialog text lacks the final "!" that
    // the log line has, and no big.bin is written.
    std::string big = Header() + kTable + "GLOBAL\n";
    for (int i = 0; i < 12000; ++i) big += "g:1\n";
    req.applicationPath = dir.Write("big.txt", big + "END\n");
    r = rdx::CompileApplication(req, host2);
    EXPECT_EQ(r.errorCode, -rdx::kErrTooMuchCharacters);
    EXPECT_EQ(host2.messages,
              std::vector<std::string>{
                  "Indicated file contain too much characters! It can't be placed in your RDX"});
    EXPECT_EQ(host2.log, "Indicated file contain too much characters! It can't be placed in your RDX!\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("big.bin")));
}

TEST(CompilerDriver, Utf16SourcesCompileThroughTheirCompanionFile) {
    // A message holding U+65E5: index 1 in the Japanese table; U+4E0D: index 1
    // in the Chinese table; U+4E00 is in neither and is dropped.
    const std::string single = Minimal();
    // The header is copied up to "TABLE" with each byte widened to one code unit. The TABLE and a
    // new MESSAGE section are written in UTF-16 with CRLF endings, and copying resumes at "MACRO".
    const size_t table = single.find("TABLE");
    for (bool bigEndian : {false, true}) {
        TempDir dir;
        ScriptedHost host;
        const std::u16string tableSelect = bigEndian ? u"//chn0\r\n" : u"//jpn0\r\n";
        const char16_t cjk = bigEndian ? u'\u4E0D' : u'\u65E5';
        std::u16string text = tableSelect;
        for (size_t i = 0; i < table; ++i)
            text += static_cast<char16_t>(static_cast<unsigned char>(single[i]));
        text += u"TABLE\r\nEID;A;1;1;1;########;;\r\nEND\r\nMESSAGE\r\nm:A";
        text += cjk;
        text += u'\u4E00';
        text += u"\u00E9\r\nEND\r\n";
        for (size_t i = single.find("MACRO"); i < single.size(); ++i)
            text += static_cast<char16_t>(static_cast<unsigned char>(single[i]));
        rdx::CompileRequest req;
        req.applicationPath = dir.Write("app.txt", Utf16(text, bigEndian));
        req.sourceMode = rdx::kApplicationOnly;
        req.memorySize = rdx::kMemory260k;
        const rdx::CompileResult r = rdx::CompileApplication(req, host);
        ASSERT_TRUE(r.compiled) << host.log;
        // The converted single-byte text is written to the companion app.scp, keeping the selector
        // line, and that file is the one compiled.
        EXPECT_EQ(r.sourcePath, dir.File("app.scp"));
        const std::string companion = TempDir::Read(dir.File("app.scp"));
        EXPECT_EQ(companion.substr(0, 8), bigEndian ? "//chn0\r\n" : "//jpn0\r\n");
        EXPECT_NE(companion.find("m:A\x01\xE9\r\n"), std::string::npos);
        // The 32-bit value at 88 points to the message bytes: "A", the table index 0x01, then E9,
        // with U+4E00 gone and a terminating zero.
        EXPECT_EQ(Bytes(r.image, U32(r.image, 88), 4), "A\x01\xE9\0"s);
    }
}

// An older, longer file is fully replaced, not overwritten in part, and the final line break is
// dropped; a missing directory makes the write fail.
TEST(CompilerDriver, ErrorsDatIsReplacedWhole) {
    TempDir dir;
    const std::string path = dir.Write("errors.dat", "an older and much longer message");
    ASSERT_TRUE(rdx::WriteErrorsDat(path, "line one\r\nlast line\r\n"));
    EXPECT_EQ(TempDir::Read(path), "line one\r\nlast line");
    EXPECT_FALSE(rdx::WriteErrorsDat(dir.File("no/such/dir/errors.dat"), "x"));
}

// The check passes while applicationEnd plus databaseSize plus logSize stays at or below the
// memory size: 200000 + 50000 + 12144 = 262144 passes, and one byte more fails with a message and
// the "Transmition canceled!" log line.
TEST(CompilerDriver, SendSizeCheckCountsDatabaseAndLog) {
    ScriptedHost host;
    rdx::CompileResult r;
    r.applicationEnd = 200000;
    r.databaseSize = 50000;
    r.logSize = 12144;  // exactly 262144 together
    EXPECT_TRUE(rdx::CheckSendSize(host, r, rdx::kMemory260k));
    EXPECT_EQ(host.log, "");
    r.logSize = 12145;
    EXPECT_FALSE(rdx::CheckSendSize(host, r, rdx::kMemory260k));
    EXPECT_EQ(
        host.messages,
        std::vector<std::string>{
            "Amount of data that you want send to RDX is too big, make it smaller and try sending again"});
    EXPECT_EQ(host.log, "Transmition canceled!\r\n");
}

namespace {

// Stands in for the data-files library: two globals from "global in.txt",
// a LOG of one 3-byte record, or a refusal.
struct DataFiles : rdx::IDataFileLoader {
    bool refuseDatabase = false;
    std::string globalsPath;
    uint32_t logDataEnd = 0;
    // Two entries of 23 bytes each, "P1" or "P2" plus 21 zeros, give the 46 bytes returned; the
    // second one therefore starts 23 bytes after the first.
    int ReadGlobalsFile(const std::string& applicationPath, std::span<uint8_t> dest) override {
        globalsPath = applicationPath;
        const std::string g = "P1"s + std::string(21, '\0') + "P2" + std::string(21, '\0');
        std::copy(g.begin(), g.end(), dest.begin());
        return 46;
    }
    int IncludeDatabase(const rdx::DataLoadContext&) override {
        return refuseDatabase ? rdx::kDataLoadCancelled : 0;
    }
    // Records where the application and database end, writes "LG1" into the last three bytes of
    // the image, and returns 3 as the log size.
    int IncludeLog(const rdx::DataLoadContext& ctx) override {
        logDataEnd = ctx.applicationEnd + ctx.databaseSize;
        std::copy_n("LG1", 3, ctx.image.end() - 3);
        return 3;
    }
};

}  // namespace

TEST(CompilerDriver, DataFileHooksPlaceGlobalsAndLog) {
    TempDir dir;
    ScriptedHost host;
    DataFiles files;
    // GL_file: the globals are loaded after the TABLE section; G.0 refers to
    // the first of them.
    const std::string source =
        Header(true, "GL_file\n") + kTable + "LOG\nL;S;0;1;1;&&&;;\nEND\n" +
        "MACRO\nbegin_macro:X\nbegin_action_area\nInc(G.0,1)\nend_action_area\nbegin_screen\n"
        "end_screen\nbegin_control_area\nend_control_area\nend_macro\nEND\nMENU\nM0:X\nEND\n"
        "WARNING\nEND\n";
    rdx::CompileRequest req;
    req.applicationPath = dir.Write("app.txt", source);
    req.sourceMode = rdx::kApplicationDatabaseAndLog;
    req.memorySize = rdx::kMemory260k;
    const rdx::CompileResult r = rdx::CompileApplication(req, host, &files);
    ASSERT_TRUE(r.compiled) << host.log;
    EXPECT_EQ(files.globalsPath, req.applicationPath);
    // TABLE 179..240, globals 241..286, LOG 287..348, macro 349
    // ("60,x0,1\0%\0\0$\0\0&\0" = 16 bytes), warning table 365.
    EXPECT_EQ(U32(r.image, 96), 241u);
    EXPECT_EQ(r.image[168], 2);
    EXPECT_EQ(Bytes(r.image, 241, 3), "P1\0"s);
    EXPECT_EQ(Bytes(r.image, 264, 3), "P2\0"s);
    EXPECT_EQ(U32(r.image, 100), 287u);
    EXPECT_EQ(U32(r.image, 76), 349u);
    EXPECT_EQ(Bytes(r.image, 349, 16), "60,x0,1\0%\0\0$\0\0&\0"s);
    EXPECT_EQ(U32(r.image, 80), 365u);
    EXPECT_EQ(r.logSize, 3u);
    // The database hook added nothing, so applicationEnd + databaseSize is just the application
    // end the LOG hook saw.
    EXPECT_EQ(files.logDataEnd, 365u + 1590u);
    EXPECT_EQ(Bytes(r.image, rdx::kMemory260k - 3, 3), "LG1");

    ScriptedHost refused;
    files.refuseDatabase = true;
    // kDataLoadCancelled makes the result cancelled instead of compiled, and the driver reports no
    // failure of its own.
    const rdx::CompileResult c = rdx::CompileApplication(req, refused, &files);
    EXPECT_TRUE(c.cancelled);
    EXPECT_FALSE(c.compiled);
    EXPECT_EQ(refused.failures, 0);  // the loader reported its own reason
}
