// Whole transfers against the simulated reader on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <memory>

#include "LinkTestSupport.h"
#include "ReaderLink.h"
#include "ReaderSimulator.h"

using namespace rdx;
using namespace rdx::test;
using sim::Fault;
using sim::ReaderSimulator;

namespace {

// Memory code 5 makes the protocol ask for an image of this size. Its top block starts at 262144 -
// 64 = 262080.
constexpr std::uint32_t k256K = 262144;

class LinkAgainstSimulator : public ::testing::Test {
protected:
    // QEventLoop and QTimer in Run need a QCoreApplication to exist first.
    void SetUp() override { EnsureApp(); }
    // StartReader points this variable at a simulator's pseudo-terminal, so it is cleared after
    // each test to keep the next test from reaching a stopped simulator.
    void TearDown() override { unsetenv("RDX_COM7"); }

    // Replacing reader destroys the simulator of an earlier case in the same test before the new
    // one starts. The link is told to open "COM7", and the test with a port that does not open
    // shows that this name is resolved through RDX_COM7.
    ReaderSimulator& StartReader(std::uint8_t memoryCode, std::uint8_t os = 0) {
        reader = std::make_unique<ReaderSimulator>(memoryCode, os);
        std::string error;
        EXPECT_TRUE(reader->Start(&error)) << error;
        setenv("RDX_COM7", reader->SlavePath().c_str(), 1);
        return *reader;
    }

    // Returns nullopt in two cases: when the link refuses to start, and when the timeout passes
    // before TransferEnded. A hung transfer then fails the comparison instead of blocking the
    // test.
    std::optional<TransferOutcome> Run(bool send, int timeoutMs = 30000,
                                       const ProtocolTimings* timings = nullptr) {
        ReaderLink link(&reporter, &builder, &sink);
        if (timings) link.SetTimings(*timings);
        std::optional<TransferOutcome> outcome;
        QEventLoop loop;
        // This is connected before the start because a transfer can end inside StartSend or
        // StartReceive, before the loop runs.
        QObject::connect(&link, &ReaderLink::TransferEnded, &loop, [&](TransferOutcome o) {
            outcome = o;
            loop.quit();
        });
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        if (!(send ? link.StartSend("COM7") : link.StartReceive("COM7"))) return std::nullopt;
        // If an outcome was already recorded, quit came before exec, and entering the loop would
        // wait for the whole timeout.
        if (!outcome) loop.exec();
        // Whatever the outcome, the link must have closed its port by the time the transfer ends.
        EXPECT_FALSE(link.Port().IsOpen());
        return outcome;
    }

    // The recorded order and any repeats are kept, so a resent block shows up twice.
    std::vector<std::uint32_t> Addresses(std::uint8_t command) const {
        std::vector<std::uint32_t> out;
        for (const sim::ReceivedRequest& r : reader->Requests())
            if (r.command == command) out.push_back(r.address);
        return out;
    }
    std::vector<std::uint8_t> Commands() const {
        std::vector<std::uint8_t> out;
        for (const sim::ReceivedRequest& r : reader->Requests()) out.push_back(r.command);
        return out;
    }
    // A send never writes block 0, so the first 64 bytes are left out of the comparison.
    bool MemoryMatchesImageFrom64() const {
        std::vector<std::uint8_t> memory = reader->Memory();
        const Bytes& image = builder.result.image;
        return memory.size() == image.size() &&
               std::equal(memory.begin() + 64, memory.end(), image.begin() + 64);
    }

    std::unique_ptr<ReaderSimulator> reader;
    RecordingReporter reporter;
    PreparedImage builder;
    KeptImage sink;
};

}  // namespace

TEST_F(LinkAgainstSimulator, SendWritesTheApplicationThenTheTopBlock) {
    StartReader(5);
    // The application part ends at 200 and there is no LOG. Blocks 64, 128, 192 and 256 cover it,
    // 256 being the first block at or past its end. The top block 262080 is then written once.
    builder.result = PatternImage(k256K, 200, 0);
    EXPECT_EQ(Run(true), TransferOutcome::Sent);
    EXPECT_EQ(Commands(),
              (std::vector<std::uint8_t>{kCmdIdentify, kCmdSetClock, kCmdErase, kCmdWriteBlock,
                                         kCmdWriteBlock, kCmdWriteBlock, kCmdWriteBlock, kCmdWriteBlock}));
    EXPECT_EQ(Addresses(kCmdWriteBlock), (std::vector<std::uint32_t>{64, 128, 192, 256, 262080}));
    EXPECT_TRUE(MemoryMatchesImageFrom64());
    EXPECT_FALSE(reader->WroteOutsideMemory());
    EXPECT_EQ(reporter.logs,
              (std::vector<std::string>{"Connection in progress...\r\n", "Memory: 260kB\r\n",
                                        "Compilation ...\r\n", "Compilation succeed.\r\n",
                                        "Erasing Memory...\r\n", "Transferring data...\r\n", "OK!\r\n"}));
    EXPECT_EQ(reader->LastClock().size(), 17u);  // year (2), month .. second, ten zero bytes
}

