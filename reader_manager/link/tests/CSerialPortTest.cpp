// The COM transport on a pseudo-terminal (the test holds the master side).
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "CSerialPort.h"
#include "LinkTestSupport.h"

using namespace rdx;
using namespace rdx::test;

namespace {

// Gives each test its own pseudo-terminal; the test keeps the master descriptor, and the port
// under test opens the slave by its path through RDX_COM5.
class Pty {
public:
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        char name[128];
        ptsname_r(master, name, sizeof name);
        slave = name;
    }
    ~Pty() { ::close(master); }
    // Reads the output speed from the master's terminal settings, so the tests rely on settings
    // the port makes on the slave showing here. It maps only 460800 and 115200 to numbers and
    // gives -1 for any other speed.
    int Speed() const {
        termios t{};
        tcgetattr(master, &t);
        return cfgetospeed(&t) == B460800 ? 460800 : cfgetospeed(&t) == B115200 ? 115200 : -1;
    }
    // ASSERT_EQ ends only the current function, so a short write fails the test without stopping
    // the caller.
    void Write(const Bytes& b) const { ASSERT_EQ(::write(master, b.data(), b.size()), ssize_t(b.size())); }
    // Collects bytes until at least count have arrived, until 2 s pass with nothing to read, or
    // until read fails or reaches end. It can return fewer than count, or more when the last chunk
    // overshoots, so callers compare the whole result.
    Bytes Read(std::size_t count) const {
        Bytes out;
        while (out.size() < count) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0) break;
            std::uint8_t buf[256];
            ssize_t k = ::read(master, buf, sizeof buf);
            if (k <= 0) break;
            out.insert(out.end(), buf, buf + k);
        }
        return out;
    }
    // ReadingEndsWhenTheLineGoesAway closes this early and sets it to -1, so the destructor's
    // close then shuts no other descriptor.
    int master;
    std::string slave;
};

// Collects frames handed over by the reading thread, on this thread.
struct FrameSink : QObject {
    // Filled only on the test thread, because the connection is queued and the lambda runs when
    // this thread processes events.
    std::vector<Bytes> frames;
    explicit FrameSink(CSerialPort& port) {
        connect(
            &port, &CSerialPort::FramesWaiting, this,
            [this, &port] {
                std::vector<ReceivedFrame> taken;
                // Takes every frame waiting at the moment of the signal, so one signal can deliver
                // several frames.
                port.TakeFrames(taken);
                for (ReceivedFrame& f : taken) frames.push_back(std::move(f.bytes));
            },
            Qt::QueuedConnection);
    }
    // Pumps the event loop, so queued FramesWaiting calls and the timer both run. It waits at most
    // 20 ms per pass and ends once count frames are in or the single-shot deadline has fired.
    bool WaitFor(std::size_t count, int ms = 2000) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.start(ms);
        while (frames.size() < count && deadline.isActive())
            loop.processEvents(QEventLoop::WaitForMoreEvents, 20);
        return frames.size() >= count;
    }
};

class CSerialPortTest : public ::testing::Test {
protected:
    // The member pty is built before SetUp, so its slave path exists when RDX_COM5 is pointed at
    // it.
    void SetUp() override {
        EnsureApp();
        setenv("RDX_COM5", pty.slave.c_str(), 1);
    }
    void TearDown() override { unsetenv("RDX_COM5"); }
    Pty pty;
};

}  // namespace

TEST(CSerialPortNames, ComPortsMapToDevicePaths) {
    // Cleared first because an RDX_COM3 override takes precedence over the fixed mapping, as the
    // last check shows.
    unsetenv("RDX_COM3");
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"com16", "/dev/ttyS15"},
        {"COM17", "/dev/ttyUSB0"},
        {"COM32", "/dev/ttyUSB15"},
        {"COM33", "/dev/ttyACM0"},
        {"COM48", "/dev/ttyACM15"},
        {"COM49", ""},
        {"COM0", ""},
        {"COMX", ""},
        {"LPT1", ""},
        {"/dev/pts/9", "/dev/pts/9"},
        {"COM", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CSerialPort::ComPortDevicePath(c.name), c.path) << c.name;
    setenv("RDX_COM3", "/tmp/reader", 1);
    EXPECT_EQ(CSerialPort::ComPortDevicePath("COM3"), "/tmp/reader");
    unsetenv("RDX_COM3");
}

TEST(CSerialPortNames, UsbDescriptionsMatchAsSubstringsOfTheWholeList) {
    // A description matches when it is a substring of the whole list text. The list is not split
    // at "|", and the empty string never matches.
    EXPECT_TRUE(DescriptionMatches("Kessby - Handheld Reader", kLinkDescriptions));
    EXPECT_TRUE(DescriptionMatches("TTL232R", kLinkDescriptions));
    EXPECT_FALSE(DescriptionMatches("TTL232R", kPortListDescriptions));
    EXPECT_TRUE(DescriptionMatches("Reader|Kessby", kPortListDescriptions));  // not split at "|"
    EXPECT_TRUE(DescriptionMatches("TTL", kLinkDescriptions));
    EXPECT_FALSE(DescriptionMatches("", kLinkDescriptions));
    EXPECT_FALSE(DescriptionMatches("FT232R USB UART", kLinkDescriptions));
}

