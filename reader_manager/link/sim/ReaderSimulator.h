#pragma once
// A stand-in for the RDX 3000 reader on a pseudo-terminal. The link opens the
// slave side (SlavePath) as its COM port; the simulator answers on the master
// side from a thread: identification, clock, erase, block writes and reads
// against a memory of the chosen size. Faults can be armed per request.
// Answers leave in the order of their requests, as on a serial line: an answer
// held back holds back those after it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FrameCodec.h"

namespace rdx::sim {

struct Fault {
    enum Action {
        DropRequest,        // the request is lost on its way: nothing happens
        DropAnswer,         // the request is carried out, its answer is lost
        Delay,              // the reader is busy for delayMs, then answers; it reads nothing meanwhile
        Late,               // the answer leaves delayMs after the request; the reader goes on
                            // handling requests, and their answers follow the late one
        Duplicate,          // the answer is sent twice
        Corrupt,            // the answer's checksum is wrong
        AnswerUnknown,      // 0x26 instead of the answer
        AnswerInterrupted,  // 0x27 instead of the answer
    };
    Action action;
    int command = -1;           // request command byte (kCmd...), -1 any
    std::int64_t address = -1;  // block address of a write or read, -1 any
    int times = 1;              // number of matching requests it spoils
    int delayMs = 0;
};

struct ReceivedRequest {
    std::uint8_t command;
    std::uint32_t address;  // writes and reads; 0 otherwise
    int speed;              // line speed of the link when the request came
    bool answered;
};

class ReaderSimulator {
public:
    // memoryCode 5, 6 or 10 gives the memory size; another code is still
    // reported in the identification, with a 256 KiB memory behind it.
    explicit ReaderSimulator(std::uint8_t memoryCode = 10, std::uint8_t osByte = 0);
    ~ReaderSimulator();
    ReaderSimulator(const ReaderSimulator&) = delete;
    ReaderSimulator& operator=(const ReaderSimulator&) = delete;

    bool Start(std::string* error = nullptr);
    void Stop();
    const std::string& SlavePath() const { return slavePath_; }

    void AddFault(const Fault& f);
    // Every answer is sent a second time with `probability`, the copy
    // 0..maxDelayMs after the first (a seeded generator: the same seed gives
    // the same faults for the same requests). Probability 0 turns it off.
    void SetRandomDuplicates(double probability, std::uint32_t seed, int maxDelayMs);
    void SetSilent(bool silent) { silent_ = silent; }
    void SetOnlySpeed(int baud) { onlySpeed_ = baud; }  // 0: answers at any speed
    // Sends every byte straight back instead of answering: the raw line rate.
    void SetEcho(bool echo) { echo_ = echo; }
    // Line-speed mode: bytes take their time on the wire both ways (ten bit
    // times each at `baud`, as 8N1 sends them) and each answer leaves
    // `turnaround` after its request has arrived whole, as a reader's would.
    // Baud 0 turns it off: answers leave as soon as the request is handled.
    // Set before Start.
    void SetLineSpeed(int baud, std::chrono::microseconds turnaround);
    // Bytes of frames on the wire since Start: to the reader and from it.
    std::uint64_t BytesIn() const { return bytesIn_.load(); }
    std::uint64_t BytesOut() const { return bytesOut_.load(); }

    std::uint32_t MemorySize() const { return std::uint32_t(memory_.size()); }
    std::vector<std::uint8_t> Memory() const;
    void SetMemory(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    std::vector<ReceivedRequest> Requests() const;
    Bytes LastClock() const;  // bytes of the last clock request from offset 6
    bool WroteOutsideMemory() const { return wroteOutside_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Outgoing {
        Clock::time_point due;
        Bytes bytes;  // one write
    };

    void Run();
    void Handle(const Message& request, int speed, Clock::time_point arrived);
    void Answer(const Bytes& message, const Fault* fault, Clock::time_point arrived);
    void Queue(Clock::time_point due, Bytes bytes);
    void SendDue();
    void WriteAll(const std::uint8_t* bytes, std::size_t size);
    bool TakeFault(std::uint8_t command, std::uint32_t address, Fault* out);

    std::uint8_t memoryCode_, osByte_;
    int master_ = -1, slaveHold_ = -1, wake_ = -1;
    std::string slavePath_;
    std::thread thread_;
    std::atomic<bool> silent_{false};
    std::atomic<bool> echo_{false};
    std::atomic<int> onlySpeed_{0};
    std::atomic<bool> wroteOutside_{false};
    std::atomic<std::uint64_t> bytesIn_{0}, bytesOut_{0};
    int lineBaud_ = 0;
    std::chrono::nanoseconds byteTime_{0}, turnaround_{0};
    // Touched by the simulator's thread only.
    Clock::time_point inLineFree_{}, outLineFree_{};  // when each way of the line is idle again
    std::deque<Outgoing> outgoing_;
    Clock::time_point busyUntil_{};
    mutable std::mutex mutex_;  // guards everything below
    std::vector<std::uint8_t> memory_;
    std::vector<Fault> faults_;
    std::vector<ReceivedRequest> requests_;
    Bytes clock_;
    double duplicateProbability_ = 0;
    int duplicateMaxDelayMs_ = 0;
    std::mt19937 random_;
};

}  // namespace rdx::sim