TEST_F(LinkAgainstSimulator, LostRepeatedAndSpoiledFramesLeaveTheSameMemory) {
    // In writes, a repeated address is a resend. A lost request, or a lost or corrupt acknowledge,
    // at a block sends that block twice, while duplicated acknowledges add no writes.
    struct Case {
        const char* name;
        Fault fault;
        std::vector<std::uint32_t> writes;
    } cases[] = {
        {"lost request", {Fault::DropRequest, kCmdWriteBlock, 128}, {64, 128, 128, 192, 256, 262080}},
        {"lost acknowledge", {Fault::DropAnswer, kCmdWriteBlock, 192}, {64, 128, 192, 192, 256, 262080}},
        {"corrupt acknowledge", {Fault::Corrupt, kCmdWriteBlock, 64}, {64, 64, 128, 192, 256, 262080}},
        {"duplicated acknowledge", {Fault::Duplicate, kCmdWriteBlock, 128}, {64, 128, 192, 256, 262080}},
        {"duplicated acknowledges", {Fault::Duplicate, kCmdWriteBlock, -1, 5}, {64, 128, 192, 256, 262080}},
        {"lost clock acknowledge", {Fault::DropAnswer, kCmdSetClock}, {64, 128, 192, 256, 262080}},
        {"late identification", {Fault::Delay, kCmdIdentify, -1, 1, 90}, {64, 128, 192, 256, 262080}},
    };
    const ProtocolTimings quick = ScaledTimings(5);  // 60 ms for the identify request
    for (const Case& c : cases) {
        // Each case gets a fresh simulator, so the faults and recorded requests of the previous
        // case do not carry over.
        StartReader(5).AddFault(c.fault);
        builder.result = PatternImage(k256K, 200, 0);
        // With the shorter timings a lost answer costs tens of milliseconds, and the 10 s bound
        // stops a case that never ends.
        EXPECT_EQ(Run(true, 10000, &quick), TransferOutcome::Sent) << c.name;
        EXPECT_EQ(Addresses(kCmdWriteBlock), c.writes) << c.name;
        EXPECT_TRUE(MemoryMatchesImageFrom64()) << c.name;
    }
}

TEST_F(LinkAgainstSimulator, PortThatDoesNotOpenIsReported) {
    setenv("RDX_COM7", "/nonexistent/tty", 1);
    // The port does not open, so StartSend returns false and no outcome is ever emitted.
    EXPECT_EQ(Run(true), std::nullopt);
    const std::string text =
        "Selected communication port not available.\r\nPlease check power, cables, drivers and communication "
        "port "
        "settings.";
    // The warning box and the log carry the same text; the log adds a CRLF.
    EXPECT_EQ(reporter.warnings, std::vector<std::string>{text});
    EXPECT_EQ(reporter.logs, std::vector<std::string>{text + "\r\n"});
}

TEST_F(LinkAgainstSimulator, ReaderRejectingOrInterruptingEndsTheTransfer) {
    StartReader(5).AddFault({Fault::AnswerUnknown, kCmdWriteBlock, 192});
    builder.result = PatternImage(k256K, 200, 0);
    // The reader answers the write at 192 as unknown, and no block after 192 goes out.
    EXPECT_EQ(Run(true), TransferOutcome::Rejected);
    EXPECT_EQ(reporter.logs.back(), "Sent message not known by remote.\r\n");
    EXPECT_EQ(Addresses(kCmdWriteBlock), (std::vector<std::uint32_t>{64, 128, 192}));

    // The reporter is reset so that logs.back below refers only to the receive.
    reporter = RecordingReporter{};
    StartReader(5).AddFault({Fault::AnswerInterrupted, kCmdReadBlock, 64});
    // The interruption comes at the first read, so no image reaches the sink.
    EXPECT_EQ(Run(false), TransferOutcome::Interrupted);
    EXPECT_EQ(reporter.logs.back(),
              "Communication was interrupted, please check communication,\r\nor PIN at RDX 3000 PRO.\r\n");
    EXPECT_EQ(sink.calls, 0);
}

