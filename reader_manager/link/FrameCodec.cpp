/*
 * Builds and parses the frames exchanged with the reader. MakeMessage lays out the five header
 * bytes in front of a command body. EncodeFrame adds the checksum, escapes the message and
 * checksum, and wraps them in 0xC0/0xC1. DecodeFrame reverses this and rejects any frame that
 * breaks a length, escape or checksum rule. The request builders compose command bodies and pass
 * them through MakeMessage and then EncodeFrame, so each returns a frame ready to write to the
 * port.
 */
#include "FrameCodec.h"

#include <algorithm>

namespace rdx {

// Appends v least significant byte first, so 0x12345678 becomes 78 56 34 12.
void PutLE32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Reads four bytes from p, lowest first, so the caller must guarantee that p[0..3] exist.
std::uint32_t GetLE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

Bytes MakeMessage(std::uint8_t kind, const Bytes& body) {
    Bytes m(kHeaderSize + body.size());
    m[0] = 0x00;
    m[1] = 0xF8;
    m[2] = kind;
    // Only the low 8 bits of the body size fit here. The largest body built in this file is a
    // write block: 1 + 1 + 4 + 64 = 70 bytes.
    m[3] = static_cast<std::uint8_t>(body.size());
    m[4] = 0x00;
    std::copy(body.begin(), body.end(), m.begin() + kHeaderSize);
    return m;
}

static void PutEscaped(Bytes& out, std::uint8_t b) {
    // Each of the three special bytes travels as two bytes. For example, 0xC0 is sent as 7D E0 and
    // 0x7D as 7D 5D, so no delimiter can appear inside a frame.
    if (b == kFrameEscape || b == kFrameStart || b == kFrameEnd) {
        out.push_back(kFrameEscape);
        out.push_back(b ^ kEscapeXor);
    } else {
        out.push_back(b);
    }
}

Bytes EncodeFrame(const Bytes& message) {
    Bytes out;
    // Worst case: every message byte is escaped (twice the size), plus the start byte, a two-byte
    // escaped checksum and the end byte.
    out.reserve(message.size() * 2 + 4);
    out.push_back(kFrameStart);
    std::uint8_t sum = 0;
    for (std::uint8_t b : message) {
        // The checksum is taken over the unescaped bytes, which is why it is added before
        // PutEscaped.
        sum = static_cast<std::uint8_t>(sum + b);
        PutEscaped(out, b);
    }
    PutEscaped(out, sum);
    out.push_back(kFrameEnd);
    return out;
}

std::optional<Message> DecodeFrame(const std::uint8_t* data, std::size_t size) {
    // end becomes the index of the first 0xC1; anything after it is ignored.
    std::size_t end = 0;
    while (end < size && data[end] != kFrameEnd) ++end;
    // Rejects input with no 0xC1 at all, or one lying at index 255 or later.
    if (end == size || end >= kMaxFrameBytes) return std::nullopt;
    std::size_t start = size;
    int starts = 0;
    // Counts every 0xC0 before the end. With more than one, the frame is rejected rather than
    // decoded from the last.
    for (std::size_t i = 0; i < end; ++i) {
        if (data[i] == kFrameStart) {
            ++starts;
            start = i;
        }
    }
    if (starts != 1) return std::nullopt;

    Bytes decoded;  // message followed by the checksum
    decoded.reserve(end - start);
    for (std::size_t i = start + 1; i < end; ++i) {
        if (data[i] == kFrameEscape) {
            // An escape directly before 0xC1 has no byte to unescape.
            if (++i == end) return std::nullopt;
            decoded.push_back(data[i] ^ kEscapeXor);
        } else {
            decoded.push_back(data[i]);
        }
    }
    // At least the five header bytes and the checksum are needed before decoded[3] and back() can
    // be read.
    if (decoded.size() < kHeaderSize + 1) return std::nullopt;
    // Decoded count with checksum and 0xC1 must be n + 7.
    if (decoded.size() + 1 != std::size_t(decoded[3]) + 7) return std::nullopt;
    // For an identify request, n = 1, so decoded holds 5 + 1 + 1 = 7 bytes and 7 + 1 == 1 + 7. The
    // sum then covers the first six bytes and is compared with the seventh.
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i + 1 < decoded.size(); ++i) sum = static_cast<std::uint8_t>(sum + decoded[i]);
    if (sum != decoded.back()) return std::nullopt;
    // Drops the checksum, so Message holds exactly the header and the body.
    decoded.pop_back();
    return Message{std::move(decoded)};
}

Bytes IdentifyRequest() {
    return EncodeFrame(MakeMessage(kKindCommand, {kCmdIdentify}));
}

Bytes SetClockRequest(const ClockTime& t) {
    // The year goes low byte first: 2024 (0x07E8) gives E8 07.
    Bytes body{kCmdSetClock,
               static_cast<std::uint8_t>(t.year & 0xFF),
               static_cast<std::uint8_t>((t.year >> 8) & 0xFF),
               static_cast<std::uint8_t>(t.month),
               static_cast<std::uint8_t>(t.day),
               static_cast<std::uint8_t>(t.hour),
               static_cast<std::uint8_t>(t.minute),
               static_cast<std::uint8_t>(t.second)};
    body.resize(18, 0);  // ten zero bytes complete the request
    return EncodeFrame(MakeMessage(kKindCommand, body));
}

Bytes EraseRequest() {
    return EncodeFrame(MakeMessage(kKindCommand, {kCmdErase, 3}));
}

// The body is command, 1, four address bytes and then count bytes copied from data, which must
// hold at least count bytes.
Bytes WriteBlockRequest(std::uint32_t address, const std::uint8_t* data, std::size_t count) {
    Bytes body{kCmdWriteBlock, 1};
    PutLE32(body, address);
    body.insert(body.end(), data, data + count);
    return EncodeFrame(MakeMessage(kKindCommand, body));
}

// Same layout as a write request, but with a single length byte in place of the data.
Bytes ReadBlockRequest(std::uint32_t address, std::uint8_t count) {
    Bytes body{kCmdReadBlock, 1};
    PutLE32(body, address);
    body.push_back(count);
    return EncodeFrame(MakeMessage(kKindCommand, body));
}

}  // namespace rdx
