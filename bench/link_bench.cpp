// Reader link throughput, run by hand:
//   build/bench/link_bench [rounds]
//   build/bench/link_bench --line-speed [TURNAROUND_MS]
// Sends and receives a full 8 MiB image through the simulated reader on a
// pseudo-terminal and compares the blocks per second with the raw round-trip
// rate of 71-byte frames on the same pseudo-terminal (the simulator echoing),
// measured around each transfer.
// Target: the protocol reaches at least half the raw rate. Both transfers are
// checked: the reader's memory and the received image equal the image from
// byte 64 on.
// With --line-speed the simulator carries the bytes at 460,800 baud and turns
// round in TURNAROUND_MS (default 2) before each answer, as a reader does; one
// send and one receive are set against the wire limit, every frame's bytes
// both ways at the line speed, and against the least the one-request,
// one-answer dialogue allows: that plus a turnaround per answer.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "ReaderLink.h"
#include "ReaderSimulator.h"

using namespace rdx;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint32_t k8M = 8388608;

struct NullReporter : LinkReporter {
    int ReportMessage(const std::string& t, const std::string&, MessageIcon) override {
        std::fprintf(stderr, "message: %s\n", t.c_str());
        return 0;
    }
    int ReportWarning(const std::string& t, MessageIcon) override {
        std::fprintf(stderr, "warning: %s\n", t.c_str());
        return 0;
    }
    void AppendLog(const std::string&) override {}
    void SetProgressRange(int, int) override {}
    void SetProgress(int) override {}
    bool Unattended() const override { return true; }
};

struct FullImage : ReaderImageBuilder {
    BuiltImage image;
    FileEncoding ApplicationEncoding() override { return FileEncoding::SingleByte; }
    BuiltImage BuildImage(std::uint32_t, std::uint8_t) override { return image; }
};

struct KeptImage : ReceivedImageSink {
    std::vector<std::uint8_t> image;
    int ConvertReceivedImage(const std::vector<std::uint8_t>& i, std::uint32_t, ReaderCharset) override {
        image = i;
        return 0;
    }
};

std::vector<std::uint8_t> TestImage() {
    std::vector<std::uint8_t> image(k8M, 0);
    std::uint32_t x = 1;
    for (std::uint32_t i = 64; i < k8M; ++i) {
        x = x * 1103515245u + 12345u;
        image[i] = static_cast<std::uint8_t>((x >> 16) % 255);  // no 0xFF: every block is read back
    }
    return image;
}

double RawRoundTrips(const std::string& slave, int rounds) {
    int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return 0;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetspeed(&t, B460800);
    tcsetattr(fd, TCSANOW, &t);
    std::uint8_t frame[71];
    frame[0] = 0xC0;
    for (int i = 1; i < 70; ++i) frame[i] = static_cast<std::uint8_t>(i);
    frame[70] = 0xC1;
    std::uint8_t in[256];
    auto start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        if (::write(fd, frame, sizeof frame) != ssize_t(sizeof frame)) break;
        std::size_t got = 0;
        while (got < sizeof frame) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) break;
            ssize_t k = ::read(fd, in, sizeof in);
            if (k <= 0) break;
            got += std::size_t(k);
        }
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return rounds / seconds;
}

std::optional<TransferOutcome> Transfer(ReaderLink& link, bool send) {
    std::optional<TransferOutcome> outcome;
    QEventLoop loop;
    QObject::connect(&link, &ReaderLink::TransferEnded, &loop, [&](TransferOutcome o) {
        outcome = o;
        loop.quit();
    });
    if (!(send ? link.StartSend("COM7") : link.StartReceive("COM7"))) return std::nullopt;
    if (!outcome) loop.exec();
    return outcome;
}

bool SameImage(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& image) {
    return a.size() == k8M && std::equal(a.begin() + 64, a.end(), image.begin() + 64);
}

// The simulated reader as COM7, with the link's reporter, the 8 MiB image
// it sends and the sink of what it receives.
struct Rig {
    sim::ReaderSimulator reader{10, 0};
    NullReporter reporter;
    FullImage builder;
    KeptImage sink;

    // Baud 0: the pty's own pace.
    bool Start(int baud = 0, double turnaroundMs = 0) {
        reader.SetLineSpeed(baud, std::chrono::microseconds(static_cast<long long>(turnaroundMs * 1000)));
        std::string error;
        if (!reader.Start(&error)) {
            std::fprintf(stderr, "simulator: %s\n", error.c_str());
            return false;
        }
        setenv("RDX_COM7", reader.SlavePath().c_str(), 1);
        builder.image.ok = true;
        builder.image.image = TestImage();
        builder.image.applicationEnd = k8M;
        builder.image.logSize = 0;
        return true;
    }
};

