// The simulator's line-speed mode against the clock: an answer cannot reach
// the link before the request has crossed the line, the reader has turned
// round, and the answer has crossed back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "FrameCodec.h"
#include "ReaderSimulator.h"

using namespace rdx;
using Clock = std::chrono::steady_clock;

namespace {

// Writes `request` on the slave side and reads one answer frame; the time from
// the write to its last byte, or nothing within a second.
std::optional<std::chrono::microseconds> RoundTrip(const std::string& slave, const Bytes& request,
                                                   Bytes* answer) {
    const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetspeed(&t, B460800);
    tcsetattr(fd, TCSANOW, &t);
    const Clock::time_point start = Clock::now();
    std::optional<std::chrono::microseconds> took;
    if (::write(fd, request.data(), request.size()) == ssize_t(request.size())) {
        FrameCutter cutter;
        std::uint8_t in[256];
        while (!took) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) break;
            const ssize_t k = ::read(fd, in, sizeof in);
            if (k <= 0) break;
            for (ssize_t i = 0; i < k && !took; ++i)
                if (cutter.Push(in[i])) {
                    *answer = cutter.Frame();
                    took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
                }
        }
    }
    ::close(fd);
    return took;
}

}  // namespace

TEST(SimulatorLineSpeed, AnswerTakesTheWireBothWaysAndTheTurnaround) {
    // 9600 baud: a byte lasts 1.04 ms, so the wire time dwarfs scheduling.
    sim::ReaderSimulator reader(10, 0);
    reader.SetLineSpeed(9600, std::chrono::milliseconds(20));
    std::string error;
    ASSERT_TRUE(reader.Start(&error)) << error;
    const Bytes request = IdentifyRequest();  // a whole frame
    Bytes answer;
    const auto took = RoundTrip(reader.SlavePath(), request, &answer);
    ASSERT_TRUE(took.has_value());
    ASSERT_TRUE(DecodeFrame(answer).has_value());
    const double byteUs = 10e6 / 9600;
    const double least = (request.size() + answer.size()) * byteUs + 20000;
    EXPECT_GE(took->count(), least * 0.99) << "answer came before the line could carry it";
    EXPECT_LT(took->count(), least + 300000);
    EXPECT_EQ(reader.BytesIn(), request.size());
    EXPECT_EQ(reader.BytesOut(), answer.size());
}
