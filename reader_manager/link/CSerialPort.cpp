/*
 * Runs one link to the reader, either a tty set up through termios or an FTDI USB adapter through
 * libftdi1, and turns the bytes it reads into queued frames. OpenPort clears the frame queue and
 * keeps the line settings as text; OpenCom or OpenUsb parses them back to set up the line. COM
 * bytes are read by ComReadable on the owner's thread when a QSocketNotifier fires, and USB bytes
 * by UsbReader on its own thread. Both cut bytes with a FrameCutter and tag each frame with the
 * write count seen when its start byte was read. They append to frames_ under framesMutex_ and
 * emit FramesWaiting only when the queue was empty. StopLink joins the USB thread before
 * CloseHandles frees the handle it reads.
 */
#include "CSerialPort.h"

#include <fcntl.h>
#include <libftdi1/ftdi.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "FrameCodec.h"

namespace rdx {

namespace {

// B0 means the rate is not supported; every caller treats it as a rejection.
speed_t SpeedOf(int baud) {
    switch (baud) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 921600:
            return B921600;
        default:
            return B0;
    }
}

// Size, parity, stop-bit and hardware flow bits are cleared before the chosen ones are set. Data
// bits outside 5..7 become 8, and a parity other than 'E' or 'O' means none. An unsupported baud
// returns false before t is touched.
bool ApplyLineSettings(termios& t, const LineSettings& s) {
    speed_t speed = SpeedOf(s.baud);
    if (speed == B0 || cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return false;
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD;
    switch (s.dataBits) {
        case 5:
            t.c_cflag |= CS5;
            break;
        case 6:
            t.c_cflag |= CS6;
            break;
        case 7:
            t.c_cflag |= CS7;
            break;
        default:
            t.c_cflag |= CS8;
            break;
    }
    if (s.parity == 'E') t.c_cflag |= PARENB;
    if (s.parity == 'O') t.c_cflag |= PARENB | PARODD;
    if (s.stopBits == 2) t.c_cflag |= CSTOPB;
    // Input parity checking and software flow control are turned off, so no received byte is
    // dropped or taken as XON or XOFF.
    t.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
    return true;
}

std::string EnvironmentPortPath(int n) {
    std::string var = "RDX_COM" + std::to_string(n);
    const char* v = std::getenv(var.c_str());
    // An unset or empty variable gives an empty string, and the caller then uses the built-in
    // mapping.
    return v && *v ? std::string(v) : std::string();
}

}  // namespace

// The text has exactly the form ParseLineSettings accepts, so settings can be stored as text and
// read back.
std::string FormatLineSettings(int baud, char parity, int dataBits, int stopBits) {
    char text[96];
    std::snprintf(text, sizeof text, "baud=%d parity=%c data=%d stop=%d", baud, parity, dataBits, stopBits);
    return text;
}

bool ParseLineSettings(const std::string& text, LineSettings* out) {
    LineSettings s;
    int consumed = 0;
    // %n counts the characters consumed, and requiring that count to equal the text size rejects
    // trailing text. "baud=9600 parity=e data=7 stop=1" is accepted with its parity raised to 'E';
    // the same text followed by " x" is rejected.
    if (std::sscanf(text.c_str(), "baud=%d parity=%c data=%d stop=%d%n", &s.baud, &s.parity, &s.dataBits,
                    &s.stopBits, &consumed) != 4 ||
        std::size_t(consumed) != text.size())
        return false;
    if (s.parity >= 'a' && s.parity <= 'z') s.parity = static_cast<char>(s.parity - 'a' + 'A');
    // On any rejection *out is left untouched.
    if (SpeedOf(s.baud) == B0 || (s.parity != 'N' && s.parity != 'E' && s.parity != 'O') || s.dataBits < 5 ||
        s.dataBits > 8 || (s.stopBits != 1 && s.stopBits != 2))
        return false;
    *out = s;
    return true;
}

bool DescriptionMatches(const std::string& description, const std::string& list) {
    // A substring search: a bare "Handheld Reader" would match too, while an empty description
    // never matches.
    return !description.empty() && list.find(description) != std::string::npos;
}

// Names are "COM" in any letter case followed by digits, four to six characters in all. For
// example, "com20" gives n = 20, which maps to /dev/ttyUSB3 when RDX_COM20 is unset. "COM0",
// numbers above 48 without a variable, and any other name give an empty path.
std::string CSerialPort::ComPortDevicePath(const std::string& portName) {
    if (!portName.empty() && portName[0] == '/') return portName;
    if (portName.size() < 4 || portName.size() > 6) return {};
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(portName[i])) != "COM"[i]) return {};
    int n = 0;
    for (std::size_t i = 3; i < portName.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(portName[i]))) return {};
        n = n * 10 + (portName[i] - '0');
    }
    if (n < 1) return {};
    if (std::string env = EnvironmentPortPath(n); !env.empty()) return env;
    if (n <= 16) return "/dev/ttyS" + std::to_string(n - 1);
    if (n <= 32) return "/dev/ttyUSB" + std::to_string(n - 17);
    if (n <= 48) return "/dev/ttyACM" + std::to_string(n - 33);
    return {};
}