TEST(CSerialPortNames, LineSettingsText) {
    EXPECT_EQ(FormatLineSettings(460800, 'N', 8, 1), "baud=460800 parity=N data=8 stop=1");
    LineSettings s;
    ASSERT_TRUE(ParseLineSettings("baud=115200 parity=N data=8 stop=1", &s));
    EXPECT_EQ(s.baud, 115200);
    // These are rejected: a baud rate outside the accepted set, a bad parity, data or stop value,
    // a missing field, and an extra trailing token.
    for (const char* bad : {"baud=12345 parity=N data=8 stop=1", "baud=115200 parity=X data=8 stop=1",
                            "baud=115200 parity=N data=9 stop=1", "baud=115200 parity=N data=8 stop=3",
                            "baud=115200 parity=N data=8", "baud=115200 parity=N data=8 stop=1 x"})
        EXPECT_FALSE(ParseLineSettings(bad, &s)) << bad;
}

TEST(CSerialPortUsb, NoAttachedReaderMeansNoDevice) {
    // Skipped while an adapter is attached, since then OpenPort("USB") would find a device.
    if (CSerialPort::UsbReaderAttached(kLinkDescriptions))
        GTEST_SKIP() << "a reader's USB adapter is attached";
    CSerialPort port;
    int result = port.OpenPort("USB");
    EXPECT_TRUE(result == kUsbNoDevices || result == kUsbNoMatch) << result;
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(CSerialPortTest, OpensRawAtTheRequestedSpeedAndWritesFrames) {
    CSerialPort port;
    ASSERT_EQ(port.OpenPort("COM5"), kOpenOk);
    EXPECT_EQ(port.PortFlag(), 1);
    EXPECT_EQ(pty.Speed(), 460800);
    termios t{};
    tcgetattr(pty.master, &t);
    // Expects a raw line: 8 data bits, no parity, one stop bit and no hardware flow control, no
    // canonical mode or echo, and no input or output translation.
    EXPECT_EQ(t.c_cflag & CSIZE, unsigned(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);

    // Sixty-four 0x0A data bytes must come through byte for byte, which proves OPOST and ICRNL are
    // off.
    Bytes frame = WriteBlockRequest(64, Bytes(64, 0x0A).data(), 64);  // 0x0A must not become CR LF
    EXPECT_EQ(port.WriteBytes(frame.data(), frame.size()), 0);
    EXPECT_EQ(pty.Read(frame.size()), frame);
    // SetSpeed returns 1 here, and the new speed shows at once on the master.
    EXPECT_EQ(port.SetSpeed(115200), 1);
    EXPECT_EQ(pty.Speed(), 115200);
    Bytes big(513, 0);
    EXPECT_EQ(port.WriteBytes(big.data(), big.size()), kWriteTooLong);
}

TEST_F(CSerialPortTest, HandsOverEachFrameInOrder) {
    CSerialPort port;
    FrameSink sink(port);
    ASSERT_EQ(port.OpenPort("COM5"), kOpenOk);
    Bytes ack = EncodeFrame(MakeMessage(kKindAck, {}));
    Bytes ident = IdentificationFrame(0, 5);
    Bytes stream{0x01, 0x02};  // noise before the first start byte
    // The two noise bytes before the first start byte are dropped, and both frames arrive whole
    // and in the order sent.
    stream.insert(stream.end(), ack.begin(), ack.end());
    stream.insert(stream.end(), ident.begin(), ident.end());
    pty.Write(stream);
    ASSERT_TRUE(sink.WaitFor(2));
    EXPECT_EQ(sink.frames[0], ack);
    EXPECT_EQ(sink.frames[1], ident);
}

// The port's own descriptor, found among this process's open files.
static int OpenDescriptorOf(const std::string& path) {
    // Searches descriptors 3 to 1023 for the first whose /proc link names path; the test itself
    // never opens the slave. readlink adds no terminator, so only the k bytes it returned are
    // compared.
    for (int fd = 3; fd < 1024; ++fd) {
        char link[256];
        ssize_t k = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
        if (k > 0 && std::string(link, std::size_t(k)) == path) return fd;
    }
    return -1;
}

TEST_F(CSerialPortTest, InputWaitingBeforeARequestIsNoAnswerToIt) {
    CSerialPort port;
    FrameSink sink(port);
    ASSERT_EQ(port.OpenPort("COM5"), kOpenOk);
    // A late answer lies in the input queue, not yet read, when the next request goes out.
    pty.Write(IdentificationFrame(0, 5));
    // Waits until the stale identification frame is readable on the port's own descriptor, so it
    // is surely queued before the request goes out.
    pollfd p{OpenDescriptorOf(pty.slave), POLLIN, 0};
    ASSERT_GE(p.fd, 0);
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    Bytes request = EncodeFrame(MakeMessage(kKindCommand, {kCmdIdentify}));
    ASSERT_EQ(port.WriteBytes(request.data(), request.size()), 0);
    Bytes ack = EncodeFrame(MakeMessage(kKindAck, {}));
    pty.Write(ack);
    ASSERT_TRUE(sink.WaitFor(1));
    // The first frame handed over must be the ack, so input that was already waiting is never
    // delivered as the answer to the new request.
    EXPECT_EQ(sink.frames[0], ack);
}

TEST_F(CSerialPortTest, ReopeningWhileTheLinkIsReadStopsItFirst) {
    CSerialPort port;
    ASSERT_EQ(port.OpenPort("COM5"), kOpenOk);
    EXPECT_TRUE(port.ReaderRunning());
    // Opening while the reading thread runs stops the thread and closes the port, returning
    // kComThreadWasRunning instead of opening. A further call then opens normally.
    EXPECT_EQ(port.OpenPort("COM5"), kComThreadWasRunning);
    EXPECT_FALSE(port.ReaderRunning());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.OpenPort("COM5"), kOpenOk);
    port.StopLink();
    EXPECT_FALSE(port.IsOpen());
    Bytes b{1};
    // After StopLink, writes fail with kComOpenFailed.
    EXPECT_EQ(port.WriteBytes(b.data(), 1), kComOpenFailed);
}

TEST_F(CSerialPortTest, PortsThatAreNoSerialLineDoNotOpen) {
    CSerialPort port;
    // COM49 has no device path. The nonexistent file cannot be opened, and /dev/null opens but is
    // not a serial line.
    EXPECT_EQ(port.OpenPort("COM49"), kComOpenFailed);
    setenv("RDX_COM5", "/nonexistent/tty", 1);
    EXPECT_EQ(port.OpenPort("COM5"), kComOpenFailed);
    setenv("RDX_COM5", "/dev/null", 1);
    EXPECT_EQ(port.OpenPort("COM5"), kComOpenFailed);
}

TEST_F(CSerialPortTest, FailingOpenStepIsLoggedUnattendedAndShownOtherwise) {
    const std::string text =
        "WARNING:  BuildCommDCB() Failed with the following error: \nInvalid argument\nPort: 1\n";
    RecordingReporter unattended;
    unattended.unattended = true;
    {
        CSerialPort port(&unattended);
        // Baud 12345 is invalid, so the line-setting step reports a warning, yet the open goes on
        // and the line runs at 115200.
        EXPECT_EQ(port.OpenPort("COM5", kLinkDescriptions, 12345), kOpenOk);  // the open goes on
        EXPECT_EQ(pty.Speed(), 115200);
    }
    EXPECT_TRUE(unattended.messages.empty());
    // When unattended, the text is only logged, with CR LF line ends, and no message box appears.
    EXPECT_EQ(
        unattended.logs,
        std::vector<std::string>{
            "WARNING:  BuildCommDCB() Failed with the following error: \r\nInvalid argument\r\nPort: 1\r\n"});

    RecordingReporter interactive;
    CSerialPort port(&interactive);
    EXPECT_EQ(port.OpenPort("COM5", kLinkDescriptions, 12345), kOpenOk);
    ASSERT_EQ(interactive.messages.size(), 1u);
    // When interactive, the text is shown once with plain LF line ends, under the title
    // "Application Error".
    EXPECT_EQ(interactive.messages[0].first, text);
    EXPECT_EQ(interactive.messages[0].second, "Application Error");
}

TEST_F(CSerialPortTest, ReadingEndsWhenTheLineGoesAway) {
    CSerialPort port;
    ASSERT_EQ(port.OpenPort("COM5"), kOpenOk);
    ::close(pty.master);
    pty.master = -1;
    QEventLoop loop;
    for (int i = 0; i < 200 && port.ReaderRunning(); ++i)
        loop.processEvents(QEventLoop::WaitForMoreEvents, 5);
    EXPECT_FALSE(port.ReaderRunning());
    // The descriptor stays open until StopLink, because the reading thread does not close the port
    // itself.
    EXPECT_TRUE(port.IsOpen());  // closed by the owner
    port.StopLink();
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(CSerialPortTest, PortListOffersAPortThatOpensAsASerialLine) {
    std::vector<std::string> ports = CSerialPort::AvailableComPorts();
    // COM5 is listed only while it maps to something that opens as a serial line: the pty
    // qualifies and /dev/null does not.
    EXPECT_NE(std::find(ports.begin(), ports.end(), "COM5"), ports.end());
    setenv("RDX_COM5", "/dev/null", 1);
    ports = CSerialPort::AvailableComPorts();
    EXPECT_EQ(std::find(ports.begin(), ports.end(), "COM5"), ports.end());
}
