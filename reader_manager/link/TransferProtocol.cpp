/*
 * A pure state machine for the reader dialogue. Its entry points StartSend, StartReceive, Abort,
 * OnTimer and OnFrame return a list of actions for ReaderLink to carry out and never touch the
 * port themselves. A send goes through identify, clock, erase, and then block writes: upwards
 * through the application part, then downwards from the top through the LOG. A receive goes
 * through identify, then reads upwards until a block ends in erased bytes, then downwards from the
 * top. Shared fields step_, waiting_, resent_ and address_ tie each answer to the request that is
 * awaited. Finish resets them at every end.
 */
#include "TransferProtocol.h"

#include <algorithm>
#include <ctime>

namespace rdx {

namespace {

// The box text uses "\n" while the log text carries "\r\n", as log lines must.
constexpr char kCommunicationErrorBox[] =
    "Communication error!\nCheck power, cables, drivers and communication port settings!";
constexpr char kCommunicationErrorLog[] =
    "Communication error!\r\nCheck power, cables, drivers and communication port settings!\r\n";
constexpr char kCanceled[] = "Transmition canceled!\r\n";

// Offsets inside an identification answer.
constexpr std::size_t kIdentOsByte = 13;
// OnFrame accepts an identification only when its size exceeds this offset, so both identification
// offsets can be read.
constexpr std::size_t kIdentMemoryCode = 15;
// Offsets inside a memory block answer: n at 3, address at 7..10, data from 11.
constexpr std::size_t kBlockAddress = 7;
// 5 header bytes, the command, the byte 1, then four address bytes at 7..10.
constexpr std::size_t kBlockData = 11;
// A block whose data end in this many 0xFF bytes ends a direction of reading.
constexpr int kErasedRun = 40;

// tm_year counts from 1900 and tm_mon from 0, hence the corrections; localtime_r is the POSIX
// thread-safe form.
ClockTime LocalClock() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return ClockTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

// For example, 0x0A is single-byte, 0x45 Japanese, 0x83 Chinese, while 0x10 or 0x50 fall through
// to UnicodeOther.
ReaderCharset CharsetOfOsByte(std::uint8_t os) {
    if (os <= 0x0F) return ReaderCharset::SingleByte;
    if (os >= 0x40 && os <= 0x4F) return ReaderCharset::UnicodeJapanese;
    if (os >= 0x80 && os <= 0x8F) return ReaderCharset::UnicodeChinese;
    return ReaderCharset::UnicodeOther;
}

// Each interval is divided but kept at least 1 ms, so 3 ms with divisor 10 gives 1, not 0. A
// divisor of 1 or less returns the defaults unchanged.
ProtocolTimings ScaledTimings(int divisor) {
    ProtocolTimings t;
    if (divisor <= 1) return t;
    for (int* ms :
         {&t.identifyMs, &t.resendMs, &t.clockFirstMs, &t.writeFirstMs, &t.eraseFirstMs, &t.eraseTickMs})
        *ms = std::max(1, *ms / divisor);
    return t;
}

// Any other code gives 0, which OnIdentification treats as an incompatible reader.
std::uint32_t MemorySizeOfCode(std::uint8_t code) {
    switch (code) {
        case 5:
            return 262144;
        case 6:
            return 524288;
        case 10:
            return 8388608;
        default:
            return 0;
    }
}

// Only called after MemorySizeOfCode returned a size, so the default case is reached with code 10.
static const char* MemoryLine(std::uint8_t code) {
    switch (code) {
        case 5:
            return "Memory: 260kB\r\n";
        case 6:
            return "Memory: 524kB\r\n";
        default:
            return "Memory: 8MB\r\n";
    }
}

const char* OutcomeName(TransferOutcome o) {
    switch (o) {
        case TransferOutcome::Sent:
            return "Sent";
        case TransferOutcome::Received:
            return "Received";
        case TransferOutcome::NotSaved:
            return "NotSaved";
        case TransferOutcome::Canceled:
            return "Canceled";
        case TransferOutcome::CommunicationError:
            return "CommunicationError";
        case TransferOutcome::Interrupted:
            return "Interrupted";
        case TransferOutcome::Rejected:
            return "Rejected";
        case TransferOutcome::Aborted:
            return "Aborted";
    }
    return "?";
}

// Without a clock source, the local time of day is used for the set-clock request.
TransferProtocol::TransferProtocol(ReaderImageBuilder* builder, ReceivedImageSink* sink,
                                   ProtocolTimings timings, ClockSource clock)
    : builder_(builder), sink_(sink), timings_(timings), clock_(clock ? clock : LocalClock) {}

TransferProtocol::TimerState& TransferProtocol::State(TimerId id) {
    switch (id) {
        case TimerId::Identify:
            return identifyTimer_;
        case TimerId::Erase:
            return eraseTimer_;
        default:
            return resendTimer_;
    }
}

// Keeps the frame in lastFrame_ so timers can resend it unchanged. Each new request clears
// resent_, so only resends of this request count.
void TransferProtocol::Request(Actions& out, Bytes frame) {
    lastFrame_ = std::move(frame);
    waiting_ = true;
    resent_ = false;
    LinkAction a{LinkAction::SendFrame};
    a.bytes = lastFrame_;
    out.push_back(std::move(a));
}

// Resets ticks, so the resend limits count from this request. value is the first wait and value2
// the later interval.
void TransferProtocol::StartTimer(Actions& out, TimerId id, int firstMs, int intervalMs) {
    State(id) = TimerState{true, 0};
    LinkAction a{LinkAction::StartTimer};
    a.timer = id;
    a.value = firstMs;
    a.value2 = intervalMs;
    out.push_back(a);
}

// Emits a stop only for a running timer, so Finish can stop all three without producing extra
// actions.
void TransferProtocol::StopTimer(Actions& out, TimerId id) {
    TimerState& t = State(id);
    if (!t.running) return;
    t.running = false;
    LinkAction a{LinkAction::StopTimer};
    a.timer = id;
    out.push_back(a);
}

void TransferProtocol::Log(Actions& out, std::string text) {
    LinkAction a{LinkAction::Log};
    a.text = std::move(text);
    out.push_back(std::move(a));
}

// progress_ is kept so WriteBlock and ReadBlock can advance relative to it.
void TransferProtocol::Progress(Actions& out, int position) {
    progress_ = position;
    LinkAction a{LinkAction::Progress};
    a.value = position;
    out.push_back(a);
}

static LinkAction Simple(LinkAction::Kind k) {
    return LinkAction{k};
}

static LinkAction MessageAction(const std::string& text) {
    LinkAction a{LinkAction::Message};
    a.text = text;
    return a;
}

void TransferProtocol::Finish(Actions& out, TransferOutcome outcome) {
    StopTimer(out, TimerId::Identify);
    StopTimer(out, TimerId::Resend);
    StopTimer(out, TimerId::Erase);
    waiting_ = false;
    resent_ = false;
    step_ = Step::Idle;
    kind_ = TransferKind::None;
    LinkAction a{LinkAction::Ended};
    a.outcome = outcome;
    out.push_back(a);
}

// Order: log, progress reset, port stop, and Ended last.
void TransferProtocol::Cancel(Actions& out) {
    Log(out, kCanceled);
    Progress(out, 0);
    out.push_back(Simple(LinkAction::StopLink));
    Finish(out, TransferOutcome::Canceled);
}

// waiting_ is cleared first, so any later tick of another timer only stops that timer.
void TransferProtocol::CommunicationError(Actions& out, TimerId id) {
    waiting_ = false;
    StopTimer(out, id);
    out.push_back(Simple(LinkAction::StopLink));
    LinkAction w{LinkAction::Warning};
    w.text = kCommunicationErrorBox;
    w.icon = MessageIcon::Exclamation;
    out.push_back(w);
    Log(out, kCommunicationErrorLog);
    Finish(out, TransferOutcome::CommunicationError);
}

// Identify waits and resends at the same interval.
Actions TransferProtocol::StartSend() {
    Actions out;
    if (Busy()) return out;
    kind_ = TransferKind::Send;
    step_ = Step::Identifying;
    erased_ = false;
    Log(out, "Connection in progress...\r\n");
    Request(out, IdentifyRequest());
    StartTimer(out, TimerId::Identify, timings_.identifyMs, timings_.identifyMs);
    return out;
}

Actions TransferProtocol::StartReceive() {
    Actions out;
    if (Busy()) return out;
    kind_ = TransferKind::Receive;
    step_ = Step::Identifying;
    Log(out, "Receiving data...\r\n");
    Request(out, IdentifyRequest());
    StartTimer(out, TimerId::Identify, timings_.identifyMs, timings_.identifyMs);
    return out;
}

// Only a running transfer produces actions; otherwise the list stays empty.
Actions TransferProtocol::Abort() {
    Actions out;
    if (!Busy()) return out;
    out.push_back(Simple(LinkAction::StopLink));
    Finish(out, TransferOutcome::Aborted);
    return out;
}

// A timeout that arrives after its timer was stopped, or after the transfer ended, is ignored.
Actions TransferProtocol::OnTimer(TimerId id) {
    Actions out;
    TimerState& t = State(id);
    if (!Busy() || !t.running) return out;
    // The awaited answer has already arrived, so this tick only stops the timer.
    if (!waiting_) {
        StopTimer(out, id);
        if (id == TimerId::Erase) Log(out, "Transfering data...\r\n");
        return out;
    }
    // Ticks count expiries since the last StartTimer for this id.
    ++t.ticks;
    switch (id) {
        case TimerId::Identify: {
            if (t.ticks > kIdentifyResends) {
                CommunicationError(out, id);
                break;
            }
            // The reader may listen at either speed: alternate until it answers.
            LinkAction s{LinkAction::SetSpeed};
            // The first request went out at the fast speed when the port opened. Tick 1 resends it
            // slow, tick 2 fast, and so on, until kIdentifyResends is exceeded.
            s.value = t.ticks % 2 == 0 ? kSpeedFast : kSpeedSlow;
            out.push_back(s);
            LinkAction f{LinkAction::SendFrame};
            f.bytes = lastFrame_;
            out.push_back(std::move(f));
            break;
        }
        case TimerId::Resend: {
            if (t.ticks > kBlockResends) {
                CommunicationError(out, id);
                break;
            }
            // Marks that two answers to this request may arrive, so the next acknowledge is
            // verified by a read-back.
            resent_ = true;
            LinkAction f{LinkAction::SendFrame};
            f.bytes = lastFrame_;
            out.push_back(std::move(f));
            break;
        }
        case TimerId::Erase:
            if (t.ticks > kEraseTicks) {
                CommunicationError(out, id);
                break;
            }
            // Erase progress runs from 0 to kEraseTicks, the range set in AfterClock.
            Progress(out, t.ticks);
            break;
    }
    return out;
}

// A frame that fails DecodeFrame is dropped silently, without a log line.
Actions TransferProtocol::OnFrame(const std::uint8_t* data, std::size_t size) {
    Actions out;
    if (!Busy()) return out;
    std::optional<Message> decoded = DecodeFrame(data, size);
    if (!decoded) return out;
    const Message& m = *decoded;

    // An answer counts only when it is the one awaited in this step; anything
    // else is a late or repeated answer and must not move the dialogue on.
    auto accept = [&] {
        waiting_ = false;
        StopTimer(out, TimerId::Resend);
    };
    // Unknown and Interrupted answers end the transfer in any step while it is busy.
    switch (m.kind()) {
        case kKindUnknown:
            Log(out, "Sent message not known by remote.\r\n");
            out.push_back(Simple(LinkAction::StopLink));
            Finish(out, TransferOutcome::Rejected);
            return out;
        case kKindInterrupted:
            Log(out,
                "Communication was interrupted, please check communication,\r\nor PIN at RDX 3000 PRO.\r\n");
            out.push_back(Simple(LinkAction::StopLink));
            Finish(out, TransferOutcome::Interrupted);
            return out;
        case kKindAck:
            // An acknowledge counts only while the clock, erase or a write is awaiting one.
            if (waiting_ && (step_ == Step::Clock || step_ == Step::Erasing || step_ == Step::Writing)) {
                accept();
                OnAcknowledge(out);
            }
            return out;
        case kKindCommand:
            if (m.command() == kCmdIdentification) {
                // An identification too short to hold its fields is dropped.
                if (waiting_ && step_ == Step::Identifying && m.bytes.size() > kIdentMemoryCode) {
                    accept();
                    OnIdentification(out, m);
                }
                return out;
            }
            if (m.command() == kCmdWriteBlock) {
                if (waiting_ && (step_ == Step::Reading || step_ == Step::ReadingBack) &&
                    m.bytes.size() >= kBlockData) {
                    // A size of at least 11 guarantees that the address bytes 7..10 exist.
                    std::uint32_t address = GetLE32(&m.bytes[kBlockAddress]);
                    std::size_t count = m.bytes.size() - kBlockData;
                    // Only the requested block, and never more than a block inside memory.
                    if (address == address_ && count <= kBlockSize &&
                        std::uint64_t(address) + count <= memorySize_) {
                        accept();
                        if (step_ == Step::Reading)
                            OnMemoryBlock(out, m);
                        else
                            OnReadBack(out, m);
                    }
                }
                return out;
            }
            break;
        default:
            break;
    }
    Log(out, "Received message not known by PC.\r\n");
    return out;
}

// The identify timer stops only here, since only an identification ends its retries.
void TransferProtocol::OnIdentification(Actions& out, const Message& m) {
    StopTimer(out, TimerId::Identify);
    osByte_ = m.bytes[kIdentOsByte];
    std::uint8_t code = m.bytes[kIdentMemoryCode];

    if (kind_ == TransferKind::Send) {
        ReaderCharset reader = CharsetOfOsByte(osByte_);
        // Without a builder, the file is treated as single-byte.
        FileEncoding file = builder_ ? builder_->ApplicationEncoding() : FileEncoding::SingleByte;
        const char* mismatch = nullptr;
        if (reader == ReaderCharset::SingleByte && file != FileEncoding::SingleByte)
            mismatch =
                "You are using Unicode Application file, with non-Unicode RDX\r\nPlease use ASCII standart "
                "Application Program Text file.";
        else if (reader != ReaderCharset::SingleByte && file == FileEncoding::SingleByte)
            mismatch =
                "You are using ASCII Application file, with Unicode RDX\r\nPlease use Unicode Application "
                "Program Text file.";
        else if ((file == FileEncoding::UnicodeJapanese && reader != ReaderCharset::UnicodeJapanese) ||
                 (file == FileEncoding::UnicodeChinese && reader != ReaderCharset::UnicodeChinese))
            mismatch =
                "You are using Unicode Application file, with non compatible version of Unicode RDX "
                "OS\r\nPlease load appropriate OS to RDX.";
        // The message goes out before Cancel so it precedes the cancel log line and the end of the
        // link.
        if (mismatch) {
            out.push_back(MessageAction(mismatch));
            Cancel(out);
            return;
        }
    }

    memorySize_ = MemorySizeOfCode(code);
    if (memorySize_ == 0) {
        out.push_back(MessageAction("Incompatible version of RDX"));
        Log(out, "Incompatible version of RDX\r\n");
        out.push_back(Simple(LinkAction::StopLink));
        Finish(out, TransferOutcome::Canceled);
        return;
    }
    Log(out, MemoryLine(code));
    LinkAction range{LinkAction::ProgressRange};
    range.value = 0;
    range.value2 = static_cast<int>(memorySize_);
    out.push_back(range);
    Progress(out, 0);

    if (kind_ == TransferKind::Receive) {
        // Unread memory stays 0xFF. Reading starts at address 64; block 0 is never read.
        image_.assign(memorySize_, 0xFF);
        readingDown_ = false;
        applicationEnd_ = 0;
        step_ = Step::Reading;
        ReadBlock(out, kBlockSize);
        return;
    }

    Log(out, "Compilation ...\r\n");
    // Flushing first lets the log line and progress reach the reporter before the synchronous
    // BuildImage call.
    if (flush_) flush_(out);
    BuiltImage built = builder_ ? builder_->BuildImage(memorySize_, osByte_) : BuiltImage{};
    if (!built.ok) {
        Progress(out, 0);
        out.push_back(Simple(LinkAction::StopLink));
        Finish(out, TransferOutcome::Canceled);
        return;
    }
    // The application part and the LOG must both fit; the 64-bit sum keeps the addition from
    // wrapping.
    if (std::uint64_t(built.applicationEnd) + built.logSize > memorySize_) {
        out.push_back(MessageAction(
            "Amount of data that you want send to RDX is too big, make it smaller and try sending again"));
        Cancel(out);
        return;
    }
    image_ = std::move(built.image);
    // Padding with 0xFF (or cutting) to memorySize_ keeps every 64-byte slice taken by WriteBlock
    // inside image_.
    image_.resize(memorySize_, 0xFF);
    applicationEnd_ = built.applicationEnd;
    logSize_ = built.logSize;
    Log(out, "Compilation succeed.\r\n");
    Request(out, SetClockRequest(clock_()));
    step_ = Step::Clock;
    StartTimer(out, TimerId::Resend, timings_.clockFirstMs, timings_.resendMs);
}

// advance is false for a rewrite of the same block: progress stays put and rewrites_ keeps
// counting.
void TransferProtocol::WriteBlock(Actions& out, std::uint32_t address, bool advance) {
    address_ = address;
    Request(out, WriteBlockRequest(address, image_.data() + address, kBlockSize));
    StartTimer(out, TimerId::Resend, timings_.writeFirstMs, timings_.resendMs);
    if (!advance) return;
    rewrites_ = 0;
    Progress(out, progress_ + static_cast<int>(kBlockSize));
}

// Reads use the first wait of the clock request.
void TransferProtocol::ReadBlock(Actions& out, std::uint32_t address) {
    address_ = address;
    Request(out, ReadBlockRequest(address, kBlockSize));
    StartTimer(out, TimerId::Resend, timings_.clockFirstMs, timings_.resendMs);
    Progress(out, progress_ + static_cast<int>(kBlockSize));
}

// With resent_ set, the acknowledge may answer either the first send or the resend, so the state
// is confirmed by a read before going on.
void TransferProtocol::OnAcknowledge(Actions& out) {
    switch (step_) {
        case Step::Clock:
            if (resent_) {
                // Any block will do: nothing is written yet, the read only waits
                // out the clock's second answer.
                readBackFor_ = Step::Clock;
                ReadBack(out, kBlockSize);
                return;
            }
            AfterClock(out);
            return;
        case Step::Erasing: {
            StopTimer(out, TimerId::Erase);
            step_ = Step::Writing;
            atTop_ = false;
            lastLogSent_ = false;
            Log(out, "Transferring data...\r\n");
            LinkAction range{LinkAction::ProgressRange};
            range.value = 0;
            range.value2 = static_cast<int>(memorySize_);
            out.push_back(range);
            progress_ = 0;
            // Block 0 holds nothing for the reader: writing starts at 64.
            WriteBlock(out, kBlockSize);
            return;
        }
        case Step::Writing:
            // Reads back the block just written and compares it with image_ in OnReadBack.
            if (resent_) {
                readBackFor_ = Step::Writing;
                ReadBack(out, address_);
                return;
            }
            NextBlock(out);
            return;
        default:
            return;
    }
}

// Progress switches to the erase scale: 0 to kEraseTicks, one step per erase timer tick.
void TransferProtocol::AfterClock(Actions& out) {
    Request(out, EraseRequest());
    erased_ = true;
    step_ = Step::Erasing;
    StartTimer(out, TimerId::Erase, timings_.eraseFirstMs, timings_.eraseTickMs);
    LinkAction range{LinkAction::ProgressRange};
    range.value = 0;
    range.value2 = kEraseTicks;
    out.push_back(range);
    Log(out, "Erasing Memory...\r\n");
}

void TransferProtocol::ReadBack(Actions& out, std::uint32_t address) {
    step_ = Step::ReadingBack;
    address_ = address;
    Request(out, ReadBlockRequest(address, kBlockSize));
    StartTimer(out, TimerId::Resend, timings_.clockFirstMs, timings_.resendMs);
}

// For the clock, the read answer only proves the dialogue is in step, so the erase follows.
void TransferProtocol::OnReadBack(Actions& out, const Message& m) {
    if (readBackFor_ == Step::Clock) {
        AfterClock(out);
        return;
    }
    step_ = Step::Writing;
    // A match needs exactly 64 data bytes equal to image_ at address_.
    const bool same = m.bytes.size() == kBlockData + kBlockSize &&
                      std::equal(m.bytes.begin() + kBlockData, m.bytes.end(), image_.begin() + address_);
    if (same) {
        NextBlock(out);
        return;
    }
    // The acknowledge taken for this block answered another request.
    if (++rewrites_ > kBlockResends) {
        CommunicationError(out, TimerId::Resend);
        return;
    }
    WriteBlock(out, address_, false);
}

// Example with 262144 bytes, applicationEnd_ 200 and logSize_ 100. Upwards it writes 64, 128, 192
// and 256, then stops because 256 is not below 200. Downwards, 262080 + 100 is not below 262144,
// but 262016 + 100 is, so 262016 is the last block and the next call ends the send. With logSize_
// 0, the top block is still written, as the last one.
void TransferProtocol::NextBlock(Actions& out) {
    if (!lastLogSent_) {
        if (!atTop_) {
            // Upwards through the application and database part; the last block is
            // the first one at or past its end, but never one outside the memory.
            std::uint32_t next = address_ + kBlockSize;
            if (address_ < applicationEnd_ && next + kBlockSize <= memorySize_) {
                WriteBlock(out, next);
                return;
            }
            atTop_ = true;
            address_ = memorySize_;
        }
        // Downwards from the top through the LOG; the block that reaches below the
        // LOG's first byte is the last one.
        if (address_ >= 2 * kBlockSize) {
            std::uint32_t next = address_ - kBlockSize;
            if (next + logSize_ < memorySize_) lastLogSent_ = true;
            WriteBlock(out, next);
            return;
        }
    }
    step_ = Step::Idle;
    out.push_back(Simple(LinkAction::StopLink));
    Log(out, "OK!\r\n");
    Finish(out, TransferOutcome::Sent);
}

// Counts 0xFF bytes from the end of the data. Forty or more mark an erased tail, which ends the
// upward pass or the downward pass.
void TransferProtocol::OnMemoryBlock(Actions& out, const Message& m) {
    std::uint32_t address = GetLE32(&m.bytes[kBlockAddress]);
    std::size_t count = m.bytes.size() - kBlockData;
    int trailingFF = 0;
    if (count > 0) {
        std::copy(m.bytes.begin() + kBlockData, m.bytes.end(), image_.begin() + address);
        for (std::size_t i = m.bytes.size(); i > kBlockData && m.bytes[i - 1] == 0xFF; --i) ++trailingFF;
    }
    bool erasedTail = count > 0 && trailingFF >= kErasedRun;

    if (!readingDown_) {
        if (!erasedTail) {
            std::uint64_t next = std::uint64_t(address) + kBlockSize;
            // The whole memory was read upwards: there is no LOG part left to look for.
            if (next >= memorySize_) {
                EndReading(out);
                return;
            }
            ReadBlock(out, static_cast<std::uint32_t>(next));
            return;
        }
        // The application and database part ends here; the LOG lies at the top.
        applicationEnd_ = address;
        readingDown_ = true;
        ReadBlock(out, memorySize_ - kBlockSize);
        return;
    }
    // The next block down would lie inside the application part: the LOG is read.
    if (erasedTail || address < applicationEnd_ + kBlockSize) {
        EndReading(out);
        return;
    }
    ReadBlock(out, address - kBlockSize);
}

void TransferProtocol::EndReading(Actions& out) {
    Log(out, "Wait, data will be converted and saved....\r\n");
    // Without a sink the result counts as 0, so the data is reported as saved.
    int result = sink_ ? sink_->ConvertReceivedImage(image_, memorySize_, CharsetOfOsByte(osByte_)) : 0;
    bool saved = result >= 0;
    Log(out, saved ? "Data saved successfully!\r\n" : "Data not saved!\r\n");
    out.push_back(Simple(LinkAction::StopLink));
    Finish(out, saved ? TransferOutcome::Received : TransferOutcome::NotSaved);
}

}  // namespace rdx