// Only COM1..COM99 are probed, each opened without blocking and kept only when tcgetattr accepts
// it as a terminal.
std::vector<std::string> CSerialPort::AvailableComPorts() {
    std::vector<std::string> ports;
    for (int n = 1; n <= 99; ++n) {
        std::string name = "COM" + std::to_string(n);
        std::string path = ComPortDevicePath(name);
        if (path.empty()) continue;
        int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        termios t{};
        if (tcgetattr(fd, &t) == 0) ports.push_back(name);
        ::close(fd);
    }
    return ports;
}

// Devices whose description cannot be read are skipped, and the search stops at the first match.
bool CSerialPort::UsbReaderAttached(const std::string& list) {
    ftdi_context* ctx = ftdi_new();
    if (!ctx) return false;
    ftdi_device_list* devices = nullptr;
    bool found = false;
    if (ftdi_usb_find_all(ctx, &devices, 0, 0) > 0) {
        for (ftdi_device_list* d = devices; d && !found; d = d->next) {
            char description[128] = {0};
            if (ftdi_usb_get_strings(ctx, d->dev, nullptr, 0, description, sizeof description, nullptr, 0) <
                0)
                continue;
            found = DescriptionMatches(description, list);
        }
    }
    // The list and context are freed on every path, including when no device was found.
    ftdi_list_free(&devices);
    ftdi_free(ctx);
    return found;
}

CSerialPort::CSerialPort(LinkReporter* reporter, QObject* parent) : QObject(parent), reporter_(reporter) {}

CSerialPort::~CSerialPort() {
    StopLink();
}

int CSerialPort::OpenPort(const std::string& portName, const std::string& descriptionList, int baud,
                          char parity, int dataBits, int stopBits, int eventMask, int bufferSize) {
    (void)eventMask;  // frames are the only thing waited for on either transport
    // A link left open is closed first; the caller reports this attempt as a
    // failure and the next one finds the link closed.
    if (comRunning_.load()) {
        StopLink();
        return kComThreadWasRunning;
    }
    if (usbRunning_.load()) {
        StopLink();
        return kUsbThreadWasRunning;
    }
    // A reading that ended on its own (device gone) is cleaned up.
    if (comNotifier_) StopLink();
    // A USB reading thread that has already ended is joined here, so a new one can be assigned
    // later.
    if (usbThread_.joinable()) {
        usbThread_.join();
    }
    settings_ = FormatLineSettings(baud, parity, dataBits, stopBits);
    {
        // Frames of an earlier link answer nothing on this one.
        std::lock_guard lock(framesMutex_);
        frames_.clear();
    }
    // Every name other than "USB" is taken as a COM port.
    if (portName != "USB") return OpenCom(portName, bufferSize);
    return OpenUsb(descriptionList, bufferSize);
}

// The text names the failing call, the system error and the port kind (1 COM, 0 USB). Nothing is
// reported without a reporter.
void CSerialPort::ReportOpenStep(const char* call, int error) {
    char text[512];
    std::snprintf(text, sizeof text, "WARNING:  %s Failed with the following error: \n%s\nPort: %d\n", call,
                  std::strerror(error), portFlag_);
    if (!reporter_) return;
    if (reporter_->Unattended()) {
        // No message box may wait for a user who is not there.
        std::string line;
        for (const char* p = text; *p; ++p) {
            // Log lines get "\r\n" endings, like the rest of the log.
            if (*p == '\n') line += '\r';
            line += *p;
        }
        reporter_->AppendLog(line);
    } else {
        reporter_->ReportMessage(text, "Application Error", MessageIcon::Stop);
    }
}

