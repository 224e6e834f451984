// The reader manager's options kept across runs in "config.dta".
//
// "config.dta" and "errors.dat" live in the program's data folder:
// $RDX_DATA when set, else ~/.local/share/rdx. The folder must be writable:
// an unattended caller finds errors.dat there.
#pragma once

#include <string>

namespace rdx {

struct RdxSettings {
    std::string portName;        // "USB", "COM" + number, or empty
    std::string lastOutputPath;  // the raw dump of the last receive
    std::string applicationPath;
    std::string databasePath;
    bool prefixOn = false;  // "Addition of char before transponder number"
    bool maskOn = false;    // "Addition of standard characters form mask to output files"
    char prefixCharacter = '#';
    bool useCom = false;  // "Use COM "
};

// $RDX_DATA, else ~/.local/share/rdx; without a trailing "/".
std::string DataFolder();

// Reads the lines in order; a missing or short file leaves the remaining
// values as they are. False when the file cannot be opened.
bool LoadConfig(const std::string& path, RdxSettings& settings);

// The nine lines (port, last output path, application path, database path,
// prefix on, mask on, prefix character, use COM, an empty line), each ending
// in CR LF; written through a temporary file. False when it cannot be written.
bool SaveConfig(const std::string& path, const RdxSettings& settings);

}  // namespace rdx
