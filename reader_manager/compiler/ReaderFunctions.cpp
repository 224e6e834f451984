#include "ReaderFunctions.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace rdx {

namespace {

constexpr ReaderFunction kFunctions[] = {
#define RDX_ROW(name, code, mn, mx, area, params, types) \
  {#name, code, mn, mx, Area::area, params, static_cast<uint16_t>(types)},
    RDX_READER_FUNCTIONS(RDX_ROW)
#undef RDX_ROW
};

// Codes are two hexadecimal digits in the compiled record.
static_assert(std::all_of(std::begin(kFunctions), std::end(kFunctions),
                          [](const ReaderFunction& f) { return f.code >= 0 && f.code <= 0xFF; }));

constexpr std::string_view kBareWords[] = {
    "Continue", "ContinuA", "Read", "Test", "Test1", "Test2", "Test3", "Test4",
    "Empty", "DelLog", "DelTable", "Else", "EndIf", "TestAntenna"};

using T = ExpressionFunction::Target;
constexpr ExpressionFunction kExpressionFunctions[] = {
    {"date", 111, 0, 0, T::NotRAZH},     {"time", 112, 0, 0, T::NotRAZH},
    {"count", 113, 1, 1, T::NotRAZH},    {"noofrec", 114, 0, 1, T::NotRAZH},
    {"incCount", 115, 0, 1, T::NotRAZH}, {"mFull", 116, 0, 1, T::NotRAZH},
    {"mEmpty", 117, 0, 1, T::NotRAZH},   {"amountRecJoined", 119, 0, 1, T::ForS},
    {"numberRecJoined", 120, 0, 1, T::Any}, {"global", 121, 1, 1, T::Any},
    {"sum", 209, 1, 1, T::Any},          {"bt_info", 212, 0, 1, T::Any},
    {"dec", 220, 1, 2, T::Any},          {"tagtype", 221, 0, 1, T::Any},
    {"countequ", 222, 1, 2, T::Any},
};

}  // namespace

const ReaderFunction* FindReaderFunction(std::string_view name) {
  static const std::unordered_map<std::string_view, const ReaderFunction*> byName = [] {
    std::unordered_map<std::string_view, const ReaderFunction*> m;
    for (const ReaderFunction& f : kFunctions) m.emplace(f.name, &f);
    return m;
  }();
  const auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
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
