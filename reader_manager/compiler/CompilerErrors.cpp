/*
 * Turns the RDX_COMPILER_ERRORS list into a 100-entry text table at compile time, with a
 * static_assert that each number is in 1..99 and used once. CompilerErrorMessage indexes that
 * table by the number's magnitude. FormatCompileErrorReport builds the log report from it.
 * WriteErrorsDat trims the log's last line end, then writes with WriteFileAtomically.
 */
#include "CompilerErrors.h"

#include "CompileApplication.h"

#include <array>
#include <cstdio>
#include <fstream>

namespace rdx {

namespace {

// Numbers without a row keep an empty view, so looking up 20 or 0 yields empty text rather than
// failing.
constexpr std::array<std::string_view, kErrorTableSize> kMessages = [] {
    std::array<std::string_view, kErrorTableSize> table{};
#define RDX_ERROR_TEXT(name, number, text) table[number] = text;
    RDX_COMPILER_ERRORS(RDX_ERROR_TEXT)
#undef RDX_ERROR_TEXT
    return table;
}();

// Every number fits the table and has one row.
constexpr bool NumbersAreDistinctAndInRange() {
    constexpr int numbers[] = {
#define RDX_ERROR_NUMBER(name, number, text) number,
        RDX_COMPILER_ERRORS(RDX_ERROR_NUMBER)
#undef RDX_ERROR_NUMBER
    };
    for (int a : numbers) {
        if (a <= 0 || a >= kErrorTableSize) return false;
        int same = 0;
        for (int b : numbers) same += a == b;
        if (same != 1) return false;
    }
    return true;
}
static_assert(NumbersAreDistinctAndInRange());

}  // namespace

std::string_view CompilerErrorMessage(int number) {
    if (number < 0) number = -number;
    if (number >= kErrorTableSize) return {};
    return kMessages[static_cast<size_t>(number)];
}

std::string FormatCompileErrorReport(int errorCode, int lineNumber) {
    const int number = errorCode < 0 ? -errorCode : errorCode;
    const int stored = -number;
    std::string out = "\r\nERROR: ";
    out += std::to_string(number) + " ";
    out += CompilerErrorMessage(number);
    out += std::to_string(stored) + " at line:";
    out += std::to_string(lineNumber);
    out += "\r\n";
    out += "Compilation failed. No data will be send.\r\n";
    return out;
}

// Only one line end is removed, so a text ending in "\r\n\r\n" keeps one "\r\n", and an empty log
// writes an empty file.
bool WriteErrorsDat(const std::string& path, const std::string& logText) {
    std::string text = logText;
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.resize(text.size() - 2);
    else if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return WriteFileAtomically(path, text.data(), text.size());
}

}  // namespace rdx
