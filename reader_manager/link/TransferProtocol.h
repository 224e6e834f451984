#pragma once
// The dialogue with the reader as a state machine without clocks or I/O:
// commands, frames and timer ticks go in, actions come out. ReaderLink runs it
// with a CSerialPort and QTimers; tests run it by hand.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FrameCodec.h"
#include "LinkInterfaces.h"

namespace rdx {

// Timer numbers as the dialog knows them.
enum class TimerId { Resend = 101, Erase = 104, Identify = 111 };

struct ProtocolTimings {
    int identifyMs = 300;    // identify resend, speed toggled on each tick
    int resendMs = 300;      // clock, read and write resend
    int clockFirstMs = 200;  // first wait after a clock or read request
    int writeFirstMs = 300;  // first wait after a write block
    int eraseFirstMs = 200;
    int eraseTickMs = 250;
};

// Every interval divided by `divisor` (at least 1 ms): tests run the timers
// quickly this way.
ProtocolTimings ScaledTimings(int divisor);

inline constexpr int kIdentifyResends = 40;
inline constexpr int kBlockResends = 20;
// Ticks of the erase wait; the erase is never resent, and no acknowledge after
// this many ticks ends the send in the communication error.
inline constexpr int kEraseTicks = 120;

inline constexpr int kSpeedFast = 460800;
inline constexpr int kSpeedSlow = 115200;

enum class TransferKind { None = 0, Send = 1002, Receive = 1003 };

// Step numbers as the dialog knows them; Reading is the receive's block loop,
// ReadingBack the read that follows a resent clock or write request.
enum class Step {
    Idle = 0,
    Writing = 1,
    Clock = 2,
    Identifying = 3,
    Erasing = 4,
    Reading = 5,
    ReadingBack = 6
};

enum class TransferOutcome {
    Sent,                // "OK!"
    Received,            // converted and saved
    NotSaved,            // read, but the conversion failed
    Canceled,            // the reader or the data do not fit, or the compile failed
    CommunicationError,  // no answer within the resend limits
    Interrupted,         // 0x27 from the reader
    Rejected,            // 0x26 from the reader
    Aborted,             // stopped by the owner
};
const char* OutcomeName(TransferOutcome o);

struct LinkAction {
    enum Kind {
        SendFrame,      // bytes
        SetSpeed,       // value = baud
        StartTimer,     // timer, value = first wait ms, value2 = interval ms
        StopTimer,      // timer
        Log,            // text
        Message,        // text, caption (ReportMessage)
        Warning,        // text (ReportWarning)
        ProgressRange,  // value .. value2
        Progress,       // value
        StopLink,
        Ended,  // outcome
    };
    explicit LinkAction(Kind k) : kind(k) {}
    Kind kind;
    Bytes bytes;
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::Exclamation;
    TimerId timer = TimerId::Resend;
    int value = 0;
    int value2 = 0;
    TransferOutcome outcome = TransferOutcome::Sent;
};
using Actions = std::vector<LinkAction>;

// Memory size in bytes for the reader's memory code, 0 for an unknown code.
std::uint32_t MemorySizeOfCode(std::uint8_t code);

// An acknowledge carries no address: it cannot tell which request it answers.
// While every request has gone out once, the only answer the reader can send
// is the one to the request awaited. Once a request has been resent, a second
// answer to it may still be on its way and would be taken for the next
// request's, so a lost request after it would pass unnoticed. Hence, when a
// resent clock or write request is answered, a block is read back before
// anything else goes out: the reader answers in order, the answer to the read
// carries its address, and every answer still on its way comes before it and
// is dropped. A written block that reads back different is written again.
// A send without resends sends exactly what it did before.
class TransferProtocol {
public:
    using ClockSource = std::function<ClockTime()>;

    TransferProtocol(ReaderImageBuilder* builder, ReceivedImageSink* sink, ProtocolTimings timings = {},
                     ClockSource clock = {});

    Actions StartSend();
    Actions StartReceive();
    Actions Abort();
    Actions OnFrame(const std::uint8_t* data, std::size_t size);
    Actions OnFrame(const Bytes& frame) { return OnFrame(frame.data(), frame.size()); }
    Actions OnTimer(TimerId id);

    void SetTimings(const ProtocolTimings& t) { timings_ = t; }
    // Carries out the actions gathered so far and empties the list. Called just
    // before the compile step, so that the lines logged before it ("Memory: ...",
    // "Compilation ...") come before the compiler's own report.
    void SetFlush(std::function<void(Actions&)> flush) { flush_ = std::move(flush); }
    bool Busy() const { return kind_ != TransferKind::None; }
    Step CurrentStep() const { return step_; }
    TransferKind Kind() const { return kind_; }
    // A send whose erase request has gone out: stopped now, the reader is left
    // without a usable program.
    bool MemoryErased() const { return kind_ == TransferKind::Send && erased_; }
    std::uint32_t MemorySize() const { return memorySize_; }
    std::uint8_t OsByte() const { return osByte_; }
    const Bytes& Image() const { return image_; }

private:
    struct TimerState {
        bool running = false;
        int ticks = 0;
    };
    TimerState& State(TimerId id);

    std::function<void(Actions&)> flush_;

    void Request(Actions& out, Bytes frame);
    void StartTimer(Actions& out, TimerId id, int firstMs, int intervalMs);
    void StopTimer(Actions& out, TimerId id);
    void Log(Actions& out, std::string text);
    void Progress(Actions& out, int position);
    void Finish(Actions& out, TransferOutcome outcome);
    void Cancel(Actions& out);  // "Transmition canceled!", progress 0, link stopped
    void CommunicationError(Actions& out, TimerId id);

    void OnIdentification(Actions& out, const Message& m);
    void OnAcknowledge(Actions& out);
    void AfterClock(Actions& out);
    void NextBlock(Actions& out);
    void ReadBack(Actions& out, std::uint32_t address);
    void OnReadBack(Actions& out, const Message& m);
    void OnMemoryBlock(Actions& out, const Message& m);
    void WriteBlock(Actions& out, std::uint32_t address, bool advance = true);
    void ReadBlock(Actions& out, std::uint32_t address);
    void EndReading(Actions& out);

    ReaderImageBuilder* builder_;
    ReceivedImageSink* sink_;
    ProtocolTimings timings_;
    ClockSource clock_;

    TransferKind kind_ = TransferKind::None;
    Step step_ = Step::Idle;
    Bytes lastFrame_;
    bool waiting_ = false;
    bool resent_ = false;  // the request awaited has gone out more than once
    Step readBackFor_ = Step::Idle;
    int rewrites_ = 0;  // of the current block, after a read-back that did not match
    TimerState identifyTimer_, resendTimer_, eraseTimer_;

    std::uint8_t osByte_ = 0;
    std::uint32_t memorySize_ = 0;
    Bytes image_;
    std::uint32_t address_ = 0;
    std::uint32_t applicationEnd_ = 0;
    std::uint32_t logSize_ = 0;
    bool erased_ = false;
    bool atTop_ = false;  // the send has moved on to the LOG at the top of memory
    bool lastLogSent_ = false;
    bool readingDown_ = false;  // the receive reads the LOG downwards from the top
    int progress_ = 0;
};

}  // namespace rdx
