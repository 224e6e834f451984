// The compile driver of the main dialog: source file, UTF-16 companion,
// compile, data files, image file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AppCompiler.h"
#include "ICompilerHost.h"
#include "IDataFileLoader.h"

namespace rdx {

// Source modes of the main dialog.
enum SourceMode : int {
    kInteractiveCompile = 0,  // "Compiler" menu item
    kApplicationOnly = 1,
    kApplicationAndDatabase = 2,
    kApplicationDatabaseAndLog = 3,
};

struct CompileRequest {
    std::string applicationPath;  // empty for kInteractiveCompile: ask with an Open dialog
    std::string databasePath;
    std::string logPath;
    int sourceMode = kInteractiveCompile;
    bool sendLog = false;
    // Before any reader identified itself the largest memory is assumed.
    uint32_t memorySize = kMemory8M;
    bool removePin = false;  // the caller clears its option after the compile
    std::string imagePath;   // empty: the application path ending in "bin"
};

struct CompileResult {
    bool compiled = false;
    bool cancelled = false;  // Open dialog cancelled or a data file refused
    int errorCode = 0;       // negated error number, or -kErrTooMuchCharacters
    int lineNumber = 0;
    std::vector<uint8_t> image;   // memory size bytes
    uint32_t applicationEnd = 0;  // warning table + 1590
    uint32_t databaseSize = 0;
    uint32_t logSize = 0;
    std::string sourcePath;  // the file compiled (the "scp" companion for UTF-16)
    std::string imagePath;
    // End of the application and database part, what a send transfers below
    // the LOG.
    uint32_t dataEnd() const { return applicationEnd + databaseSize; }
};

// loader may be null: no database, LOG or globals file is loaded.
CompileResult CompileApplication(const CompileRequest& request, ICompilerHost& host,
                                 IDataFileLoader* loader = nullptr);

// Logs the report of a failed compile and lets the host end an unattended
// run. Returns 0 after an unattended report, 1 otherwise.
int ReportCompileError(ICompilerHost& host, int errorCode, int lineNumber);

// The check of a send after the compile: the application and database part
// and the LOG must fit the reader's memory together. Otherwise reports "Amount
// of data that you want send to RDX is too big, ..." and logs
// "Transmition canceled!\r\n"; returns false.
bool CheckSendSize(ICompilerHost& host, const CompileResult& result, uint32_t memorySize);

// Reads a whole file; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Writes through a temporary file and a rename, so a failed write leaves the
// previous file in place.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size);

}  // namespace rdx
