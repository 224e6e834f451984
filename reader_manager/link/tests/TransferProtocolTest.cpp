// The dialogue driven by hand: frames, ticks and commands in, actions out.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "LinkTestSupport.h"
#include "TransferProtocol.h"

using namespace rdx;
using namespace rdx::test;

namespace {

constexpr std::uint32_t k256K = 262144;
// The box text uses a bare line feed; the log text uses CRLF and ends with one.
const char kCommErrBox[] =
    "Communication error!\nCheck power, cables, drivers and communication port settings!";
const char kCommErrLog[] =
    "Communication error!\r\nCheck power, cables, drivers and communication port settings!\r\n";

// Collects the log texts in the order the protocol produced them.
std::vector<std::string> Logs(const Actions& a) {
    std::vector<std::string> out;
    for (const LinkAction& x : a)
        if (x.kind == LinkAction::Log) out.push_back(x.text);
    return out;
}
std::vector<std::string> Texts(const Actions& a, LinkAction::Kind k) {
    std::vector<std::string> out;
    for (const LinkAction& x : a)
        if (x.kind == k) out.push_back(x.text);
    return out;
}
int Count(const Actions& a, LinkAction::Kind k) {
    return int(std::count_if(a.begin(), a.end(), [k](const LinkAction& x) { return x.kind == k; }));
}
const LinkAction* Find(const Actions& a, LinkAction::Kind k) {
    for (const LinkAction& x : a)
        if (x.kind == k) return &x;
    return nullptr;
}
// Searches from the end, so it returns the frame sent last in the batch, which is the request now
// awaiting an answer. It returns nullopt when the batch sent nothing.
std::optional<Message> SentMessage(const Actions& a) {
    for (auto it = a.rbegin(); it != a.rend(); ++it)
        if (it->kind == LinkAction::SendFrame) return DecodeFrame(it->bytes);
    return std::nullopt;
}
// Only the first Ended action counts. nullopt means this batch did not end the transfer.
std::optional<TransferOutcome> Outcome(const Actions& a) {
    const LinkAction* e = Find(a, LinkAction::Ended);
    return e ? std::optional(e->outcome) : std::nullopt;
}

struct Dialogue {
    // builder and sink are declared before p, so they already exist when p is built with pointers
    // to them.
    PreparedImage builder;
    KeptImage sink;
    // Default timings and a fixed clock, so the clock request carries the same bytes on every run.
    TransferProtocol p{&builder, &sink, {}, [] { return ClockTime{2026, 12, 12, 13, 45, 7}; }};
    Actions all;

    // Each batch is also appended to all, so a test can check the logs and outcome of the whole
    // transfer while still looking at the latest batch on its own.
    Actions Keep(Actions a) {
        all.insert(all.end(), a.begin(), a.end());
        return a;
    }
    Actions Frame(const Bytes& f) { return Keep(p.OnFrame(f)); }
    Actions Tick(TimerId id) { return Keep(p.OnTimer(id)); }

    // A send up to the first block write: identification, clock and erase acknowledged.
    Actions SendToFirstBlock(std::uint8_t os = 0, std::uint8_t code = 5) {
        // The identification answers the identify request, the first acknowledge answers the clock
        // and the second answers the erase. The returned batch holds the first block write.
        Keep(p.StartSend());
        Frame(IdentificationFrame(os, code));
        Frame(AckFrame());
        return Frame(AckFrame());
    }

    // Acknowledges every write until the send ends; returns the block addresses
    // and applies each block to `memory` when given.
    std::vector<std::uint32_t> WriteAll(Actions first, Bytes* memory = nullptr) {
        std::vector<std::uint32_t> addresses;
        Actions a = std::move(first);
        // Memory of 262144 bytes holds 4096 blocks, so the guard only stops a protocol that never
        // ends. The loop also stops once the last frame sent is not a write, as happens when the
        // send finishes.
        for (int guard = 0; guard < 200000 && p.Busy(); ++guard) {
            std::optional<Message> m = SentMessage(a);
            if (!m || m->command() != kCmdWriteBlock) break;
            // The address is at offset 7 and the data from offset 11 of the decoded message, as
            // BlockFrame lays them out.
            std::uint32_t address = GetLE32(&m->bytes[7]);
            addresses.push_back(address);
            if (memory) {
                EXPECT_LE(address + 64, memory->size());
                // An address past memory fails the EXPECT_LE above and is then skipped, so the
                // copy stays inside memory.
                if (address + 64 <= memory->size())
                    std::copy(m->bytes.begin() + 11, m->bytes.end(), memory->begin() + address);
            }
            a = Frame(AckFrame());
        }
        return addresses;
    }
};

}  // namespace

