#pragma once
// One link to the reader: a COM port (a tty through termios) or the reader's
// USB serial adapter (libftdi1). The bytes read are cut into frames and
// queued; when the queue was empty FramesWaiting is emitted, and the owner
// takes every frame waiting with TakeFrames on its own thread and handles them
// one at a time, in order.
// A COM port is read on the owner's thread itself, when its event loop sees
// bytes waiting, and FramesWaiting comes from that thread: no other thread has
// to wake it for every answer. The USB adapter has no descriptor to wait on,
// so a reading thread reads it and the owner connects queued (or automatic).
//
// COM port names and device paths:
//   "COM1".."COM16"   -> /dev/ttyS0../dev/ttyS15
//   "COM17".."COM32"  -> /dev/ttyUSB0../dev/ttyUSB15
//   "COM33".."COM48"  -> /dev/ttyACM0../dev/ttyACM15
//   The environment variable RDX_COMn, when set, gives the device of "COMn"
//   instead (a test points COM5 at a pseudo-terminal with RDX_COM5=/dev/pts/7).
//   A name beginning with "/" is taken as the device path itself.

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FrameCodec.h"
#include "LinkInterfaces.h"

struct ftdi_context;

namespace rdx {

// Descriptions of the reader's USB adapters. A device matches when its
// description occurs anywhere in the list text (not split at "|"), so the
// bare cable "TTL232R" is accepted by a link but not offered in the port list.
inline constexpr char kLinkDescriptions[] =
    "Quenby - Handheld Reader|Kessby - Handheld Reader|Vandrel - Handheld Reader|TTL232R";
inline constexpr char kPortListDescriptions[] =
    "Quenby - Handheld Reader|Kessby - Handheld Reader|Vandrel - Handheld Reader";

// OpenPort results.
inline constexpr int kOpenOk = 1;
inline constexpr int kUsbNoDevices = -1;  // library could not count or list, or no device
inline constexpr int kUsbOpenFailed = -2;
inline constexpr int kUsbLineStateRead = -3;  // line state could not be read or built
inline constexpr int kUsbLineStateWrite = -4;
inline constexpr int kUsbTuningFailed = -11;
inline constexpr int kUsbThreadFailed = -12;
inline constexpr int kUsbNoMatch = -14;
inline constexpr int kUsbThreadWasRunning = -15;
inline constexpr int kComThreadWasRunning = -16;
inline constexpr int kComThreadFailed = -17;
inline constexpr int kComOpenFailed = -19;  // also WriteBytes without an open link
inline constexpr int kWriteTooLong = -20;   // WriteBytes: more than the write buffer holds

struct LineSettings {
    int baud = 0;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;
};
// "baud=%d parity=%c data=%d stop=%d"
std::string FormatLineSettings(int baud, char parity, int dataBits, int stopBits);
// Parses a settings text; false for anything a serial line cannot be set to.
bool ParseLineSettings(const std::string& text, LineSettings* out);

bool DescriptionMatches(const std::string& description, const std::string& list);

struct ReceivedFrame {
    std::vector<std::uint8_t> bytes;  // from 0xC0 to 0xC1
    // WriteGeneration() when the frame's first byte was read.
    std::uint64_t generation = 0;
};

class CSerialPort : public QObject {
    Q_OBJECT
public:
    // Failing steps of a COM open are reported here (logged when unattended).
    explicit CSerialPort(LinkReporter* reporter = nullptr, QObject* parent = nullptr);
    ~CSerialPort() override;

    int OpenPort(const std::string& portName, const std::string& descriptionList = kLinkDescriptions,
                 int baud = 460800, char parity = 'N', int dataBits = 8, int stopBits = 1, int eventMask = 1,
                 int bufferSize = 512);
    int WriteBytes(const std::uint8_t* bytes, std::size_t length);
    int SetSpeed(int baud);
    // Stops reading (waits for the USB reading thread), then closes the link.
    void StopLink();

    bool IsOpen() const { return fd_ >= 0 || ftdi_ != nullptr; }
    bool ReaderRunning() const { return comRunning_.load() || usbRunning_.load(); }
    int PortFlag() const { return portFlag_; }
    // Counts writes. A frame carries the count at the moment its first byte was
    // read; a frame carrying an older count was on its way before the last
    // request went out, and is no answer to it.
    std::uint64_t WriteGeneration() const { return writeGeneration_.load(std::memory_order_acquire); }

    static std::string ComPortDevicePath(const std::string& portName);
    // "COMn" names of the COM ports 1..99 that open as serial lines.
    static std::vector<std::string> AvailableComPorts();
    // True when an FTDI device whose description occurs in `list` is attached.
    static bool UsbReaderAttached(const std::string& list = kPortListDescriptions);

    // The frames cut since the last call, oldest first; `into` is emptied first.
    void TakeFrames(std::vector<ReceivedFrame>& into);

signals:
    // Frames are waiting and none were before.
    void FramesWaiting();

private:
    int OpenCom(const std::string& portName, int bufferSize);
    int OpenUsb(const std::string& descriptionList, int bufferSize);
    void ReportOpenStep(const char* call, int error);
    void CloseHandles();
    void ComReadable();
    void StopComReading();
    void UsbReader();
    void Deliver(const std::vector<std::uint8_t>& frame, std::uint64_t generation);

    LinkReporter* reporter_;
    int portFlag_ = 0;  // 1 COM, 0 USB
    std::string settings_;
    std::vector<std::uint8_t> writeBuffer_;
    int fd_ = -1;
    ftdi_context* ftdi_ = nullptr;
    QSocketNotifier* comNotifier_ = nullptr;  // bytes waiting on the COM port
    FrameCutter comCutter_;
    std::uint64_t comFrameGeneration_ = 0;
    std::thread usbThread_;
    std::atomic<bool> comRunning_{false};
    std::atomic<bool> usbRunning_{false};
    std::atomic<bool> usbStop_{false};
    std::atomic<std::uint64_t> writeGeneration_{0};
    std::mutex framesMutex_;  // guards frames_
    std::vector<ReceivedFrame> frames_;
};

}  // namespace rdx
