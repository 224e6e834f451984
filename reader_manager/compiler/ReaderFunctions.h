// The one table of the reader's built-in functions. Checks and code
// generation read it; add a function here and nowhere else.
#pragma once

#include <cstdint>
#include <string_view>

namespace rdx {

// Column type letters in type-number order: R O M G S D T A F Z H = 0..10.
// grep TYPE_LETTERS if this changes (column records store the number).
inline constexpr std::string_view kColumnTypeLetters = "ROMGSDTAFZH";  // TYPE_LETTERS
inline constexpr int kTypeNumberO = 1;
inline constexpr int kTypeNumberG = 3;

enum ColumnTypeBit : uint16_t {
    kTypeR = 1 << 0,
    kTypeO = 1 << 1,
    kTypeM = 1 << 2,
    kTypeG = 1 << 3,
    kTypeS = 1 << 4,
    kTypeD = 1 << 5,
    kTypeT = 1 << 6,
    kTypeA = 1 << 7,
    kTypeF = 1 << 8,
    kTypeZ = 1 << 9,
    kTypeH = 1 << 10,
    kTypeAny = 0,
};

enum class Area : uint8_t { Screen, Action, Control };

// Parameter kinds, one character per parameter (the last repeats for
// functions with an open count):
//   n number as written (screen position)   f font, first character kept
//   c column (type rule applies)            # column or "#"
//   T target column of an expression        e expression operand
//   s "table" -> 0 / "log" -> 1             g global number that must exist
//   m mask of EditGlobal                    k column or "*"
//   l SMS label of the GSM section          F SetFilter global or "FILTER"
//   w appended as written                   v value: column, reference,
//                                             number, text or special word
struct ReaderFunction {
    std::string_view name;
    int code;
    int minParams;
    int maxParams;  // -1: no upper bound
    Area area;
    std::string_view params;
    uint16_t columnTypes;  // kTypeAny: no rule
};

inline constexpr uint16_t kRAZ = kTypeR | kTypeA | kTypeZ;
inline constexpr uint16_t kRAZH = kRAZ | kTypeH;
inline constexpr uint16_t kRSAZH = kRAZH | kTypeS;

// X(name, code, min params, max params, area, parameter kinds, column types)
#define RDX_READER_FUNCTIONS(X)                                   \
    X(PrintText, 0, 4, 4, Screen, "nnfv", kTypeAny)               \
    X(PrintField, 1, 4, 4, Screen, "nnf#", kTypeAny)              \
    X(PrintExp, 2, 4, 6, Screen, "nnfeww", kTypeAny)              \
    X(PrintCountryNumber, 4, 4, 4, Screen, "nnf#", kRAZ)          \
    X(PrintCountryCode, 5, 4, 4, Screen, "nnf#", kRAZ)            \
    X(PrintRetagging, 6, 4, 4, Screen, "nnf#", kRAZ)              \
    X(PrintReserved, 7, 4, 4, Screen, "nnf#", kRAZ)               \
    X(PrintAnimalNo, 8, 4, 4, Screen, "nnf#", kRAZ)               \
    X(PrintAnimalMark, 9, 4, 4, Screen, "nnf#", kRAZ)             \
    X(PrintUserInfo, 10, 4, 4, Screen, "nnf#", kRAZ)              \
    X(PrintAddInfo, 11, 4, 4, Screen, "nnf#", kRAZ)               \
    X(PrintGlobal, 12, 4, 4, Screen, "nnfg", kTypeAny)            \
    X(DrawLine, 13, 4, 4, Screen, "nnnn", kTypeAny)               \
    X(DrawRec, 14, 4, 4, Screen, "nnnn", kTypeAny)                \
    X(PrintCountryName, 15, 4, 4, Screen, "nnf#", kRAZ)           \
    X(PrintVersion, 16, 3, 3, Screen, "nnf", kTypeAny)            \
    X(LoopReadNew_p, 18, 1, 1, Action, "c", kTypeAny)             \
    X(ReadNew_p, 19, 1, 1, Action, "c", kRAZH)                    \
    X(ReadSeek, 20, 1, 1, Action, "c", kRAZH)                     \
    X(ReadNew, 21, 1, 1, Action, "c", kRAZH)                      \
    X(AddRec, 22, 1, 1, Action, "v", kTypeAny)                    \
    X(FillExp, 23, 2, 4, Action, "Teee", kTypeAny)                \
    X(Sorting, 24, 1, 1, Action, "k", kTypeAny)                   \
    X(ShowMessage, 25, 1, 1, Action, "c", kTypeM)                 \
    X(Paste, 26, 1, 1, Action, "c", kTypeAny)                     \
    X(PutGlobal, 27, 2, 2, Action, "vv", kTypeAny)                \
    X(Join, 28, 2, 2, Action, "vv", kTypeAny)                     \
    X(Read, 29, 0, 0, Action, "", kTypeAny)                       \
    X(EditMaskedField, 30, 4, 4, Screen, "nnfc", kRSAZH | kTypeM) \
    X(EditReadSeek, 31, 4, 4, Screen, "nnfc", kRAZH)              \
    X(EditReadNew, 32, 4, 4, Screen, "nnfc", kRAZH)               \
    X(EditReadField, 33, 4, 4, Screen, "nnfc", kRAZH)             \
    X(EditChoiceField, 34, 4, 4, Screen, "nnfc", kTypeO)          \
    X(IconFindCol, 35, 4, 4, Screen, "nnvv", kTypeAny)            \
    X(IconList, 36, 4, 4, Screen, "nnvv", kTypeAny)               \
    X(EditGlobal, 38, 5, 5, Screen, "nnfgm", kTypeAny)            \
    X(IconDelete, 39, 4, 4, Screen, "nnsw", kTypeAny)             \
    X(IconAddRec, 40, 4, 4, Screen, "nnsw", kTypeAny)             \
    X(IconNextRec, 41, 3, 3, Screen, "nnv", kTypeAny)             \
    X(IconPrevRec, 42, 3, 3, Screen, "nnv", kTypeAny)             \
    X(EditGlobalField, 43, 4, 4, Screen, "nnfc", kTypeG)          \
    X(EditDateField, 44, 4, 4, Screen, "nnfc", kTypeD)            \
    X(EditTimeField, 45, 4, 4, Screen, "nnfc", kTypeT)            \
    X(EditNewField, 46, 4, 4, Screen, "nnfc", kRSAZH)             \
    X(EditCounter, 47, 4, 4, Screen, "nnvv", kTypeAny)            \
    X(IconConfirm, 48, 4, 4, Screen, "nnsw", kTypeAny)            \
    X(EditSeekField, 49, 4, 4, Screen, "nnfc", kTypeAny)          \
    X(Copy, 50, 1, 1, Control, "s", kTypeAny)                     \
    X(Test, 51, 0, 0, Screen, "", kTypeAny)                       \
    X(FillAddRec, 52, 1, 1, Action, "v", kTypeAny)                \
    X(Beep, 53, 2, 2, Action, "vv", kTypeAny)                     \
    X(AddRecConf, 54, 1, 1, Action, "s", kTypeAny)                \
    X(IncPaste, 55, 1, 1, Action, "c", kTypeS)                    \
    X(Empty, 56, 0, 0, Action, "", kTypeAny)                      \
    X(Continue, 57, 0, 0, Screen, "", kTypeAny)                   \
    X(Test2, 58, 0, 0, Screen, "", kTypeAny)                      \
    X(Test3, 59, 0, 0, Screen, "", kTypeAny)                      \
    X(SetDate, 60, 3, 3, Screen, "nnf", kTypeAny)                 \
    X(SetTime, 61, 3, 3, Screen, "nnf", kTypeAny)                 \
    X(SetPin, 62, 3, 3, Screen, "nnf", kTypeAny)                  \
    X(SetBTName, 63, 3, 3, Screen, "nnf", kTypeAny)               \
    X(SetBTOnOff, 64, 3, 3, Screen, "nnf", kTypeAny)              \
    X(SetTest, 65, 3, 3, Screen, "nnf", kTypeAny)                 \
    X(SetBTPin, 66, 3, 3, Screen, "nnf", kTypeAny)                \
    X(IconBT, 67, 2, 2, Screen, "nn", kTypeAny)                   \
    X(DelLog, 68, 0, 0, Screen, "", kTypeAny)                     \
    X(IconDeleteRel, 69, 4, 4, Screen, "nnsw", kTypeAny)          \
    X(ArrowUp, 70, 2, 2, Screen, "nn", kTypeAny)                  \
    X(ArrowDown, 71, 2, 2, Screen, "nn", kTypeAny)                \
    X(RSOnOff, 72, 3, 3, Screen, "nnf", kTypeAny)                 \
    X(WSIC_Receive, 73, 4, 4, Screen, "nnfc", kTypeAny)           \
    X(ContinuA, 74, 1, 1, Screen, "v", kTypeAny)                  \
    X(IconRS, 75, 2, 2, Screen, "nn", kTypeAny)                   \
    X(IconGSM, 76, 2, 2, Screen, "nn", kTypeAny)                  \
    X(EditChoiceFast, 77, 4, 4, Screen, "nnfc", kTypeAny)         \
    X(TestAntenna, 78, 0, 0, Screen, "", kTypeAny)                \
    X(SetSleepTime, 79, 3, 3, Screen, "nnf", kTypeAny)            \
    X(Paste_p, 80, 1, 1, Action, "c", kTypeAny)                   \
    X(IncPaste_p, 81, 1, 1, Action, "c", kTypeS)                  \
    X(FillExp_p, 82, 2, 4, Action, "Teee", kTypeAny)              \
    X(ChoiceFilter, 83, 3, 3, Screen, "nnf", kTypeAny)            \
    X(Inc, 96, 2, 2, Action, "vv", kTypeAny)                      \
    X(WSS, 97, 12, 12, Screen, "v", kTypeAny)                     \
    X(DelTable, 98, 0, 0, Screen, "", kTypeAny)                   \
    X(SetRSSpeed, 150, 3, 3, Screen, "nnf", kTypeAny)             \
    X(SetRSDataBits, 151, 3, 3, Screen, "nnf", kTypeAny)          \
    X(SetRSParity, 152, 3, 3, Screen, "nnf", kTypeAny)            \
    X(SetRSStopBits, 153, 3, 3, Screen, "nnf", kTypeAny)          \
    X(TTWeight, 154, 4, 4, Screen, "nnfc", kTypeS)                \
    X(TTAVG, 155, 4, 4, Screen, "nnfc", kTypeS)                   \
    X(IconixWeight, 156, 4, 4, Screen, "nnfc", kTypeS)            \
    X(GllWeight, 157, 4, 4, Screen, "nnfc", kTypeAny)             \
    X(ChangeBootPIN, 158, 3, 3, Screen, "nnf", kTypeAny)          \
    X(SetFilter, 159, 1, -1, Action, "cF", kTypeAny)              \
    X(PutGlobal_p, 160, 2, 2, Action, "vv", kTypeAny)             \
    X(SetGPRSOnOff, 180, 3, 3, Screen, "nnf", kTypeAny)           \
    X(IconSendSMS, 181, 5, 5, Screen, "nnflv", kTypeAny)          \
    X(SetSIMCardPin, 182, 3, 3, Screen, "nnf", kTypeAny)          \
    X(Print, 190, 3, 3, Action, "vvv", kTypeAny)                  \
    X(IconPrint, 191, 5, 5, Screen, "nnvvv", kTypeAny)            \
    X(SetBTMAC, 192, 3, 3, Screen, "nnf", kTypeAny)               \
    X(SetBTMode, 193, 3, 3, Screen, "nnf", kTypeAny)              \
    X(SR_Send, 201, 1, 1, Action, "v", kTypeAny)                  \
    X(SR_SendIcon, 202, 3, 3, Screen, "nnv", kTypeAny)            \
    X(EditPartField, 204, 6, 6, Screen, "nnfcvv", kTypeAny)       \
    X(PastePart_p, 205, 3, 3, Action, "cvv", kTypeAny)            \
    X(GllRuddWeight, 206, 4, 4, Screen, "nnfc", kTypeAny)         \
    X(LoopReadNew, 207, 1, 1, Action, "c", kTypeAny)              \
    X(LoopReadSeek, 208, 1, 1, Action, "c", kTypeAny)             \
    X(BT_Send, 210, 1, 1, Action, "v", kTypeAny)                  \
    X(BT_SendIcon, 211, 3, 3, Screen, "nnv", kTypeAny)            \
    X(Equal, 213, 2, 2, Action, "ve", kTypeAny)                   \
    X(EditReadFieldExp, 214, 4, 4, Screen, "nnfc", kRAZH)         \
    X(EditPartNewField, 215, 6, 6, Screen, "nnfcvv", kTypeAny)    \
    X(FilterJoinAddLog, 216, 2, 2, Action, "vv", kTypeAny)        \
    X(FilterJoinAddLog_p, 217, 2, 2, Action, "vv", kTypeAny)      \
    X(Index, 219, 4, 4, Action, "vvvv", kTypeAny)                 \
    X(EditWComaField, 223, 4, 4, Screen, "nnfc", kTypeAny)        \
    X(CopyField, 224, 2, 2, Action, "vv", kTypeAny)               \
    X(CopyField_p, 225, 2, 2, Action, "vv", kTypeAny)             \
    X(CatExpR, 226, 2, 4, Action, "Teee", kTypeAny)               \
    X(CatExpL, 228, 2, 4, Action, "Teee", kTypeAny)               \
    X(CatExpR_p, 229, 2, 4, Action, "Teee", kTypeAny)             \
    X(TensoWeight, 230, 4, 4, Screen, "nnfc", kTypeS)             \
    X(EditAddress, 231, 3, 3, Screen, "nnf", kTypeAny)

// Function codes by name, for the few rules that single a function out.
enum FunctionCode : int {
#define RDX_CODE_ENUM(name, code, mn, mx, area, params, types) kFn_##name = code,
    RDX_READER_FUNCTIONS(RDX_CODE_ENUM)
#undef RDX_CODE_ENUM
};

// nullptr for a name that is not a function with a code.
const ReaderFunction* FindReaderFunction(std::string_view name);

// Words accepted without parentheses. "Test1", "Test4", "Else" and "EndIf"
// are reserved and have no code: they are refused like unknown functions.
bool IsBareWord(std::string_view name);

// Expression functions written inside expression parameters.
struct ExpressionFunction {
    std::string_view name;
    int code;
    int minArgs;
    int maxArgs;
    // Rule on the target column of the enclosing Fill/Cat statement.
    enum class Target : uint8_t { Any, NotRAZH, ForS } target;
};

const ExpressionFunction* FindExpressionFunction(std::string_view name);

}  // namespace rdx
