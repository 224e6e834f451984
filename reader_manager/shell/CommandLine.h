// The command line of the reader manager, read as separate words:
//   -s APPLICATION [DATABASE [LOG]] [options]   send
//   -g DATA [options]                           receive
// Options, after the paths in any order and in any case: "/nw" (no window:
// messages go to errors.dat), "/com" with a port number ("/com 3" or
// "/com3") or "/usb". Paths are absolute and kept exactly as given.
#pragma once

#include <string>
#include <vector>

namespace rdx {

struct CommandLine {
    enum class Kind { Interactive, Send, Receive, Error };
    Kind kind = Kind::Interactive;
    std::vector<std::string> paths;  // application, database, LOG; or the data path
    bool noWindow = false;
    std::string portName;  // "USB", "COM" + number, or empty when the line names none
    std::string error;     // the message of a malformed line
};

// `arguments` without the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace rdx
