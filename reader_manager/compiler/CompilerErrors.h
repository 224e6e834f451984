// Compiler error numbers, their names and texts, and the report the main
// dialog's log shows.
#pragma once

#include <string>
#include <string_view>

namespace rdx {

// The message table: X(name, number, message). Routines return the number
// negated (return -kErrColumnName;), 0 for success. Numbers and texts are
// what users and scripts find in the log and in errors.dat: never renumber or
// reword them.
// Numbers without a row (0, 20, 42 to 44, 86 to 99) have an empty text.
// Several rows name the same text (40 and 41); the numbers tell them apart.
#define RDX_COMPILER_ERRORS(X)                                                                             \
    X(ParameterSyntax, 1, "syntax error in parameters")                                                    \
    X(ParameterCount, 2, "not apropriate amount of parameters in function")                                \
    X(ExpressionSyntax, 3, "syntax error in expression")                                                   \
    X(MaskDefinition, 4, "wrong mask definition")                                                          \
    X(MenuIdentifier, 5, "wrong menu identifier")                                                          \
    X(MissingBracket, 6, "wrong function operation, missing bracket")                                      \
    X(ColumnName, 7, "wrong column name, check if you don't need to consider a LOG")                       \
    X(MacroExpression, 8, "wrong expression in macro")                                                     \
    X(MissingColumnInExpression, 9, "missing column name in expression")                                   \
    X(MacroName, 10, "wrong macro name")                                                                   \
    X(StartScreenFunction, 11,                                                                             \
      "wrong function used in start screen, this function isn't allowed to use in START SCREEN section")   \
    X(WarningIdentifier, 12, "wrong warning identifier")                                                   \
    X(TooManyOptions, 13, "too many options declared in option field")                                     \
    X(OptionTooLong, 14, "too long option declaration")                                                    \
    X(TooManyHeaderLines, 15, "too many parameters in HEADER section")                                     \
    X(MaskSpecialChar, 16, "wrong special char declaration in mask")                                       \
    X(ApplicationFileUnopened, 17, "Indicated application file is unable to open.")                        \
    X(SelectApplicationFile, 18, "Select application file")                                                \
    X(TableParametersMissing, 19, "Table parameters missing")                                              \
    X(EndDeclaration, 21, "Missing or outsize END declaration")                                            \
    X(SectionRepeated, 22, "Multiply declaration of the same section")                                     \
    X(MemoryOverflow, 23, "Memory overflow, decrease amount of data in DataBase file")                     \
    X(FileError, 24, "File error")                                                                         \
    X(HeaderOrder, 25, "missing HEADER section or wrong order")                                            \
    X(TableOrder, 26, "missing TABLE section or wrong order")                                              \
    X(MacroOrder, 27, "missing MACRO section or wrong order")                                              \
    X(GlobalOrder, 28, "missing GLOBAL section or wrong order")                                            \
    X(MessageOrder, 29, "missing MESSAGE section or wrong order")                                          \
    X(MenuOrder, 30, "missing MENU section or wrong order")                                                \
    X(WarningOrder, 31, "missing WARNING section or wrong order")                                          \
    X(TooManyGlobals, 32, "too many Globals were declared in GLOBAL section")                              \
    X(TooManyMessages, 33, "too many Messages were declared in MESSAGE section")                           \
    X(TooManyTableColumns, 34, "too many columns were declared in TABLE section")                          \
    X(LogPlace, 35, "LOG section is supposed to be declared in this place")                                \
    X(JoinBeforeLog, 36, "JOIN declaration is placed before LOG")                                          \
    X(JoinRepeatedEquals, 37, "multiply usage of '=' operator in JOIN section")                            \
    X(JoinSyntax, 38, "JOIN section syntax error, indicated object or column don't exist")                 \
    X(LogNotInHeader, 39, "declaration of log in HEADER section missing")                                  \
    X(LogSectionMissing, 40, "missing declaration of LOG section")                                         \
    X(LogSectionMissingAtMacro, 41, "missing declaration of LOG section")                                  \
    X(ColumnNameCharacter, 45,                                                                             \
      "characters like , . ; aren't allowed to use in column names in LOG and TABLE section")              \
    X(ColumnType, 46, "wrong column type")                                                                 \
    X(GlobalsDeclaration, 47, "Global declaration in Header section misunderstanding")                     \
    X(MenuDeclaration, 48, "Menu declaration error")                                                       \
    X(FunctionNotInArea, 49, "Indicated function isn't allowed to be in this area")                        \
    X(ReadFunctionRepeated, 50,                                                                            \
      "Multiply Read-function declaration in Macro, refer manual for more detailed inforamtion")           \
    X(GlobalNotFound, 51, "non-existing Global pointed")                                                   \
    X(ColumnTypeMismatch, 52, "not apriopriate type of column")                                            \
    X(SpeedModeIcons, 53, "AddRecConf function and Icons aren't available in Speed Mode")                  \
    X(TooManyLogColumns, 54, "Too many columns declared in LOG section")                                   \
    X(ValueTooLong, 55, "Value too long to put in indicated column")                                       \
    X(MenuLabelTooLong, 56, "Too long label to put in menu, max 12 chars.")                                \
    X(TextTooLong, 57, "Text is too long, max 126 chars")                                                  \
    X(TooManyValues, 58, "Too many values in section, max 255")                                            \
    X(TooManyJoins, 59, "Too much usages of Join function in this macro, max 4.")                          \
    X(FMaskPosition, 60, "Not appropriate mask definition, for F type only 0 and $ are allowed.")          \
    X(MaskDecimalPoint, 61, "Not appropriate mask definition, decimal point error.")                       \
    X(MaskPositionCount, 62, "Not appropriate mask definition, special mask chars error.")                 \
    X(MessageNotFound, 63, "Non-existing Message pointed")                                                 \
    X(IfBlockSyntax, 64, "Syntax error in block If, Else or EndIf")                                        \
    X(ColumnNameStartsWithDigit, 65, "First character in column name must be not numerical char")          \
    X(AssignToStatic, 66, "First parameter error,not possible to assign value to static value.")           \
    X(AssignLonger, 67, "Can not assign because Parameter 2 is longer then Parameter 1.")                  \
    X(AssignFraction, 68, "Can not assign fractional value to Parameter 1.")                               \
    X(AssignTypes, 69, "Can not assign value from Parameter 2 to Parameter 1; Types incompatibility.")     \
    X(SmsTooLong, 70, "Lenght of SMS is too long(max 1000 chars), please consider max lenght of columns.") \
    X(SmsLabelRepeated, 71, "Multiple definition of label in GSM Section.")                                \
    X(TooManySms, 72, "Too many SMS defined, max 50.")                                                     \
    X(SmsLabelNotFound, 73, "SMS label not found, please refer to GSM section.")                           \
    X(SmsEmpty, 74, "SMS can not be empty")                                                                \
    X(GsmSectionMissing, 75, "Missing GSM section or wrong order.")                                        \
    X(SortingDataMissing, 76, "Missing data necessary for sorting.")                                       \
    X(TooManyScreens, 77, "Too many Screens defined in current macro, maximum is 12")                      \
    X(MacroPartMissing, 78, "One of section is missing in this macro")                                     \
    X(KeyRepeated, 79, "Keyboard definition is repeated")                                                  \
    X(KeyboardDefinition, 80, "Errors in definition of keyboard")                                          \
    X(PrintoutRepeated, 81, "Definition of Printout is repeated.")                                         \
    X(TooManyPrintouts, 82, "Too many Printouts defined, max 20.")                                         \
    X(PrintoutLabelTooLong, 83, "Lable of Printout is too long, max 20.")                                  \
    X(PrintoutGlobalNotFound, 84, "Non-existing Global poited, globals are enumerated starting with 0.")   \
    X(PrintoutSyntax, 85, "Syntax error in expression.")

// Each row becomes an enumerator kErr<name> equal to its number, for example kErrColumnName = 7
// and kErrPrintoutSyntax = 85. No enumerator is 0, so success is never a named error. The same
// list fills the message table in CompilerErrors.cpp, so a new row gets its name and its text
// together. The static_assert there refuses the build for a number of 0, one of 100 or above, or
// one used twice.
enum CompilerError : int {
#define RDX_ERROR_ENUM(name, number, text) kErr##name = number,
    RDX_COMPILER_ERRORS(RDX_ERROR_ENUM)
#undef RDX_ERROR_ENUM
};

// Numbers 0..99 index the message table.
constexpr int kErrorTableSize = 100;

// Not a numbered error: the image would overrun the reader's memory. It is
// shown and logged with its own text instead of the numbered report.
constexpr int kErrTooMuchCharacters = 1000;

// Because 1000 is not below kErrorTableSize, CompilerErrorMessage returns empty for
// kErrTooMuchCharacters, and this text is the only one that error has.
inline constexpr std::string_view kTooMuchCharactersText =
    "Indicated file contain too much characters! It can't be placed in your RDX";

// The message of an error number (its sign is ignored), empty for numbers
// without an entry or out of range.
std::string_view CompilerErrorMessage(int number);

// The log lines of a failed compile: "\r\nERROR: <n> <message><code> at
// line:<line>\r\nCompilation failed. No data will be send.\r\n", where
// <code> is the stored (negative) error code.
std::string FormatCompileErrorReport(int errorCode, int lineNumber);

// errors.dat of an unattended run: the whole log text without its final line
// end. Written to a temporary file and renamed, so a partly written file
// never replaces a good one. Returns false when the file could not be written.
bool WriteErrorsDat(const std::string& path, const std::string& logText);

}  // namespace rdx
