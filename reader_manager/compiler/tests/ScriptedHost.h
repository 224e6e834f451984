// Scripted stand-in for the main dialog: records what the compiler logs and
// shows, answers questions from a script.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "CompilerErrors.h"
#include "ICompilerHost.h"

struct ScriptedHost : rdx::ICompilerHost {
    std::string log;
    std::vector<std::string> messages;             // texts of message boxes
    std::vector<std::string> questions;            // "caption|text"
    std::deque<bool> answers;                      // OK = true; default Cancel
    std::deque<std::optional<std::string>> files;  // Open dialog results
    bool unattended = false;
    std::string errorsDatPath;  // written like the dialog does under "/nw"
    int failures = 0;

    void AppendLog(const std::string& text) override { log += text; }
    int ReportMessage(const std::string& text, const std::string&, rdx::MessageKind) override {
        messages.push_back(text);
        if (unattended && !errorsDatPath.empty()) rdx::WriteErrorsDat(errorsDatPath, text + "\r\n");
        return 1;
    }
    bool AskOkCancel(const std::string& text, const std::string& caption) override {
        questions.push_back(caption + "|" + text);
        if (answers.empty()) return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> ChooseOpenFile(const std::string&) override {
        if (files.empty()) return std::nullopt;
        auto f = files.front();
        files.pop_front();
        return f;
    }
    void CompileFailed() override {
        ++failures;
        if (unattended && !errorsDatPath.empty()) rdx::WriteErrorsDat(errorsDatPath, log);
    }
    bool IsUnattended() const override { return unattended; }
};
