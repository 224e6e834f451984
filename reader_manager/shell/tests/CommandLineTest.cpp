// The command line as separate words: what each line starts or reports.
#include <gtest/gtest.h>

#include "CommandLine.h"

using rdx::CommandLine;
using rdx::ParseCommandLine;
using Kind = CommandLine::Kind;

namespace {

// These texts must match the parser's messages exactly, because the error test compares them with
// EXPECT_EQ.
const char kParameter[] = "Command line parameter error!";
const char kSyntax[] = "Parameter syntax error!";
const char kNoApplication[] = "You haven't pointed a path to Application Program file!";

}  // namespace

// Each accepted line must give its kind, its exact paths, its noWindow flag and its port, with no
// error text. An empty port means the line named no port.
TEST(RdxCommandLine, ValidLinesStartTheirTransfer) {
    struct Case {
        std::vector<std::string> args;
        Kind kind;
        std::vector<std::string> paths;
        bool noWindow;
        std::string port;
    } cases[] = {
        {{}, Kind::Interactive, {}, false, ""},
        // As the register program starts it.
        {{"-s", "/srv/oxr/RDX.TXT", "/nw"}, Kind::Send, {"/srv/oxr/RDX.TXT"}, true, ""},
        {{"-s", "/srv/oxr/RDX.TXT", "/srv/oxr/RDX.$$$", "/nw"},
         Kind::Send,
         {"/srv/oxr/RDX.TXT", "/srv/oxr/RDX.$$$"},
         true,
         ""},
        {{"-g", "/srv/oxr/RDX.$$$$", "/nw"}, Kind::Receive, {"/srv/oxr/RDX.$$$$"}, true, ""},
        // Paths kept as given: case, blanks, "$"; options in any case and order.
        {{"-S", "/Home/My Apps/App.TXT", "/d/DB $1.txt", "/d/log.txt", "/COM", "3", "/NW"},
         Kind::Send,
         {"/Home/My Apps/App.TXT", "/d/DB $1.txt", "/d/log.txt"},
         true,
         "COM3"},
        {{"-s", "/a.txt", "/nw", "/com", "12"}, Kind::Send, {"/a.txt"}, true, "COM12"},
        {{"-s", "/a.txt", "/Com7"}, Kind::Send, {"/a.txt"}, false, "COM7"},
        {{"-s", "/a.txt", "/usb", "/nw"}, Kind::Send, {"/a.txt"}, true, "USB"},
        {{"-G", "/x/a b/out.txt", "/com", "03"}, Kind::Receive, {"/x/a b/out.txt"}, false, "COM3"},
        // A path that begins like an option is still a path.
        {{"-s", "/computer/app.txt", "/nwfolder/db.txt"},
         Kind::Send,
         {"/computer/app.txt", "/nwfolder/db.txt"},
         false,
         ""},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        // Failures are labelled with the first two words, or "(empty)" when there are no
        // arguments.
        const std::string name =
            c.args.empty() ? "(empty)" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
        // The parser's error text is printed too, so an unexpected Error shows which message it
        // produced.
        EXPECT_EQ(line.kind, c.kind) << name << " " << line.error;
        EXPECT_EQ(line.paths, c.paths) << name;
        EXPECT_EQ(line.noWindow, c.noWindow) << name;
        EXPECT_EQ(line.portName, c.port) << name;
        // The error stays empty for every accepted line, the Interactive default included.
        EXPECT_TRUE(line.error.empty()) << name;
    }
}

// Every malformed line must give Kind::Error, its exact message and cleared paths. noWindow must
// still be true when "/nw" appears anywhere, even on a line rejected at its first word.
TEST(RdxCommandLine, MalformedLinesAreReportedWithTheirText) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
        bool noWindow;
    } cases[] = {
        {{"-x", "/a.txt", "/nw"}, kParameter, true},
        {{"/nw"}, kParameter, true},
        {{"send", "/a.txt"}, kParameter, false},
        {{"-s"}, kNoApplication, false},
        {{"-s", "/nw"}, kNoApplication, true},
        {{"-s/a.txt", "/nw"}, kSyntax, true},
        {{"-g/a.txt"}, kSyntax, false},
        {{"-s", "a.txt", "/nw"}, kSyntax, true},  // not absolute
        {{"-s", ""}, kSyntax, false},
        {{"-s", "/a", "/b", "/c", "/d"}, kSyntax, false},
        {{"-g"}, kSyntax, false},
        {{"-g", "/nw"}, kSyntax, true},
        {{"-g", "/a", "/b", "/nw"}, kSyntax, true},
        {{"-s", "/a", "/nw", "/b"}, kSyntax, true},  // a path after the options
        {{"-s", "/a", "/com"}, kSyntax, false},
        {{"-s", "/a", "/com", "x"}, kSyntax, false},
        {{"-s", "/a", "/com0"}, kSyntax, false},
        {{"-s", "/a", "/com", "1000"}, kSyntax, false},
        {{"-s", "/a", "/com3", "/usb"}, kSyntax, false},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        std::string name;
        // The label joins all the words, because the faulty word may be any of them.
        for (const auto& a : c.args) name += a + " ";
        EXPECT_EQ(line.kind, Kind::Error) << name;
        EXPECT_EQ(line.error, c.error) << name;
        // The "/nw" scan runs before any check, so it must survive every kind of failure.
        EXPECT_EQ(line.noWindow, c.noWindow) << name;
        // Fail clears the paths, so none may leak from a line rejected part-way.
        EXPECT_TRUE(line.paths.empty()) << name;
    }
}
