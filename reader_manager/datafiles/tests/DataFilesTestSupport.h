// A recording compiler host, a temporary folder and a small application with
// TABLE and LOG columns, shared by the data-files tests.
#pragma once

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ICompilerHost.h"
#include "../../compiler/tests/TempDir.h"

namespace datafiles_test {

struct RecordingHost : rdx::ICompilerHost {
    std::string log;
    std::vector<std::string> messages;  // "caption|text"
    std::deque<std::optional<std::string>> files;
    std::vector<std::string> filters;
    int failures = 0;

    void AppendLog(const std::string& text) override { log += text; }
    int ReportMessage(const std::string& text, const std::string& caption, rdx::MessageKind) override {
        messages.push_back(caption + "|" + text);
        return 1;
    }
    bool AskOkCancel(const std::string&, const std::string&) override { return true; }
    std::optional<std::string> ChooseOpenFile(const std::string& filter) override {
        filters.push_back(filter);
        if (files.empty()) return std::nullopt;
        auto f = files.front();
        files.pop_front();
        return f;
    }
    void CompileFailed() override { ++failures; }
    bool IsUnattended() const override { return false; }
};

using ::TempDir;  // the compiler tests' temporary folder

// TABLE: EID (A, 8) and HERD (S, 5): 13-byte records. LOG: TAG (A, 8) and
// WGHT (S, 4): 12-byte records. Separator ";".
inline std::string Application(bool log = true, const std::string& headerOptions = "") {
    std::string s = "HEADER\nAPP\n01/01/2020\n00:00:00\ndd/mm/yyyy\nhh:mm:ss\n;\n" +
                    std::string(log ? "LOG_true" : "LOG_false") + "\n.\n" + headerOptions +
                    "END\n"
                    "TABLE\nEID;A;1;1;1;########;;\nHERD;S;0;1;1;&&&&&;;\nEND\n";
    if (log) s += "LOG\nTAG;A;0;1;1;########;;\nWGHT;S;0;1;1;####;;\nEND\n";
    s += "MACRO\nbegin_macro:NEW_REC\nbegin_action_area\nend_action_area\nbegin_screen\nend_screen\n"
         "begin_control_area\nend_control_area\nend_macro\nEND\nMENU\nM0:NEW_REC\nEND\n";
    return s;
}

}  // namespace datafiles_test