// Each pairing of OS byte and file encoding either lets the send through untouched or cancels it
// with exactly one message box.
TEST_F(LinkAgainstSimulator, OperatingSystemByteAgainstTheFileEncoding) {
    using E = FileEncoding;
    struct Case {
        std::uint8_t os;
        FileEncoding file;
        TransferOutcome outcome;
    } cases[] = {
        {0x05, E::SingleByte, TransferOutcome::Sent},
        {0x05, E::UnicodeJapanese, TransferOutcome::Canceled},
        {0x45, E::SingleByte, TransferOutcome::Canceled},
        {0x45, E::UnicodeJapanese, TransferOutcome::Sent},
        {0x45, E::UnicodeChinese, TransferOutcome::Canceled},
        {0x85, E::UnicodeChinese, TransferOutcome::Sent},
        {0x85, E::UnicodeJapanese, TransferOutcome::Canceled},
        {0x30, E::UnicodeChinese, TransferOutcome::Canceled},
    };
    for (const Case& c : cases) {
        // reporter and builder are reset for each case, so the message count and askedOs reflect
        // this case alone.
        reporter = RecordingReporter{};
        builder = PreparedImage{};
        builder.encoding = c.file;
        builder.result = PatternImage(k256K, 200, 0);
        StartReader(5, c.os);
        EXPECT_EQ(Run(true), c.outcome) << int(c.os);
        EXPECT_EQ(reporter.messages.size(), c.outcome == TransferOutcome::Sent ? 0u : 1u) << int(c.os);
        // A canceled send never reaches the builder, which leaves askedOs at its reset value of 0.
        EXPECT_EQ(builder.askedOs, c.outcome == TransferOutcome::Sent ? c.os : 0) << int(c.os);
    }
}

namespace {

void ExpectIdentifyAttemptsThenError(const std::vector<sim::ReceivedRequest>& requests,
                                     const RecordingReporter& reporter) {
    // The 41 requests are the first identify plus the 40 resends the protocol makes before giving
    // up.
    ASSERT_EQ(requests.size(), 41u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].command, kCmdIdentify);
        // Even indexes, the first request included, go out at 460800 and odd ones at 115200.
        EXPECT_EQ(requests[i].speed, i % 2 ? 115200 : 460800) << i;
    }
    EXPECT_EQ(reporter.warnings,
              std::vector<std::string>{
                  "Communication error!\nCheck power, cables, drivers and communication port settings!"});
    EXPECT_EQ(reporter.logs.back(),
              "Communication error!\r\nCheck power, cables, drivers and communication port settings!\r\n");
}

}  // namespace

TEST_F(LinkAgainstSimulator, SilentReaderGetsFortyOneIdentifyFramesAtAlternatingSpeeds) {
    StartReader(5).SetSilent(true);
    ProtocolTimings quick;
    // Only the identify wait is shortened: 41 waits of 15 ms end well inside the 30 s bound.
    quick.identifyMs = 15;
    EXPECT_EQ(Run(true, 30000, &quick), TransferOutcome::CommunicationError);
    ExpectIdentifyAttemptsThenError(reader->Requests(), reporter);
}

TEST_F(LinkAgainstSimulator, ReaderListeningOnlyAtTheSlowSpeed) {
    StartReader(5).SetOnlySpeed(115200);
    builder.result = PatternImage(k256K, 200, 100);
    const ProtocolTimings quick = ScaledTimings(5);
    EXPECT_EQ(Run(true, 10000, &quick), TransferOutcome::Sent);
    std::vector<sim::ReceivedRequest> requests = reader->Requests();
    ASSERT_GE(requests.size(), 2u);
    // The request at the fast speed goes unanswered. The protocol switches to 115200 for the next
    // attempt, which the reader answers.
    EXPECT_FALSE(requests[0].answered);
    EXPECT_EQ(requests[0].speed, 460800);
    EXPECT_TRUE(requests[1].answered);
    EXPECT_EQ(requests[1].speed, 115200);
    EXPECT_TRUE(MemoryMatchesImageFrom64());
}