TEST(TransferProtocolSend, WritesUpThroughTheApplicationThenDownThroughTheLog) {
    struct Case {
        std::uint32_t applicationEnd, logSize;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        // The last block of the application part is the first one at or past its end.
        {200, 0, {64, 128, 192, 256, 262080}},
        {100, 0, {64, 128, 262080}},
        // Downwards until a block starts below the LOG's first byte.
        {200, 100, {64, 128, 192, 256, 262080, 262016}},
        {200, 128, {64, 128, 192, 256, 262080, 262016, 261952}},
    };
    // With an end of 200, 256 is the first block at or past it; with 100, it is 128. A 100-byte
    // LOG starts at 262044, so 262016 is the first block below it and the last one written. A
    // 128-byte LOG starts at 262016 itself, so writing goes on down to 261952.
    for (const Case& c : cases) {
        Dialogue d;
        d.builder.result = PatternImage(k256K, c.applicationEnd, c.logSize);
        Bytes memory(k256K, 0xFF);
        std::vector<std::uint32_t> got = d.WriteAll(d.SendToFirstBlock(), &memory);
        EXPECT_EQ(got, c.expected) << "end " << c.applicationEnd << " log " << c.logSize;
        EXPECT_EQ(Outcome(d.all), TransferOutcome::Sent);
        // The copy rebuilt from the write frames must match the image from 64 on, with no block
        // missing or misplaced.
        EXPECT_TRUE(std::equal(memory.begin() + 64, memory.end(), d.builder.result.image.begin() + 64));
    }
}

