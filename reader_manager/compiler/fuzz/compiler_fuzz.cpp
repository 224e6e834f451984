// libFuzzer harness: any byte string must end in success or an error
// number, never in a crash or a write outside the image.
//
// Build and run (clang, AddressSanitizer):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined \
//     -I reader_manager/compiler reader_manager/compiler/fuzz/compiler_fuzz.cpp \
//     reader_manager/compiler/{AppCompiler,CodeTables,CompileApplication,CompilerErrors,ReaderFunctions}.cpp
//     \ -o /tmp/compiler_fuzz
//   cp -r reader_manager/compiler/fuzz/corpus /tmp/compiler_corpus   # the fuzzer adds to it
//   /tmp/compiler_fuzz -max_total_time=600 -max_len=65536 /tmp/compiler_corpus
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "AppCompiler.h"
#include "CodeTables.h"
#include "CompilerErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string converted;
    const rdx::SourceEncoding encoding = rdx::DetectSourceEncoding(bytes);
    if (encoding.utf16) {
        converted = rdx::ConvertUtf16Source(bytes, encoding);
        bytes = converted;
    }
    // The smallest memory makes overruns reachable with short inputs.
    rdx::AppCompiler compiler(rdx::kMemory260k);
    int rc = compiler.CompileText(bytes);
    if (rc == 0) rc = compiler.FinishImage(false);
    // Every failure is a named error of the message table, with its text.
    if (rc > 0 || (rc < 0 && rc != -rdx::kErrTooMuchCharacters && rdx::CompilerErrorMessage(rc).empty()))
        __builtin_trap();
    (void)rdx::FormatCompileErrorReport(rc, compiler.lineNumber());
    return 0;
}
