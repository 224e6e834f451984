// Compiler error numbers and the report the main dialog's log shows.
#pragma once

#include <string>
#include <string_view>

namespace rdx {

// Compiler routines return an error number negated; 0 is success.
// Numbers 1..99 index the message table; numbers without an entry have an
// empty text.
constexpr int kErrorTableSize = 100;

// Not a numbered error: the image would overrun the reader's memory. It is
// shown and logged with its own text instead of the numbered report.
constexpr int kErrTooMuchCharacters = 1000;

inline constexpr std::string_view kTooMuchCharactersText =
    "Indicated file contain too much characters! It can't be placed in your RDX";

// The message of an error number, empty for numbers without an entry or out
// of range.
std::string_view CompilerErrorMessage(int number);

// The log lines of a failed compile: "\r\nERROR: <n> <message><code> at
// line:<line>\r\nCompilation failed. No data will be send.\r\n", where
// <code> is the stored (negative) error code.
std::string FormatCompileErrorReport(int errorCode, int lineNumber);

// errors.dat of an unattended run: the whole log text without its final line
// end. Written to a temporary file and renamed, so a partly written file
// never replaces a good one. Returns false when the file could not be written.
bool WriteErrorsDat(const std::string& path, const std::string& logText);

}  // namespace rdx
