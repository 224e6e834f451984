/*
 * Simulates the reader on a pseudo-terminal. Start opens the master, holds the slave raw and runs
 * Run on its own thread, which reads bytes, cuts them into frames and hands each decoded message
 * to Handle. Handle logs the request, takes the first matching armed fault and builds the answer
 * from the memory vector. Answer applies timing faults and random copies, Queue keeps the deque of
 * frames in due order, and SendDue writes out whatever is due. Data the test thread reads or sets
 * goes through mutex_, while line timing and the queue belong to the worker thread alone.
 */
#include "ReaderSimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>

namespace rdx::sim {

namespace {

// Speeds missing from this table come out as 0, so while SetOnlySpeed holds a nonzero baud a
// request at such a speed is logged but not answered.
int SpeedValue(speed_t s) {
    switch (s) {
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        case B230400:
            return 230400;
        case B460800:
            return 460800;
        case B921600:
            return 921600;
        default:
            return 0;
    }
}

// Code 6 gives 512 KiB and code 10 gives 8 MiB; every other code, 5 included, gives 256 KiB.
std::uint32_t SizeOfCode(std::uint8_t code) {
    switch (code) {
        case 6:
            return 524288;
        case 10:
            return 8388608;
        default:
            return 262144;
    }
}

}  // namespace

// The memory starts filled with 0xFF, the same value the erase command writes.
ReaderSimulator::ReaderSimulator(std::uint8_t memoryCode, std::uint8_t osByte)
    : memoryCode_(memoryCode), osByte_(osByte), memory_(SizeOfCode(memoryCode), 0xFF) {}

ReaderSimulator::~ReaderSimulator() {
    Stop();
}

bool ReaderSimulator::Start(std::string* error) {
    // Stop closes whatever was opened so far, so after a failed Start every descriptor is -1
    // again.
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        Stop();
        return false;
    };
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) return fail("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) return fail("grantpt");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) return fail("ptsname");
    slavePath_ = name;
    // Holding the slave open keeps the master readable while the link is closed
    // between transfers; it is raw so nothing is echoed or translated.
    slaveHold_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveHold_ < 0) return fail("open slave");
    termios t{};
    tcgetattr(slaveHold_, &t);
    cfmakeraw(&t);
    tcsetattr(slaveHold_, TCSANOW, &t);
    // The eventfd is how Stop wakes Run: a write makes it readable, and Run returns on any event
    // from it.
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) return fail("eventfd");
    thread_ = std::thread(&ReaderSimulator::Run, this);
    return true;
}

