// Compiles an application source (single-byte text) into the reader memory
// image, line by line. The compile driver (CompileApplication) wraps it with
// files, questions and the data files.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "IDataFileLoader.h"
#include "ReaderFunctions.h"

namespace rdx {

// Section numbers; they index the seen flags and section starts.
enum Section : int {
    kNoSection = 0,
    kHeader = 1,
    kTable = 2,
    kMessage = 3,
    kMenu = 4,
    kMacro = 5,
    kWarning = 6,
    kGlobal = 7,
    kStartScreen = 8,
    kGsm = 9,
    kLog = 10,
    kKeyboard = 11,
    kPrint = 12,
    kSectionCount = 13,
};

constexpr uint32_t kMemory260k = 262144;
constexpr uint32_t kMemory524k = 524288;
constexpr uint32_t kMemory8M = 8388608;

// Image layout (all numbers little-endian).
constexpr uint32_t kHeaderDataAddress = 116;
constexpr uint32_t kTableAddress = 179;
constexpr uint32_t kColumnRecordSize = 62;
constexpr uint32_t kMessageSize = 30;
constexpr uint32_t kGlobalSize = 23;
constexpr int kWarningCount = 53;
constexpr uint32_t kWarningSize = 30;
constexpr uint32_t kWarningTableSize = kWarningCount * kWarningSize;  // 1590
// No record may reach into the last 64 bytes of memory.
constexpr uint32_t kImageReserve = 64;
constexpr int kMaxColumns = 45;
constexpr int kLogColumnBase = 50;

// The 53 warning names in table order.
extern const std::array<std::string_view, kWarningCount> kWarningNames;

class AppCompiler {
public:
    // memorySize: the reader's memory (262144, 524288 or 8388608).
    // loader: optional, for the globals file of the header option GL_file.
    explicit AppCompiler(uint32_t memorySize, IDataFileLoader* loader = nullptr,
                         std::string applicationPath = {});

    // One source line (CR and surrounding blanks allowed). 0 or a negated error
    // number (or -kErrTooMuchCharacters).
    int CompileLine(std::string_view line);

    // All lines of a text, then the end-of-file checks.
    int CompileText(std::string_view text);

    // End-of-file checks; fixes the warning table's address.
    int FinishSource();

    // Header bytes 64..178, menu links and the warning table. removePin sets
    // byte 177.
    int FinishImage(bool removePin);

    // The line an error names: the line being read, except for a header too
    // short to declare its columns, which is named by the line that ended it.
    int lineNumber() const { return errorLine_ ? errorLine_ : line_; }
    std::vector<uint8_t>& image() { return image_; }
    const std::vector<uint8_t>& image() const { return image_; }
    uint32_t memorySize() const { return memorySize_; }
    uint32_t warningAddress() const { return warningAddress_; }
    uint32_t applicationEnd() const { return warningAddress_ + kWarningTableSize; }
    bool logEnabled() const { return logTrue_; }
    char separator() const { return separator_; }
    const std::vector<ColumnInfo>& tableColumns() const { return tableCols_; }
    const std::vector<ColumnInfo>& logColumns() const { return logCols_; }

private:
    enum class MacroArea { None, Action, Screen, Control };
    struct ParamContext;

    int Emit(std::string_view bytes);
    int OpenSection(int section);
    int CloseSection();
    int LoadGlobalsFile();

    int HeaderLine(std::string_view line);
    int ColumnLine(std::string_view line, bool isLog);
    int MessageLine(std::string_view line);
    int GlobalLine(std::string_view line);
    int WarningLine(std::string_view line);
    int MenuLine(std::string_view line);
    int MacroLine(std::string_view line);
    int MacroStatement(std::string_view line);
    int StartScreenLine(std::string_view line);
    int PrintLine(std::string_view line);
    int GsmLine(std::string_view line);
    int KeyboardLine(std::string_view line);

    // Appends the compiled statement to `out`; on an error `out` stays as it was.
    int CompileStatement(std::string_view text, Area area, bool startScreen, std::string& out);
    int AppendStatement(std::string_view text, Area area, bool startScreen, std::string& out);
    int CompileParam(const ReaderFunction& f, char kind, std::string_view p, ParamContext& ctx,
                     std::string& out);
    int CompileValue(std::string_view p, bool operand, const ColumnInfo* target, std::string& out);
    int CompileExpressionCall(std::string_view p, const ColumnInfo* target, std::string& out);
    int ResolveColumn(std::string_view name, const ColumnInfo** column, int* number) const;
    int CompilePrintText(std::string_view text, std::string& out) const;

    uint32_t memorySize_;
    uint32_t limit_;
    IDataFileLoader* loader_;
    std::string applicationPath_;
    std::vector<uint8_t> image_;

    int section_ = kNoSection;
    std::array<bool, kSectionCount> seen_{};
    std::array<uint32_t, kSectionCount> start_{};
    uint32_t writePos_ = kHeaderDataAddress;
    int line_ = 0;
    int keywordCount_ = 0;
    int endCount_ = 0;

    int errorLine_ = 0;

    // HEADER
    int headerLines_ = 0;
    int headerEndLine_ = 0;  // the END (or the next keyword) that closed it
    bool logTrue_ = false;
    char separator_ = ';';
    char decimalPoint_ = '.';
    char bt_ = '0';
    uint8_t animal_ = 0, speedMode_ = 0, frame_ = 0, sync_ = 0;
    bool noTrue_ = false;
    bool globalsFromFile_ = false;

    std::vector<ColumnInfo> tableCols_, logCols_;
    // Column number by name, for the statements that name a column.
    struct NameHash {  // FNV-1a: names are a few characters long
        using is_transparent = void;
        size_t operator()(std::string_view s) const {
            uint64_t h = 14695981039346656037ull;
            for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
            return static_cast<size_t>(h);
        }
    };
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> tableIndex_, logIndex_;
    int messages_ = 0;
    int globals_ = 0;
    bool globalsLoaded_ = false;
    uint32_t globalAddress_ = 0;

    std::array<std::array<uint8_t, kWarningSize>, kWarningCount> warnings_{};
    uint32_t warningAddress_ = 0;

    // MACRO
    std::unordered_map<std::string, uint32_t> macroAddresses_;
    bool inMacro_ = false;
    MacroArea area_ = MacroArea::None;
    bool hasAction_ = false, hasControl_ = false;
    std::string action_, control_;
    std::vector<std::string> screens_;
    size_t screenCount_ = 0;    // screens of the current macro
    size_t bufferedBytes_ = 0;  // of the macro's record so far, marks included
    int readCount_ = 0, joinCount_ = 0;
    bool sortingSeen_ = false;
    uint32_t macroAddress_ = 0;

    // START_SCREEN
    bool inStartScreen_ = false;
    std::vector<std::string> startScreens_;

    // MENU: entry per menu number, and the places that refer to a menu.
    std::map<long, std::string> menus_;
    struct MenuRef {
        uint32_t address;
        long menu;
    };
    std::vector<MenuRef> menuRefs_;

    // PRINT
    bool inPrintout_ = false;
    std::vector<std::string> printouts_;

    // GSM
    std::vector<std::string> smsLabels_;

    // KEYBOARD
    std::vector<std::string> keyBindings_;  // key + press of each binding

    // Reused per statement.
    std::string scratch_;
    std::vector<std::string_view> params_;
    // Of nested expression calls, by depth; a deque, so a deeper call adding
    // its list leaves the outer ones where they are.
    std::deque<std::vector<std::string_view>> argLists_;
    size_t exprDepth_ = 0;
};

}  // namespace rdx
