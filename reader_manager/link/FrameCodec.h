#pragma once
// Frames exchanged with the RDX 3000 reader.
//
// Wire form: 0xC0, escaped message, escaped checksum, 0xC1. Inside message and
// checksum each of 0x7D, 0xC0, 0xC1 travels as 0x7D followed by the byte XOR
// 0x20. The checksum is the sum modulo 256 of the unescaped message bytes.
//
// Message (unescaped):
//   0  address, always 0
//   1  0xF8
//   2  kind (kKindCommand; in answers also kKindAck, kKindUnknown, kKindInterrupted)
//   3  n, the number of bytes from offset 5 on
//   4  0
//   5  command byte and its data (n bytes)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace rdx {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kFrameStart = 0xC0;
inline constexpr std::uint8_t kFrameEnd = 0xC1;
inline constexpr std::uint8_t kFrameEscape = 0x7D;
inline constexpr std::uint8_t kEscapeXor = 0x20;

inline constexpr std::uint8_t kKindCommand = 0x02;
inline constexpr std::uint8_t kKindAck = 0x21;
inline constexpr std::uint8_t kKindUnknown = 0x26;      // reader does not know the request
inline constexpr std::uint8_t kKindInterrupted = 0x27;  // link or PIN interrupted the transfer

// Command bytes at offset 5.
inline constexpr std::uint8_t kCmdIdentify = 0x02;        // request
inline constexpr std::uint8_t kCmdIdentification = 0x03;  // answer to kCmdIdentify
inline constexpr std::uint8_t kCmdSetClock = 0x09;
inline constexpr std::uint8_t kCmdErase = 0x0A;
inline constexpr std::uint8_t kCmdWriteBlock = 0x0F;  // also the command of a memory block answer
inline constexpr std::uint8_t kCmdReadBlock = 0x10;

inline constexpr std::size_t kHeaderSize = 5;  // offsets 0..4
inline constexpr std::uint32_t kBlockSize = 64;
// The reader's frame buffer holds 256 bytes; a valid frame ends within 255.
inline constexpr std::size_t kMaxFrameBytes = 255;

// A decoded message: the bytes from offset 0 up to (not including) the checksum.
struct Message {
    Bytes bytes;
    std::uint8_t kind() const { return bytes[2]; }
    std::uint8_t n() const { return bytes[3]; }
    // Command byte at offset 5, or -1 when the message carries none.
    int command() const { return bytes.size() > kHeaderSize ? bytes[kHeaderSize] : -1; }
};

// Builds the unescaped message for a kind and its bytes from offset 5 on.
Bytes MakeMessage(std::uint8_t kind, const Bytes& body);
// Wraps a message into a frame (escaping, checksum, delimiters).
Bytes EncodeFrame(const Bytes& message);
// Decodes what the frame cutter handed over. Valid only when exactly one 0xC0
// precedes the first 0xC1, that 0xC1 lies within kMaxFrameBytes, no escape is
// left dangling, the checksum matches, and the decoded length (checksum and
// 0xC1 included) is n + 7. Anything else gives nothing.
std::optional<Message> DecodeFrame(const std::uint8_t* data, std::size_t size);
inline std::optional<Message> DecodeFrame(const Bytes& frame) {
    return DecodeFrame(frame.data(), frame.size());
}

// Requests of the reader manager.
struct ClockTime {
    int year, month, day, hour, minute, second;
};
Bytes IdentifyRequest();
Bytes SetClockRequest(const ClockTime& t);
Bytes EraseRequest();
Bytes WriteBlockRequest(std::uint32_t address, const std::uint8_t* data, std::size_t count);
Bytes ReadBlockRequest(std::uint32_t address, std::uint8_t count);

void PutLE32(Bytes& out, std::uint32_t v);
std::uint32_t GetLE32(const std::uint8_t* p);

// Cuts a byte stream into frames as the reader link does: 0xC0 sets the fill
// index to 0, every byte (0xC0 included) is stored at the fill index, which
// advances and wraps at 256, and 0xC1 completes a frame. Bytes before the first
// 0xC0 are stored from index 0 on and dropped by the next 0xC0. A frame that
// wrapped is handed over whole (all 256 bytes) so the decoder rejects it.
class FrameCutter {
public:
    // Returns true when `b` completed a frame; Frame() then holds it.
    bool Push(std::uint8_t b) {
        if (b == kFrameStart) fill_ = 0;
        buffer_[fill_] = b;
        ++fill_;
        if (fill_ == 0) wrapped_ = true;
        if (b == kFrameStart) wrapped_ = false;
        return b == kFrameEnd;
    }
    Bytes Frame() const {
        std::size_t len = wrapped_ || fill_ == 0 ? buffer_.size() : fill_;
        return Bytes(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(len));
    }

private:
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(256, 0);
    std::uint8_t fill_ = 0;  // one byte: wraps at 256 like the reader link's index
    bool wrapped_ = false;
};

}  // namespace rdx
