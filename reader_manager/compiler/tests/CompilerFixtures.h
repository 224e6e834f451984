// Small building blocks of application sources for the compiler tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AppCompiler.h"

namespace fixtures {

// 10 lines: HEADER, eight positional lines, END.
inline std::string Header(bool log = false, const std::string& options = "") {
    return "HEADER\nAPP\n01/01/2020\n00:00:00\ndd/mm/yyyy\nhh:mm:ss\n;\n" +
           std::string(log ? "LOG_true" : "LOG_false") + "\n.\n" + options + "END\n";
}

// 3 lines with one column EID.
inline const std::string kTable = "TABLE\nEID;A;1;1;1;########;;\nEND\n";

// 10 lines: a macro NEW_REC with empty areas and one empty screen.
inline const std::string kMacro =
    "MACRO\nbegin_macro:NEW_REC\nbegin_action_area\nend_action_area\nbegin_screen\nend_screen\n"
    "begin_control_area\nend_control_area\nend_macro\nEND\n";

// 3 lines.
inline const std::string kMenu = "MENU\nM0:NEW_REC\nEND\n";

// Header, TABLE, MACRO and MENU in this order make 26 lines, a source that the diagnostics and
// driver tests compile without error.
inline std::string Minimal() {
    return Header() + kTable + kMacro + kMenu;
}

// rc is 0 or a negated error number, and line is where the compiler stopped; the compiler is kept
// alive so a test can read its image.
struct Result {
    int rc = 0;
    int line = 0;
    std::unique_ptr<rdx::AppCompiler> compiler;
};

// FinishImage runs only when CompileText succeeded, and passing finishImage as false skips it.
inline Result Compile(const std::string& text, uint32_t memory = rdx::kMemory260k, bool finishImage = true) {
    Result r;
    r.compiler = std::make_unique<rdx::AppCompiler>(memory);
    r.rc = r.compiler->CompileText(text);
    if (r.rc == 0 && finishImage) r.rc = r.compiler->FinishImage(false);
    r.line = r.compiler->lineNumber();
    return r;
}

inline uint32_t U32(const std::vector<uint8_t>& image, uint32_t at) {
    // Little-endian read: bytes F1 00 00 00 give 241; the top byte is cast first so a shift by 24
    // cannot overflow int, and at + 3 must lie inside the image.
    return image[at] | image[at + 1] << 8 | image[at + 2] << 16 | static_cast<uint32_t>(image[at + 3]) << 24;
}

inline std::string Bytes(const std::vector<uint8_t>& image, uint32_t at, uint32_t n) {
    // Zero bytes are kept, so Bytes(image, 241, 3) can equal "P1\0".
    return std::string(reinterpret_cast<const char*>(image.data()) + at, n);
}

// A compile-time fixture directory wins; otherwise the path is built from OXR_SOURCE_DIR, or from
// the current directory when that is unset.
inline std::string FixturePath(const std::string& name) {
#ifdef RDX_COMPILER_FIXTURES
    return std::string(RDX_COMPILER_FIXTURES) + "/" + name;
#else
    const char* root = std::getenv("OXR_SOURCE_DIR");
    return std::string(root ? root : ".") + "/reader_manager/compiler/tests/fixtures/" + name;
#endif
}

}  // namespace fixtures
