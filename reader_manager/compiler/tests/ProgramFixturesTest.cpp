// Programs in the shapes the register program writes (CR LF line ends)
// compile without any diagnostic.
#include <gtest/gtest.h>

#include "CompileApplication.h"
#include "CompilerFixtures.h"
#include "ScriptedHost.h"
#include "TempDir.h"

using namespace fixtures;

namespace {

// Stands in for the data-files library: one 5-byte row after the
// application part.
struct OneRowDatabase : rdx::IDataFileLoader {
    // Holds the application end the loader was given, so the test can check that it matches the
    // compiler's result.
    uint32_t seenApplicationEnd = 0;
    std::string seenPath;
    // The rows go right after the application part, and the returned 5 is what the compiler then
    // reports as databaseSize.
    int IncludeDatabase(const rdx::DataLoadContext& ctx) override {
        seenApplicationEnd = ctx.applicationEnd;
        seenPath = ctx.databasePath;
        std::copy_n("ROW01", 5, ctx.image.begin() + ctx.applicationEnd);
        return 5;
    }
};

// Copies the fixture's bytes unchanged as RDX.TXT into the temporary folder and compiles them for
// the 524k memory. If the read fails the test is marked failed, but it still compiles the empty
// text.
rdx::CompileResult CompileFixture(const TempDir& dir, const std::string& name, ScriptedHost& host,
                                  rdx::IDataFileLoader* loader = nullptr, int mode = rdx::kApplicationOnly,
                                  const std::string& db = "") {
    std::string bytes;
    EXPECT_TRUE(rdx::ReadWholeFile(FixturePath(name), bytes)) << name;
    rdx::CompileRequest req;
    req.applicationPath = dir.Write("RDX.TXT", bytes);
    req.sourceMode = mode;
    req.databasePath = db;
    req.memorySize = rdx::kMemory524k;
    return rdx::CompileApplication(req, host, loader);
}

}  // namespace

// A send that includes the database must pass the given database path and the application end to
// the loader. It must write the full-size image as RDX.bin next to RDX.TXT.
TEST(CompilerFixturePrograms, ObservationWithDatabase) {
    TempDir dir;
    ScriptedHost host;
    OneRowDatabase db;
    const std::string dbPath = dir.Write("RDX.$$$", "");
    const rdx::CompileResult r =
        CompileFixture(dir, "observation_basic.txt", host, &db, rdx::kApplicationAndDatabase, dbPath);
    ASSERT_TRUE(r.compiled) << host.log;
    EXPECT_EQ(host.log, "");
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.questions.empty());  // a send includes its database without asking
    EXPECT_EQ(db.seenPath, dbPath);
    EXPECT_EQ(db.seenApplicationEnd, r.applicationEnd);
    EXPECT_EQ(r.databaseSize, 5u);
    // With 5 rows' bytes, dataEnd is applicationEnd + 5, and the image holds "ROW01" exactly
    // there.
    EXPECT_EQ(r.dataEnd(), r.applicationEnd + 5);
    EXPECT_EQ(std::string(r.image.begin() + r.applicationEnd, r.image.begin() + r.dataEnd()), "ROW01");
    EXPECT_EQ(r.imagePath, dir.File("RDX.bin"));
    EXPECT_EQ(TempDir::Read(r.imagePath).size(), rdx::kMemory524k);
    // 11 columns, 2 globals, no messages, BT off, animal on.
    EXPECT_EQ(r.image[166], 11);
    EXPECT_EQ(r.image[167], 0);
    EXPECT_EQ(r.image[168], 2);
    EXPECT_EQ(r.image[170], '0');
    EXPECT_EQ(r.image[172], 1);
    // The name is cut to its 12-byte field with no terminating zero.
    EXPECT_EQ(Bytes(r.image, 116, 12), "OBSERVE BASI");
}

TEST(CompilerFixturePrograms, DepartureRegisterWithScale) {
    TempDir dir;
    ScriptedHost host;
    // Uses the default loader (none) and the application-only mode.
    const rdx::CompileResult r = CompileFixture(dir, "departure_scale.txt", host);
    ASSERT_TRUE(r.compiled) << host.log;
    EXPECT_EQ(host.log, "");
    EXPECT_EQ(r.image[166], 7);
    EXPECT_EQ(r.image[170], '1');
    EXPECT_EQ(r.image[174], 1);  // ISO_EID_frame
    EXPECT_EQ(Bytes(r.image, 116, 12), std::string("DEPART: 2.0."));
}

TEST(CompilerFixturePrograms, ArrivalRegisterWithBluetooth) {
    TempDir dir;
    ScriptedHost host;
    const rdx::CompileResult r = CompileFixture(dir, "arrival_btsend.txt", host);
    ASSERT_TRUE(r.compiled) << host.log;
    EXPECT_EQ(host.log, "");
    EXPECT_EQ(r.image[166], 9);
    // The class choices: 11 names of 7 characters joined by ";".
    const uint32_t classRecord = 179 + 2 * 62;
    EXPECT_EQ(Bytes(r.image, classRecord, 6), std::string("CLASS\0", 6));
    // Byte 37 of a column record holds the 32-bit address of its choice list. That is the 12-byte
    // name, the type and length bytes, then 23 default bytes. In the golden test this reads 0x012F
    // = 303.
    const uint32_t choices = U32(r.image, classRecord + 37);
    // 88 bytes: eleven 7-character names, 10 separators and the closing zero.
    EXPECT_EQ(Bytes(r.image, choices, 8 * 11),
              "CLASS01;CLASS02;CLASS03;CLASS04;CLASS05;CLASS06;CLASS07;"
              "CLASS08;CLASS09;CLASS10;CLASS11" +
                  std::string(1, '\0'));
}