TEST(TransferProtocolSend, LogsEachStepAndSendsClockAndErase) {
    Dialogue d;
    d.builder.result = PatternImage(k256K, 200, 0);
    Actions a = d.Keep(d.p.StartSend());
    EXPECT_EQ(SentMessage(a)->bytes, (Bytes{0x00, 0xF8, 0x02, 0x01, 0x00, 0x02}));
    a = d.Frame(IdentificationFrame(0x03, 5));
    // Memory code 5 makes the protocol ask the builder for a 262144-byte image, and the OS byte
    // from the identification is passed on unchanged.
    EXPECT_EQ(d.builder.askedSize, k256K);
    EXPECT_EQ(d.builder.askedOs, 0x03);
    Bytes clock{0x09, 0xEA, 0x07, 12, 12, 13, 45, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes sent = SentMessage(a)->bytes;
    // The first five bytes of the message are skipped, and the rest must equal the clock body
    // expected for the Dialogue's fixed time.
    EXPECT_EQ(Bytes(sent.begin() + 5, sent.end()), clock);
    // Until the erase goes out, a stopped send leaves the reader as it was.
    EXPECT_FALSE(d.p.MemoryErased());
    a = d.Frame(AckFrame());
    EXPECT_EQ(SentMessage(a)->bytes, (Bytes{0x00, 0xF8, 0x02, 0x02, 0x00, 0x0A, 0x03}));
    EXPECT_TRUE(d.p.MemoryErased());
    d.WriteAll(d.Frame(AckFrame()));
    EXPECT_EQ(Logs(d.all),
              (std::vector<std::string>{"Connection in progress...\r\n", "Memory: 260kB\r\n",
                                        "Compilation ...\r\n", "Compilation succeed.\r\n",
                                        "Erasing Memory...\r\n", "Transferring data...\r\n", "OK!\r\n"}));
    // A whole send stops the link exactly once.
    EXPECT_EQ(Count(d.all, LinkAction::StopLink), 1);
}

TEST(TransferProtocolSend, NearlyFullImageStaysInsideMemory) {
    // In these cases the application part ends inside the top block, or exactly at the top, or
    // shares the top block with a LOG. The first block at or past the end would then be 262144,
    // outside memory, yet no write may start above 262080 or below 64.
    struct Case {
        std::uint32_t applicationEnd, logSize;
    } cases[] = {{k256K - 10, 0}, {k256K, 0}, {k256K - 70, 60}, {k256K - 64, 64}};
    for (const Case& c : cases) {
        Dialogue d;
        d.builder.result = PatternImage(k256K, c.applicationEnd, c.logSize);
        Bytes memory(k256K, 0xFF);
        std::vector<std::uint32_t> got = d.WriteAll(d.SendToFirstBlock(), &memory);
        ASSERT_FALSE(got.empty());
        EXPECT_LE(*std::max_element(got.begin(), got.end()), k256K - 64) << c.applicationEnd;
        EXPECT_GE(*std::min_element(got.begin(), got.end()), 64u);
        EXPECT_EQ(Outcome(d.all), TransferOutcome::Sent);
        EXPECT_TRUE(std::equal(memory.begin() + 64, memory.end(), d.builder.result.image.begin() + 64));
    }
}

// Going by these cases, OS bytes below 0x10 take only single-byte files, and higher ones take only
// Unicode files. Among the higher ones, 0x40 to 0x4F accept Japanese files and 0x80 to 0x8F accept
// Chinese ones. Every other listed Unicode pairing gets wrongTable.
TEST(TransferProtocolSend, ChecksTheReaderAgainstTheApplicationFile) {
    const char* unicodeOnAscii =
        "You are using Unicode Application file, with non-Unicode RDX\r\nPlease use ASCII standart "
        "Application "
        "Program Text file.";
    const char* asciiOnUnicode =
        "You are using ASCII Application file, with Unicode RDX\r\nPlease use Unicode Application Program "
        "Text file.";
    const char* wrongTable =
        "You are using Unicode Application file, with non compatible version of Unicode RDX OS\r\nPlease "
        "load "
        "appropriate OS to RDX.";
    using E = FileEncoding;
    struct Case {
        std::uint8_t os;
        FileEncoding file;
        const char* message;  // nullptr: the send goes on
    } cases[] = {
        {0x00, E::SingleByte, nullptr},
        {0x0F, E::SingleByte, nullptr},
        {0x00, E::UnicodeJapanese, unicodeOnAscii},
        {0x0F, E::UnicodeChinese, unicodeOnAscii},
        {0x10, E::SingleByte, asciiOnUnicode},
        {0x40, E::SingleByte, asciiOnUnicode},
        {0x8F, E::SingleByte, asciiOnUnicode},
        {0x40, E::UnicodeJapanese, nullptr},
        {0x4F, E::UnicodeJapanese, nullptr},
        {0x80, E::UnicodeChinese, nullptr},
        {0x8F, E::UnicodeChinese, nullptr},
        {0x50, E::UnicodeJapanese, wrongTable},
        {0x80, E::UnicodeJapanese, wrongTable},
        {0x4F, E::UnicodeChinese, wrongTable},
        {0x90, E::UnicodeChinese, wrongTable},
        {0x20, E::UnicodeJapanese, wrongTable},
    };
    for (const Case& c : cases) {
        Dialogue d;
        d.builder.encoding = c.file;
        d.builder.result = PatternImage(k256K, 200, 0);
        d.Keep(d.p.StartSend());
        Actions a = d.Frame(IdentificationFrame(c.os, 5));
        std::vector<std::string> messages = Texts(a, LinkAction::Message);
        if (!c.message) {
            EXPECT_TRUE(messages.empty()) << int(c.os);
            // Each accepted pairing goes on to compile exactly once.
            EXPECT_EQ(d.builder.builds, 1) << int(c.os);
            continue;
        }
        EXPECT_EQ(messages, std::vector<std::string>{c.message}) << int(c.os);
        EXPECT_EQ(Logs(a).back(), "Transmition canceled!\r\n");
        // A canceled send sets the progress to 0, logs the cancel and stops the link once, all
        // without compiling.
        EXPECT_EQ(Find(a, LinkAction::Progress)->value, 0);
        EXPECT_EQ(Outcome(a), TransferOutcome::Canceled);
        EXPECT_EQ(Count(a, LinkAction::StopLink), 1);
        EXPECT_EQ(d.builder.builds, 0);
    }
}

TEST(TransferProtocolSend, StopsOnUnknownMemoryTooMuchDataOrFailedCompile) {
    {
        Dialogue d;
        d.Keep(d.p.StartSend());
        // The protocol does not accept memory code 7 and ends the send before compiling.
        Actions a = d.Frame(IdentificationFrame(0, 7));
        EXPECT_EQ(Texts(a, LinkAction::Message), std::vector<std::string>{"Incompatible version of RDX"});
        EXPECT_EQ(Logs(a), std::vector<std::string>{"Incompatible version of RDX\r\n"});
        EXPECT_EQ(Outcome(a), TransferOutcome::Canceled);
        EXPECT_EQ(d.builder.builds, 0);
    }
    {
        Dialogue d;
        // The application ends at 262044 while the 101-byte LOG starts at 262043, so the two parts
        // overlap by one byte. The protocol turns this down as too much data before sending any
        // frame.
        d.builder.result = PatternImage(k256K, k256K - 100, 101);
        d.Keep(d.p.StartSend());
        Actions a = d.Frame(IdentificationFrame(0, 5));
        EXPECT_EQ(Texts(a, LinkAction::Message),
                  std::vector<std::string>{"Amount of data that you want send to RDX is too big, make it "
                                           "smaller and try sending again"});
        EXPECT_EQ(Logs(a).back(), "Transmition canceled!\r\n");
        EXPECT_EQ(Outcome(a), TransferOutcome::Canceled);
        EXPECT_EQ(Count(a, LinkAction::SendFrame), 0);
    }
    {
        Dialogue d;  // the compiler fails and has logged why
        d.Keep(d.p.StartSend());
        // builder.result is left default here. After logging memory code 10 as 8MB and starting
        // the compile, the protocol ends the send without a message box of its own.
        Actions a = d.Frame(IdentificationFrame(0, 10));
        EXPECT_EQ(Logs(a), (std::vector<std::string>{"Memory: 8MB\r\n", "Compilation ...\r\n"}));
        EXPECT_TRUE(Texts(a, LinkAction::Message).empty());
        EXPECT_EQ(Outcome(a), TransferOutcome::Canceled);
        EXPECT_EQ(Count(a, LinkAction::StopLink), 1);
    }
}

TEST(TransferProtocolTimers, IdentifyAlternatesSpeedsFortyTimesThenFails) {
    Dialogue d;
    Actions start = d.Keep(d.p.StartSend());
    const LinkAction* timer = Find(start, LinkAction::StartTimer);
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->timer, TimerId::Identify);
    EXPECT_EQ(timer->value2, 300);
    // Each tick first switches the speed and then resends the identify request: odd ticks go to
    // 115200 and even ones back to 460800.
    for (int tick = 1; tick <= 40; ++tick) {
        Actions a = d.Tick(TimerId::Identify);
        ASSERT_EQ(a.size(), 2u) << tick;
        EXPECT_EQ(a[0].kind, LinkAction::SetSpeed);
        EXPECT_EQ(a[0].value, tick % 2 ? 115200 : 460800) << tick;
        EXPECT_EQ(a[1].bytes, IdentifyRequest());
    }
    // The 41st tick gives up without sending anything: it shows a warning box, logs the error,
    // stops the link and ends with CommunicationError.
    Actions a = d.Tick(TimerId::Identify);
    EXPECT_EQ(Count(a, LinkAction::SendFrame), 0);
    EXPECT_EQ(Texts(a, LinkAction::Warning), std::vector<std::string>{kCommErrBox});
    EXPECT_EQ(Logs(a), std::vector<std::string>{kCommErrLog});
    EXPECT_EQ(Count(a, LinkAction::StopLink), 1);
    EXPECT_EQ(Outcome(a), TransferOutcome::CommunicationError);
    // Once the transfer has ended, further ticks of the old timer produce nothing.
    EXPECT_TRUE(d.Tick(TimerId::Identify).empty());
}