int CSerialPort::OpenCom(const std::string& portName, int bufferSize) {
    // The write buffer is sized here; a size of zero or less gives 512 bytes, and WriteBytes
    // refuses anything longer.
    writeBuffer_.assign(std::size_t(bufferSize > 0 ? bufferSize : 512), 0);
    portFlag_ = 1;
    // Any earlier descriptor or USB handle is closed, so one link holds at most one handle.
    CloseHandles();
    std::string path = ComPortDevicePath(portName);
    if (path.empty()) return kComOpenFailed;
    // Opened without blocking so open cannot wait on the line, then switched to blocking so reads
    // are bounded by VTIME instead.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kComOpenFailed;
    termios t{};
    if (tcgetattr(fd, &t) != 0) {  // not a serial line
        ::close(fd);
        return kComOpenFailed;
    }
    // Exclusive mode keeps later opens of the same tty from sharing the line; CloseHandles
    // releases it.
    ioctl(fd, TIOCEXCL);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    cfmakeraw(&t);
    // Raw 115200 8N1 is set first, so the line is usable even when the requested settings fail
    // below.
    ApplyLineSettings(t, LineSettings{115200, 'N', 8, 1});
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        ::close(fd);
        return kComOpenFailed;
    }
    fd_ = fd;

    // A failing step is reported and the remaining ones are skipped; the link
    // stays usable at 115200 baud.
    [&] {
        // With VMIN 0 and VTIME 2 a read waits at most 0.2 s and may return zero bytes.
        t.c_cc[VMIN] = 0;  // reads return what is there, waiting at most 200 ms
        t.c_cc[VTIME] = 2;
        if (tcsetattr(fd, TCSANOW, &t) != 0) return ReportOpenStep("SetCommTimeouts()", errno);
        if (tcgetattr(fd, &t) != 0) return ReportOpenStep("GetCommState()", errno);
        LineSettings s;
        if (!ParseLineSettings(settings_, &s) || !ApplyLineSettings(t, s))
            return ReportOpenStep("BuildCommDCB()", EINVAL);
        if (tcsetattr(fd, TCSANOW, &t) != 0) return ReportOpenStep("SetCommState()", errno);
    }();

    // Bytes pending in either direction belong to no request of this link.
    tcflush(fd, TCIOFLUSH);
    // A fresh cutter and generation keep a partial frame of an earlier link out of this one.
    comCutter_ = FrameCutter();
    comFrameGeneration_ = 0;
    comNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(comNotifier_, &QSocketNotifier::activated, this, &CSerialPort::ComReadable);
    comRunning_ = true;
    return kOpenOk;
}

// A kept handle is reused only while its modem status can still be read; otherwise it is closed
// and the first device whose description matches is opened.
int CSerialPort::OpenUsb(const std::string& descriptionList, int bufferSize) {
    writeBuffer_.assign(std::size_t(bufferSize > 0 ? bufferSize : 512), 0);
    portFlag_ = 0;
    if (ftdi_) {  // reuse a handle that still answers
        unsigned short status = 0;
        if (ftdi_poll_modem_status(ftdi_, &status) < 0) CloseHandles();
    }
    if (!ftdi_) {
        ftdi_context* ctx = ftdi_new();
        if (!ctx) return kUsbNoDevices;
        ftdi_device_list* devices = nullptr;
        if (ftdi_usb_find_all(ctx, &devices, 0, 0) <= 0) {
            ftdi_list_free(&devices);
            ftdi_free(ctx);
            return kUsbNoDevices;
        }
        libusb_device* chosen = nullptr;
        for (ftdi_device_list* d = devices; d && !chosen; d = d->next) {
            char description[128] = {0};
            if (ftdi_usb_get_strings(ctx, d->dev, nullptr, 0, description, sizeof description, nullptr, 0) <
                0)
                continue;
            if (DescriptionMatches(description, descriptionList)) chosen = d->dev;
        }
        int result = kOpenOk;
        if (!chosen)
            result = kUsbNoMatch;
        else if (ftdi_usb_open_dev(ctx, chosen) < 0)
            result = kUsbOpenFailed;
        // On failure the context is freed here; on success ftdi_ owns it and CloseHandles frees
        // it.
        ftdi_list_free(&devices);
        if (result != kOpenOk) {
            ftdi_free(ctx);
            return result;
        }
        ftdi_ = ctx;
        LineSettings s;
        if (!ParseLineSettings(settings_, &s)) {
            CloseHandles();
            return kUsbLineStateRead;
        }
        // The adapter is set to 7 or 8 data bits only; 5 and 6 become 8.
        ftdi_bits_type bits = s.dataBits == 7 ? BITS_7 : BITS_8;
        ftdi_parity_type parity = s.parity == 'E' ? EVEN : s.parity == 'O' ? ODD : NONE;
        if (ftdi_set_baudrate(ctx, s.baud) < 0 ||
            ftdi_set_line_property(ctx, bits, s.stopBits == 2 ? STOP_BIT_2 : STOP_BIT_1, parity) < 0) {
            CloseHandles();
            return kUsbLineStateWrite;
        }
        // Small USB transfers and a 1 ms latency timer: frames are short and
        // every answer is waited for.
        if (ftdi_setflowctrl(ctx, SIO_DISABLE_FLOW_CTRL) < 0 || ftdi_read_data_set_chunksize(ctx, 64) < 0 ||
            ftdi_set_latency_timer(ctx, 1) < 0) {
            CloseHandles();
            return kUsbTuningFailed;
        }
        // Each ftdi_read_data returns after at most 100 ms, so the thread rechecks usbStop_ that
        // often.
        ctx->usb_read_timeout = 100;  // bounds the wait for the reading thread to stop
    }
    if (!usbRunning_.load()) {
        if (usbThread_.joinable()) usbThread_.join();
        // A flag left set by an earlier StopLink would end the new thread at once.
        usbStop_ = false;
        // Set before the thread starts, so a second OpenPort sees the link running even before
        // UsbReader begins.
        usbRunning_ = true;
        try {
            usbThread_ = std::thread(&CSerialPort::UsbReader, this);
        } catch (const std::system_error&) {
            usbRunning_ = false;
            CloseHandles();
            return kUsbThreadFailed;
        }
    }
    return kOpenOk;
}

