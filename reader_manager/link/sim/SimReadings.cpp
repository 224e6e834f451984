#include "SimReadings.h"

#include <algorithm>

#include "ReaderSimulator.h"

namespace rdx::sim {

namespace {

// Image header: separator byte 164, TABLE column count byte 166, the
// database address at 84..87, column records of 62 bytes from 179 with the
// length in the low five bits of byte 13. The LOG sits at the top of memory,
// so records stop 64 bytes short of the end.
constexpr std::uint32_t kDatabaseAddress = 84;
constexpr std::uint32_t kSeparator = 164;
constexpr std::uint32_t kColumnCount = 166;
constexpr std::uint32_t kColumns = 179;
constexpr std::uint32_t kColumnRecord = 62;
constexpr std::uint32_t kReserve = 64;

std::uint32_t U32(const std::vector<std::uint8_t>& m, std::uint32_t at) {
    return m[at] | m[at + 1] << 8 | m[at + 2] << 16 | std::uint32_t(m[at + 3]) << 24;
}

// A record ends the database when its 0xFF bytes reach its length or 46.
bool IsEnd(const std::vector<std::uint8_t>& m, std::uint32_t at, std::uint32_t length) {
    const auto ff = std::uint32_t(std::count(m.begin() + at, m.begin() + at + length, 0xFF));
    return ff >= std::min<std::uint32_t>(length, 46);
}

}  // namespace

bool PlaceReadings(std::vector<std::uint8_t>& memory, const std::vector<std::string>& lines,
                   std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (memory.size() < kColumns) return fail("no application in memory");
    const int columns = memory[kColumnCount];
    const std::uint32_t start = U32(memory, kDatabaseAddress);
    if (columns == 0 || kColumns + columns * kColumnRecord > memory.size() || start >= memory.size())
        return fail("no application in memory");
    std::vector<std::uint32_t> lengths;
    std::uint32_t length = 0;
    // The reader keeps one record per value of the indexed column (the EID),
    // wherever it stands; without one, the first column.
    std::uint32_t keyOffset = 0, keyLength = 0;
    bool keyFound = false;
    for (int i = 0; i < columns; ++i) {
        const std::uint8_t* column = memory.data() + kColumns + i * kColumnRecord;
        lengths.push_back(column[13] & 0x1F);
        if (!keyFound && (column[12] & 0x80)) {
            keyFound = true;
            keyOffset = length;
            keyLength = lengths.back();
        }
        length += lengths.back();
    }
    if (!keyFound) keyLength = lengths[0];
    if (length == 0) return fail("no application in memory");
    const char separator = char(memory[kSeparator]);
    const std::uint32_t limit = std::uint32_t(memory.size()) - kReserve;

    std::uint32_t end = start;
    while (end + length <= limit && !IsEnd(memory, end, length)) end += length;

    for (const std::string& line : lines) {
        std::vector<std::uint8_t> record(length, 0);
        std::uint32_t at = 0;
        size_t from = 0;
        for (int i = 0; i < columns && from <= line.size(); ++i) {
            size_t to = line.find(separator, from);
            if (to == std::string::npos) to = line.size();
            const size_t n = std::min<size_t>(to - from, lengths[size_t(i)]);
            std::copy_n(line.begin() + std::ptrdiff_t(from), n, record.begin() + at);
            at += lengths[size_t(i)];
            from = to + 1;
        }
        std::uint32_t target = end;
        for (std::uint32_t r = start; r < end; r += length)
            if (std::equal(record.begin() + keyOffset, record.begin() + keyOffset + keyLength,
                           memory.begin() + r + keyOffset)) {
                target = r;
                break;
            }
        if (target == end) {
            if (end + length > limit) return fail("memory full");
            end += length;
            // The next record's bytes are erased memory, so the list ends there.
            if (end + length <= limit) std::fill_n(memory.begin() + end, length, 0xFF);
        }
        std::copy(record.begin(), record.end(), memory.begin() + target);
    }
    return true;
}

bool PlaceReadings(ReaderSimulator& reader, const std::vector<std::string>& lines, std::string* error) {
    std::vector<std::uint8_t> memory = reader.Memory();
    if (!PlaceReadings(memory, lines, error)) return false;
    reader.SetMemory(0, memory);
    return true;
}

}  // namespace rdx::sim
