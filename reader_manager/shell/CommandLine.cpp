/*
 * Turns the argument words into a CommandLine. The first word picks send or receive, the words up
 * to the first option word are the paths, and every word after that must be an option word. Each
 * failure goes through Fail, which sets Kind::Error and one of three messages and clears the
 * paths. It keeps noWindow, which is scanned over all words first, so even a malformed line is
 * still reported unattended. Path count and absoluteness are checked only after the options are
 * read.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cctype>

namespace rdx {

namespace {

const char kParameterError[] = "Command line parameter error!";
const char kSyntaxError[] = "Parameter syntax error!";
const char kNoApplication[] = "You haven't pointed a path to Application Program file!";

std::string Lower(std::string s) {
    // The lambda takes unsigned char so bytes above 127 never reach tolower as negative values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool AllDigits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// "/com" alone or with its digits: a path such as "/computer/app.txt" stays a path.
bool IsPortWord(const std::string& lower) {
    // Example: in "/com12" the rest is "12", all digits, so it is a port word. "/computer/app.txt"
    // has letters there, so it stays a path. "/com" alone leaves an empty rest, which AllDigits
    // accepts, so the number may follow as the next word.
    return lower == "/usb" || (lower.rfind("/com", 0) == 0 && AllDigits(lower.substr(4)));
}

bool IsOptionWord(const std::string& lower) {
    return lower == "/nw" || IsPortWord(lower);
}

// A port number of one to three digits, 1 to 255.
bool ParsePortNumber(const std::string& digits, int& number) {
    // The three-digit cap comes before stoi, so long digit runs cannot overflow. "03" gives 3,
    // while "0" and "256" fail the range.
    if (digits.empty() || digits.size() > 3 || !AllDigits(digits)) return false;
    number = std::stoi(digits);
    return number >= 1 && number <= 255;
}

CommandLine Fail(CommandLine line, const char* message) {
    line.kind = CommandLine::Kind::Error;
    line.error = message;
    // An error line never carries paths. noWindow and any port already read stay set.
    line.paths.clear();
    return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    // No arguments at all gives the default Interactive line with an empty port.
    if (arguments.empty()) return line;
    // "/nw" counts wherever it stands, so that even a malformed line is
    // reported through errors.dat.
    for (const std::string& a : arguments)
        if (Lower(a) == "/nw") line.noWindow = true;

    const std::string verb = Lower(arguments[0]);
    if (verb != "-s" && verb != "-g") {
        // Example: "-s/a.txt" starts with "-s" and is longer than two characters, so it gets the
        // syntax message. "send" or "/nw" gets the parameter message.
        const bool glued = verb.size() > 2 && (verb.rfind("-s", 0) == 0 || verb.rfind("-g", 0) == 0);
        return Fail(line, glued ? kSyntaxError : kParameterError);
    }
    const bool send = verb == "-s";

    size_t i = 1;
    // The path loop stops at the first option word, so "/nwfolder/db.txt", which is not exactly
    // "/nw", remains a path.
    for (; i < arguments.size() && !IsOptionWord(Lower(arguments[i])); ++i)
        line.paths.push_back(arguments[i]);

    bool portGiven = false;
    for (; i < arguments.size(); ++i) {
        const std::string word = Lower(arguments[i]);
        // "/nw" was already counted by the first scan, so here it is only skipped, however often
        // it appears.
        if (word == "/nw") continue;
        if (IsPortWord(word)) {
            // A second port word, whether "/com" or "/usb", is a syntax error.
            if (portGiven) return Fail(line, kSyntaxError);
            portGiven = true;
            if (word == "/usb") {
                line.portName = "USB";
                continue;
            }
            std::string digits = word.substr(4);
            // "/com" without digits takes the next word as its number, as in "/com" "12" giving
            // COM12. With no next word, the digits stay empty and parsing fails.
            if (digits.empty() && i + 1 < arguments.size()) digits = arguments[++i];
            int number = 0;
            if (!ParsePortNumber(digits, number)) return Fail(line, kSyntaxError);
            // to_string drops leading zeros, so "03" becomes "COM3".
            line.portName = "COM" + std::to_string(number);
            continue;
        }
        // A path after an option.
        return Fail(line, kSyntaxError);
    }

    // A send without paths gets the no-application message, and a receive without paths gets the
    // syntax message.
    if (line.paths.empty()) return Fail(line, send ? kNoApplication : kSyntaxError);
    // A send allows up to three paths, and a receive allows exactly one.
    if (line.paths.size() > (send ? 3u : 1u)) return Fail(line, kSyntaxError);
    for (const std::string& p : line.paths)
        if (p.empty() || p.front() != '/') return Fail(line, kSyntaxError);
    line.kind = send ? CommandLine::Kind::Send : CommandLine::Kind::Receive;
    return line;
}

}  // namespace rdx