TEST(TransferProtocolTimers, BlockRequestsAreResentTwentyTimesThenFail) {
    Dialogue d;
    d.builder.result = PatternImage(k256K, 200, 0);
    d.Keep(d.p.StartSend());
    Actions a = d.Frame(IdentificationFrame(0, 5));
    const LinkAction* timer = Find(a, LinkAction::StartTimer);
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->timer, TimerId::Resend);
    EXPECT_EQ(timer->value, 200);
    Bytes clock = Find(a, LinkAction::SendFrame)->bytes;
    // The clock request is resent unchanged 20 times, and the 21st tick ends the transfer.
    for (int tick = 1; tick <= 20; ++tick) {
        Actions r = d.Tick(TimerId::Resend);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].bytes, clock);
    }
    Actions r = d.Tick(TimerId::Resend);
    EXPECT_EQ(Outcome(r), TransferOutcome::CommunicationError);
    EXPECT_EQ(Logs(r), std::vector<std::string>{kCommErrLog});

    // A write block waits 300 ms first.
    Dialogue w;
    w.builder.result = PatternImage(k256K, 200, 0);
    Actions first = w.SendToFirstBlock();
    EXPECT_EQ(Find(first, LinkAction::StartTimer)->value, 300);
}

TEST(TransferProtocolTimers, EraseWithoutAcknowledgeEndsInCommunicationError) {
    Dialogue d;
    d.builder.result = PatternImage(k256K, 200, 0);
    d.Keep(d.p.StartSend());
    d.Frame(IdentificationFrame(0, 5));
    Actions a = d.Frame(AckFrame());
    const LinkAction* timer = Find(a, LinkAction::StartTimer);
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->timer, TimerId::Erase);
    EXPECT_EQ(timer->value, 200);
    EXPECT_EQ(timer->value2, 250);
    // While the erase runs, only the progress moves, one step per tick for 120 ticks. The 121st
    // tick ends the transfer.
    for (int tick = 1; tick <= 120; ++tick) {
        Actions t = d.Tick(TimerId::Erase);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].kind, LinkAction::Progress);  // the erase itself is never repeated
        EXPECT_EQ(t[0].value, tick);
    }
    Actions t = d.Tick(TimerId::Erase);
    EXPECT_EQ(Outcome(t), TransferOutcome::CommunicationError);
    EXPECT_EQ(Texts(t, LinkAction::Warning), std::vector<std::string>{kCommErrBox});
}