TEST_F(LinkAgainstSimulator, ReceiveReadsTheApplicationPartAndTheLog) {
    ReaderSimulator& r = StartReader(5, 0x83);
    // The application data covers 256 bytes, from 64 up to 320, and the LOG covers 192. Neither
    // pattern contains 0xFF.
    Bytes application(320 - 64), log(192);
    for (std::size_t i = 0; i < application.size(); ++i) application[i] = static_cast<std::uint8_t>(i % 200);
    for (std::size_t i = 0; i < log.size(); ++i) log[i] = static_cast<std::uint8_t>(i % 100 + 1);
    r.SetMemory(64, application);
    r.SetMemory(k256K - 192, log);  // the LOG starts at 261952
    EXPECT_EQ(Run(false), TransferOutcome::Received);
    // Going up, the block at 320 lies past the written data and ends the application part. Going
    // down from 262080, the LOG's three blocks are read, then 261888, the first block below the
    // LOG, which is read last.
    EXPECT_EQ(Addresses(kCmdReadBlock),
              (std::vector<std::uint32_t>{64, 128, 192, 256, 320, 262080, 262016, 261952, 261888}));
    ASSERT_EQ(sink.calls, 1);
    // The OS byte 0x83 given to StartReader leads the protocol to hand the image over as
    // UnicodeChinese.
    EXPECT_EQ(sink.charset, ReaderCharset::UnicodeChinese);
    std::vector<std::uint8_t> memory = reader->Memory();
    // Block 0 is never read, so the comparison starts at 64.
    EXPECT_TRUE(std::equal(memory.begin() + 64, memory.end(), sink.image.begin() + 64));
    EXPECT_EQ(reporter.logs, (std::vector<std::string>{"Receiving data...\r\n", "Memory: 260kB\r\n",
                                                       "Wait, data will be converted and saved....\r\n",
                                                       "Data saved successfully!\r\n"}));
}

// The reader's answers come late, twice or not at all: the reader ends up
// holding the image all the same, whatever the order of events.
TEST_F(LinkAgainstSimulator, LateAnswersAndALostWriteLeaveTheSameMemory) {
    const ProtocolTimings quick = ScaledTimings(5);  // 60 ms for a write, 40 ms for the clock
    struct Case {
        const char* name;
        std::vector<Fault> faults;
    } cases[] = {
        {"late clock answer, then a lost write",
         {{Fault::Late, kCmdSetClock, -1, 1, 70}, {Fault::DropRequest, kCmdWriteBlock, 320}}},
        {"late write answers, then a lost write",
         {{Fault::Late, kCmdWriteBlock, 128, 1, 90},
          {Fault::Late, kCmdWriteBlock, 192, 2, 90},
          {Fault::DropRequest, kCmdWriteBlock, 384}}},
        {"a slow reader, then a lost write",
         {{Fault::Delay, kCmdWriteBlock, 128, 1, 90}, {Fault::DropRequest, kCmdWriteBlock, 256}}},
        {"lost write answered late when resent",
         {{Fault::DropRequest, kCmdWriteBlock, 128},
          {Fault::Late, kCmdWriteBlock, 128, 1, 90},
          {Fault::DropRequest, kCmdWriteBlock, 256}}},
    };
    for (const Case& c : cases) {
        reporter = RecordingReporter{};
        ReaderSimulator& r = StartReader(5);
        for (const Fault& f : c.faults) r.AddFault(f);
        // The application part ends at 1000 and the LOG starts at 262144 - 200 = 261944, so every
        // fault address from 128 to 384 falls inside the application part.
        builder.result = PatternImage(k256K, 1000, 200);
        EXPECT_EQ(Run(true, 10000, &quick), TransferOutcome::Sent) << c.name;
        EXPECT_TRUE(MemoryMatchesImageFrom64()) << c.name;
        EXPECT_FALSE(Addresses(kCmdReadBlock).empty()) << c.name;  // a resend was followed by a read-back
    }
}

TEST_F(LinkAgainstSimulator, RandomlyDuplicatedAnswersOverAFullSend) {
    const ProtocolTimings quick = ScaledTimings(10);  // 30 ms for a write
    // The loop runs once for each listed seed; only one seed is listed.
    for (std::uint32_t seed : {1u}) {
        reporter = RecordingReporter{};
        // Some copies come so late that the next request is resent.
        StartReader(5).SetRandomDuplicates(0.01, seed, 40);
        // The application ends at 261144 and the LOG starts at 261244, leaving 100 bytes between
        // them, so almost every block of memory is written.
        builder.result = PatternImage(k256K, k256K - 1000, 900);
        EXPECT_EQ(Run(true, 20000, &quick), TransferOutcome::Sent) << seed;
        EXPECT_TRUE(MemoryMatchesImageFrom64()) << seed;
        EXPECT_FALSE(reader->WroteOutsideMemory());
    }
}
