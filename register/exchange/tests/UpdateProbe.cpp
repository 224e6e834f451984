// oxr2-update-probe: stands for a downloaded program in the program update
// tests. It carries a version note as the register does (version 2.4.1.7; a
// test changes those bytes for another version) and, whenever it is run with
// whatever arguments, leaves "started.txt" with them in the current folder,
// written whole by a rename. A test that finds no such file knows it never ran.
#include "VersionNote.h"

#include <cstdio>
#include <string>

OXR_VERSION_NOTE("2.4.1.7");

int main(int argc, char** argv) {
    std::string args;
    for (int i = 1; i < argc; ++i) args += std::string(i > 1 ? " " : "") + argv[i];
    std::FILE* f = std::fopen("started.tmp", "w");
    if (!f) return 1;
    std::fprintf(f, "%s\n", args.c_str());
    std::fclose(f);
    return std::rename("started.tmp", "started.txt") == 0 ? 0 : 1;
}
