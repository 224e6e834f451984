// rdx run as a separate program, unattended, against the simulated reader on
// a pseudo-terminal: a send and a receive that succeed, and every failure
// ending with exactly its message in errors.dat.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <fstream>
#include <random>

#include "FrameCodec.h"
#include "ReaderSimulator.h"
#include "ShellFixtures.h"

namespace {

namespace fs = std::filesystem;

using rdx::test::kApplication;

const char kCommunicationError[] =
    "Communication error!\nCheck power, cables, drivers and communication port settings!";

struct RdxEndToEnd : ::testing::Test {
    fs::path root, data, work;
    rdx::sim::ReaderSimulator reader{5};  // 256 KiB

    void SetUp() override {
        std::random_device rd;
        root = fs::temp_directory_path() / ("rdx_e2e_" + std::to_string(rd()) + std::to_string(rd()));
        data = root / "data";
        work = root / "oxr $folder";  // blanks and "$" as the register program's folder may have
        fs::create_directories(work);
        std::string error;
        ASSERT_TRUE(reader.Start(&error)) << error;
    }
    void TearDown() override {
        reader.Stop();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(work / name, std::ios::binary) << text;
        return (work / name).string();
    }
    static std::string Read(const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string Errors() const { return Read(data / "errors.dat"); }
    bool HasErrors() const { return fs::exists(data / "errors.dat"); }

    // Runs rdx to its end; COM7 is the simulated reader.
    void Run(const std::vector<std::string>& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("RDX_DATA", QString::fromStdString(data.string()));
        env.insert("RDX_COM7", QString::fromStdString(reader.SlavePath()));
        env.insert("RDX_COM9", QString::fromStdString((root / "no such port").string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The link's timers run fifty times faster: a silent reader gives up
        // within a second instead of twelve.
        env.insert("RDX_LINK_TIMER_DIVISOR", "50");
        p.setProcessEnvironment(env);
        QStringList list;
        for (const auto& a : args) list << QString::fromStdString(a);
        p.start(RDX_PROGRAM, list);
        ASSERT_TRUE(p.waitForStarted(10000));
        // Every unattended run ends by itself; the longest wait (an erase that is
        // never acknowledged) is about half a second with the timers above.
        const bool finished = p.waitForFinished(60000);
        if (!finished) p.kill();
        ASSERT_TRUE(finished) << "rdx did not end";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    }
};

TEST_F(RdxEndToEnd, SendThenReceiveIntoANewFile) {
    const std::string app = Write("RDX.TXT", kApplication);
    const std::string db = Write("RDX.$$$", "12345678;NORTH\r\n87654321;SOUTH\r\n");
    const std::string log = Write("log.txt", "11111111;250\r\n22222222;300\r\n33333333;\r\n");
    fs::create_directories(data);
    std::ofstream(data / "errors.dat") << "stale";

    Run({"-s", app, db, log, "/nw", "/com", "7"});
    EXPECT_FALSE(HasErrors()) << Errors();
    EXPECT_EQ(fs::file_size(work / "RDX.bin"), 262144u);
    // A command-line run writes no settings of its own.
    EXPECT_FALSE(fs::exists(data / "config.dta"));

    const fs::path out = work / "RDX.$$$$";
    Run({"-g", out.string(), "/com7", "/NW"});
    EXPECT_FALSE(HasErrors()) << Errors();
    EXPECT_EQ(Read(out), "12345678;NORTH;\r\n87654321;SOUTH;\r\n");
    // Newest LOG record lowest in memory: the lines come back in reverse order.
    EXPECT_EQ(Read(work / "RDX log.$$$$"), "33333333;;\r\n22222222;300;\r\n11111111;250;\r\n");
    EXPECT_EQ(Read(work / "global out.txt"), "");
    EXPECT_EQ(fs::file_size(work / "RDX.dba"), 262144u);
    // The inputs are untouched.
    EXPECT_EQ(Read(work / "RDX.$$$"), "12345678;NORTH\r\n87654321;SOUTH\r\n");
}

TEST_F(RdxEndToEnd, EachUnattendedFailureEndsWithItsMessage) {
    const std::string app = Write("RDX.TXT", kApplication);
    const std::string bad = Write("BAD.TXT", "HEADER\nA\nB\nC\nD\nE\n;\nLOG_false\n.\nEND\nHEADER\n");
    const std::string missing = (work / "none.txt").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string errors;
        std::function<void()> arm;
    } cases[] = {
        {"unknown verb", {"-x", app, "/nw"}, "Command line parameter error!", {}},
        {"no path", {"-s", "/nw"}, "You haven't pointed a path to Application Program file!", {}},
        {"relative path", {"-s", "RDX.TXT", "/nw"}, "Parameter syntax error!", {}},
        {"missing application",
         {"-s", missing, "/nw"},
         "Application Program file is unable to open!\r\n" + missing,
         {}},
        {"missing database", {"-s", app, missing, "/nw"}, "User input database is unable to open!", {}},
        {"application is a folder",
         {"-s", work.string(), "/nw"},
         "Application Program file is unable to open!\r\n" + work.string(),
         {}},
        {"no port",
         {"-s", app, "/nw", "/com", "9"},
         "Selected communication port not available.\r\nPlease check power, cables, drivers and "
         "communication "
         "port settings.",
         {}},
        // The whole log: what the link logged before the compile, then the report.
        {"compile error",
         {"-s", bad, "/nw", "/com", "7"},
         "\r\nERROR: 22 Multiply declaration of the same section-22 at line:11\r\nCompilation failed. No "
         "data will be "
         "send.",
         {}},
        {"0x27 from the reader",
         {"-s", app, "/nw", "/com", "7"},
         "Communication was interrupted, please check communication,\r\nor PIN at RDX 3000 PRO.",
         [this] {
             reader.AddFault({rdx::sim::Fault::AnswerInterrupted, rdx::kCmdSetClock});
         }},
        {"0x26 from the reader",
         {"-g", (work / "r.txt").string(), "/nw", "/com", "7"},
         "Sent message not known by remote.",
         [this] {
             reader.AddFault({rdx::sim::Fault::AnswerUnknown, rdx::kCmdReadBlock});
         }},
        {"erase never acknowledged",
         {"-s", app, "/nw", "/com", "7"},
         kCommunicationError,
         [this] {
             reader.AddFault({rdx::sim::Fault::DropAnswer, rdx::kCmdErase});
         }},
        {"silent reader",
         {"-g", (work / "r.txt").string(), "/nw", "/com", "7"},
         kCommunicationError,
         [this] { reader.SetSilent(true); }},
        // Refused before the link starts: the reader is still silent.
        {"receive into a folder",
         {"-g", work.string(), "/nw", "/com", "7"},
         "Receive target is a folder, not a file!\r\n" + work.string(),
         {}},
        {"receive into a missing folder",
         {"-g", (work / "no folder" / "r.txt").string(), "/nw", "/com", "7"},
         "The file " + (work / "no folder" / "r.dba").string() + " is not available!",
         [this] { reader.SetSilent(false); }},
    };
    for (const Case& c : cases) {
        if (c.arm) c.arm();
        fs::create_directories(data);
        std::ofstream(data / "errors.dat") << "stale";
        Run(c.args);
        if (std::string(c.name) == "compile error") {
            const std::string errors = Errors();
            EXPECT_EQ(errors.rfind("Connection in progress...\r\n", 0), 0u) << errors;
            // The link's own lines come before the compiler's report.
            EXPECT_NE(errors.find("Compilation ...\r\n\r\nERROR: 22"), std::string::npos) << errors;
            ASSERT_GE(errors.size(), c.errors.size());
            EXPECT_EQ(errors.substr(errors.size() - c.errors.size()), c.errors);
            continue;
        }
        EXPECT_EQ(Errors(), c.errors) << c.name;
    }
    // Nothing was written beside the folder given as a receive target.
    EXPECT_FALSE(fs::exists(root / "oxr $folder.dba"));
}

// The register names no port: a user who chose a COM port keeps it, and a
// command-line run leaves every stored setting as it was.
TEST_F(RdxEndToEnd, UnattendedRunWithoutPortUsesTheStoredComPort) {
    const std::string app = Write("RDX.TXT", kApplication);
    fs::create_directories(data);
    const std::string stored =
        "COM7\r\n/home/op/out.dba\r\n/home/op/app.txt\r\n/home/op/db.txt\r\n1\r\n1\r\n*\r\n1\r\n\r\n";
    std::ofstream(data / "config.dta", std::ios::binary) << stored;
    Run({"-s", app, "/nw"});
    EXPECT_FALSE(HasErrors()) << Errors();
    EXPECT_EQ(Read(data / "config.dta"), stored);
    const fs::path out = work / "RDX.$$$$";
    Run({"-g", out.string(), "/nw"});
    EXPECT_FALSE(HasErrors()) << Errors();
    EXPECT_TRUE(fs::exists(work / "RDX.dba"));
    EXPECT_EQ(Read(data / "config.dta"), stored);

    // "Use COM " off: the stored port is not taken, USB is (no reader there).
    std::ofstream(data / "config.dta", std::ios::binary) << "COM7\r\n\r\n\r\n\r\n0\r\n0\r\n#\r\n0\r\n\r\n";
    Run({"-s", app, "/nw"});
    EXPECT_TRUE(HasErrors());
}

TEST_F(RdxEndToEnd, CompiledImageNeverReplacesItsSource) {
    const std::string app = Write("prog.bin", kApplication);
    Run({"-s", app, "/nw", "/com", "7"});
    EXPECT_FALSE(HasErrors()) << Errors();
    EXPECT_EQ(Read(app), kApplication);
    EXPECT_EQ(fs::file_size(work / "prog.bin.bin"), 262144u);
}

TEST_F(RdxEndToEnd, ErasedReaderIsSaidToHoldNoDataAndKeepsTheRawDumpOnly) {
    const fs::path out = work / "RDX.$$$$";
    Run({"-g", out.string(), "/nw", "/com", "7"});
    EXPECT_EQ(Errors(),
              "The reader holds no data!\r\nIt has not been prepared, or its memory has been erased since. "
              "Nothing was saved.");
    EXPECT_EQ(Read(work / "RDX.dba"), std::string(262144, '\xFF'));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(work / "RDX log.$$$$"));
    EXPECT_FALSE(fs::exists(work / "global out.txt"));
}

}  // namespace
