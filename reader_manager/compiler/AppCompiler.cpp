/*
 * Compiles the text source of a reader application into a memory image of `memorySize` bytes.
 * CompileText cuts the text into lines and CompileLine hands each line either to OpenSection and
 * CloseSection, for keywords and END, or to the line handler of the open section. Each handler
 * appends its records at `writePos_` through Emit. FinishSource checks the counts and the section
 * balance and places the warning table. FinishImage, called after a successful FinishSource, fills
 * the header address slots at 64 to 112 and the count bytes at 166 to 178, patches menu references
 * and copies the warnings. Every method returns 0 or a negated error number.
 */
#include "AppCompiler.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "CompilerErrors.h"

namespace rdx {

// The position of a name here is its slot in `warnings_`: WarningLine looks a name up by this
// index, and FinishImage writes the slots in this order, `kWarningSize` bytes each.
const std::array<std::string_view, kWarningCount> kWarningNames = {"w_WAIT",
                                                                   "w_UNIQUE",
                                                                   "w_NOEDIT",
                                                                   "w_NOTNULL",
                                                                   "w_LOWBATTERY",
                                                                   "w_CHARGEBATTERY",
                                                                   "w_NOT_FREE_MEMORY",
                                                                   "w_NOT_STORED",
                                                                   "w_STORED",
                                                                   "w_DATE_GOOD",
                                                                   "w_DATE_NO_CHANGE",
                                                                   "w_DATE_NOT_GOOD",
                                                                   "w_TIME_GOOD",
                                                                   "w_TIME_NO_CHANGE",
                                                                   "w_TIME_NOT_GOOD",
                                                                   "w_NOTAG",
                                                                   "w_READING",
                                                                   "w_SHUTOFF",
                                                                   "w_USBCONNECTED",
                                                                   "w_NEW_REC",
                                                                   "w_CHOICE",
                                                                   "w_FIND",
                                                                   "w_TAGNOTFIND",
                                                                   "w_TAGEXIST",
                                                                   "w_YES",
                                                                   "w_NOT",
                                                                   "w_ADD_REC",
                                                                   "w_DEL_REC",
                                                                   "w_UNKNOWN_MES",
                                                                   "w_VALEXIST",
                                                                   "w_BTACTIVE",
                                                                   "w_BTNOACTIVE",
                                                                   "w_ON",
                                                                   "w_OFF",
                                                                   "w_MEMORY",
                                                                   "w_RECSTORE",
                                                                   "w_RECNOSTORE",
                                                                   "w_NOFIND",
                                                                   "w_NOANIMAL",
                                                                   "w_COUNTRY",
                                                                   "w_DEL_LOG",
                                                                   "w_NEW_LOG",
                                                                   "w_DELR",
                                                                   "w_RSACTIVE",
                                                                   "w_RSNOACTIVE",
                                                                   "w_GSMACTIVE",
                                                                   "w_GSMNOACTIVE",
                                                                   "w_WSSACTIVE",
                                                                   "w_WSSNOACTIVE",
                                                                   "w_DEL_TABLE",
                                                                   "w_FILTER",
                                                                   "w_EQUAL",
                                                                   "w_NOEQUAL"};

namespace {

// Same order as kWarningNames.
constexpr std::array<std::string_view, kWarningCount> kWarningDefaults = {"Please/wait!",
                                                                          "This value/must be unique!",
                                                                          "This value/is NOT editable!",
                                                                          "This value/must be not null!/",
                                                                          "Low battery!",
                                                                          "Battery/charging!",
                                                                          "No free memory!",
                                                                          "NOT STORED!",
                                                                          "STORED!",
                                                                          "Date changed.",
                                                                          "Date not/changed.",
                                                                          "Wrong date!",
                                                                          "Time changed.",
                                                                          "Time not/changed.",
                                                                          "Wrong time!",
                                                                          "No Tag.",
                                                                          "Reading transp.",
                                                                          "See you!",
                                                                          "USB/connected!",
                                                                          "New record/Created!",
                                                                          "Authorization/failed!",
                                                                          "Connection/failed!",
                                                                          "Transponder/number not find!",
                                                                          "Transponder/already exist!",
                                                                          "YES",
                                                                          "NOT",
                                                                          "Do you want add the new rec.?",
                                                                          "Do you want del current rec.?",
                                                                          "Unknown Message",
                                                                          "This value/already exist!",
                                                                          "BlueTooth/is activated",
                                                                          "BlueTooth/is closed",
                                                                          "Turn on.",
                                                                          "Turn off",
                                                                          "FREE MEMORY",
                                                                          "New record/stored!",
                                                                          "New record/not stored!",
                                                                          "Value/not find!",
                                                                          "No animal code!",
                                                                          "Wrong country code!",
                                                                          "Do you want to/DEL whole LOG?",
                                                                          "New log/rec created!",
                                                                          "Do you want to/DEL rel rec?",
                                                                          "RS232/is activated",
                                                                          "RS232/is closed",
                                                                          "GSM/is activated",
                                                                          "GSM/is closed",
                                                                          "WORK",
                                                                          "OFF",
                                                                          "Do you want to/DEL whole TAB.?",
                                                                          "Do you want to/move the rec.?",
                                                                          "Fields are Equal.",
                                                                          "Fields are/not Equal!"};

// Pairs a section keyword with its section number; `section` indexes `seen_` and `start_`.
struct Keyword {
    std::string_view word;
    int section;
};
// Twelve keywords. CompileLine compares a trimmed line against them only when it is at most 12
// characters long and does not end in ")".
constexpr Keyword kKeywords[] = {{"HEADER", kHeader},   {"TABLE", kTable},     {"LOG", kLog},
                                 {"PRINT", kPrint},     {"MESSAGE", kMessage}, {"GLOBAL", kGlobal},
                                 {"MACRO", kMacro},     {"MENU", kMenu},       {"START_SCREEN", kStartScreen},
                                 {"WARNING", kWarning}, {"GSM", kGsm},         {"KEYBOARD", kKeyboard}};

// Address slot value for a section that is not in the image. `start_` starts filled with it, and
// FinishImage writes it for an absent MENU, MACRO, START_SCREEN, GSM or PRINT.
constexpr uint32_t kNoAddress = 0xFFFFFFFFu;

// Runs for every line and every parameter: kept small enough to inline.
inline std::string_view Trim(std::string_view s) {
    // Only spaces and tabs are trimmed; a carriage return stays, which is why CompileLine strips
    // CR itself. The result views the same characters as `s`, and an all-blank input gives an
    // empty view.
    const char* b = s.data();
    const char* e = b + s.size();
    while (b != e && (*b == ' ' || *b == '\t')) ++b;
    while (e != b && (e[-1] == ' ' || e[-1] == '\t')) --e;
    return std::string_view(b, static_cast<size_t>(e - b));
}

// An empty view is not digits, and a sign is not a digit, so "-1" fails. Callers add their own
// length limit before std::stol or std::stoi.
bool IsDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Mask characters that stand for one position of the value; ColumnLine counts them to get a
// column's length, and '0' counts like the other three.
bool IsPositionChar(char c) {
    return c == '#' || c == '$' || c == '&' || c == '0';
}

// Splits at every separator and keeps empty fields: "a;;b" gives "a", "", "b", and an empty `s`
// gives one empty part, so n separators give n+1 parts. The parts view `s`, which must outlive
// them.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t from = 0;
    for (;;) {
        size_t at = s.find(sep, from);
        if (at == std::string_view::npos) {
            parts.push_back(s.substr(from));
            return parts;
        }
        parts.push_back(s.substr(from, at - from));
        from = at + 1;
    }
}

// Splits a parameter list at the commas outside brackets, so that a nested
// call such as "global(FILTER)" stays one parameter. The reader splits a
// statement's parameters at every comma, quoted text included, so a comma
// inside quotes would reach it as a parameter count the compiler never
// checked: it is refused with kErrParameterCount. Brackets inside quotes are
// text. Returns 0 or a negated error number.
// The characters SplitParams looks at; every other one is skipped unread.
constexpr std::array<bool, 256> kParamMarks = [] {
    // A lookup table, so the loop in SplitParams needs one test per character that marks nothing.
    std::array<bool, 256> m{};
    for (unsigned char c : {'"', '(', ')', ','}) m[c] = true;
    return m;
}();

int SplitParams(std::string_view s, std::vector<std::string_view>& out) {
    out.clear();
    // A blank list gives no parameter at all rather than one empty parameter, so "f( )" counts as
    // zero parameters.
    if (Trim(s).empty()) return 0;
    int depth = 0;
    bool quoted = false;
    size_t from = 0;
    const char* d = s.data();
    for (size_t i = 0, n = s.size(); i < n; ++i) {
        if (!kParamMarks[static_cast<unsigned char>(d[i])]) continue;
        switch (d[i]) {
            case '"':
                quoted = !quoted;
                break;
            case '(':
                // An opening bracket between quotes is text and does not deepen the nesting.
                depth += !quoted;
                break;
            case ')':
                // A closing bracket with no opening one before it ends the scan at once.
                if (!quoted && --depth < 0) return -kErrMissingBracket;
                break;
            case ',':
                // A comma inside quotes is refused at any depth, before the depth test, so it also
                // fails inside a nested call.
                if (quoted) return -kErrParameterCount;
                // Only top-level commas split: `a, f(b,c), "x"` gives the three parameters "a",
                // "f(b,c)" and "\"x\"".
                if (depth == 0) {
                    out.push_back(Trim(s.substr(from, i - from)));
                    from = i + 1;
                }
                break;
            default:
                break;
        }
    }
    // An unclosed quote is reported before an unclosed bracket.
    if (quoted) return -kErrParameterSyntax;
    if (depth != 0) return -kErrMissingBracket;
    // The text after the last top-level comma is the last parameter. A trailing comma leaves it
    // empty, and both callers refuse empty parameters.
    out.push_back(Trim(s.substr(from)));
    return 0;
}

// Upper-case digits, so AppendHex2 writes 0x6F as "6F".
constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendNumber(std::string& out, int n) {
    // Twelve characters hold any 32-bit int with its sign, for example "-2147483648" in 11.
    // std::to_chars writes no terminator, so only the range up to `end` is appended.
    char buf[12];
    const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out.append(buf, end);
}

void AppendHex2(std::string& out, int code) {
    // Only the low byte of `code` is written, high digit first: 121 becomes "79".
    const char digits[2] = {kHexDigits[(code >> 4) & 0xF], kHexDigits[code & 0xF]};
    out.append(digits, 2);
}

std::string Hex8(uint32_t value) {
    char buf[9];
    // Eight digits and the terminator. "C" or "M" plus these eight digits are the nine characters
    // that replace a menu placeholder.
    std::snprintf(buf, sizeof buf, "%08X", value);
    return buf;
}

void PutU32(std::vector<uint8_t>& image, uint32_t at, uint32_t value) {
    // Least significant byte first: 0x12345678 is stored as 78 56 34 12. The caller keeps `at + 3`
    // inside the image.
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Text into a fixed-width field: cut, or padded with zero bytes.
std::string Fixed(std::string_view text, size_t width) {
    // Fixed("ab", 4) gives "ab\0\0" and Fixed("abcdef", 4) gives "abcd". The result is `width`
    // bytes long either way, which the memcpy calls of `width` bytes rely on.
    std::string out(text.substr(0, width));
    out.resize(width, '\0');
    return out;
}

// Message and warning texts: "/" is a line break.
std::string WithLineBreaks(std::string_view text) {
    // Every "/" becomes "\n": "Low/battery" gives "Low\nbattery". Masks use "_/" for a literal
    // slash, but this function has no such escape.
    std::string out(text);
    std::replace(out.begin(), out.end(), '/', '\n');
    return out;
}

bool IsNumber(std::string_view s, char decimalPoint) {
    // One leading minus is allowed. "-" alone is left empty and is not a number.
    if (!s.empty() && s.front() == '-') s.remove_prefix(1);
    if (s.empty()) return false;
    // At least one digit and at most one decimal point: "1.", ".5" and "-3" pass, while "." and
    // "1.2.3" fail. CompileParam passes '\0' for 'n' parameters, so "." or "," make such a
    // parameter fail.
    bool point = false, digit = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == decimalPoint && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

// Field length of the types whose length is fixed; ColumnLine uses the mask's position count for
// the other letters. The negative return only says "not fixed": ColumnLine tests its sign and
// never reports it.
int FixedLength(char type) {
    switch (type) {
        case 'H':
            return 16;
        case 'R':
            return 23;
        case 'G':
            return 2;
        case 'M':
            return 2;
        case 'O':
            return 10;
        case 'D':
            return 10;
        case 'T':
            return 8;
        case 'F':
            return 8;
        default:
            return -kErrParameterSyntax;
    }
}

// A name written as "<NAME>" in printout text, and the single byte CompilePrintText writes for it.
struct ControlName {
    std::string_view name;
    char value;
};
// 33 names, one for each byte from 0x00 to 0x20, with XON and XOFF for 0x11 and 0x13.
constexpr ControlName kControlNames[] = {
    {"NUL", 0x00}, {"SOH", 0x01}, {"STX", 0x02}, {"ETX", 0x03}, {"EOT", 0x04}, {"ENQ", 0x05},  {"ACK", 0x06},
    {"BEL", 0x07}, {"BS", 0x08},  {"HT", 0x09},  {"LF", 0x0A},  {"VT", 0x0B},  {"FF", 0x0C},   {"CR", 0x0D},
    {"SO", 0x0E},  {"SI", 0x0F},  {"DLE", 0x10}, {"XON", 0x11}, {"DC2", 0x12}, {"XOFF", 0x13}, {"DC4", 0x14},
    {"NAK", 0x15}, {"SYN", 0x16}, {"ETB", 0x17}, {"CAN", 0x18}, {"EM", 0x19},  {"SUB", 0x1A},  {"ESC", 0x1B},
    {"FS", 0x1C},  {"GS", 0x1D},  {"RS", 0x1E},  {"US", 0x1F},  {"SP", 0x20}};

// Codes are below 256 (checked where they are defined).
constexpr std::array<bool, 256> kReadingStatements = [] {
    // The statements that read a value. AppendStatement lets a macro use one of them once, since
    // `readCount_` is reset at each begin_macro.
    std::array<bool, 256> r{};
    for (int code : {kFn_ReadNew_p, kFn_ReadSeek, kFn_ReadNew, kFn_Read, kFn_EditReadSeek, kFn_EditReadNew,
                     kFn_EditReadField, kFn_EditReadFieldExp})
        r[static_cast<size_t>(code)] = true;
    return r;
}();

bool IsReadingStatement(int code) {
    // Masking with 0xFF keeps any code inside the 256-entry table.
    return kReadingStatements[static_cast<size_t>(code) & 0xFF];
}

}  // namespace

// State shared by the parameters of one statement, in order. A column parameter sets `target`, and
// a later 'e' parameter checks its value against that column's length and type.
struct AppCompiler::ParamContext {
    const ColumnInfo* target = nullptr;  // column the expressions write to
    int index = 0;                       // parameter position
};

// A memory no larger than `kImageReserve` leaves `limit_` at 0, so CompileLine refuses every line
// with kErrTooMuchCharacters. The image starts filled with 0xFF, and unused memory keeps that
// byte.
AppCompiler::AppCompiler(uint32_t memorySize, IDataFileLoader* loader, std::string applicationPath)
    : memorySize_(memorySize),
      limit_(memorySize > kImageReserve ? memorySize - kImageReserve : 0),
      loader_(loader),
      applicationPath_(std::move(applicationPath)),
      image_(memorySize, 0xFF) {
    // The header area below `kHeaderDataAddress` is zeroed, so unused header bytes and short fixed
    // fields read as 0. std::min keeps the fill inside a small image.
    std::fill(image_.begin(), image_.begin() + std::min<size_t>(kHeaderDataAddress, image_.size()), 0);
    // The first two address slots are written only when the image reaches the table area.
    // FinishImage writes them again.
    if (image_.size() > kTableAddress) {
        PutU32(image_, 64, kHeaderDataAddress);
        PutU32(image_, 68, kTableAddress);
    }
    start_.fill(kNoAddress);
    // Each warning starts as its built-in text, with line breaks and a fixed width. A WARNING
    // section line overwrites only its own slot.
    for (int i = 0; i < kWarningCount; ++i) {
        const std::string text = Fixed(WithLineBreaks(kWarningDefaults[i]), kWarningSize);
        std::memcpy(warnings_[i].data(), text.data(), kWarningSize);
    }
}

// Every write into the image goes through here: nothing is written at or past
// the reserve below the end of memory.
int AppCompiler::Emit(std::string_view bytes) {
    // `writePos_ > limit_` is tested first, so `limit_ - writePos_` cannot wrap below zero. With
    // limit 1000 and position 990, a 12-byte record is refused, nothing is copied and `writePos_`
    // does not move.
    if (writePos_ > limit_ || bytes.size() > limit_ - writePos_) return -kErrTooMuchCharacters;
    std::memcpy(image_.data() + writePos_, bytes.data(), bytes.size());
    writePos_ += static_cast<uint32_t>(bytes.size());
    return 0;
}

int AppCompiler::CompileText(std::string_view text) {
    // Each "\n" ends a line. A final "\n" adds no empty line, because `from` then equals the size.
    // Text after the last "\n" is still one line.
    size_t from = 0;
    while (from < text.size()) {
        size_t at = text.find('\n', from);
        if (at == std::string_view::npos) at = text.size();
        // The first error ends compilation; `line_` then still names the line that failed.
        if (int rc = CompileLine(text.substr(from, at - from)); rc != 0) return rc;
        from = at + 1;
    }
    // FinishSource runs only after every line compiled; FinishImage is left to the caller.
    return FinishSource();
}

int AppCompiler::CompileLine(std::string_view raw) {
    // Counted before anything else, blank and comment lines included, so `line_` matches the line
    // numbers of the source.
    ++line_;
    // Refused when the usable memory does not reach the table area, or when it is already full.
    if (limit_ <= kTableAddress || writePos_ >= limit_) return -kErrTooMuchCharacters;
    // Sources written on Windows end their lines with CR LF.
    while (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string_view line = Trim(raw);
    // Only a line that starts with "//" after trimming is a comment; "//" later in a line is part
    // of it.
    if (line.empty() || line.substr(0, 2) == "//") return 0;

    // Keywords are recognised in any section, even inside a macro. END closes the open section and
    // is counted so that FinishSource can match it against the keywords.
    if (line.size() <= 12 && line.back() != ')') {  // the longest keyword is START_SCREEN; no statement
        if (line == "END") {
            ++endCount_;
            return CloseSection();
        }
        for (const Keyword& k : kKeywords)
            if (line == k.word) return OpenSection(k.section);
    }

    // The open section chooses the handler; after END, `section_` is kNoSection and any line other
    // than a keyword falls to the default.
    switch (section_) {
        case kHeader:
            return HeaderLine(line);
        case kTable:
            return ColumnLine(line, false);
        case kLog:
            return ColumnLine(line, true);
        case kMessage:
            return MessageLine(line);
        case kGlobal:
            return GlobalLine(line);
        case kWarning:
            return WarningLine(line);
        case kMenu:
            return MenuLine(line);
        case kMacro:
            return MacroLine(line);
        case kStartScreen:
            return StartScreenLine(line);
        case kPrint:
            return PrintLine(line);
        case kGsm:
            return GsmLine(line);
        case kKeyboard:
            return KeyboardLine(line);
        default:
            return -kErrEndDeclaration;  // text outside any section
    }
}

int AppCompiler::OpenSection(int s) {
    // Counted even when the keyword is refused below, so the balance against END in FinishSource
    // includes it.
    ++keywordCount_;
    // A keyword that follows the header without END marks where the header ended; ColumnLine
    // reports a short header at that line.
    if (section_ == kHeader) headerEndLine_ = line_;
    // Each section may appear once; the repeat check comes before all order rules.
    if (seen_[s]) return -kErrSectionRepeated;
    // Each keyword's own checks come first, in their fixed order; the refusal
    // of any section after WARNING comes last.
    switch (s) {
        // TABLE needs HEADER first and must come before GLOBAL, MESSAGE and LOG.
        case kTable:
            if (!seen_[kHeader]) return -kErrHeaderOrder;
            if (seen_[kGlobal]) return -kErrGlobalOrder;
            if (seen_[kMessage]) return -kErrMessageOrder;
            if (seen_[kLog]) return -kErrLogPlace;
            break;
        // PRINT needs TABLE, and LOG when the header set LOG_true, and must come before MACRO.
        case kPrint:
            if (seen_[kMacro]) return -kErrTableOrder;
            if (!seen_[kTable]) return -kErrLogSectionMissing;
            if (logTrue_ && !seen_[kLog]) return -kErrMacroOrder;
            break;
        case kLog:
            if (!logTrue_) return -kErrLogNotInHeader;
            break;
        case kMenu:
            if (!seen_[kMacro]) return -kErrMacroOrder;
            break;
        // MACRO needs TABLE; LOG must be present exactly when the header set LOG_true.
        case kMacro:
            if (!seen_[kTable]) return -kErrTableOrder;
            if (!logTrue_ && seen_[kLog]) return -kErrLogNotInHeader;
            if (logTrue_ && !seen_[kLog]) return -kErrLogSectionMissingAtMacro;
            break;
        case kGlobal:
            // With GL_file in the header, the globals come from the file and a GLOBAL section is
            // refused.
            if (globalsFromFile_) return -kErrGlobalsDeclaration;
            break;
        case kStartScreen:
            if (!seen_[kMenu]) return -kErrMenuOrder;
            break;
        case kGsm:
        case kKeyboard:
        case kWarning:
            // Before TABLE the write position still points into the header data.
            if (!seen_[kTable]) return -kErrTableOrder;
            break;
        default:
            break;
    }
    // The warning table is written last at the WARNING section's address; a
    // section after it would be overwritten.
    if (seen_[kWarning]) return -kErrWarningOrder;
    seen_[s] = true;
    section_ = s;
    // TABLE is where the image's records begin; everything below `kTableAddress` is header data
    // written at fixed offsets by HeaderLine.
    if (s == kTable) writePos_ = kTableAddress;
    // The address FinishImage puts in the section's header slot. HEADER has a fixed one; the
    // others start wherever the previous record ended.
    start_[s] = s == kHeader ? kHeaderDataAddress : writePos_;
    return 0;
}

int AppCompiler::CloseSection() {
    const int s = section_;
    // Set again here so that a header closed by END also records its last line.
    if (s == kHeader) headerEndLine_ = line_;
    section_ = kNoSection;
    // An END with no section open reaches the default case and is accepted.
    switch (s) {
        case kTable:
        case kLog: {
            // Choice texts of the section's "O" columns follow its last record.
            for (ColumnInfo& c : s == kTable ? tableCols_ : logCols_) {
                if (c.type != kTypeNumberO) continue;
                std::string text;
                for (size_t i = 0; i < c.choices.size(); ++i) {
                    if (i) text += ';';
                    text += c.choices[i];
                }
                text.push_back('\0');
                const uint32_t at = writePos_;
                if (int rc = Emit(text); rc != 0) return rc;
                PutU32(image_, c.recordAddress + 37, at);
            }
            // Globals of "global in.txt" follow the TABLE section, so that the
            // macros can refer to them.
            if (s == kTable && globalsFromFile_) return LoadGlobalsFile();
            return 0;
        }
        case kMacro:
            // END while a begin_macro has no end_macro is refused.
            if (inMacro_) return -kErrMacroPartMissing;
            return 0;
        case kStartScreen: {
            // Written like the screens of a macro: each screen's statements, then
            // "@" and a zero byte, the last screen "&"; no screen at all is one
            // empty screen.
            if (inStartScreen_) return -kErrExpressionSyntax;
            // With screens "A" and "B" the record is "A@\0B&\0"; with none it is one empty screen,
            // "\0&\0".
            if (startScreens_.empty()) startScreens_.emplace_back();
            std::string record;
            for (size_t i = 0; i < startScreens_.size(); ++i) {
                record += startScreens_[i].empty() ? std::string(1, '\0') : startScreens_[i];
                record += i + 1 == startScreens_.size() ? '&' : '@';
                record.push_back('\0');
            }
            // Cleared, so the record is emitted once even if this section were closed again.
            startScreens_.clear();
            return Emit(record);
        }
        case kPrint:
            if (inPrintout_) return -kErrExpressionSyntax;
            return 0;
        default:
            return 0;
    }
}

int AppCompiler::LoadGlobalsFile() {
    // Runs at most once, whether from the end of TABLE or from FinishSource. The flag is set
    // before loading, so a failed load is not tried again.
    if (globalsLoaded_) return 0;
    globalsLoaded_ = true;
    // Without a loader there are no file globals, and this counts as success.
    if (!loader_) return 0;
    // The loader writes straight into the image at `writePos_`, never past `limit_`.
    const uint32_t capacity = writePos_ < limit_ ? limit_ - writePos_ : 0;
    const int n =
        loader_->ReadGlobalsFile(applicationPath_, std::span<uint8_t>(image_.data() + writePos_, capacity));
    if (n < 0) return n;
    if (n == 0) return 0;
    // A size larger than the space offered is refused even though the loader returned it.
    if (static_cast<uint32_t>(n) > capacity) return -kErrTooMuchCharacters;
    globalAddress_ = writePos_;
    // A size of three global records gives three globals. A remainder smaller than one record is
    // not counted as a global, but `writePos_` still moves past it.
    globals_ = n / static_cast<int>(kGlobalSize);
    writePos_ += static_cast<uint32_t>(n);
    return 0;
}

int AppCompiler::HeaderLine(std::string_view line) {
    ++headerLines_;
    // A fifteenth header line is refused.
    if (headerLines_ > 14) return -kErrTooManyHeaderLines;
    std::string field;
    switch (headerLines_) {
        case 1:
            field = Fixed(line, 12);
            std::memcpy(&image_[116], field.data(), 12);
            return 0;
        case 2:
            field = Fixed(line, 10);
            std::memcpy(&image_[128], field.data(), 10);
            return 0;
        case 3:
            field = Fixed(line, 8);
            std::memcpy(&image_[138], field.data(), 8);
            return 0;
        case 4:
            field = Fixed(line, 10);
            std::memcpy(&image_[146], field.data(), 10);
            return 0;
        case 5:
            field = Fixed(line, 8);
            std::memcpy(&image_[156], field.data(), 8);
            return 0;
        case 6:
            // "\s" means a space and "\t" a tab; otherwise the first character is used.
            // CompileLine passes no empty line, so `front()` exists.
            separator_ = line == "\\s" ? ' ' : line == "\\t" ? '\t' : line.front();
            image_[164] = static_cast<uint8_t>(separator_);
            return 0;
        case 7:
            // The seventh line must say whether the program has a LOG section. OpenSection,
            // ResolveColumn and FinishImage all follow this flag.
            if (line == "LOG_true")
                logTrue_ = true;
            else if (line == "LOG_false")
                logTrue_ = false;
            else
                return -kErrParameterSyntax;
            image_[165] = logTrue_ ? '1' : '0';
            return 0;
        case 8:
            // Only the first character is kept. IsNumber and the F masks use it, and FinishImage
            // stores it at byte 169.
            decimalPoint_ = line.front();
            return 0;
        default:
            break;
    }
    // An option word and what it sets; a null `apply` marks a word that is accepted and changes
    // nothing.
    struct Option {
        std::string_view word;
        void (*apply)(AppCompiler&);
    };
    static const Option kOptions[] = {
        {"BT_true", [](AppCompiler& c) { c.bt_ = '1'; }},
        {"BT_false", [](AppCompiler& c) { c.bt_ = '0'; }},
        {"NO_true", [](AppCompiler& c) { c.noTrue_ = true; }},
        {"NO_false", [](AppCompiler& c) { c.noTrue_ = false; }},
        {"GL_file", [](AppCompiler& c) { c.globalsFromFile_ = true; }},
        {"GL_section", [](AppCompiler& c) { c.globalsFromFile_ = false; }},
        {"animal_true", [](AppCompiler& c) { c.animal_ = 1; }},
        {"animal_false", [](AppCompiler& c) { c.animal_ = 0; }},
        {"SM_true", [](AppCompiler& c) { c.speedMode_ = 1; }},
        {"SM_false", [](AppCompiler& c) { c.speedMode_ = 0; }},
        {"SYNC_true", [](AppCompiler& c) { c.sync_ = 1; }},
        {"SYNC_false", [](AppCompiler& c) { c.sync_ = 0; }},
        {"Vandrel_frame", [](AppCompiler& c) { c.frame_ = 0; }},
        {"ISO_EID_frame", [](AppCompiler& c) { c.frame_ = 1; }},
        {"ISO_EID_DT_frame", [](AppCompiler& c) { c.frame_ = 2; }},
        {"EID_frame3", [](AppCompiler& c) { c.frame_ = 3; }},
        {"EID_frame4", [](AppCompiler& c) { c.frame_ = 4; }},
        // The serial speed code has no header byte; it is accepted and kept
        // by the reader's own settings.
        {"rs_9600", nullptr},
        {"rs_14400", nullptr},
        {"rs_19200", nullptr},
        {"rs_28800", nullptr},
        {"rs_38400", nullptr},
        {"rs_57600", nullptr},
        {"rs_76800", nullptr},
        {"rs_115200", nullptr},
    };
    // When two options set the same flag, the later line wins.
    for (const Option& o : kOptions) {
        if (o.word == line) {
            if (o.apply) o.apply(*this);
            return 0;
        }
    }
    // A line that matches no option word is refused.
    return -kErrParameterSyntax;
}

int AppCompiler::ColumnLine(std::string_view line, bool isLog) {
    // Columns need the separator and the LOG flag of the header's first seven
    // lines; a short header counts as a header error, reported where the
    // header ended: the line missing is there, not at the column.
    if (headerLines_ < 7) {
        errorLine_ = headerEndLine_;
        return -kErrTooManyHeaderLines;
    }
    // At least seven ";" means at least eight fields, so `f[0]` to `f[6]` all exist. Any further
    // fields are not read.
    if (std::count(line.begin(), line.end(), ';') < 7) return -kErrTableParametersMissing;
    const std::vector<std::string_view> f = Split(line, ';');
    const std::string_view name = f[0];
    // Names are 1 to 12 characters, which fits them in the record's 12-byte name field without a
    // terminator.
    if (name.empty() || name.size() > 12 || name.find_first_of("!*,.;<=>|") != std::string_view::npos)
        return -kErrColumnNameCharacter;
    if (name.front() >= '0' && name.front() <= '9') return -kErrColumnNameStartsWithDigit;
    if (f[1].size() != 1 || kColumnTypeLetters.find(f[1][0]) == std::string_view::npos)
        return -kErrColumnType;
    const char typeLetter = f[1][0];
    // The type number is the letter's position in `kColumnTypeLetters`. It is stored in the type
    // byte, and `1 << type` is the column's bit in the type masks of CompileParam.
    const int type = static_cast<int>(kColumnTypeLetters.find(typeLetter));
    // Flags: field 2 may be 0, 1 or 2, and fields 3 and 4 may be 0 or 1.
    if (f[2] != "0" && f[2] != "1" && f[2] != "2") return -kErrParameterSyntax;
    if (f[3] != "0" && f[3] != "1") return -kErrParameterSyntax;
    if (f[4] != "0" && f[4] != "1") return -kErrParameterSyntax;

    ColumnInfo col;
    col.name = std::string(name);
    col.type = type;
    col.isLog = isLog;

    std::string mask;  // stored form
    int positions = 0;
    if (typeLetter == 'O') {
        // Choices are split at every comma, so an empty field 5 gives one empty choice.
        for (std::string_view choice : Split(f[5], ',')) {
            if (choice.size() > 11) return -kErrOptionTooLong;
            col.choices.emplace_back(choice);
        }
        // The count is checked after all choices are stored, so 21 or more short choices fail here
        // and not in the loop.
        if (col.choices.size() > 20) return -kErrTooManyOptions;
    } else {
        const std::string_view m = f[5];
        // The limit applies to the mask as written. Escapes only keep or shorten it, so the stored
        // mask also fits its 25 bytes.
        if (m.size() > 25) return -kErrMaskDefinition;
        int points = 0;
        for (size_t i = 0; i < m.size(); ++i) {
            const char c = m[i];
            // The escape character is "_" followed by "/" or a position character. Any other "_"
            // is kept as written.
            if (c == '_' && i + 1 < m.size() && (m[i + 1] == '/' || IsPositionChar(m[i + 1]))) {
                // "_/" is a literal "/"; "_" keeps a position character literal for
                // the reader, so it stays in the stored mask.
                if (m[i + 1] == '/') {
                    mask.push_back('/');
                } else {
                    mask.push_back('_');
                    mask.push_back(m[i + 1]);
                }
                ++i;
            } else if (c == '/') {
                // An unescaped "/" is a line break in the stored mask.
                mask.push_back('\n');
            } else if (IsPositionChar(c)) {
                // F masks may use only "$" and "0" as positions.
                if (typeLetter == 'F' && (c == '#' || c == '&')) return -kErrFMaskPosition;
                ++positions;
                mask.push_back(c);
            } else {
                // In an F mask the decimal point may appear once, and not as the first or last
                // character.
                if (typeLetter == 'F' && c == decimalPoint_) {
                    if (++points > 1 || i == 0 || i + 1 == m.size()) return -kErrMaskDecimalPoint;
                }
                mask.push_back(c);
            }
        }
        // With "." as decimal point, the F mask "00.00" has 4 positions, which is within the limit
        // of 7.
        if (typeLetter == 'F' && positions > 7) return -kErrMaskPositionCount;
        if ((typeLetter == 'S' || typeLetter == 'R') && positions > 23) return -kErrMaskDefinition;
    }
    const int fixed = FixedLength(typeLetter);
    // Fixed types ignore the mask's position count. An S column with the mask "###" gets length 3.
    col.length = fixed >= 0 ? fixed : positions;
    // A column with no length is refused, such as one whose mask has no position character.
    if (col.length == 0) return -kErrMaskDefinition;

    std::string record(kColumnRecordSize, '\0');
    std::memcpy(record.data(), name.data(), name.size());
    // The type byte holds the type number plus 128, 64 and 32 for flags 2, 3 and 4 set to "1".
    // Flag 2 set to "2" changes the length byte instead.
    int typeByte = type;
    if (f[2] == "1") typeByte += 128;
    if (f[3] == "1") typeByte += 64;
    if (f[4] == "1") typeByte += 32;
    record[12] = static_cast<char>(typeByte);
    // Subtracting 128 sets bit 7 of the stored byte for lengths below 128: length 10 is stored as
    // 138.
    record[13] = static_cast<char>(f[2] == "2" ? col.length - 128 : col.length);
    const std::string_view def = f[6];
    // For date and time columns, "now()" is stored as the single byte 1. Any other default is
    // copied, at most 23 bytes, into bytes 14 to 36.
    if ((typeLetter == 'D' || typeLetter == 'T') && def == "now()") {
        record[14] = 1;
    } else {
        std::memcpy(record.data() + 14, def.data(), std::min<size_t>(def.size(), 23));
    }
    // The mask goes into bytes 37 to 61. O columns keep these bytes zero until CloseSection writes
    // their choice text's address there.
    if (typeLetter != 'O') std::memcpy(record.data() + 37, mask.data(), std::min<size_t>(mask.size(), 25));

    // Recorded before Emit, so CloseSection can find this record's bytes later.
    col.recordAddress = writePos_;
    if (int rc = Emit(record); rc != 0) return rc;
    auto& cols = isLog ? logCols_ : tableCols_;
    // The first of two columns of one name is the one statements find.
    (isLog ? logIndex_ : tableIndex_).emplace(col.name, static_cast<int>(cols.size()));
    cols.push_back(std::move(col));
    return 0;
}

int AppCompiler::MessageLine(std::string_view line) {
    const size_t colon = line.find(':');
    // The label before the first colon is dropped. A line with no colon is all text.
    const std::string_view text = colon == std::string_view::npos ? line : line.substr(colon + 1);
    if (int rc = Emit(Fixed(WithLineBreaks(text), kMessageSize)); rc != 0) return rc;
    // Messages are counted only here; FinishSource refuses more than 100, and FinishImage stores
    // the count at byte 167.
    ++messages_;
    return 0;
}

int AppCompiler::GlobalLine(std::string_view line) {
    const size_t colon = line.find(':');
    // Global values keep "/" as written: unlike messages, they get no line breaks.
    const std::string_view value = colon == std::string_view::npos ? line : line.substr(colon + 1);
    if (int rc = Emit(Fixed(value, kGlobalSize)); rc != 0) return rc;
    // Globals are numbered from 0 in the order written. Every reference to a global checks `number
    // < globals_`, so a global must be declared before a line that uses it.
    ++globals_;
    return 0;
}

int AppCompiler::WarningLine(std::string_view line) {
    const size_t colon = line.find(':');
    // A warning line needs a colon; the name before it must be one of `kWarningNames`.
    if (colon == std::string_view::npos) return -kErrWarningIdentifier;
    const std::string_view name = Trim(line.substr(0, colon));
    const auto it = std::find(kWarningNames.begin(), kWarningNames.end(), name);
    if (it == kWarningNames.end()) return -kErrWarningIdentifier;
    // The text after the colon is not trimmed, so "w_YES: yes" keeps its leading space as " YES".
    std::string text = WithLineBreaks(line.substr(colon + 1));
    // Only ASCII lower-case letters are raised to upper case; other bytes stay as they are.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::string field = Fixed(text, kWarningSize);
    // A name given twice keeps the later text.
    std::memcpy(warnings_[it - kWarningNames.begin()].data(), field.data(), kWarningSize);
    return 0;
}

int AppCompiler::MenuLine(std::string_view line) {
    if (line.front() != 'M') return -kErrMenuIdentifier;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return -kErrMenuIdentifier;
    // "M12: ..." gives menu 12. At most 9 digits keeps the number within std::stol's range.
    const std::string_view number = line.substr(1, colon - 1);
    if (!IsDigits(number) || number.size() > 9) return -kErrMenuIdentifier;
    const long menu = std::stol(std::string(number));
    // Each menu number may be defined once.
    if (menus_.count(menu)) return -kErrMenuDeclaration;
    const std::string_view def = Trim(line.substr(colon + 1));

    // A definition that does not start with "{" names a macro. Macros are looked up by their first
    // 15 characters, the same cut that begin_macro stores, and must already be compiled, which the
    // MENU-after-MACRO rule ensures.
    if (def.empty() || def.front() != '{') {
        // A macro call compiles to no record.
        const auto it = macroAddresses_.find(std::string(def.substr(0, 15)));
        if (it == macroAddresses_.end()) return -kErrMacroName;
        // "C" plus the macro's address, nine characters, kept for the entries of other menus that
        // point here.
        menus_[menu] = "C" + Hex8(it->second);
        return 0;
    }

    // Braces must balance, with one more entry than ";". "{Add,M2};{List,M3}" has two of each
    // brace and one ";". A ";" inside a label breaks this count.
    const auto opens = std::count(def.begin(), def.end(), '{');
    const auto closes = std::count(def.begin(), def.end(), '}');
    const auto semis = std::count(def.begin(), def.end(), ';');
    if (opens != closes || opens != semis + 1) return -kErrExpressionSyntax;

    const uint32_t address = writePos_;
    std::string record;
    std::vector<MenuRef> refs;
    for (std::string_view entry : Split(def, ';')) {
        entry = Trim(entry);
        // Each entry, braces included, is 5 to 18 characters long.
        if (entry.size() < 5 || entry.size() > 18 || entry.front() != '{' || entry.back() != '}')
            return -kErrExpressionSyntax;
        const std::string_view inner = entry.substr(1, entry.size() - 2);
        // The target follows the last comma, so a label may itself contain commas.
        const size_t comma = inner.rfind(',');
        if (comma == std::string_view::npos) return -kErrExpressionSyntax;
        const std::string_view label = inner.substr(0, comma);
        const std::string_view target = Trim(inner.substr(comma + 1));
        // The target is "M" plus 1 to 9 digits.
        if (target.size() < 2 || target.front() != 'M' || !IsDigits(target.substr(1)) || target.size() > 10)
            return -kErrMenuIdentifier;
        record += label;
        record += ';';
        refs.push_back(
            {address + static_cast<uint32_t>(record.size()), std::stol(std::string(target.substr(1)))});
        record += "?????????";  // replaced by the target's menu entry when linking
        record += ';';
    }
    // The last ";" becomes the record's terminating zero byte.
    record.back() = '\0';
    if (int rc = Emit(record); rc != 0) return rc;
    menuRefs_.insert(menuRefs_.end(), refs.begin(), refs.end());
    // "M" plus the record's address, nine characters like the placeholder it will replace.
    menus_[menu] = "M" + Hex8(address);
    return 0;
}

int AppCompiler::MacroLine(std::string_view line) {
    // Area words all start with "begin_" or "end_".
    if (inMacro_ && area_ != MacroArea::None && line.front() != 'b' && line.front() != 'e')
        return MacroStatement(line);
    // A prefix test, so "begin_macro" may carry its name after a colon.
    if (line.substr(0, 11) == "begin_macro") {
        if (inMacro_) return -kErrExpressionSyntax;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) return -kErrMacroName;
        const std::string_view name = Trim(line.substr(colon + 1));
        if (name.empty()) return -kErrMacroName;
        inMacro_ = true;
        area_ = MacroArea::None;
        hasAction_ = hasControl_ = false;
        action_.clear();
        control_.clear();
        screenCount_ = 0;
        bufferedBytes_ = 0;
        readCount_ = joinCount_ = 0;
        sortingSeen_ = false;
        // The record is emitted only at end_macro. Nothing else is written in the meantime, so the
        // current position will be the macro's address.
        macroAddress_ = writePos_;
        // A later macro of the same name does not replace the first.
        macroAddresses_.emplace(std::string(name.substr(0, 15)), writePos_);
        return 0;
    }
    // Outside a macro, every other line of the MACRO section is refused.
    if (!inMacro_) return -kErrFunctionNotInArea;

    // Areas do not nest: an area opens only when none is open, and closes only with its own end
    // word.
    auto open = [&](MacroArea a) {
        if (area_ != MacroArea::None) return -kErrExpressionSyntax;
        area_ = a;
        return 0;
    };
    auto close = [&](MacroArea a) {
        if (area_ != a) return -kErrExpressionSyntax;
        area_ = MacroArea::None;
        return 0;
    };
    if (line == "begin_action_area") {
        // Each macro has at most one action area and one control area; screens may repeat.
        if (hasAction_) return -kErrExpressionSyntax;
        hasAction_ = true;
        return open(MacroArea::Action);
    }
    if (line == "end_action_area") return close(MacroArea::Action);
    if (line == "begin_control_area") {
        if (hasControl_) return -kErrExpressionSyntax;
        hasControl_ = true;
        return open(MacroArea::Control);
    }
    if (line == "end_control_area") return close(MacroArea::Control);
    if (line == "begin_screen") {
        if (int rc = open(MacroArea::Screen); rc != 0) return rc;
        // At most 12 screens per macro.
        if (screenCount_ >= 12) return -kErrTooManyScreens;
        // Screen buffers are kept for the next macro to save reallocations.
        if (screens_.size() == screenCount_) screens_.emplace_back();
        screens_[screenCount_++].clear();
        bufferedBytes_ += 3;  // its mark and zero byte, and a zero byte when it stays empty
        return 0;
    }
    if (line == "end_screen") return close(MacroArea::Screen);
    if (line == "end_macro") {
        if (area_ != MacroArea::None) return -kErrExpressionSyntax;
        // A macro needs an action area, a control area and at least one screen, even if an area
        // stays empty.
        if (!hasAction_ || !hasControl_ || screenCount_ == 0) return -kErrMacroPartMissing;
        inMacro_ = false;
        // Action area "%", control area "$", each screen "@", the last "&"; an
        // empty part is a lone zero byte before its mark.
        auto part = [](std::string& record, const std::string& statements, char mark) {
            if (statements.empty())
                record.push_back('\0');
            else
                record += statements;
            record.push_back(mark);
            record.push_back('\0');
        };
        // A reused member buffer, so long macros do not allocate a new record each time.
        std::string& record = scratch_;
        record.clear();
        part(record, action_, '%');
        part(record, control_, '$');
        for (size_t i = 0; i < screenCount_; ++i)
            part(record, screens_[i], i + 1 == screenCount_ ? '&' : '@');
        return Emit(record);
    }

    // Lines starting with "b" or "e" that are no area word still compile as statements here.
    return MacroStatement(line);
}

int AppCompiler::MacroStatement(std::string_view line) {
    // A statement outside any area is refused.
    if (area_ == MacroArea::None) return -kErrFunctionNotInArea;
    const Area area = area_ == MacroArea::Action    ? Area::Action
                      : area_ == MacroArea::Control ? Area::Control
                                                    : Area::Screen;
    // Compiled straight onto the end of its area's buffer.
    std::string& buffer = area_ == MacroArea::Action    ? action_
                          : area_ == MacroArea::Control ? control_
                                                        : screens_[screenCount_ - 1];
    const size_t start = buffer.size();
    // CompileStatement removes any partial output on failure, so the area buffer is left as it
    // was.
    if (int rc = CompileStatement(line, area, false, buffer); rc != 0) return rc;
    // The macro is written at end_macro; keep the buffered record within the
    // memory too.
    const size_t added = buffer.size() - start;
    // The whole macro record must fit below `limit_` when emitted: its address, the bytes buffered
    // so far with 3 per screen, this statement and 8 more bytes.
    if (macroAddress_ + bufferedBytes_ + added + 8 > limit_) {
        // The statement is taken back, so the buffer still holds only accepted statements.
        buffer.resize(start);
        return -kErrTooMuchCharacters;
    }
    bufferedBytes_ += added;
    return 0;
}

int AppCompiler::StartScreenLine(std::string_view line) {
    if (line == "begin_screen") {
        // Start screens do not nest.
        if (inStartScreen_) return -kErrExpressionSyntax;
        inStartScreen_ = true;
        startScreens_.emplace_back();
        return 0;
    }
    if (line == "end_screen") {
        if (!inStartScreen_) return -kErrExpressionSyntax;
        inStartScreen_ = false;
        return 0;
    }
    // Statements outside begin_screen and end_screen are refused.
    if (!inStartScreen_) return -kErrStartScreenFunction;
    std::string out;
    if (int rc = CompileStatement(line, Area::Screen, true, out); rc != 0) return rc;
    size_t total = out.size();
    // Counts the whole record CloseSection will emit: every screen plus 3 bytes of marks and zeros
    // each.
    for (const std::string& s : startScreens_) total += s.size() + 3;
    if (writePos_ + total > limit_) return -kErrTooMuchCharacters;
    startScreens_.back() += out;
    return 0;
}

int AppCompiler::PrintLine(std::string_view line) {
    // A prefix test, so the printout's name can follow a colon.
    if (line.substr(0, 14) == "begin_printout") {
        if (inPrintout_) return -kErrExpressionSyntax;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) return -kErrExpressionSyntax;
        const std::string name(Trim(line.substr(colon + 1)));
        // Printout names are 1 to 20 characters, unique, and at most 20 printouts are allowed.
        if (name.empty() || name.size() > 20) return -kErrPrintoutLabelTooLong;
        if (std::find(printouts_.begin(), printouts_.end(), name) != printouts_.end())
            return -kErrPrintoutRepeated;
        if (printouts_.size() >= 20) return -kErrTooManyPrintouts;
        // A printout starts with its name, zero-terminated.
        std::string record = name;
        record.push_back('\0');
        if (int rc = Emit(record); rc != 0) return rc;
        printouts_.push_back(name);
        inPrintout_ = true;
        return 0;
    }
    if (line == "end_printout") {
        if (!inPrintout_) return -kErrExpressionSyntax;
        inPrintout_ = false;
        // A printout ends with "[END]" and no zero byte; each line before it ends with one.
        return Emit("[END]");
    }
    // Text outside begin_printout and end_printout is refused.
    if (!inPrintout_) return -kErrExpressionSyntax;
    std::string out;
    if (int rc = CompilePrintText(line, out); rc != 0) return rc;
    out.push_back('\0');
    return Emit(out);
}

// Printout text. Encodings chosen for the embedded fields:
//   "<NAME>"      the control character itself
//   "#(column)"   "#(" + column number + ")"
//   "[gl.n]"      "[GL" + n + "]", "[gl.FILTER]" -> "[GL.99]"
//   "[ex.word]"   "[EX." + code + "]": date 1, time 2, range 3, count 4,
//                 hex... 5, prt... 6, dec... 7, the rest of the word after it
int AppCompiler::CompilePrintText(std::string_view text, std::string& out) const {
    for (size_t i = 0; i < text.size();) {
        const std::string_view rest = text.substr(i);
        if (rest.front() == '<') {
            const size_t close = rest.find('>');
            // A "<" with no ">" after it is copied as plain text; an unknown name between the
            // brackets is refused.
            if (close != std::string_view::npos) {
                const std::string_view name = rest.substr(1, close - 1);
                const auto it = std::find_if(std::begin(kControlNames), std::end(kControlNames),
                                             [&](const ControlName& c) { return c.name == name; });
                if (it == std::end(kControlNames)) return -kErrPrintoutSyntax;
                // "<CR><LF>" gives the two bytes 0x0D 0x0A.
                out.push_back(it->value);
                i += close + 1;
                continue;
            }
        } else if (rest.substr(0, 2) == "#(") {
            const size_t close = rest.find(')');
            if (close == std::string_view::npos) return -kErrPrintoutSyntax;
            const ColumnInfo* col = nullptr;
            int number = 0;
            if (int rc = ResolveColumn(rest.substr(2, close - 2), &col, &number); rc != 0) return rc;
            // The column is written by number: with LOG_false, "#(weight)" for the fourth table
            // column gives "#(3)". With LOG_true the name needs "table." or "log.".
            out += "#(" + std::to_string(number) + ")";
            i += close + 1;
            continue;
        } else if (rest.substr(0, 4) == "[gl.") {
            const size_t close = rest.find(']');
            if (close == std::string_view::npos) return -kErrPrintoutSyntax;
            const std::string_view word = rest.substr(4, close - 4);
            if (word == "FILTER") {
                // "[gl.FILTER]" gives "[GL.99]", with a dot, while "[gl.2]" gives "[GL2]", without
                // one.
                out += "[GL.99]";
            } else {
                // The global must already be declared; a number of more than three digits is
                // refused.
                if (!IsDigits(word) || word.size() > 3 || std::stoi(std::string(word)) >= globals_)
                    return -kErrPrintoutGlobalNotFound;
                out += "[GL" + std::string(word) + "]";
            }
            i += close + 1;
            continue;
        } else if (rest.substr(0, 4) == "[ex.") {
            const size_t close = rest.find(']');
            if (close == std::string_view::npos) return -kErrPrintoutSyntax;
            const std::string_view word = rest.substr(4, close - 4);
            std::string code;
            if (word == "date")
                code = "1";
            else if (word == "time")
                code = "2";
            else if (word == "range")
                code = "3";
            else if (word == "count")
                code = "4";
            else if (word.substr(0, 3) == "hex")
                code = "5" + std::string(word.substr(3));
            else if (word.substr(0, 3) == "prt")
                code = "6" + std::string(word.substr(3));
            else if (word.substr(0, 3) == "dec")
                code = "7" + std::string(word.substr(3));
            else
                return -kErrPrintoutSyntax;
            out += "[EX." + code + "]";
            i += close + 1;
            continue;
        }
        // Any other character is copied as it stands.
        out.push_back(rest.front());
        ++i;
    }
    return 0;
}

// SMS record: the label in 12 bytes, zero-padded, then the text with each
// "#(column)" written as "#(" + column number + ")", zero-terminated. The
// length limit counts each column at its field length.
int AppCompiler::GsmLine(std::string_view line) {
    const size_t colon = line.find(':');
    // With no colon, the whole line is taken as the label and the text is empty, so such a line is
    // refused as too long or as empty.
    const std::string_view label = Trim(line.substr(0, colon));
    if (label.empty() || label.size() > 12) return -kErrTextTooLong;
    if (std::find(smsLabels_.begin(), smsLabels_.end(), label) != smsLabels_.end())
        return -kErrSmsLabelRepeated;
    // SMS labels are unique, at most 50, and 1 to 12 characters long.
    if (smsLabels_.size() >= 50) return -kErrTooManySms;
    const std::string_view text =
        colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
    if (text.empty()) return -kErrSmsEmpty;
    std::string compiled;
    size_t expanded = 0;
    for (size_t i = 0; i < text.size();) {
        if (text.substr(i, 2) == "#(") {
            const size_t close = text.find(')', i);
            if (close == std::string_view::npos) return -kErrColumnName;
            const ColumnInfo* col = nullptr;
            int number = 0;
            if (int rc = ResolveColumn(text.substr(i + 2, close - i - 2), &col, &number); rc != 0) return rc;
            compiled += "#(" + std::to_string(number) + ")";
            // A column counts at its field length, and plain characters count one each. "Hi
            // #(weight)" with a 6-position weight column counts 3 + 6 = 9 against the limit of
            // 999.
            expanded += static_cast<size_t>(col->length);
            i = close + 1;
        } else {
            compiled.push_back(text[i]);
            ++expanded;
            ++i;
        }
    }
    if (expanded > 999) return -kErrSmsTooLong;
    std::string record = Fixed(label, 12) + compiled;
    record.push_back('\0');
    if (int rc = Emit(record); rc != 0) return rc;
    smsLabels_.emplace_back(label);
    return 0;
}

int AppCompiler::KeyboardLine(std::string_view line) {
    // A binding has eight comma fields and must end with a comma, since the eighth field has to
    // stay empty.
    std::vector<std::string_view> f = Split(line, ',');
    if (f.size() != 8) return -kErrKeyboardDefinition;
    for (auto& s : f) s = Trim(s);
    struct Word {
        std::string_view word;
        char code;
    };
    // One word list per field in order: key, press, menu action, screen action, edit action, field
    // action and icon action.
    static const std::vector<Word> kLists[7] = {
        {{"Power", 'P'},
         {"Up_Arrow", 'U'},
         {"Down_Arrow", 'D'},
         {"Back_Space", 'B'},
         {"Enter", 'E'},
         {"Num", 'N'}},
        {{"Long", 'L'}, {"Short", 'S'}},
        {{"Back_To_Menu", 'B'},
         {"Next_Screen", 'N'},
         {"Prev_Screen", 'P'},
         {"Next_Element", 'M'},
         {"Prev_Element", 'Q'},
         {"Enter_Edit", 'E'},
         {"Next_Record", 'L'},
         {"Prev_Record", 'R'}},
        {{"Jump_Icon", 'J'}, {"Select", 'S'}, {"Erase_Put", 'R'}, {"Erase", 'E'}, {"Put", 'P'}},
        {{"Next_Char", 'N'},
         {"Prev_Char", 'P'},
         {"First_Char", 'F'},
         {"Last_Char", 'L'},
         {"Clear_Field", 'C'},
         {"Back_Space", 'B'},
         {"Exit_Edit", 'E'},
         {"Cancel_Edit", 'D'},
         {"Put_Key", 'R'}},
        {{"Next_Field", 'N'},
         {"Prev_Field", 'P'},
         {"Confirm", 'C'},
         {"Next_Field_NI", 'M'},
         {"Prev_Field_NI", 'Q'}},
        {{"Activ_Icon", 'A'}},
    };
    // Fields left empty stay spaces, and so does the eighth code.
    std::string codes(8, ' ');
    for (int i = 0; i < 7; ++i) {
        if (f[i].empty()) {
            // Key and press are required; the other actions may stay empty.
            if (i < 2) return -kErrExpressionSyntax;  // key and press are required
            continue;
        }
        const auto it =
            std::find_if(kLists[i].begin(), kLists[i].end(), [&](const Word& w) { return w.word == f[i]; });
        if (it == kLists[i].end()) return -kErrExpressionSyntax;
        codes[i] = it->code;
    }
    if (!f[7].empty()) return -kErrExpressionSyntax;

    const std::string_view menus = f[2], screen = f[3], edit = f[4], fields = f[5];
    // A screen action is allowed only with Enter_Edit, Next_Element or Prev_Element.
    if (!screen.empty() && menus != "Enter_Edit" && menus != "Next_Element" && menus != "Prev_Element")
        return -kErrKeyboardDefinition;
    if (menus == "Enter_Edit") {
        if (!screen.empty() && screen != "Select" && screen != "Erase_Put" && screen != "Erase" &&
            screen != "Put")
            return -kErrKeyboardDefinition;
        // Enter_Edit without a screen action gets Select ('S'). "Enter,Short,Enter_Edit,,,,,"
        // gives the codes "ESES" followed by four spaces.
        if (screen.empty()) codes[3] = 'S';
    }
    // With Next_Element or Prev_Element, the only screen action allowed is Jump_Icon.
    if ((menus == "Next_Element" || menus == "Prev_Element") && !screen.empty() && screen != "Jump_Icon")
        return -kErrKeyboardDefinition;
    if (!fields.empty() && edit != "Exit_Edit") return -kErrKeyboardDefinition;
    // A field action needs Exit_Edit, and Exit_Edit without one gets Confirm ('C').
    if (edit == "Exit_Edit" && fields.empty()) codes[5] = 'C';

    // Each key and press pair may be bound once.
    const std::string key = std::string(f[0]) + "," + std::string(f[1]);
    if (std::find(keyBindings_.begin(), keyBindings_.end(), key) != keyBindings_.end())
        return -kErrKeyRepeated;
    if (int rc = Emit(codes); rc != 0) return rc;
    keyBindings_.push_back(key);
    return 0;
}

int AppCompiler::ResolveColumn(std::string_view name, const ColumnInfo** column, int* number) const {
    const std::vector<ColumnInfo>* cols = &tableCols_;
    int base = 0;
    const size_t dot = name.find('.');
    // "table.name" or "log.name". The name after the first dot may contain further dots.
    if (dot != std::string_view::npos) {
        const std::string_view prefix = name.substr(0, dot);
        if (prefix == "table") {
            cols = &tableCols_;
        } else if (prefix == "log") {
            // "log." is refused when the header set LOG_false.
            if (!logTrue_) return -kErrColumnName;
            cols = &logCols_;
            base = kLogColumnBase;
        } else {
            // The error for an unknown prefix depends on the LOG flag.
            return logTrue_ ? -kErrParameterCount : -kErrColumnName;
        }
        name = name.substr(dot + 1);
    } else if (logTrue_) {
        // With LOG_true every column name needs its prefix, and a bare name is refused.
        return -kErrExpressionSyntax;
    }
    const auto& index = cols == &logCols_ ? logIndex_ : tableIndex_;
    const auto it = index.find(name);
    if (it == index.end()) return -kErrColumnName;
    *column = &(*cols)[static_cast<size_t>(it->second)];
    *number = base + it->second;
    return 0;
}

int AppCompiler::CompileStatement(std::string_view text, Area area, bool startScreen, std::string& out) {
    const size_t start = out.size();
    const int rc = AppendStatement(text, area, startScreen, out);
    // Output is cut back to its size before the call, so a failed statement leaves nothing behind
    // in `out`.
    if (rc != 0) out.resize(start);
    return rc;
}

int AppCompiler::AppendStatement(std::string_view text, Area area, bool startScreen, std::string& out) {
    const size_t open = text.find('(');
    const bool parens = open != std::string_view::npos;
    std::string_view name;
    std::string_view inner;
    if (!parens) {
        name = text;
        // A statement without brackets must be a bare word; the start screen reports a different
        // error for it.
        if (!IsBareWord(name)) return startScreen ? -kErrStartScreenFunction : -kErrMissingBracket;
    } else {
        const size_t close = text.rfind(')');
        // The last ")" must close the parameters and end the line. Anything after it, or a ")"
        // before the "(", is refused.
        if (close == std::string_view::npos || close < open) return -kErrMissingBracket;
        if (!Trim(text.substr(close + 1)).empty()) return -kErrMissingBracket;
        name = Trim(text.substr(0, open));
        inner = text.substr(open + 1, close - open - 1);
    }
    // Start screens allow only these four statements.
    if (startScreen && name != "PrintText" && name != "PrintVersion" && name != "DrawLine" &&
        name != "DrawRec")
        return -kErrStartScreenFunction;
    // "Continue" with brackets is looked up as the separate entry "ContinuA".
    if (name == "Continue" && parens) name = "ContinuA";
    const ReaderFunction* f = FindReaderFunction(name);
    // The function must exist and belong to the area it is written in.
    if (!f || f->area != area) return -kErrFunctionNotInArea;

    if (IsReadingStatement(f->code)) {
        if (readCount_ > 0) return -kErrReadFunctionRepeated;
        ++readCount_;
    }
    // At most four Join per macro: the fifth is refused.
    if (f->code == kFn_Join && ++joinCount_ > 4) return -kErrTooManyJoins;
    if (f->code == kFn_Sorting) sortingSeen_ = true;
    // WSS needs a Sorting earlier in the same macro, since `sortingSeen_` is reset at begin_macro.
    if (f->code == kFn_WSS && !sortingSeen_) return -kErrSortingDataMissing;

    // A statement is two hexadecimal digits of its code, ",param" for each parameter, and a zero
    // byte. Code 42 with the columns 3 and 5 gives "2A,3,5\0".
    AppendHex2(out, f->code);
    // Words without parameters ignore whatever is written after them.
    if (f->maxParams == 0 || !parens) {
        out.push_back('\0');
        return 0;
    }
    // A reused member list. Nested expression calls use `argLists_`, so they do not overwrite
    // these views while the loop below reads them.
    std::vector<std::string_view>& params = params_;
    if (int rc = SplitParams(inner, params); rc != 0) return rc;
    for (std::string_view p : params)
        if (p.empty()) return -kErrParameterSyntax;
    const int n = static_cast<int>(params.size());
    // A negative `maxParams` means no upper limit.
    if (n < f->minParams || (f->maxParams >= 0 && n > f->maxParams)) return -kErrParameterCount;

    ParamContext ctx;
    for (int i = 0; i < n; ++i) {
        // Parameters beyond the listed kinds take the last kind, so a repeating tail needs only
        // one letter.
        const char kind = static_cast<size_t>(i) < f->params.size() ? f->params[i] : f->params.back();
        ctx.index = i;
        out += ',';
        if (int rc = CompileParam(*f, kind, params[i], ctx, out); rc != 0) return rc;
    }
    out.push_back('\0');
    return 0;
}

int AppCompiler::CompileParam(const ReaderFunction& f, char kind, std::string_view p, ParamContext& ctx,
                              std::string& out) {
    // The function's allowed column types as a bit mask. EditMaskedField drops type M when the
    // program has a LOG, and EditWComaField on a log column allows only F and S.
    auto checkType = [&](const ColumnInfo& col) {
        uint16_t allowed = f.columnTypes;
        if (f.code == kFn_EditMaskedField && logTrue_) allowed &= static_cast<uint16_t>(~kTypeM);
        if (f.code == kFn_EditWComaField && col.isLog) allowed = kTypeF | kTypeS;
        if (allowed != kTypeAny && !(allowed & (1u << col.type))) return -kErrColumnTypeMismatch;
        return 0;
    };
    auto column = [&](std::string_view name) {
        const ColumnInfo* col = nullptr;
        int number = 0;
        if (int rc = ResolveColumn(name, &col, &number); rc != 0) return rc;
        if (int rc = checkType(*col); rc != 0) return rc;
        // The column named last becomes the target that later expression parameters of the
        // statement are checked against.
        ctx.target = col;
        AppendNumber(out, number);
        return 0;
    };

    switch (kind) {
        case 'n':
            // A whole number with an optional minus, copied as written.
            if (!IsNumber(p, '\0')) return -kErrParameterSyntax;
            out += p;
            return 0;
        case 'f':
            // Only the first character, a digit, is written; "12" gives "1".
            if (p.front() < '0' || p.front() > '9') return -kErrParameterSyntax;
            out += p.front();
            return 0;
        case '#':
            // "#" alone stands for itself; anything else must name a column.
            if (p == "#") {
                out += "#";
                return 0;
            }
            return column(p);
        case 'c':
            return column(p);
        case 'k':
            // "*" alone stands for itself; anything else must name a column.
            if (p == "*") {
                out += "*";
                return 0;
            }
            return column(p);
        case 'T': {
            const char c0 = p.front();
            // These parameters must be column names. Quoted text, numbers, calls and G. or V.
            // values are refused as a missing column.
            if (c0 == '"' || (c0 >= '0' && c0 <= '9') || c0 == '-' || p.find('(') != std::string_view::npos ||
                p.substr(0, 2) == "G." || p.substr(0, 2) == "V.")
                return -kErrMissingColumnInExpression;
            return column(p);
        }
        case 'e':
            return CompileValue(p, true, ctx.target, out);
        case 's':
            // "table" is written as 0 and "log" as 1.
            if (p == "table")
                out += "0";
            else if (p == "log")
                out += "1";
            else
                return -kErrExpressionSyntax;
            return 0;
        case 'g':
            // A declared global's number, at most three digits.
            if (!IsDigits(p) || p.size() > 3) return -kErrGlobalNotFound;
            if (std::stoi(std::string(p)) >= globals_) return -kErrGlobalNotFound;
            out += p;
            return 0;
        case 'm':
            // In a mask parameter, "_" must be followed by a position character or "/".
            for (size_t i = 0; i < p.size(); ++i)
                if (p[i] == '_' && (i + 1 == p.size() || !(IsPositionChar(p[i + 1]) || p[i + 1] == '/')))
                    return -kErrMaskSpecialChar;
            out += p;
            return 0;
        case 'l':
            // The label must be defined in a GSM section compiled before this statement.
            if (!seen_[kGsm]) return -kErrGsmSectionMissing;
            if (std::find(smsLabels_.begin(), smsLabels_.end(), p) == smsLabels_.end())
                return -kErrSmsLabelNotFound;
            out += p;
            return 0;
        case 'F':
            // Any text containing FILTER passes; otherwise it must be a declared global's number.
            if (p.find("FILTER") == std::string_view::npos &&
                (!IsDigits(p) || p.size() > 3 || std::stoi(std::string(p)) >= globals_))
                return -kErrGlobalNotFound;
            out += p;
            return 0;
        case 'w':
            // Copied unchecked.
            out += p;
            return 0;
        case 'v':
        default: {
            if (int rc = CompileValue(p, false, nullptr, out); rc != 0) return rc;
            // PutGlobal into a LOG column needs a column of type G.
            if (f.code == kFn_PutGlobal && ctx.index == 0) {
                const ColumnInfo* col = nullptr;
                int number = 0;
                if (ResolveColumn(p, &col, &number) == 0) {
                    ctx.target = col;
                    if (col->isLog && col->type != kTypeNumberG) return -kErrColumnTypeMismatch;
                }
            }
            return 0;
        }
    }
}

// Values in parameters. Operands (expression parameters) write numbers as
// "w" + digits and texts as "v" + text; elsewhere both stay as written.
// Words that name no column stay as written outside expressions (printout
// names, special words of functions with several forms).
int AppCompiler::CompileValue(std::string_view p, bool operand, const ColumnInfo* target, std::string& out) {
    if (p.empty()) return -kErrParameterSyntax;
    // Quoted text. As an operand it is written as "v" plus the text without quotes, and it may not
    // be longer than the target column. Otherwise it is copied with its quotes.
    if (p.front() == '"') {
        if (p.size() < 2 || p.back() != '"') return -kErrParameterSyntax;
        const std::string_view text = p.substr(1, p.size() - 2);
        if (operand) {
            if (target && text.size() > static_cast<size_t>(target->length)) return -kErrValueTooLong;
            out += 'v';
            out += text;
        } else {
            out += p;
        }
        return 0;
    }
    if (IsNumber(p, decimalPoint_)) {
        if (operand) {
            // Only digits count against the target's length. For a length of 4, "12.5" (three
            // digits) gives "w12.5", while "12345" is refused.
            const auto digits =
                std::count_if(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (target && digits > target->length) return -kErrValueTooLong;
            out += 'w';
            out += p;
        } else {
            out += p;
        }
        return 0;
    }
    // "G.n" is a declared global and "V.n" a value above 3, so V.0 to V.3 are refused. An index of
    // one or two characters in brackets follows a comma: "G.2[1]" gives "x2,1".
    if (p.substr(0, 2) == "G." || p.substr(0, 2) == "V.") {
        const bool global = p.front() == 'G';
        std::string_view rest = p.substr(2);
        std::string_view index;
        const size_t bracket = rest.find('[');
        if (bracket != std::string_view::npos) {
            if (rest.back() != ']') return -kErrExpressionSyntax;
            index = rest.substr(bracket + 1, rest.size() - bracket - 2);
            rest = rest.substr(0, bracket);
            if (index.empty() || index.size() > 2) return -kErrExpressionSyntax;
        }
        if (!IsDigits(rest) || rest.size() > 3) return -kErrGlobalNotFound;
        const int number = std::stoi(std::string(rest));
        if (global ? number >= globals_ : number <= 3) return -kErrGlobalNotFound;
        out += global ? 'x' : 'y';
        out += rest;
        if (!index.empty()) {
            out += ',';
            out += index;
        }
        return 0;
    }
    static constexpr std::string_view kSpecialWords[] = {"table",  "log",     "table.all", "log.all",
                                                         "all",    "current", "table.*",   "log.*",
                                                         "FILTER", "NULL",    "*",         "#"};
    // Special words are copied as written, before any column lookup.
    for (std::string_view w : kSpecialWords) {
        if (p == w) {
            out += p;
            return 0;
        }
    }
    // A bracket makes the value an expression call.
    if (p.find('(') != std::string_view::npos) return CompileExpressionCall(p, target, out);

    const ColumnInfo* col = nullptr;
    int number = 0;
    const int rc = ResolveColumn(p, &col, &number);
    // A column name is written as its number.
    if (rc == 0) {
        AppendNumber(out, number);
        return 0;
    }
    // An operand that names no column is an error; elsewhere the word is copied unchanged.
    if (operand) return rc;
    out += p;
    return 0;
}

// Expression functions nest in a parameter as their two hexadecimal digits
// followed by "," + each compiled argument, without the zero byte of a
// statement: "count(*)" -> "71,*", "date()" -> "6F".
int AppCompiler::CompileExpressionCall(std::string_view p, const ColumnInfo* target, std::string& out) {
    const size_t open = p.find('(');
    // The call must end with ")"; the function name is the text before the first "(".
    if (p.back() != ')') return -kErrMacroExpression;
    const ExpressionFunction* ef = FindExpressionFunction(Trim(p.substr(0, open)));
    if (!ef) return -kErrMacroExpression;
    // One list per depth of nesting, kept for the next call: no allocation per
    // expression.
    if (argLists_.size() <= exprDepth_) argLists_.emplace_back();
    std::vector<std::string_view>& args = argLists_[exprDepth_];
    // Raises the depth while this call compiles its arguments, so a nested call uses the next
    // list, and lowers it again on every return path.
    struct Deeper {
        size_t& depth;
        explicit Deeper(size_t& d) : depth(d) { ++depth; }
        ~Deeper() { --depth; }
    } deeper(exprDepth_);
    if (int rc = SplitParams(p.substr(open + 1, p.size() - open - 2), args); rc != 0)
        return -kErrMacroExpression;
    for (std::string_view a : args)
        if (a.empty()) return -kErrParameterSyntax;
    const int n = static_cast<int>(args.size());
    // Too few arguments with none given is reported as a missing column.
    if (n < ef->minArgs) return n == 0 ? -kErrMissingColumnInExpression : -kErrMacroExpression;
    if (n > ef->maxArgs) return -kErrMacroExpression;
    // With a target column, NotRAZH functions refuse targets of the kRAZH types, and ForS
    // functions need an F or S target.
    if (target) {
        const uint16_t bit = static_cast<uint16_t>(1u << target->type);
        if (ef->target == ExpressionFunction::Target::NotRAZH && (bit & kRAZH))
            return -kErrColumnTypeMismatch;
        if (ef->target == ExpressionFunction::Target::ForS && !(bit & (kTypeF | kTypeS)))
            return -kErrColumnTypeMismatch;
    }
    AppendHex2(out, ef->code);
    for (std::string_view a : args) {
        out += ',';
        // global() takes a declared global's number or FILTER.
        if (ef->code == 121) {  // global(n) or global(FILTER)
            if (a != "FILTER" && (!IsDigits(a) || a.size() > 3 || std::stoi(std::string(a)) >= globals_))
                return -kErrGlobalNotFound;
            out += a;
        } else if (int rc = CompileValue(a, true, nullptr, out); rc != 0) {
            return rc;
        }
    }
    return 0;
}

int AppCompiler::FinishSource() {
    // Every keyword, refused ones included, needs its END.
    if (keywordCount_ != endCount_) return -kErrEndDeclaration;
    if (tableCols_.size() > kMaxColumns) return -kErrTooManyTableColumns;
    if (logCols_.size() > kMaxColumns) return -kErrTooManyLogColumns;
    if (globals_ > 100) return -kErrTooManyGlobals;
    if (messages_ > 100) return -kErrTooManyMessages;
    // A program without a MENU section is refused.
    if (!seen_[kMenu]) return -kErrFileError;  // a program without a MENU is a file error
    if (globalsFromFile_) {
        // Loads the globals file if the end of TABLE did not, which makes no second load.
        if (int rc = LoadGlobalsFile(); rc != 0) return rc;
    }
    // With a WARNING section, its lines emit nothing and no section may follow it, so the table
    // goes at its start address. Otherwise it goes at the end of the records.
    warningAddress_ = seen_[kWarning] ? start_[kWarning] : writePos_;
    if (warningAddress_ > limit_ || kWarningTableSize > limit_ - warningAddress_)
        return -kErrTooMuchCharacters;
    // Without a WARNING section, the position moves past the table; with one, the position is left
    // where it was.
    if (!seen_[kWarning]) writePos_ += kWarningTableSize;
    return 0;
}

int AppCompiler::FinishImage(bool removePin) {
    // The start address of a section that was seen, or the given value for one that was not.
    auto addressOr = [&](int s, uint32_t none) { return seen_[s] ? start_[s] : none; };
    PutU32(image_, 64, kHeaderDataAddress);
    PutU32(image_, 68, kTableAddress);
    PutU32(image_, 72, addressOr(kMenu, kNoAddress));
    PutU32(image_, 76, addressOr(kMacro, kNoAddress));
    // Start and end of the warning table; `warningAddress_` comes from FinishSource, which must
    // have succeeded first.
    PutU32(image_, 80, warningAddress_);
    PutU32(image_, 84, warningAddress_ + kWarningTableSize);
    // An absent MESSAGE section or LOG, or no globals at all, are written as 0 rather than
    // kNoAddress.
    PutU32(image_, 88, addressOr(kMessage, 0));
    PutU32(image_, 92, addressOr(kStartScreen, kNoAddress));
    // Globals from a GLOBAL section use its start; globals from the file use the address where the
    // loader wrote them.
    PutU32(image_, 96, seen_[kGlobal] ? start_[kGlobal] : globals_ > 0 ? globalAddress_ : 0);
    PutU32(image_, 100, logTrue_ ? addressOr(kLog, 0) : 0);
    PutU32(image_, 104, addressOr(kGsm, kNoAddress));
    // This slot holds the PRINT address only, never the KEYBOARD one: the
    // reader finds the key bindings by their count at 176.
    PutU32(image_, 108, addressOr(kPrint, kNoAddress));
    PutU32(image_, 112, 0);

    // Counts are stored as single bytes. The column counts are already limited by FinishSource.
    image_[166] = static_cast<uint8_t>(tableCols_.size());
    image_[167] = static_cast<uint8_t>(messages_);
    image_[168] = static_cast<uint8_t>(globals_);
    image_[169] = static_cast<uint8_t>(decimalPoint_);
    image_[170] = static_cast<uint8_t>(bt_);
    image_[171] = static_cast<uint8_t>(logCols_.size());
    image_[172] = animal_;
    image_[173] = speedMode_;
    image_[174] = frame_;
    // The SMS and key binding counts are written only for sections that were present.
    image_[175] = seen_[kGsm] ? static_cast<uint8_t>(smsLabels_.size()) : 0;
    image_[176] = seen_[kKeyboard] ? static_cast<uint8_t>(keyBindings_.size()) : 0;
    image_[177] = removePin ? 1 : 0;
    // Bit 0 is SYNC and bit 1 is NO: SYNC_true with NO_true gives 3.
    image_[178] = static_cast<uint8_t>(sync_ + (noTrue_ ? 2 : 0));

    // Each nine-byte placeholder gets its target's "M" or "C" entry. A reference to a menu number
    // never defined is refused here, when every menu is known.
    for (const MenuRef& ref : menuRefs_) {
        const auto it = menus_.find(ref.menu);
        if (it == menus_.end()) return -kErrMenuDeclaration;
        std::memcpy(image_.data() + ref.address, it->second.data(), 9);
    }
    // The warnings go out in `kWarningNames` order, defaults and overrides alike.
    for (int i = 0; i < kWarningCount; ++i)
        std::memcpy(image_.data() + warningAddress_ + i * kWarningSize, warnings_[i].data(), kWarningSize);
    return 0;
}

}  // namespace rdx
