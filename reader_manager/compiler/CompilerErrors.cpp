#include "CompilerErrors.h"

#include "CompileApplication.h"

#include <array>
#include <cstdio>
#include <fstream>

namespace rdx {

namespace {

// Texts are the reader manager's own, spelling included.
constexpr std::array<std::string_view, kErrorTableSize> kMessages = [] {
    std::array<std::string_view, kErrorTableSize> t{};
    t[1] = "syntax error in parameters";
    t[2] = "not apropriate amount of parameters in function";
    t[3] = "syntax error in expression";
    t[4] = "wrong mask definition";
    t[5] = "wrong menu identifier";
    t[6] = "wrong function operation, missing bracket";
    t[7] = "wrong column name, check if you don't need to consider a LOG";
    t[8] = "wrong expression in macro";
    t[9] = "missing column name in expression";
    t[10] = "wrong macro name";
    t[11] = "wrong function used in start screen, this function isn't allowed to use in START SCREEN section";
    t[12] = "wrong warning identifier";
    t[13] = "too many options declared in option field";
    t[14] = "too long option declaration";
    t[15] = "too many parameters in HEADER section";
    t[16] = "wrong special char declaration in mask";
    t[17] = "Indicated application file is unable to open.";
    t[18] = "Select application file";
    t[19] = "Table parameters missing";
    t[21] = "Missing or outsize END declaration";
    t[22] = "Multiply declaration of the same section";
    t[23] = "Memory overflow, decrease amount of data in DataBase file";
    t[24] = "File error";
    t[25] = "missing HEADER section or wrong order";
    t[26] = "missing TABLE section or wrong order";
    t[27] = "missing MACRO section or wrong order";
    t[28] = "missing GLOBAL section or wrong order";
    t[29] = "missing MESSAGE section or wrong order";
    t[30] = "missing MENU section or wrong order";
    t[31] = "missing WARNING section or wrong order";
    t[32] = "too many Globals were declared in GLOBAL section";
    t[33] = "too many Messages were declared in MESSAGE section";
    t[34] = "too many columns were declared in TABLE section";
    t[35] = "LOG section is supposed to be declared in this place";
    t[36] = "JOIN declaration is placed before LOG";
    t[37] = "multiply usage of '=' operator in JOIN section";
    t[38] = "JOIN section syntax error, indicated object or column don't exist";
    t[39] = "declaration of log in HEADER section missing";
    t[40] = "missing declaration of LOG section";
    t[41] = "missing declaration of LOG section";
    t[45] = "characters like , . ; aren't allowed to use in column names in LOG and TABLE section";
    t[46] = "wrong column type";
    t[47] = "Global declaration in Header section misunderstanding";
    t[48] = "Menu declaration error";
    t[49] = "Indicated function isn't allowed to be in this area";
    t[50] = "Multiply Read-function declaration in Macro, refer manual for more detailed inforamtion";
    t[51] = "non-existing Global pointed";
    t[52] = "not apriopriate type of column";
    t[53] = "AddRecConf function and Icons aren't available in Speed Mode";
    t[54] = "Too many columns declared in LOG section";
    t[55] = "Value too long to put in indicated column";
    t[56] = "Too long label to put in menu, max 12 chars.";
    t[57] = "Text is too long, max 126 chars";
    t[58] = "Too many values in section, max 255";
    t[59] = "Too much usages of Join function in this macro, max 4.";
    t[60] = "Not appropriate mask definition, for F type only 0 and $ are allowed.";
    t[61] = "Not appropriate mask definition, decimal point error.";
    t[62] = "Not appropriate mask definition, special mask chars error.";
    t[63] = "Non-existing Message pointed";
    t[64] = "Syntax error in block If, Else or EndIf";
    t[65] = "First character in column name must be not numerical char";
    t[66] = "First parameter error,not possible to assign value to static value.";
    t[67] = "Can not assign because Parameter 2 is longer then Parameter 1.";
    t[68] = "Can not assign fractional value to Parameter 1.";
    t[69] = "Can not assign value from Parameter 2 to Parameter 1; Types incompatibility.";
    t[70] = "Lenght of SMS is too long(max 1000 chars), please consider max lenght of columns.";
    t[71] = "Multiple definition of label in GSM Section.";
    t[72] = "Too many SMS defined, max 50.";
    t[73] = "SMS label not found, please refer to GSM section.";
    t[74] = "SMS can not be empty";
    t[75] = "Missing GSM section or wrong order.";
    t[76] = "Missing data necessary for sorting.";
    t[77] = "Too many Screens defined in current macro, maximum is 12";
    t[78] = "One of section is missing in this macro";
    t[79] = "Keyboard definition is repeated";
    t[80] = "Errors in definition of keyboard";
    t[81] = "Definition of Printout is repeated.";
    t[82] = "Too many Printouts defined, max 20.";
    t[83] = "Lable of Printout is too long, max 20.";
    t[84] = "Non-existing Global poited, globals are enumerated starting with 0.";
    t[85] = "Syntax error in expression.";
    return t;
}();

}  // namespace

std::string_view CompilerErrorMessage(int number) {
    if (number < 0) number = -number;
    if (number >= kErrorTableSize) return {};
    return kMessages[static_cast<size_t>(number)];
}

std::string FormatCompileErrorReport(int errorCode, int lineNumber) {
    const int number = errorCode < 0 ? -errorCode : errorCode;
    const int stored = -number;
    std::string out = "\r\nERROR: ";
    out += std::to_string(number) + " ";
    out += CompilerErrorMessage(number);
    out += std::to_string(stored) + " at line:";
    out += std::to_string(lineNumber);
    out += "\r\n";
    out += "Compilation failed. No data will be send.\r\n";
    return out;
}

bool WriteErrorsDat(const std::string& path, const std::string& logText) {
    std::string text = logText;
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.resize(text.size() - 2);
    else if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return WriteFileAtomically(path, text.data(), text.size());
}

}  // namespace rdx
