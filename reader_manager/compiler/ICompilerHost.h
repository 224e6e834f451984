// What the compiler needs from the main dialog: messages, questions and the
// log. The dialog implements it; under "/nw" its messages become errors.dat
// and end the program.
#pragma once

#include <optional>
#include <string>

namespace rdx {

enum class MessageKind { Warning, Error, Information, Stop };

class ICompilerHost {
public:
    virtual ~ICompilerHost() = default;

    // Appends to the log text; log lines carry their own "\r\n".
    virtual void AppendLog(const std::string& text) = 0;

    // A message box (caption empty = the program's name). Unattended: errors.dat
    // with the text, then the program ends; returns 0.
    virtual int ReportMessage(const std::string& text, const std::string& caption, MessageKind kind) = 0;

    // Question with OK and Cancel; true for OK.
    virtual bool AskOkCancel(const std::string& text, const std::string& caption) = 0;

    // Open dialog with a filter such as "Text file *.txt|*.txt||" (empty: any
    // file); nullopt when cancelled.
    virtual std::optional<std::string> ChooseOpenFile(const std::string& filter) = 0;

    // Called after the report lines of a failed compile were logged. Unattended:
    // errors.dat receives the whole log (see WriteErrorsDat) and the program ends.
    virtual void CompileFailed() = 0;

    virtual bool IsUnattended() const = 0;
};

}  // namespace rdx
