// Database, LOG and globals text files of a send, converted into the
// fixed-length records of the reader image. The compile driver calls it
// through IDataFileLoader.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "IDataFileLoader.h"

namespace rdx {

// The transponder prefix option ("Addition of char before transponder
// number"): removed from transponder fields on sending, added on receiving.
struct TransponderPrefix {
    bool on = false;
    char character = '#';
};

// Column types that carry a transponder number; must follow kColumnTypeLetters.
bool IsTransponderColumn(int type);

// Sum of the field lengths.
uint32_t RecordLength(const std::vector<ColumnInfo>& columns);

// One text line (no line end) as a record: fields split at every separator,
// each cut or zero-padded to its column's length; missing fields stay zero,
// extra fields are ignored. A field never carries a line break into the
// record.
std::vector<uint8_t> BuildRecord(std::string_view line, const std::vector<ColumnInfo>& columns,
                                 char separator, const TransponderPrefix& prefix);

class DataFileLoader : public IDataFileLoader {
public:
    explicit DataFileLoader(TransponderPrefix prefix = {}) : prefix_(prefix) {}

    int IncludeDatabase(const DataLoadContext& context) override;
    int IncludeLog(const DataLoadContext& context) override;
    int ReadGlobalsFile(const std::string& applicationPath, std::span<uint8_t> dest) override;

private:
    // The text of a data file, a UTF-16 file converted with the code table of
    // the application. False when it cannot be read.
    static bool ReadDataText(const std::string& path, const std::string& applicationPath, std::string& text);

    TransponderPrefix prefix_;
};

}  // namespace rdx
