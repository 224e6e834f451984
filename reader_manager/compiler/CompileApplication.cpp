/*
 * Drives one compilation from start to finish. It reads the application source. A UTF-16 source is
 * converted to single-byte text and written beside it. The text is compiled with AppCompiler. The
 * loader then adds the database and, when the header enables the log, the log. FinishImage
 * completes the image, which is then written to disk. Any failure goes through Fail, which empties
 * the image and reports through the host, while a cancelled file choice or data load returns a
 * result marked cancelled with nothing reported.
 */
#include "CompileApplication.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "CodeTables.h"
#include "CompilerErrors.h"

namespace rdx {

namespace {
// The file written beside the source (its last three characters replaced);
// never the source itself: a source already named *.bin or *.scp keeps its
// name and gets the extension added.
std::string CompanionPath(const std::string& appPath, std::string_view extension) {
    // ReplaceLastThree("app.bin", "bin") gives back "app.bin", equal to the source, so the image
    // goes to "app.bin.bin" instead of overwriting it.
    std::string path = ReplaceLastThree(appPath, extension);
    if (path == appPath) path = appPath + "." + std::string(extension);
    return path;
}
}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    if (f.bad()) return false;
    bytes = std::move(s).str();
    return true;
}

// The data goes to path + ".tmp" first and is renamed over path only once fully written; on any
// failure the temporary is removed and path is left as this function found it.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        // Flushing before the check makes a write error show here rather than in the destructor's
        // close, where it would go unnoticed.
        f.flush();
        if (!f) {
            f.close();
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

int ReportCompileError(ICompilerHost& host, int errorCode, int lineNumber) {
    // This code gets a warning message and a fixed log line instead of the numbered report, since
    // it names no line.
    if (errorCode == -kErrTooMuchCharacters) {
        const std::string text(kTooMuchCharactersText);
        host.ReportMessage(text, "", MessageKind::Warning);
        host.AppendLog(text + "!\r\n");
    } else {
        host.AppendLog(FormatCompileErrorReport(errorCode, lineNumber));
    }
    host.CompileFailed();
    // Returns 0 for an unattended host and 1 otherwise; CompileApplication ignores the value.
    return host.IsUnattended() ? 0 : 1;
}

bool CheckSendSize(ICompilerHost& host, const CompileResult& result, uint32_t memorySize) {
    // Widened to 64 bits so the sum cannot wrap round before the comparison with the memory size.
    if (static_cast<uint64_t>(result.dataEnd()) + result.logSize <= memorySize) return true;
    host.ReportMessage(
        "Amount of data that you want send to RDX is too big, make it smaller and try sending again", "",
        MessageKind::Warning);
    host.AppendLog("Transmition canceled!\r\n");
    return false;
}

namespace {

// Works on a copy and returns it with the code and line set and the image emptied.
CompileResult Fail(CompileResult r, ICompilerHost& host, int code, int line) {
    r.errorCode = code;
    r.lineNumber = line;
    r.image.clear();
    ReportCompileError(host, code, line);
    return r;
}

}  // namespace

CompileResult CompileApplication(const CompileRequest& request, ICompilerHost& host,
                                 IDataFileLoader* loader) {
    CompileResult result;
    IDataFileLoader noData;
    // Without a loader, a default-constructed IDataFileLoader is used, so the two loads below need
    // no null checks.
    if (!loader) loader = &noData;

    std::string appPath = request.applicationPath;
    if (appPath.empty()) {
        if (request.sourceMode != kInteractiveCompile)
            return Fail(result, host, -kErrSelectApplicationFile, 0);
        const auto chosen = host.ChooseOpenFile("");
        if (!chosen) {
            result.cancelled = true;
            return result;
        }
        appPath = *chosen;
    }

    std::string source;
    if (!ReadWholeFile(appPath, source)) return Fail(result, host, -kErrApplicationFileUnopened, 0);
    result.sourcePath = appPath;

    const SourceEncoding encoding = DetectSourceEncoding(source);
    if (encoding.utf16) {
        source = ConvertUtf16Source(source, encoding);
        // From here sourcePath names the converted .scp text, while the compiler and loader still
        // get the original appPath.
        result.sourcePath = CompanionPath(appPath, "scp");
        if (!WriteFileAtomically(result.sourcePath, source.data(), source.size()))
            return Fail(result, host, -kErrFileError, 0);
    }

    AppCompiler compiler(request.memorySize, loader, appPath);
    if (int rc = compiler.CompileText(source); rc != 0) return Fail(result, host, rc, compiler.lineNumber());

    DataLoadContext ctx;
    ctx.image = std::span<uint8_t>(compiler.image());
    ctx.applicationEnd = compiler.applicationEnd();
    ctx.tableColumns = &compiler.tableColumns();
    ctx.logColumns = &compiler.logColumns();
    ctx.separator = compiler.separator();
    ctx.fromCompilerMenu = request.sourceMode == kInteractiveCompile;
    ctx.sendLog = request.sendLog;
    ctx.applicationPath = appPath;
    ctx.databasePath = request.databasePath;
    ctx.logPath = request.logPath;
    ctx.host = &host;

    // True only for a cancelled load, which is returned as cancelled without a report; other
    // negative codes reach Fail below.
    auto loadFailed = [&](int rc) {
        if (rc == kDataLoadCancelled) {
            result.cancelled = true;
            result.image.clear();
            return true;
        }
        return false;
    };

    // Database: asked for from the menu item, included without asking when a
    // send names one.
    bool includeDatabase = false;
    if (request.sourceMode == kInteractiveCompile) {
        const std::string question = "Do you want to include the DataBase file";
        host.AppendLog(question + "\r\n");
        includeDatabase = host.AskOkCancel(question, "DB file");
    } else if (request.sourceMode == kApplicationAndDatabase ||
               request.sourceMode == kApplicationDatabaseAndLog) {
        includeDatabase = true;
    }
    if (includeDatabase) {
        const int rc = loader->IncludeDatabase(ctx);
        if (loadFailed(rc)) return result;
        if (rc < 0) return Fail(result, host, rc, compiler.lineNumber());
        // A non-negative result is kept as the database size and put in the context before the log
        // load, which therefore sees it.
        result.databaseSize = static_cast<uint32_t>(rc);
        ctx.databaseSize = result.databaseSize;
    }

    if (compiler.logEnabled()) {
        const int rc = loader->IncludeLog(ctx);
        if (loadFailed(rc)) return result;
        if (rc < 0) return Fail(result, host, rc, compiler.lineNumber());
        result.logSize = static_cast<uint32_t>(rc);
    }

    if (int rc = compiler.FinishImage(request.removePin); rc != 0)
        return Fail(result, host, rc, compiler.lineNumber());

    result.applicationEnd = compiler.applicationEnd();
    result.imagePath = request.imagePath.empty() ? CompanionPath(appPath, "bin") : request.imagePath;
    if (!WriteFileAtomically(result.imagePath, compiler.image().data(), compiler.image().size()))
        return Fail(result, host, -kErrFileError, compiler.lineNumber());
    // Moved only after the file is written, since the write reads from the compiler's image.
    result.image = std::move(compiler.image());
    result.compiled = true;
    return result;
}

}  // namespace rdx