// The wake-up has to come before the join, since Run may be blocked in ppoll with no timeout. Each
// descriptor is reset to -1, so a second call, such as the destructor's, does nothing.
void ReaderSimulator::Stop() {
    if (wake_ >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t k = ::write(wake_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    for (int* fd : {&master_, &slaveHold_, &wake_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void ReaderSimulator::AddFault(const Fault& f) {
    std::lock_guard lock(mutex_);
    faults_.push_back(f);
}

std::vector<std::uint8_t> ReaderSimulator::Memory() const {
    std::lock_guard lock(mutex_);
    return memory_;
}

void ReaderSimulator::SetMemory(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(mutex_);
    // Bytes that would fall past the end of memory are dropped.
    for (std::size_t i = 0; i < bytes.size() && address + i < memory_.size(); ++i)
        memory_[address + i] = bytes[i];
}

std::vector<ReceivedRequest> ReaderSimulator::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

Bytes ReaderSimulator::LastClock() const {
    std::lock_guard lock(mutex_);
    return clock_;
}

// Faults are tried in the order they were added. A fault is taken when it has uses left and its
// command and address match, -1 matching anything. Its count goes down and a copy is returned.
// Example: {DropAnswer, command kCmdWriteBlock, times 2} spoils the next two writes at any
// address, then is skipped.
bool ReaderSimulator::TakeFault(std::uint8_t command, std::uint32_t address, Fault* out) {
    std::lock_guard lock(mutex_);
    for (Fault& f : faults_) {
        if (f.times <= 0) continue;
        if (f.command >= 0 && f.command != command) continue;
        if (f.address >= 0 && std::uint32_t(f.address) != address) continue;
        --f.times;
        *out = f;
        return true;
    }
    return false;
}

void ReaderSimulator::SetLineSpeed(int baud, std::chrono::microseconds turnaround) {
    lineBaud_ = baud > 0 ? baud : 0;
    // Ten bit times per byte: 10^10 ns / baud, so 115200 gives 86805 ns and 460800 gives 21701 ns.
    // No lock is taken here, hence the rule to call it before Start.
    byteTime_ =
        lineBaud_ ? std::chrono::nanoseconds(10'000'000'000LL / lineBaud_) : std::chrono::nanoseconds(0);
    turnaround_ = lineBaud_ ? std::chrono::nanoseconds(turnaround) : std::chrono::nanoseconds(0);
}

void ReaderSimulator::SetRandomDuplicates(double probability, std::uint32_t seed, int maxDelayMs) {
    std::lock_guard lock(mutex_);
    duplicateProbability_ = probability;
    // Reseeding restarts the random sequence, so the same seed repeats the same duplicates.
    duplicateMaxDelayMs_ = maxDelayMs < 0 ? 0 : maxDelayMs;
    random_.seed(seed);
}

void ReaderSimulator::Run() {
    // At line speed a wake-up the kernel may put off by its default 50 us of
    // slack is a fortieth of a block: this thread asks for none.
    if (lineBaud_) prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    FrameCutter cutter;
    int frameSpeed = 0;
    std::uint8_t buffer[1024];
    for (;;) {
        SendDue();
        Clock::time_point now = Clock::now();
        // A busy reader reads nothing; requests wait in the line meanwhile.
        const bool busy = busyUntil_ > now;
        // Waits to the nanosecond: at line speed a frame lasts a few
        // milliseconds, so a wait rounded up to whole ones would be no line.
        std::optional<std::chrono::nanoseconds> wait;
        // The wait is the nearest of the end of a busy spell and the front answer's due time; with
        // neither, ppoll blocks until bytes arrive or Stop wakes it.
        auto until = [&](Clock::time_point t) {
            const std::chrono::nanoseconds w = std::max(std::chrono::nanoseconds(0), t - now);
            wait = wait ? std::min(*wait, w) : w;
        };
        if (busy) until(busyUntil_);
        if (!outgoing_.empty()) until(outgoing_.front().due);
        timespec ts{};
        if (wait) {
            ts.tv_sec = static_cast<time_t>(wait->count() / 1'000'000'000);
            ts.tv_nsec = static_cast<long>(wait->count() % 1'000'000'000);
        }
        pollfd p[2] = {{wake_, POLLIN, 0}, {master_, POLLIN, 0}};
        // While busy only the eventfd is polled, so the request bytes stay in the pseudo-terminal
        // until the spell ends.
        if (ppoll(p, busy ? 1 : 2, wait ? &ts : nullptr, nullptr) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[0].revents) return;
        // A timeout with nothing to read loops back to SendDue.
        if (busy || p[1].revents == 0) continue;
        if (!(p[1].revents & POLLIN)) {
            // No slave is open apart from our own: nothing to read yet.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // The master shares the slave's line settings: this is the speed the
        // link had set when it wrote these bytes.
        termios t{};
        int speed = tcgetattr(master_, &t) == 0 ? SpeedValue(cfgetospeed(&t)) : 0;
        ssize_t k = ::read(master_, buffer, sizeof buffer);
        if (k <= 0) {
            // EINTR, EAGAIN and EIO let the loop go on; any other error, or end of file, ends the
            // thread.
            if (k < 0 && (errno == EINTR || errno == EAGAIN || errno == EIO)) continue;
            return;
        }
        // Echo bypasses framing, timing and the request log.
        if (echo_) {
            WriteAll(buffer, std::size_t(k));
            continue;
        }
        // The bytes arrive one after another from when they were written,
        // or from when the line was free again.
        const Clock::time_point read = Clock::now();
        // Example at 115200: a 12-byte request read at T on an idle line finishes at about T +
        // 1.04 ms, and that time is passed to Handle as the arrival.
        if (inLineFree_ < read) inLineFree_ = read;
        for (ssize_t i = 0; i < k; ++i) {
            inLineFree_ += byteTime_;
            // The speed is fixed at the frame's start byte, so a frame split over two reads keeps
            // the speed of its first part.
            if (buffer[i] == kFrameStart) frameSpeed = speed;
            if (!cutter.Push(buffer[i])) continue;
            Bytes frame = cutter.Frame();
            bytesIn_ += frame.size();
            // A frame that fails to decode still counts in bytesIn_ but is neither logged nor
            // answered.
            if (std::optional<Message> m = DecodeFrame(frame)) Handle(*m, frameSpeed, inLineFree_);
        }
    }
}

void ReaderSimulator::Handle(const Message& request, int speed, Clock::time_point arrived) {
    const Bytes& b = request.bytes;
    int command = request.command();
    // The block address sits little-endian at offsets 7..10, and only writes and reads long enough
    // to hold it have one; every other request logs 0.
    std::uint32_t address =
        (command == kCmdWriteBlock || command == kCmdReadBlock) && b.size() >= 11 ? GetLE32(&b[7]) : 0;
    bool answers = !silent_ && (onlySpeed_ == 0 || onlySpeed_ == speed) && request.kind() == kKindCommand;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(
            ReceivedRequest{static_cast<std::uint8_t>(command < 0 ? 0 : command), address, speed, answers});
    }
    // Faults are consumed only by requests that would be answered, so a silent reader leaves them
    // armed.
    if (!answers) return;
    Fault fault{};
    bool faulty = TakeFault(static_cast<std::uint8_t>(command), address, &fault);
    if (faulty) {
        if (fault.action == Fault::DropRequest) return;
        if (fault.action == Fault::AnswerUnknown)
            return Answer(MakeMessage(kKindUnknown, {}), nullptr, arrived);
        if (fault.action == Fault::AnswerInterrupted)
            return Answer(MakeMessage(kKindInterrupted, {}), nullptr, arrived);
    }
    // The remaining fault kinds act in Answer, after the request has been carried out.
    const Fault* how = faulty ? &fault : nullptr;
    Bytes ack = MakeMessage(kKindAck, {});
    switch (command) {
        case kCmdIdentify: {
            // Answer offsets 5..15: command, version bytes, OS byte at 13, memory code at 15.
            Bytes body{kCmdIdentification, 5, 0x41, 0, 0, 0, 0, 0, osByte_, 0, memoryCode_};
            return Answer(MakeMessage(kKindCommand, body), how, arrived);
        }
        case kCmdSetClock: {
            std::lock_guard lock(mutex_);
            clock_.assign(b.begin() + 6, b.end());
            break;
        }
        case kCmdErase: {
            std::lock_guard lock(mutex_);
            std::fill(memory_.begin(), memory_.end(), 0xFF);
            break;
        }
        case kCmdWriteBlock: {
            // A write shorter than its 11-byte header gets 0x26 with no fault applied.
            if (b.size() < 11) return Answer(MakeMessage(kKindUnknown, {}), nullptr, arrived);
            std::size_t count = b.size() - 11;
            std::lock_guard lock(mutex_);
            // The sum is taken in 64 bits so a large address cannot wrap. A write out of range
            // leaves memory as it was, sets the flag and gets 0x26.
            if (std::uint64_t(address) + count > memory_.size()) {
                wroteOutside_ = true;
                ack = MakeMessage(kKindUnknown, {});
                break;
            }
            std::copy(b.begin() + 11, b.end(), memory_.begin() + address);
            break;
        }
        case kCmdReadBlock: {
            // A read must be exactly 12 bytes, with the count in byte 11. The answer is a
            // write-block message with the address and at most that many bytes, cut short at the
            // end of memory.
            if (b.size() != 12) return Answer(MakeMessage(kKindUnknown, {}), nullptr, arrived);
            Bytes body{kCmdWriteBlock, 1};
            PutLE32(body, address);
            std::lock_guard lock(mutex_);
            for (std::size_t i = 0; i < b[11] && address + i < memory_.size(); ++i)
                body.push_back(memory_[address + i]);
            ack = MakeMessage(kKindCommand, body);
            break;
        }
        default:
            ack = MakeMessage(kKindUnknown, {});
            break;
    }
    Answer(ack, how, arrived);
}

void ReaderSimulator::Answer(const Bytes& message, const Fault* fault, Clock::time_point arrived) {
    Bytes frame = EncodeFrame(message);
    // The answer is never due before now; without line speed the turnaround is zero.
    Clock::time_point due = std::max(Clock::now(), arrived + turnaround_);
    if (fault) {
        switch (fault->action) {
            case Fault::DropAnswer:
                return;
            case Fault::Delay:
                due += std::chrono::milliseconds(fault->delayMs);
                // Delay also sets busyUntil_, which stops Run reading; Late only moves the answer,
                // and Queue keeps later answers behind it.
                busyUntil_ = due;
                break;
            case Fault::Late:
                due += std::chrono::milliseconds(fault->delayMs);
                break;
            case Fault::Duplicate: {  // both copies in one write, so they arrive together
                Bytes twice = frame;
                frame.insert(frame.end(), twice.begin(), twice.end());
                break;
            }
            case Fault::Corrupt:
                frame[2] ^= 0x01;
                break;  // 0xF8 -> 0xF9: the checksum no longer fits
            default:
                break;
        }
    }
    // -1 means no random copy. The draws are taken under the lock because SetRandomDuplicates may
    // reseed from another thread.
    int copyDelayMs = -1;
    {
        std::lock_guard lock(mutex_);
        if (duplicateProbability_ > 0 &&
            std::uniform_real_distribution<double>(0, 1)(random_) < duplicateProbability_)
            copyDelayMs = std::uniform_int_distribution<int>(0, duplicateMaxDelayMs_)(random_);
    }
    Queue(due, frame);
    // The copy is a separate write, queued after the first frame.
    if (copyDelayMs >= 0) Queue(due + std::chrono::milliseconds(copyDelayMs), frame);
    // An answer already due goes out here rather than on Run's next pass.
    SendDue();
}

void ReaderSimulator::Queue(Clock::time_point due, Bytes bytes) {
    // Never ahead of an answer queued before. At line speed the bytes are
    // handed over when the last of them would have arrived.
    if (!outgoing_.empty() && outgoing_.back().due > due) due = outgoing_.back().due;
    // Example at 460800: a 20-byte frame due at d, on an idle line, is handed over at about d +
    // 0.43 ms, and the next frame cannot start before then.
    if (lineBaud_) {
        due = std::max(due, outLineFree_) + byteTime_ * static_cast<long long>(bytes.size());
        outLineFree_ = due;
    }
    // Bytes are counted when queued, copies included, not when written.
    bytesOut_ += bytes.size();
    outgoing_.push_back(Outgoing{due, std::move(bytes)});
}

void ReaderSimulator::SendDue() {
    const Clock::time_point now = Clock::now();
    // Only the front of the queue is checked; Queue keeps due times nondecreasing, so nothing
    // behind it can be due earlier.
    while (!outgoing_.empty() && outgoing_.front().due <= now) {
        WriteAll(outgoing_.front().bytes.data(), outgoing_.front().bytes.size());
        outgoing_.pop_front();
    }
}

void ReaderSimulator::WriteAll(const std::uint8_t* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // Partial writes are continued from where they stopped. EINTR and EAGAIN retry at once,
        // and any other error gives up on the rest of the buffer.
        ssize_t k = ::write(master_, bytes + done, size - done);
        if (k < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        done += std::size_t(k);
    }
}

}  // namespace rdx::sim