TEST(TransferProtocolTimers, IdentifyTimerStopsWhenTheReaderIdentifiesDuringAReceive) {
    Dialogue d;
    d.Keep(d.p.StartReceive());
    Actions a = d.Frame(IdentificationFrame(0, 5));
    // Once the reader identifies, the identify timer is stopped and the first read request waits
    // on the resend timer instead.
    bool stopped = std::any_of(a.begin(), a.end(), [](const LinkAction& x) {
        return x.kind == LinkAction::StopTimer && x.timer == TimerId::Identify;
    });
    EXPECT_TRUE(stopped);
    // A stray identify tick after the stop is ignored.
    EXPECT_TRUE(d.Tick(TimerId::Identify).empty());
    // The read request is still the one resent.
    Actions r = d.Tick(TimerId::Resend);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].bytes, ReadBlockRequest(64, 64));
}

namespace {

// Answers every read request of a receive from `memory`; `empty` addresses
// answer without data.
struct ReadScript {
    explicit ReadScript(Bytes m) : memory(std::move(m)) {}
    Bytes memory;
    std::vector<std::uint32_t> empty;
    std::vector<std::uint32_t> reads;
    // Stops once the protocol is no longer busy, or when the last frame sent is not a read. The
    // guard sits far above the 4096 blocks of memory.
    Actions Run(Dialogue& d, std::uint8_t code = 5) {
        d.Keep(d.p.StartReceive());
        Actions a = d.Frame(IdentificationFrame(0, code));
        for (int guard = 0; guard < 200000 && d.p.Busy(); ++guard) {
            std::optional<Message> m = SentMessage(a);
            if (!m || m->command() != kCmdReadBlock) break;
            std::uint32_t address = GetLE32(&m->bytes[7]);
            reads.push_back(address);
            bool none = std::find(empty.begin(), empty.end(), address) != empty.end();
            // An empty answer still names the requested address, so the protocol takes it as that
            // block's answer.
            a = d.Frame(BlockFrame(
                address, none ? Bytes{} : Bytes(memory.begin() + address, memory.begin() + address + 64)));
        }
        return d.all;
    }
};

Bytes Filled(std::uint32_t size) {
    Bytes m(size);
    // Taking the value modulo 251 keeps every byte at 250 or below.
    for (std::uint32_t i = 0; i < size; ++i) m[i] = static_cast<std::uint8_t>(i % 251);  // never 0xFF
    return m;
}

}  // namespace

TEST(TransferProtocolReceive, ReadsUpToTheErasedBlockThenTheLogDownFromTheTop) {
    ReadScript s{Filled(k256K)};
    std::fill(s.memory.begin(), s.memory.begin() + 64, 0xFF);            // block 0 is never read
    std::fill(s.memory.begin() + 320, s.memory.begin() + 262080, 0xFF);  // erased between the parts
    Dialogue d;
    Actions all = s.Run(d);
    // Going up, 64 to 256 hold data and 320 is erased, so the application part ends there. Going
    // down, the top block 262080 holds data and 262016 is erased, which ends the LOG.
    EXPECT_EQ(s.reads, (std::vector<std::uint32_t>{64, 128, 192, 256, 320, 262080, 262016}));
    EXPECT_EQ(Outcome(all), TransferOutcome::Received);
    ASSERT_EQ(d.sink.calls, 1);
    EXPECT_EQ(d.sink.image, s.memory);  // everything else of the copy is 0xFF as in memory
    std::vector<std::string> logs = Logs(all);
    EXPECT_EQ(logs, (std::vector<std::string>{"Receiving data...\r\n", "Memory: 260kB\r\n",
                                              "Wait, data will be converted and saved....\r\n",
                                              "Data saved successfully!\r\n"}));
    EXPECT_EQ(Count(all, LinkAction::StopLink), 1);
}

