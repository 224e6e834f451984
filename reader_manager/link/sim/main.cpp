// rdx-readersim: a simulated RDX 3000 reader on a pseudo-terminal, for trying
// the reader manager without a reader.
//
//   rdx-readersim [--memory-code 5|6|10] [--os BYTE] [--only-speed BAUD]
//                 [--silent] [--link PATH] [--dump FILE] [--readings FILE]
//                 [--fault ACTION:REQUEST[:ADDRESS[:TIMES[:MS]]]]...
//                 [--duplicates PROBABILITY:SEED[:MAXMS]]
//                 [--line-speed [BAUD]] [--turnaround MS]
//
// --fault spoils TIMES (default 1) requests of one kind, at one block ADDRESS
// or any ("-"). ACTION: drop-request, drop-answer, delay (the reader is busy
// for MS), late (the answer leaves MS late; later answers follow it),
// duplicate, corrupt, unknown (0x26), interrupted (0x27). REQUEST: identify,
// clock, erase, write, read, any. Example: --fault late:clock:-:1:250
// --duplicates sends each answer a second time with PROBABILITY, the copy up
// to MAXMS (default 50) later, from a generator seeded with SEED.
// --line-speed paces the bytes both ways at BAUD (default 460800) and has
// each answer leave --turnaround MS (default 2, fractions allowed) after its
// request arrived, as a real reader's would.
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
#include <vector>

#include <unistd.h>

#include "ReaderSimulator.h"
#include "SimReadings.h"
#include "TransferProtocol.h"

static int Usage() {
    std::fprintf(stderr,
                 "usage: rdx-readersim [--memory-code 5|6|10] [--os BYTE] [--only-speed BAUD] [--silent] "
                 "[--link PATH] [--dump FILE] [--readings FILE]\n"
                 "                     [--fault ACTION:REQUEST[:ADDRESS[:TIMES[:MS]]]]... "
                 "[--duplicates PROBABILITY:SEED[:MAXMS]]\n"
                 "                     [--line-speed [BAUD]] [--turnaround MS]\n"
                 "  ACTION: drop-request drop-answer delay late duplicate corrupt unknown interrupted\n"
                 "  REQUEST: identify clock erase write read any; ADDRESS: a block address or -\n");
    return 2;
}

namespace {

std::vector<std::string> SplitColons(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) return parts;
        start = colon + 1;
    }
}

bool ParseNumber(const std::string& text, long long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    *out = std::strtoll(text.c_str(), &end, 0);
    return end && *end == '\0';
}

bool ParseFault(const std::string& text, rdx::sim::Fault* out) {
    using rdx::sim::Fault;
    static const struct {
        const char* name;
        Fault::Action action;
    } actions[] = {
        {"drop-request", Fault::DropRequest},
        {"drop-answer", Fault::DropAnswer},
        {"delay", Fault::Delay},
        {"late", Fault::Late},
        {"duplicate", Fault::Duplicate},
        {"corrupt", Fault::Corrupt},
        {"unknown", Fault::AnswerUnknown},
        {"interrupted", Fault::AnswerInterrupted},
    };
    static const struct {
        const char* name;
        int command;
    } requests[] = {
        {"identify", rdx::kCmdIdentify}, {"clock", rdx::kCmdSetClock}, {"erase", rdx::kCmdErase},
        {"write", rdx::kCmdWriteBlock},  {"read", rdx::kCmdReadBlock}, {"any", -1},
    };
    std::vector<std::string> parts = SplitColons(text);
    if (parts.size() < 2 || parts.size() > 5) return false;
    Fault f{Fault::DropRequest};
    bool known = false;
    for (const auto& a : actions)
        if (parts[0] == a.name) f.action = a.action, known = true;
    if (!known) return false;
    known = false;
    for (const auto& r : requests)
        if (parts[1] == r.name) f.command = r.command, known = true;
    if (!known) return false;
    long long n = 0;
    if (parts.size() > 2 && parts[2] != "-") {
        if (!ParseNumber(parts[2], &n) || n < 0 || n > 0xFFFFFFFFLL) return false;
        f.address = n;
    }
    if (parts.size() > 3) {
        if (!ParseNumber(parts[3], &n) || n < 1 || n > 1000000000) return false;
        f.times = static_cast<int>(n);
    }
    if (parts.size() > 4) {
        if (!ParseNumber(parts[4], &n) || n < 0 || n > 3600000) return false;
        f.delayMs = static_cast<int>(n);
    }
    *out = f;
    return true;
}

struct Duplicates {
    double probability = 0;
    std::uint32_t seed = 0;
    int maxDelayMs = 50;
};

bool ParseDuplicates(const std::string& text, Duplicates* out) {
    std::vector<std::string> parts = SplitColons(text);
    if (parts.size() < 2 || parts.size() > 3) return false;
    char* end = nullptr;
    double p = std::strtod(parts[0].c_str(), &end);
    if (parts[0].empty() || !end || *end != '\0' || !(p >= 0 && p <= 1)) return false;
    long long n = 0;
    if (!ParseNumber(parts[1], &n) || n < 0 || n > 0xFFFFFFFFLL) return false;
    Duplicates d;
    d.probability = p;
    d.seed = static_cast<std::uint32_t>(n);
    if (parts.size() > 2) {
        if (!ParseNumber(parts[2], &n) || n < 0 || n > 3600000) return false;
        d.maxDelayMs = static_cast<int>(n);
    }
    *out = d;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long memoryCode = 10, os = 0, onlySpeed = 0;
    bool silent = false;
    std::string link, dump, readings;
    std::vector<rdx::sim::Fault> faults;
    Duplicates duplicates;
    long lineSpeed = 0;
    double turnaroundMs = 2;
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
        } else if (a == "--fault" && i + 1 < argc) {
            rdx::sim::Fault f{rdx::sim::Fault::DropRequest};
            if (!ParseFault(argv[++i], &f)) return Usage();
            faults.push_back(f);
        } else if (a == "--duplicates" && i + 1 < argc) {
            if (!ParseDuplicates(argv[++i], &duplicates)) return Usage();
        } else if (a == "--line-speed") {
            lineSpeed = rdx::kSpeedFast;
            if (i + 1 < argc && argv[i + 1][0] != '-' && (!value(&lineSpeed) || lineSpeed < 300))
                return Usage();
        } else if (a == "--turnaround" && i + 1 < argc) {
            char* end = nullptr;
            turnaroundMs = std::strtod(argv[++i], &end);
            if (!end || *end != '\0' || !(turnaroundMs >= 0 && turnaroundMs <= 10000)) return Usage();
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
    for (const rdx::sim::Fault& f : faults) reader.AddFault(f);
    reader.SetRandomDuplicates(duplicates.probability, duplicates.seed, duplicates.maxDelayMs);
    reader.SetLineSpeed(static_cast<int>(lineSpeed),
                        std::chrono::microseconds(static_cast<long long>(turnaroundMs * 1000)));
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
