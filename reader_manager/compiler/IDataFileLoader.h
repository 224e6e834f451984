// Hook for the data files of a send: database rows, LOG rows and the
// globals file are converted into image records by the data-files library.
// The defaults load nothing, so a compile without that library produces the
// application part only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ICompilerHost.h"

namespace rdx {

struct ColumnInfo {
    std::string name;
    int type = 0;    // index into kColumnTypeLetters
    int length = 0;  // field length in bytes
    bool isLog = false;
    std::vector<std::string> choices;  // type "O" only
    uint32_t recordAddress = 0;
};

// A loader returns this to end the compile quietly after it reported the
// reason itself ("Sending canceled.").
constexpr int kDataLoadCancelled = -2000;

struct DataLoadContext {
    std::span<uint8_t> image;     // the whole image, memory size bytes
    uint32_t applicationEnd = 0;  // first byte after the warning table
    uint32_t databaseSize = 0;    // bytes of database records after applicationEnd
    const std::vector<ColumnInfo>* tableColumns = nullptr;
    const std::vector<ColumnInfo>* logColumns = nullptr;
    char separator = ';';
    bool fromCompilerMenu = false;  // ask for files instead of using paths
    bool sendLog = false;
    std::string applicationPath;
    std::string databasePath;
    std::string logPath;
    ICompilerHost* host = nullptr;
};

class IDataFileLoader {
public:
    virtual ~IDataFileLoader() = default;

    // Database records at applicationEnd. Returns the bytes written, a negated
    // error number (-kErrMemoryOverflow) or kDataLoadCancelled.
    virtual int IncludeDatabase(const DataLoadContext& /*context*/) { return 0; }

    // LOG records at the top of memory. Returns the LOG size, a negated error
    // number or kDataLoadCancelled.
    virtual int IncludeLog(const DataLoadContext& /*context*/) { return 0; }

    // Globals of "global in.txt" (header option GL_file), 23 bytes each, into
    // `dest`. Returns the bytes written (0: no globals) or a negated error.
    virtual int ReadGlobalsFile(const std::string& /*applicationPath*/, std::span<uint8_t> /*dest*/) {
        return 0;
    }
};

}  // namespace rdx