TEST(TransferProtocolReceive, StopRules) {
    struct Case {
        const char* name;
        std::function<void(ReadScript&)> prepare;
        std::vector<std::uint32_t> firstReads;
        std::size_t readCount;
    } cases[] = {
        {"39 trailing 0xFF go on, 40 switch to the top",
         [](ReadScript& s) {
             // Block 64 ends in 39 bytes of 0xFF, so reading goes on to 128. Block 128 ends in 40,
             // so reading jumps to 262080, whose trailing 40 bytes of 0xFF end the receive after 3
             // reads.
             std::fill(s.memory.begin() + 128 - 39, s.memory.begin() + 128, 0xFF);
             std::fill(s.memory.begin() + 192 - 40, s.memory.begin() + 192, 0xFF);
             std::fill(s.memory.begin() + 262144 - 40, s.memory.end(), 0xFF);
         },
         {64, 128, 262080},
         3},
        {"blocks without data move on",
         [](ReadScript& s) {
             // An empty answer at 128 moves on up, and an empty one at 262080 moves on down. The
             // fully erased blocks 192 and 262016 each end their direction, for 5 reads in all.
             s.empty = {128, 262080};
             std::fill(s.memory.begin() + 192, s.memory.begin() + 256, 0xFF);
             std::fill(s.memory.begin() + 262016, s.memory.begin() + 262080, 0xFF);
         },
         {64, 128, 192, 262080, 262016},
         5},
        {"the LOG reaching down to the application part ends the reading",
         [](ReadScript& s) { std::fill(s.memory.begin() + 320, s.memory.begin() + 384, 0xFF); },
         // 320 is not below the end of the application part: it is read again, and its 0xFF end the reading.
         {64, 128, 192, 256, 320, 262080, 262016},
         5 + (262080 - 320) / 64 + 1},
        {"reading up to the top of memory ends the reading",
         [](ReadScript&) {},
         {64, 128, 192},
         (262080 - 64) / 64 + 1},
    };
    // In the third case, 5 reads reach 320 going up. The LOG is then read from 262080 down to 320,
    // giving (262080 - 320) / 64 + 1 = 4091 more, 4096 in all. In the last case every block from
    // 64 to 262080 holds data, so (262080 - 64) / 64 + 1 = 4095 reads climb to the top and the top
    // is never revisited.
    for (const Case& c : cases) {
        ReadScript s{Filled(k256K)};
        c.prepare(s);
        Dialogue d;
        Actions all = s.Run(d);
        ASSERT_GE(s.reads.size(), c.firstReads.size()) << c.name;
        EXPECT_EQ(std::vector<std::uint32_t>(s.reads.begin(),
                                             s.reads.begin() + std::ptrdiff_t(c.firstReads.size())),
                  c.firstReads)
            << c.name;
        EXPECT_EQ(s.reads.size(), c.readCount) << c.name;
        EXPECT_EQ(Outcome(all), TransferOutcome::Received) << c.name;
        EXPECT_EQ(d.sink.calls, 1) << c.name;
    }
}

TEST(TransferProtocolReceive, AcceptsOnlyTheRequestedBlockInsideMemory) {
    Dialogue d;
    d.Keep(d.p.StartReceive());
    // An identification shorter than its fields is dropped: still identifying.
    Bytes shortIdent =
        EncodeFrame(MakeMessage(kKindCommand, {kCmdIdentification, 0, 0, 0, 0, 0, 0, 0, 0, 5}));
    // The frame lacks the memory code byte, so it is dropped with no actions.
    EXPECT_TRUE(d.Frame(shortIdent).empty());
    EXPECT_EQ(d.p.CurrentStep(), Step::Identifying);
    d.Frame(IdentificationFrame(0, 5));
    ASSERT_EQ(d.p.CurrentStep(), Step::Reading);
    EXPECT_TRUE(d.Frame(BlockFrame(128, Bytes(64, 1))).empty());  // not the block asked for
    EXPECT_TRUE(d.Frame(BlockFrame(64, Bytes(65, 1))).empty());   // more than a block
    Actions r = d.Tick(TimerId::Resend);                          // still waiting for block 64
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].bytes, ReadBlockRequest(64, 64));
    Actions a = d.Frame(BlockFrame(64, Bytes(64, 1)));
    EXPECT_EQ(SentMessage(a)->bytes, DecodeFrame(ReadBlockRequest(128, 64))->bytes);
    // Only block 64 was stored; the rest of the received image keeps its 0xFF fill.
    EXPECT_TRUE(std::all_of(d.p.Image().begin() + 128, d.p.Image().end(), [](auto b) { return b == 0xFF; }));
}

