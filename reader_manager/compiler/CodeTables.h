// UTF-16 application sources: detection and conversion to the reader's
// single-byte text through its own 256-entry code tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rdx {

enum class CodeTable { Chinese, Japanese };

struct SourceEncoding {
    bool utf16 = false;
    bool bigEndian = false;
    CodeTable table = CodeTable::Chinese;
};

// FF FE / FE FF mark UTF-16; the next six UTF-16 characters select the table
// ("//jpn0" Japanese, anything else Chinese).
SourceEncoding DetectSourceEncoding(std::string_view bytes);

// The code point held by entry `index` of a table.
uint16_t CodeTableEntry(CodeTable table, uint8_t index);

// Characters below 256 become that byte, others the index of their table
// entry; characters in no entry (the byte-order mark included) are dropped,
// as is a trailing odd byte.
std::string ConvertUtf16Source(std::string_view bytes, const SourceEncoding& encoding);

// `path` with its last three characters replaced by `extension`
// (app.txt -> app.scp / app.bin).
std::string ReplaceLastThree(const std::string& path, std::string_view extension);

}  // namespace rdx
