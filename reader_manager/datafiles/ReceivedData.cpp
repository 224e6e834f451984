/*
 * Turns a reader memory image read back from the device into files: the raw dump, then the LOG,
 * globals and database texts. ConvertReceivedImage writes the dump first and then checks the
 * image. ImageErased and ReadReceivedLayout check it, and ReadReceivedLayout also reads the header
 * fields at fixed offsets and the column tables. MakeReceivedTexts uses that layout to walk three
 * areas: database records upward from the end of the application part, LOG records at the top of
 * memory, and the fixed-size global slots. WriteText stores each text, adding a single-byte
 * companion and UTF-16 when a Unicode code table is requested.
 */
#include "ReceivedData.h"

#include <algorithm>

#include "AppCompiler.h"
#include "CompileApplication.h"

namespace rdx {

namespace {

// Header offsets of the image; they follow the compiler's layout.
constexpr uint32_t kAtHeaderAddress = 64;
constexpr uint32_t kAtTableAddress = 68;
constexpr uint32_t kAtDatabaseAddress = 84;  // end of the application part
constexpr uint32_t kAtGlobalAddress = 96;
constexpr uint32_t kAtLogAddress = 100;
// The separator, the LOG flag and the three counts are single bytes. The addresses are
// little-endian 32-bit words read through U32.
constexpr uint32_t kAtSeparator = 164;
constexpr uint32_t kAtLogFlag = 165;
constexpr uint32_t kAtTableCount = 166;
constexpr uint32_t kAtGlobalCount = 168;
constexpr uint32_t kAtLogCount = 171;
constexpr uint32_t kColumnTypeOffset = 12;
constexpr uint32_t kColumnLengthOffset = 13;
// An erased stretch this long (or one record, when shorter) ends the data.
constexpr uint32_t kErasedRun = 46;

// Little-endian read of four bytes. The top byte is widened to uint32_t before the 24-bit shift so
// that a set high bit does not go through a signed int.
uint32_t U32(const std::vector<uint8_t>& image, uint32_t at) {
    return image[at] | image[at + 1] << 8 | image[at + 2] << 16 | uint32_t(image[at + 3]) << 24;
}

// Appends `count` column entries from consecutive kColumnRecordSize-byte records and adds each
// length to recordLength, which the caller starts at zero. A count of zero succeeds before the
// address is looked at. The extent check is done in 64 bits so that address plus table size cannot
// wrap. Example: lengths 8, 15 and 10 give a record length of 33.
bool ReadColumns(const std::vector<uint8_t>& image, uint32_t address, int count,
                 std::vector<ReceivedColumn>& out, uint32_t& recordLength) {
    if (count == 0) return true;
    if (count > kMaxColumns || address < kTableAddress ||
        uint64_t(address) + uint64_t(count) * kColumnRecordSize > image.size())
        return false;
    for (int i = 0; i < count; ++i) {
        const uint32_t at = address + uint32_t(i) * kColumnRecordSize;
        ReceivedColumn c;
        // Only the low five bits are kept, so a column length is at most 31.
        c.type = image[at + kColumnTypeOffset] & 0x1F;
        c.length = image[at + kColumnLengthOffset] & 0x1F;
        recordLength += uint32_t(c.length);
        out.push_back(c);
    }
    return true;
}

// Field bytes as text: a separator or a line break inside a field would
// shift every following column of the line, so it becomes a blank.
void AppendFieldByte(std::string& out, uint8_t b, char separator) {
    const char c = static_cast<char>(b);
    out += (c == separator || c == '\r' || c == '\n') ? ' ' : c;
}

// Each field ends at its first zero byte, which is the padding added on sending, and is followed
// by the separator, including after the last field. Example: columns of 8 and 5 over
// "12345678NORTH" give "12345678;NORTH;" then CR LF.
void AppendRecordLine(std::string& out, const std::vector<uint8_t>& image, uint32_t at,
                      const std::vector<ReceivedColumn>& columns, char separator,
                      const TransponderPrefix& prefix) {
    for (const ReceivedColumn& c : columns) {
        // The prefix character is written even when the field is empty.
        if (prefix.on && IsTransponderColumn(c.type)) out += prefix.character;
        for (int i = 0; i < c.length && image[at + uint32_t(i)] != 0; ++i)
            AppendFieldByte(out, image[at + uint32_t(i)], separator);
        out += separator;
        at += uint32_t(c.length);
    }
    out += "\r\n";
}

// Counts the 0xFF bytes in [at, at + length). The caller keeps that range inside the image.
int ErasedBytes(const std::vector<uint8_t>& image, uint32_t at, uint32_t length) {
    return static_cast<int>(std::count(image.begin() + at, image.begin() + at + length, uint8_t{0xFF}));
}

// Writes `text`, for a Unicode reader first as the single-byte "scp"
// companion and then as UTF-16.
bool WriteText(const std::string& path, const std::string& text, const std::optional<CodeTable>& table) {
    // Without a code table the text is written as single bytes under the path itself.
    if (!table) return WriteFileAtomically(path, text.data(), text.size());
    const std::string companion = ReplaceLastThree(path, "scp");
    // When ReplaceLastThree leaves the name unchanged, the companion is skipped because the UTF-16
    // write would replace it.
    if (companion != path && !WriteFileAtomically(companion, text.data(), text.size())) return false;
    const std::string wide = ToReaderUtf16(text, *table);
    return WriteFileAtomically(path, wide.data(), wide.size());
}

}  // namespace

// Example: "C:\data\herd.txt" gives dump "C:\data\herd.dba", log "C:\data\herd log.txt" and
// globals "C:\data\global out.txt". A name without a dot, "herd", gives "herd.dba" and "herd log".
ReceiveFileNames DeriveReceiveFileNames(const std::string& dataPath) {
    ReceiveFileNames n;
    const size_t cut = dataPath.find_last_of("/\\:");
    n.folder = cut == std::string::npos ? std::string() : dataPath.substr(0, cut + 1);
    const std::string name = dataPath.substr(n.folder.size());
    const size_t dot = name.rfind('.');
    n.database = dataPath;
    if (dot == std::string::npos) {
        n.dump = dataPath + ".dba";
        n.log = dataPath + " log";
    } else {
        n.dump = n.folder + name.substr(0, dot + 1) + "dba";
        n.log = n.folder + name.substr(0, dot) + " log" + name.substr(dot);
    }
    n.globals = n.folder + "global out.txt";
    // A data path such as "x.dba" would make the dump replace the database, so the dump becomes
    // "x.dba.dba". In the same way, a data file named "global out.txt" moves the globals to
    // "global out 1.txt". The log name always has " log" inserted, so it cannot clash.
    if (n.dump == n.database) n.dump = dataPath + ".dba";
    if (n.globals == n.database) n.globals = n.folder + "global out 1.txt";
    return n;
}

// An image too short to hold a header is not reported as erased; ReadReceivedLayout then rejects
// it.
bool ImageErased(const std::vector<uint8_t>& image) {
    // Block 0 is never transferred; the header the compiler writes follows it.
    if (image.size() < kTableAddress) return false;
    return std::all_of(image.begin() + kAtHeaderAddress, image.begin() + kTableAddress,
                       [](uint8_t b) { return b == 0xFF; });
}

std::optional<ReceivedLayout> ReadReceivedLayout(const std::vector<uint8_t>& image) {
    if (image.size() < kTableAddress) return std::nullopt;
    // Every image the compiler makes starts this way; an erased reader holds
    // 0xFF here.
    if (U32(image, kAtHeaderAddress) != kHeaderDataAddress || U32(image, kAtTableAddress) != kTableAddress)
        return std::nullopt;
    ReceivedLayout l;
    l.separator = static_cast<char>(image[kAtSeparator]);
    // Lines are split at CR and LF, so a separator equal to either could not be read back.
    if (l.separator == '\r' || l.separator == '\n') return std::nullopt;
    const uint8_t flag = image[kAtLogFlag];
    // The flag is the ASCII digit '0' or '1', not a binary value.
    if (flag != '0' && flag != '1') return std::nullopt;
    l.logOn = flag != '0';
    l.databaseAddress = U32(image, kAtDatabaseAddress);
    // An address equal to the image size is accepted and yields an empty database.
    if (l.databaseAddress < kTableAddress || l.databaseAddress > image.size()) return std::nullopt;
    if (!ReadColumns(image, kTableAddress, image[kAtTableCount], l.tableColumns, l.tableRecordLength))
        return std::nullopt;
    // The LOG address and count are only looked at when the flag is '1'.
    if (l.logOn &&
        !ReadColumns(image, U32(image, kAtLogAddress), image[kAtLogCount], l.logColumns, l.logRecordLength))
        return std::nullopt;
    l.globalCount = image[kAtGlobalCount];
    l.globalAddress = U32(image, kAtGlobalAddress);
    // The global address is checked only when there is at least one slot to read.
    if (l.globalCount > 0 &&
        (l.globalAddress < kTableAddress ||
         uint64_t(l.globalAddress) + uint64_t(l.globalCount) * kGlobalSize > image.size()))
        return std::nullopt;
    return l;
}

ReceivedTexts MakeReceivedTexts(const std::vector<uint8_t>& image, const ReceivedLayout& layout,
                                const TransponderPrefix& prefix) {
    ReceivedTexts t;
    const uint64_t memory = image.size();

    // Database: records from the end of the application part up to the first
    // erased one.
    uint32_t at = layout.databaseAddress;
    const uint32_t length = layout.tableRecordLength;
    // A zero record length would never advance `at`, so the scan is skipped.
    if (length > 0) {
        // A record counts as erased when at least min(length, 46) of its bytes are 0xFF. Example:
        // with 13-byte records, all 13 bytes must be 0xFF; with 100-byte records, 46 are enough.
        const int erased = static_cast<int>(std::min(length, kErasedRun));
        while (uint64_t(at) + length <= memory && ErasedBytes(image, at, length) < erased) {
            AppendRecordLine(t.database, image, at, layout.tableColumns, layout.separator, prefix);
            ++t.databaseRecords;
            at += length;
        }
    }
    const uint32_t databaseEnd = at;

    // LOG: records at the top of memory, above the first erased run found
    // downwards from the last byte, never below the database.
    const uint32_t logLength = layout.logRecordLength;
    // With the LOG off, or no memory above the database, the LOG text stays empty.
    if (layout.logOn && logLength > 0 && memory > databaseEnd) {
        const uint32_t run = std::min(logLength, kErasedRun);
        uint64_t start = databaseEnd;
        uint32_t count = 0;
        // Counts consecutive 0xFF bytes downward from the last byte. When the count reaches `run`
        // at byte i-1, that run covers i-1 up to i-2+run, so start is the byte just above it.
        // Example: memory 1000 with 12-byte records and an erased run at 964..975 gives start 976
        // and two records. With no such run, everything above the database is read.
        for (uint64_t i = memory; i > databaseEnd; --i) {
            count = image[i - 1] == 0xFF ? count + 1 : 0;
            if (count == run) {
                start = i - 1 + run;
                break;
            }
        }
        // Any leftover bytes below a whole record at the bottom of the range are dropped.
        const uint64_t records = (memory - start) / logLength;
        // Records are emitted from the lowest address upward, so the record in the top bytes of
        // memory comes last.
        for (uint64_t k = records; k > 0; --k) {
            AppendRecordLine(t.log, image, static_cast<uint32_t>(memory - k * logLength), layout.logColumns,
                             layout.separator, prefix);
            ++t.logRecords;
        }
    }

    // Every zero byte in a slot is dropped, not only trailing padding. Line breaks become blanks,
    // and an empty slot still gives an empty line so that the line count matches globalCount.
    for (int g = 0; g < layout.globalCount; ++g) {
        const uint32_t base = layout.globalAddress + uint32_t(g) * kGlobalSize;
        for (uint32_t i = 0; i < kGlobalSize; ++i) {
            const uint8_t b = image[base + i];
            if (b == 0) continue;
            t.globals += (b == '\r' || b == '\n') ? ' ' : static_cast<char>(b);
        }
        t.globals += "\r\n";
    }
    return t;
}

std::string ToReaderUtf16(const std::string& text, CodeTable table) {
    // The FE FF byte-order mark marks the text as big-endian.
    std::string out("\xFE\xFF", 2);
    out.reserve(2 + text.size() * 2);
    for (char c : text) {
        const uint16_t unit = CodeTableEntry(table, static_cast<uint8_t>(c));
        out += static_cast<char>(unit >> 8);
        out += static_cast<char>(unit & 0xFF);
    }
    return out;
}

int ConvertReceivedImage(const std::vector<uint8_t>& image, const ReceiveRequest& request,
                         ICompilerHost& host) {
    const ReceiveFileNames names = DeriveReceiveFileNames(request.dataPath);
    auto unavailable = [&](const std::string& name) {
        host.ReportMessage("The file " + name + " is not available!", "RDX warning", MessageKind::Warning);
    };
    // The dump is written before any check, so the raw bytes are kept even when the image later
    // turns out to be unusable.
    if (!WriteFileAtomically(names.dump, image.data(), image.size())) {
        unavailable(names.dump);
        return kReceiveDumpNotWritten;
    }
    host.AppendLog("Data received, Analyzing...\r\n");

    // The erased check comes first so that a cleared reader gets its own message, not the silent
    // kReceiveImageUnusable.
    if (ImageErased(image)) {
        host.ReportMessage(kReaderHoldsNoData, "RDX warning", MessageKind::Warning);
        return kReceiveReaderEmpty;
    }
    const std::optional<ReceivedLayout> layout = ReadReceivedLayout(image);
    // An erased reader or a header that does not hold together: the raw dump
    // is all there is to keep.
    if (!layout) return kReceiveImageUnusable;
    const ReceivedTexts texts = MakeReceivedTexts(image, *layout, request.prefix);

    // Written in the order LOG, globals, database; a failure stops the later writes, while files
    // already written remain.
    if (layout->logOn && !WriteText(names.log, texts.log, request.unicodeTable)) {
        unavailable(names.log);
        return kReceiveTextNotWritten;
    }
    if (!WriteText(names.globals, texts.globals, request.unicodeTable)) {
        unavailable(names.globals);
        return kReceiveTextNotWritten;
    }
    if (!WriteText(names.database, texts.database, request.unicodeTable)) {
        host.ReportMessage("Target directory does not exist.", "", MessageKind::Warning);
        return kReceiveDatabaseNotWritten;
    }
    host.AppendLog("Data analyzed\r\n");
    host.AppendLog("Data is available at the location:\r\n");
    host.AppendLog(names.database + "\r\n");
    return kReceiveSaved;
}

}  // namespace rdx