TEST(TransferProtocolReceive, ReportsUnsavedData) {
    // All of memory reads as erased, so the reading ends after the first block up and the top
    // block, and the sink is still called.
    ReadScript s{Bytes(k256K, 0xFF)};
    Dialogue d;
    // A status of -1 from the sink makes the protocol log "Data not saved!" and end with NotSaved.
    d.sink.result = -1;
    Actions all = s.Run(d);
    EXPECT_EQ(Logs(all).back(), "Data not saved!\r\n");
    EXPECT_EQ(Outcome(all), TransferOutcome::NotSaved);
}

// An unknown or interrupted answer ends the transfer. A command byte or message kind the protocol
// does not know is only logged.
TEST(TransferProtocolAnswers, OtherAnswersOfTheReader) {
    struct Case {
        Bytes frame;
        std::string log;
        std::optional<TransferOutcome> outcome;
    } cases[] = {
        {EncodeFrame(MakeMessage(kKindUnknown, {})), "Sent message not known by remote.\r\n",
         TransferOutcome::Rejected},
        {EncodeFrame(MakeMessage(kKindInterrupted, {})),
         "Communication was interrupted, please check communication,\r\nor PIN at RDX 3000 PRO.\r\n",
         TransferOutcome::Interrupted},
        {EncodeFrame(MakeMessage(kKindCommand, {0x44})), "Received message not known by PC.\r\n",
         std::nullopt},
        {EncodeFrame(MakeMessage(0x30, {})), "Received message not known by PC.\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        Dialogue d;
        d.builder.result = PatternImage(k256K, 200, 0);
        d.SendToFirstBlock();
        Actions a = d.Frame(c.frame);
        EXPECT_EQ(Logs(a), std::vector<std::string>{c.log});
        EXPECT_EQ(Outcome(a), c.outcome);
        if (c.outcome) {
            EXPECT_EQ(Count(a, LinkAction::StopLink), 1);
            EXPECT_FALSE(d.p.Busy());
        } else {
            // Not an answer: the block is still awaited and resent.
            Actions r = d.Tick(TimerId::Resend);
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(DecodeFrame(r[0].bytes)->command(), kCmdWriteBlock);
        }
    }
}

TEST(TransferProtocolAnswers, AnswersNotAwaitedAreIgnored) {
    Dialogue d;
    EXPECT_TRUE(d.Frame(AckFrame()).empty());  // no transfer
    d.Keep(d.p.StartSend());
    EXPECT_TRUE(d.Frame(AckFrame()).empty());  // an acknowledge is no identification
    EXPECT_TRUE(d.Frame(BlockFrame(64, Bytes(64, 0))).empty());
    EXPECT_EQ(d.p.CurrentStep(), Step::Identifying);
    EXPECT_TRUE(d.Frame(Bytes{0xC0, 0x00, 0xF8, 0x21, 0x00, 0x00, 0x18, 0xC1}).empty());  // bad checksum
}

// An acknowledge names no request: after a resend, the second answer to the
// resent request must not be taken for the next request's.
TEST(TransferProtocolResends, ClockAnsweredTwiceIsReadBackBeforeTheErase) {
    Dialogue d;
    d.builder.result = PatternImage(k256K, 200, 0);
    d.Keep(d.p.StartSend());
    Bytes clock = SentMessage(d.Frame(IdentificationFrame(0, 5)))->bytes;
    // The clock request has gone out twice, so two acknowledges for it may arrive.
    ASSERT_EQ(d.Tick(TimerId::Resend).size(), 1u);  // the clock goes out again

    Actions a = d.Frame(AckFrame());  // the first clock request's answer, late
    // The late acknowledge cannot tell which clock request it answers. The protocol therefore
    // reads block 64 back instead of erasing, because a block answer names its address and an
    // acknowledge does not.
    EXPECT_EQ(SentMessage(a)->bytes, DecodeFrame(ReadBlockRequest(64, 64))->bytes);
    EXPECT_TRUE(Logs(a).empty());
    EXPECT_TRUE(d.Frame(AckFrame()).empty());  // the resent one's: no answer to the read
    EXPECT_EQ(d.p.CurrentStep(), Step::ReadingBack);
    a = d.Frame(BlockFrame(64, Bytes(64, 0x5A)));
    // The content of the read-back does not matter here: receiving the block is what lets the
    // erase go out, along with its log line.
    EXPECT_EQ(SentMessage(a)->bytes, DecodeFrame(EraseRequest())->bytes);
    EXPECT_EQ(Logs(a), std::vector<std::string>{"Erasing Memory...\r\n"});

    Bytes memory(k256K, 0xFF);
    // From here on, the send runs as it would without the resend.
    std::vector<std::uint32_t> writes = d.WriteAll(d.Frame(AckFrame()), &memory);
    EXPECT_EQ(writes, (std::vector<std::uint32_t>{64, 128, 192, 256, 262080}));
    EXPECT_EQ(Outcome(d.all), TransferOutcome::Sent);
    EXPECT_TRUE(std::equal(memory.begin() + 64, memory.end(), d.builder.result.image.begin() + 64));
}

TEST(TransferProtocolResends, ResentWriteIsReadBackAndWrittenAgainUntilItMatches) {
    Dialogue d;
    d.builder.result = PatternImage(k256K, 200, 0);
    const Bytes& image = d.builder.result.image;
    Bytes block128(image.begin() + 128, image.begin() + 192);
    d.SendToFirstBlock();
    Actions a = d.Frame(AckFrame());  // 64 acknowledged, 128 goes out
    Bytes write128 = SentMessage(a)->bytes;
    // The progress value is kept to check that rewriting 128 does not move it, and that the
    // acknowledge of the rewrite moves it on.
    int progress = Find(a, LinkAction::Progress)->value;
    ASSERT_EQ(d.Tick(TimerId::Resend).size(), 1u);

    // An acknowledge after a resend leads to reading the block back; an
    // acknowledge meanwhile answers nothing.
    a = d.Frame(AckFrame());
    EXPECT_EQ(SentMessage(a)->bytes, DecodeFrame(ReadBlockRequest(128, 64))->bytes);
    EXPECT_TRUE(d.Frame(AckFrame()).empty());
    EXPECT_TRUE(d.Frame(BlockFrame(192, block128)).empty());  // not the block asked for

    // Different data: the block was never written, and goes out again at the
    // same place of the progress bar.
    a = d.Frame(BlockFrame(128, Bytes(64, 0xFF)));
    EXPECT_EQ(SentMessage(a)->bytes, write128);
    EXPECT_EQ(Find(a, LinkAction::Progress), nullptr);
    // The rewrite waits the 300 ms of a write again.
    EXPECT_EQ(Find(a, LinkAction::StartTimer)->value, 300);
    // Answered without a resend: the answer is this request's own.
    a = d.Frame(AckFrame());
    EXPECT_EQ(GetLE32(&SentMessage(a)->bytes[7]), 192u);
    // This acknowledge now counts for 128: progress moves on by 64 and 192 goes out.
    EXPECT_EQ(Find(a, LinkAction::Progress)->value, progress + 64);

    // Resent again, read back and found right: the send goes on.
    ASSERT_EQ(d.Tick(TimerId::Resend).size(), 1u);
    d.Frame(AckFrame());
    a = d.Frame(BlockFrame(192, Bytes(image.begin() + 192, image.begin() + 256)));
    // The block read back matches, so it is not rewritten and 256 goes out next.
    EXPECT_EQ(GetLE32(&SentMessage(a)->bytes[7]), 256u);
    d.WriteAll(a);
    EXPECT_EQ(Outcome(d.all), TransferOutcome::Sent);
}

TEST(TransferProtocolResends, BlockThatNeverReadsBackRightEndsInCommunicationError) {
    Dialogue d;
    d.builder.result = PatternImage(k256K, 200, 0);
    d.SendToFirstBlock();
    d.Tick(TimerId::Resend);
    Actions a;
    // The loop runs kBlockResends + 1 rounds. In each round the write is acknowledged after a
    // resend and reads back erased. After the last round no further rewrite is accepted and the
    // send fails.
    for (int round = 0; round <= kBlockResends; ++round) {
        d.Frame(AckFrame());                                 // the write's answer
        a = d.Frame(BlockFrame(64, Bytes(64, 0xFF)));        // reads back erased
        if (round < kBlockResends) d.Tick(TimerId::Resend);  // its rewrite needs a resend again
    }
    EXPECT_EQ(Outcome(a), TransferOutcome::CommunicationError);
    EXPECT_EQ(Texts(a, LinkAction::Warning), std::vector<std::string>{kCommErrBox});
}