int CSerialPort::WriteBytes(const std::uint8_t* bytes, std::size_t length) {
    if (!IsOpen()) return kComOpenFailed;
    // Longer requests are refused whole, and nothing is written.
    if (length > writeBuffer_.size()) return kWriteTooLong;
    std::memcpy(writeBuffer_.data(), bytes, length);
    if (fd_ >= 0) {
        // Input that arrived before this request is no answer to it. Output is
        // left alone: bytes still on their way are a request the reader has not
        // read yet, and discarding them would lose it. The purge is asked for
        // only when input is waiting: on a pseudo-terminal it also wakes the
        // other side, which costs a round trip's worth of scheduling.
        int waiting = 0;
        if (ioctl(fd_, FIONREAD, &waiting) != 0 || waiting > 0) tcflush(fd_, TCIFLUSH);
        // Counted before the first byte goes out, so any frame whose start byte is read from here
        // on carries the new count.
        writeGeneration_.fetch_add(1, std::memory_order_acq_rel);
        std::size_t done = 0;
        while (done < length) {
            ssize_t k = ::write(fd_, writeBuffer_.data() + done, length - done);
            if (k < 0) {
                // EINTR and EAGAIN retry the same remainder; any other error ends the loop, and
                // the call still returns 0.
                if (errno == EINTR || errno == EAGAIN) continue;
                break;
            }
            done += std::size_t(k);
        }
    } else {
        writeGeneration_.fetch_add(1, std::memory_order_acq_rel);
        ftdi_write_data(ftdi_, writeBuffer_.data(), static_cast<int>(length));
    }
    return 0;
}

// A COM link always gets 8 data bits without parity, and its stop bits are kept. An unsupported
// baud leaves its speed as it was, and it returns 1 either way. On USB, SetSpeed(14400) fails the
// SpeedOf check inside ParseLineSettings, stops the link and returns kUsbLineStateRead.
int CSerialPort::SetSpeed(int baud) {
    if (!IsOpen()) return 1;
    if (fd_ >= 0) {
        termios t{};
        if (tcgetattr(fd_, &t) == 0) {
            speed_t speed = SpeedOf(baud);
            if (speed != B0) {
                cfsetispeed(&t, speed);
                cfsetospeed(&t, speed);
            }
            t.c_iflag &= ~INPCK;
            t.c_cflag &= ~(PARENB | CSIZE);
            t.c_cflag |= CS8;
            tcsetattr(fd_, TCSANOW, &t);
        }
        return 1;
    }
    LineSettings s;
    if (!ParseLineSettings(FormatLineSettings(baud, 'N', 8, 1), &s)) {
        StopLink();
        return kUsbLineStateRead;
    }
    if (ftdi_set_baudrate(ftdi_, s.baud) < 0 || ftdi_set_line_property(ftdi_, BITS_8, STOP_BIT_1, NONE) < 0) {
        StopLink();
        return kUsbLineStateWrite;
    }
    return 1;
}

