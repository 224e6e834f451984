// A received reader image written back as files: the raw dump, the LOG text,
// the globals text and the database text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CodeTables.h"
#include "DataFileLoader.h"
#include "ICompilerHost.h"

namespace rdx {

// The files of one receive into the data path D.
struct ReceiveFileNames {
    std::string folder;    // D up to its last "/" (or "\" or ":"), with it
    std::string dump;      // D up to its last ".", then "dba"
    std::string log;       // D with " log" before its last "."
    std::string globals;   // "global out.txt" in D's folder
    std::string database;  // D
};

// Names come from the file-name part only: a dot in a folder name is never
// taken for the extension's. No name equals another, so no output replaces
// one written before it.
ReceiveFileNames DeriveReceiveFileNames(const std::string& dataPath);

struct ReceivedColumn {
    int type = 0;    // low five bits of record byte 12
    int length = 0;  // low five bits of record byte 13
};

// What the header of a received image says, after checking that every
// address, extent and count lies inside the memory.
struct ReceivedLayout {
    char separator = ';';
    bool logOn = false;
    uint32_t databaseAddress = 0;
    uint32_t globalAddress = 0;
    int globalCount = 0;
    std::vector<ReceivedColumn> tableColumns, logColumns;
    uint32_t tableRecordLength = 0, logRecordLength = 0;
};

// nullopt for an erased reader or any header that does not hold together.
std::optional<ReceivedLayout> ReadReceivedLayout(const std::vector<uint8_t>& image);

// The texts made from a checked image (single-byte, lines ending in CR LF).
struct ReceivedTexts {
    std::string database;
    std::string log;  // empty and not written when the LOG flag is "0"
    std::string globals;
    int databaseRecords = 0;
    int logRecords = 0;
};
ReceivedTexts MakeReceivedTexts(const std::vector<uint8_t>& image, const ReceivedLayout& layout,
                                const TransponderPrefix& prefix);

// Single-byte text as UTF-16 big-endian through a reader code table: FE FF,
// then each byte's table entry, high byte first.
std::string ToReaderUtf16(const std::string& text, CodeTable table);

struct ReceiveRequest {
    std::string dataPath;  // D
    TransponderPrefix prefix;
    std::optional<CodeTable> unicodeTable;  // set for a reader with a Unicode system
};

// Results of ConvertReceivedImage; the caller tells only 0 from below 0.
enum ReceiveResult : int {
    kReceiveSaved = 0,
    kReceiveDumpNotWritten = -1,
    kReceiveImageUnusable = -2,   // erased reader or a header that does not hold together
    kReceiveTextNotWritten = -3,  // LOG or globals text
    kReceiveDatabaseNotWritten = -4,
    kReceiveReaderEmpty = -5,  // erased: nothing was loaded, or its memory was cleared since
};

// Said when the image read holds no program: an erased reader.
inline constexpr char kReaderHoldsNoData[] =
    "The reader holds no data!\r\nIt has not been prepared, or its memory has been erased since. "
    "Nothing was saved.";

// True when the header part of the image is erased: the reader holds no
// program and so no data.
bool ImageErased(const std::vector<uint8_t>& image);

// Writes the four files. Returns kReceiveSaved, or a negative ReceiveResult
// when the data could not be saved: the raw dump is always kept when it could
// be written, and no text file is written from an image that fails the header
// check.
int ConvertReceivedImage(const std::vector<uint8_t>& image, const ReceiveRequest& request,
                         ICompilerHost& host);

}  // namespace rdx
