/*
 * Expands RDX_READER_FUNCTIONS into one constant array and finds names in it through a 4096-bucket
 * table, keyed by first character and length, that is built on first use. The bare words and the
 * expression functions are short arrays searched in order. All lookups compare names exactly, so
 * case matters. Static asserts check at build time that each code fits one byte and that no bucket
 * holds more than five names.
 */
#include "ReaderFunctions.h"

#include <algorithm>
#include <array>
#include <vector>

namespace rdx {

namespace {

// #name stringizes the identifier, so the looked-up name is exactly as written in the table, for
// example "LoopReadNew_p".
constexpr ReaderFunction kFunctions[] = {
#define RDX_ROW(name, code, mn, mx, area, params, types) \
    {#name, code, mn, mx, Area::area, params, static_cast<uint16_t>(types)},
    RDX_READER_FUNCTIONS(RDX_ROW)
#undef RDX_ROW
};

// Codes are two hexadecimal digits in the compiled record.
static_assert(std::all_of(std::begin(kFunctions), std::end(kFunctions),
                          [](const ReaderFunction& f) { return f.code >= 0 && f.code <= 0xFF; }));

constexpr std::string_view kBareWords[] = {"Continue", "ContinuA", "Read",  "Test",       "Test1",
                                           "Test2",    "Test3",    "Test4", "Empty",      "DelLog",
                                           "DelTable", "Else",     "EndIf", "TestAntenna"};

using T = ExpressionFunction::Target;
// Searched in order with exact comparison, so "Date" does not match "date".
constexpr ExpressionFunction kExpressionFunctions[] = {
    {"date", 111, 0, 0, T::NotRAZH},
    {"time", 112, 0, 0, T::NotRAZH},
    {"count", 113, 1, 1, T::NotRAZH},
    {"noofrec", 114, 0, 1, T::NotRAZH},
    {"incCount", 115, 0, 1, T::NotRAZH},
    {"mFull", 116, 0, 1, T::NotRAZH},
    {"mEmpty", 117, 0, 1, T::NotRAZH},
    {"amountRecJoined", 119, 0, 1, T::ForS},
    {"numberRecJoined", 120, 0, 1, T::Any},
    {"global", 121, 1, 1, T::Any},
    {"sum", 209, 1, 1, T::Any},
    {"bt_info", 212, 0, 1, T::Any},
    {"dec", 220, 1, 2, T::Any},
    {"tagtype", 221, 0, 1, T::Any},
    {"countequ", 222, 1, 2, T::Any},
};

}  // namespace

namespace {

// Looked up once per statement: buckets by first character and length hold
// one to five names each, in one table.
constexpr size_t kBucketDepth = 5;
// The bucket is the low seven bits of the first character times 32, plus the length capped at 31.
// "Read" gives 0x52 << 5 | 4 = 2628, and the largest index, 127 * 32 + 31 = 4095, fits the 128 *
// 32 table. The name must not be empty; FindReaderFunction checks that before calling.
constexpr size_t BucketOf(std::string_view n) {
    return (static_cast<size_t>(static_cast<unsigned char>(n.front()) & 0x7F) << 5) |
           std::min<size_t>(n.size(), 31);
}
constexpr size_t MostNamesInABucket() {
    size_t most = 0;
    for (const ReaderFunction& a : kFunctions) {
        size_t n = 0;
        for (const ReaderFunction& b : kFunctions) n += BucketOf(a.name) == BucketOf(b.name);
        most = std::max(most, n);
    }
    return most;
}
// Test2, Test3 and TTAVG already share one bucket (T, length 5), and a sixth name in any bucket
// stops the build here.
static_assert(MostNamesInABucket() <= kBucketDepth, "a bucket of FindReaderFunction overflows");
using Buckets = std::array<std::array<const ReaderFunction*, kBucketDepth>, 128 * 32>;
// Built once on the first call. Each bucket's slots fill in table order and unused slots stay
// null, which ends the scan in FindReaderFunction.
const Buckets& FunctionBuckets() {
    static const Buckets buckets = [] {
        Buckets b{};
        for (const ReaderFunction& f : kFunctions) {
            auto& slot = b[BucketOf(f.name)];
            size_t i = 0;
            while (slot[i]) ++i;  // never past the end: see the assertion above
            slot[i] = &f;
        }
        return b;
    }();
    return buckets;
}

}  // namespace

// A reserved name with no code, such as Test1, scans its bucket without a match and returns
// nullptr.
const ReaderFunction* FindReaderFunction(std::string_view name) {
    if (name.empty()) return nullptr;
    for (const ReaderFunction* f : FunctionBuckets()[BucketOf(name)]) {
        if (!f) break;
        if (f->name == name) return f;
    }
    return nullptr;
}

bool IsBareWord(std::string_view name) {
    return std::find(std::begin(kBareWords), std::end(kBareWords), name) != std::end(kBareWords);
}

const ExpressionFunction* FindExpressionFunction(std::string_view name) {
    for (const ExpressionFunction& f : kExpressionFunctions)
        if (f.name == name) return &f;
    return nullptr;
}

}  // namespace rdx
