/*
 * Loads the text data files that go with a compiled reader program into its memory image. Table
 * rows are laid upward from the application end, log rows downward from the top of memory, and
 * globals come from "global in.txt" beside the application file. Each text goes through
 * ReadDataText, which converts UTF-16 input, then SplitLines; empty and "//" lines are skipped.
 * BuildRecord turns each remaining line into one fixed-width record. IncludeLog relies on
 * context.databaseSize already holding the size the table rows took, so that its rows stay clear
 * of them.
 */
#include "DataFileLoader.h"

#include <algorithm>
#include <cstring>

#include "CodeTables.h"
#include "CompileApplication.h"
#include "CompilerErrors.h"
#include "ReaderFunctions.h"

namespace rdx {

namespace {

// Records must leave this many bytes of memory free.
constexpr uint32_t kDataReserve = 50;
// Longest line accepted in the globals file, counting any text before the colon.
constexpr size_t kGlobalLineMax = 23;

// Filter passed to the host's open dialog when a log file has to be chosen.
const char kLogFilter[] = "Text LOG file *.txt|*.txt|Any LOG file *.*|*.*||";

// Lines of a text file without their line ends (LF or CR LF).
std::vector<std::string_view> SplitLines(std::string_view text) {
    // A last line without a line end is kept, but a final line end adds no empty line, because the
    // loop stops once start reaches the size. Empty text gives no lines. Example: "a\r\n\r\nb"
    // gives "a", "" and "b".
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool IsSkipped(std::string_view line) {
    return line.empty() || line.substr(0, 2) == "//";
}

// Folder part of a path including its last separator; empty without one.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Logs and warns only when a host is set; kDataLoadCancelled is returned either way, so callers
// stop the same way with or without a dialog.
int CancelSending(const DataLoadContext& context, const char* message) {
    if (context.host) {
        context.host->AppendLog("Sending canceled.\r\n");
        context.host->ReportMessage(message, "Warning", MessageKind::Warning);
    }
    return kDataLoadCancelled;
}

}  // namespace

// The type is range-checked before it indexes the letter table, so any out-of-range value counts
// as not a transponder column.
bool IsTransponderColumn(int type) {
    return type >= 0 && type < static_cast<int>(kColumnTypeLetters.size()) &&
           (kColumnTypeLetters[type] == 'R' || kColumnTypeLetters[type] == 'A');
}

// Columns with a negative length add nothing, in the same way BuildRecord treats them as zero
// width.
uint32_t RecordLength(const std::vector<ColumnInfo>& columns) {
    uint32_t length = 0;
    for (const ColumnInfo& c : columns) length += static_cast<uint32_t>(std::max(c.length, 0));
    return length;
}

// The record starts zero-filled, and each column gets the next separator-delimited field, cut to
// its width. After the last field pos is line.size() + 1, so later columns keep their zeros.
// Example: "A;BC" with widths 2, 1 and 3 gives "A\0", then "B", then three zero bytes.
std::vector<uint8_t> BuildRecord(std::string_view line, const std::vector<ColumnInfo>& columns,
                                 char separator, const TransponderPrefix& prefix) {
    std::vector<uint8_t> record(RecordLength(columns), 0);
    size_t at = 0;
    size_t pos = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const size_t width = static_cast<size_t>(std::max(columns[i].length, 0));
        if (pos <= line.size()) {
            size_t end = line.find(separator, pos);
            if (end == std::string_view::npos) end = line.size();
            std::string_view field = line.substr(pos, end - pos);
            pos = end + 1;
            // The first field is a transponder number in the files the reader
            // programs are generated with, whatever its column's type.
            if (prefix.on && (i == 0 || IsTransponderColumn(columns[i].type)) && !field.empty() &&
                field.front() == prefix.character)
                field.remove_prefix(1);
            // n counts only the bytes stored, so skipped CR and LF characters do not use up the
            // column's width.
            size_t n = 0;
            for (char c : field) {
                if (n == width) break;
                // A stray CR would end the field's line on the reader's side.
                if (c == '\r' || c == '\n') continue;
                record[at + n++] = static_cast<uint8_t>(c);
            }
        }
        at += width;
    }
    return record;
}

// Returns false only when the file cannot be read. A file that is not UTF-16 comes back as read. A
// UTF-16 one is converted with the application file's code table when that file is UTF-16 too, and
// with its own table otherwise.
bool DataFileLoader::ReadDataText(const std::string& path, const std::string& applicationPath,
                                  std::string& text) {
    if (!ReadWholeFile(path, text)) return false;
    SourceEncoding encoding = DetectSourceEncoding(text);
    if (!encoding.utf16) return true;
    std::string application;
    if (ReadWholeFile(applicationPath, application)) {
        const SourceEncoding app = DetectSourceEncoding(application);
        if (app.utf16) encoding.table = app.table;
    }
    text = ConvertUtf16Source(text, encoding);
    // The companion file is kept for the user to look at; it never replaces
    // the file it was made from.
    const std::string companion = ReplaceLastThree(path, "scp");
    // A path whose last three characters already are "scp" would name itself, so nothing is
    // written then.
    if (companion != path) WriteFileAtomically(companion, text.data(), text.size());
    return true;
}

// Returns 0 without table columns, or when no file is chosen, and a host is needed to choose one.
// Otherwise it returns the count of bytes written, or a negative error. Each non-skipped line adds
// exactly RecordLength bytes.
int DataFileLoader::IncludeDatabase(const DataLoadContext& context) {
    if (!context.tableColumns) return 0;
    std::string path = context.databasePath;
    if (context.fromCompilerMenu) {
        const auto chosen = context.host ? context.host->ChooseOpenFile("") : std::nullopt;
        if (!chosen) return 0;
        path = *chosen;
    }
    std::string text;
    if (!ReadDataText(path, context.applicationPath, text))
        return CancelSending(context, "TABLE file can not be opened.");

    const auto& columns = *context.tableColumns;
    const uint32_t length = RecordLength(columns);
    const uint64_t memory = context.image.size();
    // Records must stay 50 bytes below the top: with 524288 bytes the limit is 524238. A memory of
    // 50 bytes or less leaves no room at all.
    const uint64_t limit = memory > kDataReserve ? memory - kDataReserve : 0;
    uint64_t written = 0;
    for (std::string_view line : SplitLines(text)) {
        if (IsSkipped(line)) continue;
        const uint64_t at = uint64_t(context.applicationEnd) + written;
        // The check comes before the copy, so no record passes the limit, but records already
        // copied stay in the image when the error is returned.
        if (at + length > limit) return -kErrMemoryOverflow;
        const std::vector<uint8_t> record = BuildRecord(line, columns, context.separator, prefix_);
        std::copy(record.begin(), record.end(), context.image.begin() + static_cast<ptrdiff_t>(at));
        written += length;
    }
    return static_cast<int>(written);
}

// Returns 0 when the log is not sent, when there are no log columns, or when no file is chosen.
// Without a log path the host is asked for one even outside the compiler menu.
int DataFileLoader::IncludeLog(const DataLoadContext& context) {
    if (!context.sendLog || !context.logColumns) return 0;
    std::string path = context.logPath;
    if (path.empty() || context.fromCompilerMenu) {
        const auto chosen = context.host ? context.host->ChooseOpenFile(kLogFilter) : std::nullopt;
        if (!chosen) return 0;
        path = *chosen;
    }
    std::string text;
    if (!ReadDataText(path, context.applicationPath, text))
        return CancelSending(context, "LOG file can not be opened.");

    const auto& columns = *context.logColumns;
    const uint32_t length = RecordLength(columns);
    const uint64_t memory = context.image.size();
    // The log may not reach down past the application, the table rows and the 50-byte reserve.
    const uint64_t bottom = uint64_t(context.applicationEnd) + context.databaseSize + kDataReserve;
    uint64_t size = 0;
    // The first record takes the top of memory, each further one the bytes
    // just below: the reader keeps its newest record lowest.
    for (std::string_view line : SplitLines(text)) {
        if (IsSkipped(line)) continue;
        // Example with 262144 bytes and 10-byte records: the first record lands at 262134 and the
        // second at 262124.
        if (bottom + size + length > memory) return -kErrMemoryOverflow;
        size += length;
        const std::vector<uint8_t> record = BuildRecord(line, columns, context.separator, prefix_);
        std::copy(record.begin(), record.end(),
                  context.image.begin() + static_cast<ptrdiff_t>(memory - size));
    }
    return static_cast<int>(size);
}

// Each line fills one kGlobalSize slot, zero-padded, with the text after its first colon, or the
// whole line when it has none. Empty lines are not skipped here, so each one still takes a zero
// slot. The result is the number of bytes filled, 0 when the file is missing.
int DataFileLoader::ReadGlobalsFile(const std::string& applicationPath, std::span<uint8_t> dest) {
    const std::string path = FolderOf(applicationPath) + "global in.txt";
    std::string text;
    // No file: no globals.
    if (!ReadDataText(path, applicationPath, text)) return 0;
    size_t written = 0;
    for (std::string_view line : SplitLines(text)) {
        if (line.size() > kGlobalLineMax) return -kErrValueTooLong;
        const size_t colon = line.find(':');
        const std::string_view value = colon == std::string_view::npos ? line : line.substr(colon + 1);
        // Checked before the slot is cleared, so dest is never written past its end.
        if (written + kGlobalSize > dest.size()) return -kErrTooMuchCharacters;
        std::memset(dest.data() + written, 0, kGlobalSize);
        std::memcpy(dest.data() + written, value.data(), value.size());
        written += kGlobalSize;
    }
    return static_cast<int>(written);
}

}  // namespace rdx
