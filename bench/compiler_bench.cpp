// Compile time of the largest program the reader language allows: full
// column tables, 100 messages and globals, 20 printouts, 50 SMS, all key
// bindings, all warnings, and macros and menus up to the 8 MiB memory.
// Reference, measured in the same run, each compile next to one: one pass
// over the same source that cuts it into lines and copies each line into an
// 8 MiB image, the least any line-by-line compiler does.
// Run by hand: ./compiler_bench [runs]
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AppCompiler.h"

namespace {

// Builds the source text section by section. Only the number of macros varies, so main can grow
// the program until it no longer fits the memory; every other section has a fixed size.
std::string Program(int macros) {
    std::string s =
        "HEADER\nLARGEST APP\n12/12/2026\n10:00:00\ndd/mm/yyyy\nhh:mm:ss\n;\nLOG_true\n.\n"
        "BT_true\nNO_true\nGL_section\nanimal_true\nSYNC_true\nISO_EID_frame\nEND\n";
    std::string choices;
    // Twenty comma-separated choices of eleven repeated letters, from eleven 'A's to eleven 'T's.
    // No comma goes before the first one.
    for (int i = 0; i < 20; ++i) choices += (i ? "," : "") + std::string(11, static_cast<char>('A' + i));
    // Makes 45 column lines that cycle through five kinds by i % 5, nine of each kind. The prefix
    // keeps the TABLE names (T0..T44) apart from the LOG names (L0..L44).
    auto columns = [&](const std::string& prefix) {
        std::string t;
        for (int i = 0; i < 45; ++i) {
            const std::string name = prefix + std::to_string(i);
            switch (i % 5) {
                case 0:
                    t += name + ";A;1;1;1;#########;;\n";
                    break;
                case 1:
                    t += name + ";S;0;1;1;&&&&&&&&&&&&&&&&&&&&;DEFAULT;\n";
                    break;
                case 2:
                    t += name + ";O;0;1;0;" + choices + ";;\n";
                    break;
                case 3:
                    t += name + ";F;0;1;1;0000.00;;\n";
                    break;
                default:
                    t += name + ";D;0;1;1;0000000000;now();\n";
                    break;
            }
        }
        return t;
    };
    s += "TABLE\n" + columns("T") + "END\nLOG\n" + columns("L") + "END\n";
    s += "MESSAGE\n";
    for (int i = 0; i < 100; ++i)
        s += "m" + std::to_string(i) + ":Message number/" + std::to_string(i) + "\n";
    s += "END\nGLOBAL\n";
    for (int i = 0; i < 100; ++i) s += std::to_string(i) + ":GLOBAL VALUE " + std::to_string(i) + "\n";
    s += "END\nPRINT\n";
    // Makes 20 printouts of 20 lines each. Their references to table.T0 and table.T3 name columns
    // that columns("T") created above.
    for (int p = 0; p < 20; ++p) {
        s += "begin_printout:PRINTOUT" + std::to_string(p) + "\n";
        for (int l = 0; l < 20; ++l)
            s += "<STX>Tag #(table.T0) weight #(table.T3) [gl.1] [ex.date]<CR><LF>\n";
        s += "end_printout\n";
    }
    s += "END\nGSM\n";
    for (int i = 0; i < 50; ++i)
        s += "SMS" + std::to_string(i) + ":Animal #(table.T0) at #(table.T1) weighs #(table.T3)\n";
    s += "END\nMACRO\n";
    // Each macro has one action area, twelve screens and one control area. Every field it names is
    // one of the table columns T0..T4, so it compiles against the tables above.
    for (int m = 0; m < macros; ++m) {
        s += "begin_macro:MAC" + std::to_string(m) +
             "\nbegin_action_area\nSetFilter(table.T1)\nReadNew(table.T0)\nSorting(table.T0)\n"
             "FillExp(table.T1,global(FILTER))\nFillExp(table.T4,date())\nFillExp(table.T3,count(*))\n"
             "Paste_p(table.T2)\nJoin(table.T0,log.L0)\nend_action_area\n";
        for (int sc = 0; sc < 12; ++sc) {
            s += "begin_screen\nPrintText(0,0,1,\"Screen title\")\nPrintField(35,12,3,table.T0)\n"
                 "EditMaskedField(35,25,1,table.T1)\nEditChoiceField(35,38,1,table.T2)\n"
                 "EditDateField(35,45,1,table.T4)\nIconDelete(28,51,table,0)\nIconList(53,51,table.T0,0)\n"
                 "PrintExp(75,51,1,count(table.T1))\nPrintExp(100,51,1,count(*))\nDrawLine(0,63,127,63)\n"
                 "end_screen\n";
        }
        s += "begin_control_area\nCopy(table)\nend_control_area\nend_macro\n";
    }
    s += "END\nMENU\n";
    // Makes one menu entry per macro, M1 to M<macros>. M0 then lists at most the first 20 of them
    // as items.
    for (int m = 0; m < macros; ++m) s += "M" + std::to_string(m + 1) + ":MAC" + std::to_string(m) + "\n";
    s += "M0:";
    for (int m = 0; m < std::min(macros, 20); ++m)
        s += std::string(m ? ";" : "") + "{Item " + std::to_string(m) + ",M" + std::to_string(m + 1) + "}";
    s += "\nEND\nSTART_SCREEN\nbegin_screen\nPrintText(0,0,0,\"LARGEST\")\nDrawLine(0,6,127,6)\n"
         "PrintVersion(0,58,0)\nend_screen\nEND\nKEYBOARD\n";
    // Six keys times two presses gives twelve binding lines.
    for (const char* key : {"Power", "Up_Arrow", "Down_Arrow", "Back_Space", "Enter", "Num"})
        for (const char* press : {"Long", "Short"})
            s += std::string(key) + "," + press + ",Next_Element,Jump_Icon,Exit_Edit,Confirm,Activ_Icon,\n";
    s += "END\nWARNING\n";
    // Writes one warning line for each name in rdx::kWarningNames, so every warning is present.
    for (std::string_view name : rdx::kWarningNames) s += std::string(name) + ":Warning text/here\n";
    s += "END\n";
    return s;
}

// Returns 0 only when both CompileText and FinishImage succeed. A nonzero code from CompileText
// skips FinishImage and is returned as it is. main uses this both for the size search and as the
// timed work.
int CompileOnce(const std::string& source) {
    rdx::AppCompiler c(rdx::kMemory8M);
    int rc = c.CompileText(source);
    if (rc == 0) rc = c.FinishImage(false);
    return rc;
}

// The reference work copies each line, without its newline, into an 8 MiB image filled with 0xFF.
// The copy starts at rdx::kHeaderDataAddress.
int CopyLinesOnce(const std::string& source) {
    std::vector<uint8_t> image(rdx::kMemory8M, 0xFF);
    size_t at = rdx::kHeaderDataAddress;
    for (size_t from = 0; from < source.size();) {
        size_t end = source.find('\n', from);
        if (end == std::string::npos) end = source.size();
        // Caps the copy at the space left, so once `at` reaches the image's end every later line
        // copies nothing.
        const size_t n = std::min(end - from, image.size() - at);
        std::memcpy(image.data() + at, source.data() + from, n);
        at += n;
        from = end + 1;
    }
    // Returns the last byte written. main stores it in a volatile sink, so the copy has an effect
    // that can be observed.
    return image[at - 1];
}

template <typename F>
double Ms(F f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Takes the vector by value, so sorting leaves the caller's order alone. For an even size it takes
// the upper middle: with 10 runs it reads index 5 of the sorted values.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // The value is clamped to at least 1, so Median and min_element never see an empty vector. A
    // non-numeric argument gives atoi 0, which becomes 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    // The most macros that still fit the memory (found once, not timed).
    int lo = 1, hi = 8192;
    // Binary search for the largest macro count in [1, 8192] that compiles, assuming that every
    // count below a failing one succeeds. mid rounds up so that lo = mid always moves on: with lo
    // 1 and hi 2, mid is 2.
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (CompileOnce(Program(mid)) == 0)
            lo = mid;
        else
            hi = mid - 1;
    }
    const std::string source = Program(lo);
    // Checked again because the search ends with lo = 1 even when no count compiles.
    if (CompileOnce(source) != 0) {
        std::fprintf(stderr, "largest program does not compile\n");
        return 1;
    }
    // Compile and reference in turn, so both meet the same load on a shared
    // machine; the ratio of each pair, and its median.
    volatile int sink = 0;
    std::vector<double> ms, ref, ratios;
    for (int i = 0; i < runs; ++i) {
        ms.push_back(Ms([&] { sink = CompileOnce(source); }));
        ref.push_back(Ms([&] { sink = CopyLinesOnce(source); }));
        // Each ratio pairs a compile with the copy run straight after it.
        ratios.push_back(ms.back() / ref.back());
    }
    (void)sink;
    std::printf("largest program: %d macros, %zu source bytes, 8 MiB image\n", lo, source.size());
    std::printf("compile: min %.1f ms, median %.1f ms, max %.1f ms over %d runs (target < 100 ms)\n",
                *std::min_element(ms.begin(), ms.end()), Median(ms), *std::max_element(ms.begin(), ms.end()),
                runs);
    std::printf("reference, lines copied into the image: min %.1f ms, median %.1f ms\n",
                *std::min_element(ref.begin(), ref.end()), Median(ref));
    // Prints two ratios. The first is the median of the per-pair ratios; the second is the fastest
    // compile over the fastest copy, and those two times may come from different pairs.
    std::printf(
        "ratio compile / reference: median of the pairs %.1f (%.1f to %.1f), of the fastest runs %.1f "
        "(target 10)\n",
        Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()),
        *std::min_element(ms.begin(), ms.end()) / *std::min_element(ref.begin(), ref.end()));
    return 0;
}
