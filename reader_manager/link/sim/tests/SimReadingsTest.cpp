// Readings stored after the records in memory, with the image's column
// lengths, replacing a record of the same EID; read back as a receive does.
#include <gtest/gtest.h>

#include "AppCompiler.h"
#include "SimReadings.h"

namespace {

std::vector<std::uint8_t> Image(const std::string& database) {
    const std::string app =
        "HEADER\nAPP\n01/01/2020\n00:00:00\ndd/mm/yyyy\nhh:mm:ss\n;\nLOG_false\n.\nEND\n"
        "TABLE\nEID;A;1;1;1;#########;;\nHERD;S;0;1;1;&&&&&;;\nWGHT;S;0;1;1;####;;\nEND\n"
        "MACRO\nbegin_macro:NEW_REC\nbegin_action_area\nend_action_area\nbegin_screen\nend_screen\n"
        "begin_control_area\nend_control_area\nend_macro\nEND\nMENU\nM0:NEW_REC\nEND\n";
    rdx::AppCompiler c(rdx::kMemory260k);
    EXPECT_EQ(c.CompileText(app), 0);
    EXPECT_EQ(c.FinishImage(false), 0);
    std::vector<std::uint8_t> m = c.image();
    std::copy(database.begin(), database.end(), m.begin() + c.applicationEnd());
    return m;
}

std::string At(const std::vector<std::uint8_t>& m, std::uint32_t at, std::uint32_t n) {
    return std::string(m.begin() + at, m.begin() + at + n);
}

std::uint32_t DatabaseStart(const std::vector<std::uint8_t>& m) {
    return m[84] | m[85] << 8 | m[86] << 16 | std::uint32_t(m[87]) << 24;
}

}  // namespace

TEST(SimReadings, StoredAfterTheRecordsReplacingTheSameEid) {
    const std::string z(1, '\0');
    // One record loaded with the program: 9 + 5 + 4 = 18 bytes.
    std::vector<std::uint8_t> m = Image("123456789NORTH" + std::string(4, '\0'));
    const std::uint32_t start = DatabaseStart(m);
    std::string error;
    ASSERT_TRUE(rdx::sim::PlaceReadings(m, {"87654321;SOUTHERN;250", "123456789;EAST;300"}, &error)) << error;
    EXPECT_EQ(At(m, start, 18), "123456789EAST" + z + "300" + z);
    EXPECT_EQ(At(m, start + 18, 18), "87654321" + z + "SOUTH250" + z);
    EXPECT_EQ(At(m, start + 36, 18), std::string(18, '\xFF'));

    // A later reading of the same tag replaces it; the list does not grow.
    ASSERT_TRUE(rdx::sim::PlaceReadings(m, {"87654321;WEST"}, &error));
    EXPECT_EQ(At(m, start + 18, 18), "87654321" + z + "WEST" + z + std::string(4, '\0'));
    EXPECT_EQ(At(m, start + 36, 18), std::string(18, '\xFF'));

    std::vector<std::uint8_t> empty(1000, 0xFF);
    empty[166] = 0;
    EXPECT_FALSE(rdx::sim::PlaceReadings(empty, {"1"}, &error));
    EXPECT_EQ(error, "no application in memory");
}
