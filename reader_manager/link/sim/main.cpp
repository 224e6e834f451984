// rdx-readersim: a simulated RDX 3000 reader on a pseudo-terminal, for trying
// the reader manager without a reader.
//
//   rdx-readersim [--memory-code 5|6|10] [--os BYTE] [--only-speed BAUD]
//                 [--silent] [--link PATH] [--dump FILE] [--readings FILE]
//
// Prints the slave device; point a COM port at it (RDX_COM1=/dev/pts/N) or
// give --link to have a fixed name. Runs until interrupted; --dump then writes
// the reader memory to FILE. --readings places the field lines of FILE (the
// separator of the loaded program) as records into memory on SIGUSR1, as if
// they had been read in the field after a send.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

#include "ReaderSimulator.h"
#include "SimReadings.h"

static int Usage() {
    std::fprintf(stderr,
                 "usage: rdx-readersim [--memory-code 5|6|10] [--os BYTE] [--only-speed BAUD] [--silent] "
                 "[--link PATH] [--dump FILE] [--readings FILE]\n");
    return 2;
}

int main(int argc, char** argv) {
    long memoryCode = 10, os = 0, onlySpeed = 0;
    bool silent = false;
    std::string link, dump, readings;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](long* out) {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            *out = std::strtol(argv[++i], &end, 0);
            return end && *end == '\0';
        };
        if (a == "--memory-code") {
            if (!value(&memoryCode) || memoryCode < 0 || memoryCode > 255) return Usage();
        } else if (a == "--os") {
            if (!value(&os) || os < 0 || os > 255) return Usage();
        } else if (a == "--only-speed") {
            if (!value(&onlySpeed)) return Usage();
        } else if (a == "--silent") {
            silent = true;
        } else if (a == "--link" && i + 1 < argc) {
            link = argv[++i];
        } else if (a == "--dump" && i + 1 < argc) {
            dump = argv[++i];
        } else if (a == "--readings" && i + 1 < argc) {
            readings = argv[++i];
        } else {
            return Usage();
        }
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before the simulator's thread starts

    rdx::sim::ReaderSimulator reader(static_cast<std::uint8_t>(memoryCode), static_cast<std::uint8_t>(os));
    reader.SetSilent(silent);
    reader.SetOnlySpeed(static_cast<int>(onlySpeed));
    std::string error;
    if (!reader.Start(&error)) {
        std::fprintf(stderr, "rdx-readersim: %s\n", error.c_str());
        return 1;
    }
    if (!link.empty()) {
        ::unlink(link.c_str());
        if (::symlink(reader.SlavePath().c_str(), link.c_str()) != 0) {
            std::fprintf(stderr, "rdx-readersim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
            return 1;
        }
    }
    std::printf("%s\n", reader.SlavePath().c_str());
    std::fflush(stdout);

    int sig = 0;
    while (sigwait(&signals, &sig) == 0 && sig == SIGUSR1) {
        std::vector<std::string> lines;
        std::ifstream in(readings, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) lines.push_back(line);
        }
        std::string error;
        if (readings.empty() || !in.eof() || !rdx::sim::PlaceReadings(reader, lines, &error))
            std::fprintf(stderr, "rdx-readersim: readings not placed: %s\n",
                         readings.empty() ? "no --readings file"
                         : error.empty()  ? "cannot read the file"
                                          : error.c_str());
        else
            std::fprintf(stderr, "rdx-readersim: %zu readings placed\n", lines.size());
    }
    reader.Stop();
    if (!link.empty()) ::unlink(link.c_str());
    if (!dump.empty()) {
        // Written aside and renamed, so an earlier dump is never half replaced.
        std::string tmp = dump + ".tmp";
        std::vector<std::uint8_t> memory = reader.Memory();
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(memory.data()), std::streamsize(memory.size()));
        out.close();
        if (!out || std::rename(tmp.c_str(), dump.c_str()) != 0) {
            std::fprintf(stderr, "rdx-readersim: cannot write %s\n", dump.c_str());
            ::unlink(tmp.c_str());
            return 1;
        }
    }
    return 0;
}
