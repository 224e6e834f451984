/*
 * Finds the data folder from the environment and reads and writes config.dta as lines in fixed
 * positions. LoadConfig splits the text on LF and strips one trailing CR. It assigns only the
 * lines that are present, so a short file leaves the remaining fields untouched. SaveConfig writes
 * the fields in the same order with CR LF and blanks any value that contains a line break, so the
 * positions stay aligned. Flags are written as "1" or "0" and read back through strtol.
 */
#include "Settings.h"

#include <cstdlib>
#include <vector>

#include "CompileApplication.h"

namespace rdx {

namespace {

// Numbers are read as integers, non-zero meaning on; no number is off.
bool Flag(const std::string& line) {
    // strtol gives 0 for empty or non-numeric text, so "" or "x" is off and "2" is on.
    return std::strtol(line.c_str(), nullptr, 10) != 0;
}

// A value with a line break would shift every following line of the file.
std::string OneLine(const std::string& value) {
    return value.find_first_of("\r\n") == std::string::npos ? value : std::string();
}

}  // namespace

std::string DataFolder() {
    const char* data = std::getenv("RDX_DATA");
    // An empty RDX_DATA counts as unset.
    if (data && *data) {
        std::string folder = data;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder;
    }
    const char* home = std::getenv("HOME");
    // Without HOME, the folder is relative to the working directory: "./.local/share/rdx".
    return std::string(home && *home ? home : ".") + "/.local/share/rdx";
}

bool LoadConfig(const std::string& path, RdxSettings& s) {
    std::string text;
    if (!ReadWholeFile(path, text)) return false;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Only one CR is stripped, so files with CR LF and with bare LF both load.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        // The loop stops at text.size(), so a final newline adds no extra empty line.
        start = end + 1;
    }
    const size_t n = lines.size();
    if (n > 0) s.portName = lines[0];
    if (n > 1) s.lastOutputPath = lines[1];
    if (n > 2) s.applicationPath = lines[2];
    if (n > 3) s.databasePath = lines[3];
    if (n > 4) s.prefixOn = Flag(lines[4]);
    if (n > 5) s.maskOn = Flag(lines[5]);
    // An empty seventh line keeps the current prefix character instead of setting it to 0.
    if (n > 6 && !lines[6].empty()) s.prefixCharacter = lines[6][0];
    if (n > 7) s.useCom = Flag(lines[7]);
    return true;
}

bool SaveConfig(const std::string& path, const RdxSettings& s) {
    std::string text;
    auto line = [&](const std::string& value) { text += OneLine(value) + "\r\n"; };
    line(s.portName);
    line(s.lastOutputPath);
    line(s.applicationPath);
    line(s.databasePath);
    line(s.prefixOn ? "1" : "0");
    line(s.maskOn ? "1" : "0");
    // A zero prefixCharacter is written as one NUL byte, which LoadConfig reads back as 0.
    line(std::string(1, s.prefixCharacter));
    line(s.useCom ? "1" : "0");
    line("");
    return WriteFileAtomically(path, text.data(), text.size());
}

}  // namespace rdx