void CSerialPort::StopLink() {
    // Set first so the USB thread leaves its loop; the join then waits at most one read timeout.
    usbStop_ = true;
    StopComReading();
    // The handle is closed only after the reading thread has let go of it.
    if (usbThread_.joinable()) usbThread_.join();
    CloseHandles();
}

void CSerialPort::StopComReading() {
    comRunning_ = false;
    // comRunning_ is cleared even when no notifier exists.
    if (!comNotifier_) return;
    comNotifier_->setEnabled(false);
    // Not deleted at once: this may run inside the notifier's own signal.
    comNotifier_->deleteLater();
    comNotifier_ = nullptr;
}

void CSerialPort::CloseHandles() {
    if (fd_ >= 0) {
        // Exclusive mode is released before the descriptor is closed.
        ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
    }
    if (ftdi_) {
        ftdi_usb_close(ftdi_);
        ftdi_free(ftdi_);
        ftdi_ = nullptr;
    }
}

// Called on the USB reading thread. The signal is emitted outside the lock and only when the queue
// goes from empty to non-empty, so each signal obliges the owner to drain the queue with
// TakeFrames.
void CSerialPort::Deliver(const std::vector<std::uint8_t>& frame, std::uint64_t generation) {
    bool wasEmpty;
    {
        std::lock_guard lock(framesMutex_);
        wasEmpty = frames_.empty();
        frames_.push_back(ReceivedFrame{frame, generation});
    }
    if (wasEmpty) emit FramesWaiting();
}

void CSerialPort::TakeFrames(std::vector<ReceivedFrame>& into) {
    into.clear();
    std::lock_guard lock(framesMutex_);
    // into was cleared first, so the swap leaves frames_ empty and hands over every frame, oldest
    // first.
    into.swap(frames_);
}

void CSerialPort::ComReadable() {
    if (fd_ < 0 || !comNotifier_) return;
    std::uint8_t buffer[1024];
    // The count is read before the read, so the bytes returned can only carry this count or an
    // older one.
    const std::uint64_t generation = WriteGeneration();
    // Bytes are waiting, so the read returns at once with what is there.
    const ssize_t k = ::read(fd_, buffer, sizeof buffer);
    if (k < 0) {
        if (errno == EINTR || errno == EAGAIN) return;
        StopComReading();  // the line went away (a pseudo-terminal's other side closed)
        return;
    }
    // A zero read after the notifier fired is checked with a poll that does not wait; only hang-up
    // or error conditions stop reading.
    if (k == 0) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) StopComReading();
        return;
    }
    std::vector<ReceivedFrame> cut;
    for (ssize_t i = 0; i < k; ++i) {
        // A frame keeps the count from its start byte, across calls, while its remaining bytes
        // arrive.
        if (buffer[i] == kFrameStart) comFrameGeneration_ = generation;
        if (comCutter_.Push(buffer[i])) cut.push_back(ReceivedFrame{comCutter_.Frame(), comFrameGeneration_});
    }
    if (cut.empty()) return;
    // Frames cut in one read are queued under one lock, and at most one signal is emitted for
    // them.
    bool wasEmpty;
    {
        std::lock_guard lock(framesMutex_);
        wasEmpty = frames_.empty();
        for (ReceivedFrame& f : cut) frames_.push_back(std::move(f));
    }
    if (wasEmpty) emit FramesWaiting();
}

void CSerialPort::UsbReader() {
    FrameCutter cutter;
    std::uint64_t frameGeneration = 0;
    std::uint8_t buffer[256];
    while (!usbStop_.load()) {
        std::uint64_t generation = WriteGeneration();
        int k = ftdi_read_data(ftdi_, buffer, sizeof buffer);
        // A failing read ends the thread (device gone); a zero-byte timeout just loops.
        if (k < 0) break;
        for (int i = 0; i < k; ++i) {
            if (buffer[i] == kFrameStart) frameGeneration = generation;
            if (cutter.Push(buffer[i])) Deliver(cutter.Frame(), frameGeneration);
        }
    }
    // Cleared on exit so the next OpenPort sees a finished thread and joins it.
    usbRunning_ = false;
}

}  // namespace rdx