// One send and one receive at line speed against the wire.
int LineSpeed(double turnaroundMs) {
    Rig rig;
    if (!rig.Start(kSpeedFast, turnaroundMs)) return 1;
    sim::ReaderSimulator& reader = rig.reader;
    ReaderLink link(&rig.reporter, &rig.builder, &rig.sink);
    const double byteSeconds = 10.0 / kSpeedFast;  // 8N1: start, eight data bits, stop
    std::printf("line speed %d baud, turnaround %.2f ms, 8 MiB image\n", kSpeedFast, turnaroundMs);
    for (bool send : {true, false}) {
        const std::uint64_t in0 = reader.BytesIn(), out0 = reader.BytesOut();
        const std::size_t requests0 = reader.Requests().size();
        const auto start = Clock::now();
        const std::optional<TransferOutcome> outcome = Transfer(link, send);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (outcome != (send ? TransferOutcome::Sent : TransferOutcome::Received) ||
            !SameImage(send ? reader.Memory() : rig.sink.image, rig.builder.image.image)) {
            std::fprintf(stderr, "the %s failed\n", send ? "send" : "receive");
            return 1;
        }
        const std::uint64_t bytes = reader.BytesIn() - in0 + reader.BytesOut() - out0;
        const std::size_t answers = reader.Requests().size() - requests0;
        const double wire = bytes * byteSeconds;
        const double dialogue = wire + answers * turnaroundMs / 1000;
        std::printf(
            "%-7s %8.2f s   wire limit %8.2f s (%llu bytes, %zu frames each way)   ratio %.3f "
            "(target 1.10)\n",
            send ? "send" : "receive", seconds, wire, static_cast<unsigned long long>(bytes), answers,
            seconds / wire);
        std::printf(
            "        least the one-request, one-answer dialogue allows: %8.2f s = ratio %.3f; "
            "measured against it %.3f\n",
            dialogue, dialogue / wire, seconds / dialogue);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--line-speed") == 0)
        return LineSpeed(argc > 2 ? std::atof(argv[2]) : 2.0);
    int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;

    Rig rig;
    if (!rig.Start()) return 1;
    sim::ReaderSimulator& reader = rig.reader;
    FullImage& builder = rig.builder;
    KeptImage& sink = rig.sink;
    const double blocks = (k8M - 64) / 64.0;

    // The machine's speed drifts over the seconds a transfer takes, so the raw
    // rate is measured right before and right after each transfer and the
    // transfer is set against their mean; three rounds, the median quoted.
    auto raw = [&] {
        reader.SetEcho(true);
        const double r = RawRoundTrips(reader.SlavePath(), rounds);
        reader.SetEcho(false);
        return r;
    };
    ReaderLink link(&rig.reporter, &builder, &sink);
    std::vector<double> sendRatios, receiveRatios;
    for (int round = 1; round <= 3; ++round) {
        const double raw1 = raw();
        auto start = Clock::now();
        std::optional<TransferOutcome> sent = Transfer(link, true);
        const double sendSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double raw2 = raw();
        start = Clock::now();
        std::optional<TransferOutcome> received = Transfer(link, false);
        const double receiveSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double raw3 = raw();
        if (sent != TransferOutcome::Sent || received != TransferOutcome::Received) {
            std::fprintf(stderr, "transfer failed\n");
            return 1;
        }
        // Both ways must carry the image from byte 64 on unchanged.
        if (!SameImage(reader.Memory(), builder.image.image) || !SameImage(sink.image, builder.image.image)) {
            std::fprintf(stderr, "the data did not arrive unchanged\n");
            return 1;
        }
        const double sendRate = blocks / sendSeconds, receiveRate = blocks / receiveSeconds;
        const double sendRaw = (raw1 + raw2) / 2, receiveRaw = (raw2 + raw3) / 2;
        sendRatios.push_back(sendRate / sendRaw);
        receiveRatios.push_back(receiveRate / receiveRaw);
        std::printf(
            "round %d: send 8 MiB %.2f s, %.0f blocks/s against raw %.0f/s: %.2f; "
            "receive %.2f s, %.0f blocks/s against raw %.0f/s: %.2f\n",
            round, sendSeconds, sendRate, sendRaw, sendRatios.back(), receiveSeconds, receiveRate, receiveRaw,
            receiveRatios.back());
        std::fflush(stdout);
    }
    std::sort(sendRatios.begin(), sendRatios.end());
    std::sort(receiveRatios.begin(), receiveRatios.end());
    std::printf("median of raw: send %.2f, receive %.2f\n", sendRatios[1], receiveRatios[1]);
    const bool met = sendRatios[1] >= 0.5 && receiveRatios[1] >= 0.5;
    std::printf("target (at least half the raw rate): %s\n", met ? "met" : "missed");
    return 0;
}
