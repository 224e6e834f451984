// Reader link throughput, run by hand:
//   build/bench/link_bench [rounds]
// Sends and receives a full 8 MiB image through the simulated reader on a
// pseudo-terminal and compares the blocks per second with the raw round-trip
// rate of 71-byte frames on the same pseudo-terminal (the simulator echoing),
// measured around each transfer.
// Target: the protocol reaches at least half the raw rate. Both transfers are
// checked: the reader's memory and the received image equal the image from
// byte 64 on.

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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;

    sim::ReaderSimulator reader(10, 0);
    std::string error;
    if (!reader.Start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        return 1;
    }
    setenv("RDX_COM7", reader.SlavePath().c_str(), 1);

    NullReporter reporter;
    FullImage builder;
    KeptImage sink;
    builder.image.ok = true;
    builder.image.image.assign(k8M, 0);
    std::uint32_t x = 1;
    for (std::uint32_t i = 64; i < k8M; ++i) {
        x = x * 1103515245u + 12345u;
        builder.image.image[i] =
            static_cast<std::uint8_t>((x >> 16) % 255);  // no 0xFF: every block is read back
    }
    builder.image.applicationEnd = k8M;
    builder.image.logSize = 0;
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
    ReaderLink link(&reporter, &builder, &sink);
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
        const std::vector<std::uint8_t>& image = builder.image.image;
        std::vector<std::uint8_t> memory = reader.Memory();
        if (memory.size() != k8M || !std::equal(memory.begin() + 64, memory.end(), image.begin() + 64) ||
            sink.image.size() != k8M ||
            !std::equal(sink.image.begin() + 64, sink.image.end(), image.begin() + 64)) {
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
