/*
 * Checks the frame codec: exact wire bytes for each request, escaping of the delimiters and the
 * escape byte, round trips of every byte value, and rejection of malformed frames. It also checks
 * the FrameCutter, which only splits a byte stream into frames and leaves every validity check to
 * DecodeFrame.
 */
#include <gtest/gtest.h>

#include "FrameCodec.h"

using namespace rdx;

namespace {

// Pushes the stream one byte at a time and keeps a copy each time Push reports a finished frame.
Bytes Cut(const Bytes& stream, std::vector<Bytes>* frames) {
    FrameCutter cutter;
    for (std::uint8_t b : stream)
        if (cutter.Push(b)) frames->push_back(cutter.Frame());
    return {};
}

}  // namespace

TEST(FrameCodec, RequestsHaveTheirExactWireBytes) {
    // The checksum is the low byte of the sum from 0xF8 through the message:
    // 0xF8+0x02+0x01+0x00+0x02 = 0xFD.
    EXPECT_EQ(IdentifyRequest(), (Bytes{0xC0, 0x00, 0xF8, 0x02, 0x01, 0x00, 0x02, 0xFD, 0xC1}));
    EXPECT_EQ(EraseRequest(), (Bytes{0xC0, 0x00, 0xF8, 0x02, 0x02, 0x00, 0x0A, 0x03, 0x09, 0xC1}));
    // The address 64 and the count 64 each appear as 0x40. The sum
    // 0xF8+0x02+0x07+0x10+0x01+0x40+0x40 = 0x192 leaves 0x92.
    EXPECT_EQ(ReadBlockRequest(64, 64), (Bytes{0xC0, 0x00, 0xF8, 0x02, 0x07, 0x00, 0x10, 0x01, 0x40, 0x00,
                                               0x00, 0x00, 0x40, 0x92, 0xC1}));
    // 2026-12-12 13:45:07: year 0x07EA little-endian, then ten zero bytes; n = 18.
    Bytes clock = SetClockRequest(ClockTime{2026, 12, 12, 13, 45, 7});
    Bytes expected{0xC0, 0x00, 0xF8, 0x02, 0x12, 0x00, 0x09, 0xEA, 0x07, 0x0C, 0x0C, 0x0D, 0x2D, 0x07};
    expected.insert(expected.end(), 10, 0x00);
    // 0xF8+0x02+0x12+0x09+0xEA+0x07+0x0C+0x0C+0x0D+0x2D+0x07 = 0x25F
    expected.push_back(0x5F);
    expected.push_back(0xC1);
    EXPECT_EQ(clock, expected);
    // Write at 0x01020304 with data 00..3F.
    Bytes data(64);
    for (int i = 0; i < 64; ++i) data[i] = static_cast<std::uint8_t>(i);
    Bytes write = WriteBlockRequest(0x01020304, data.data(), 64);
    // n is 0x46 = 70, that is 6 message bytes before the data plus 64 data bytes; the address goes
    // out low byte first as 04 03 02 01.
    ASSERT_EQ(write.size(), 2u + 5 + 6 + 64 + 1);
    EXPECT_EQ(Bytes(write.begin(), write.begin() + 13),
              (Bytes{0xC0, 0x00, 0xF8, 0x02, 0x46, 0x00, 0x0F, 0x01, 0x04, 0x03, 0x02, 0x01, 0x00}));
}

TEST(FrameCodec, EscapesDelimitersAndEscapeInMessageAndChecksum) {
    // Sum 0xF8+0x02+0x03+0x7D+0xC0+0xC1 = 0x2FB.
    EXPECT_EQ(EncodeFrame(MakeMessage(0x02, {0x7D, 0xC0, 0xC1})),
              (Bytes{0xC0, 0x00, 0xF8, 0x02, 0x03, 0x00, 0x7D, 0x5D, 0x7D, 0xE0, 0x7D, 0xE1, 0xFB, 0xC1}));
    // Sum 0xF8+0x02+0x01+0xC5 = 0x1C0: the checksum itself is escaped.
    EXPECT_EQ(EncodeFrame(MakeMessage(0x02, {0xC5})),
              (Bytes{0xC0, 0x00, 0xF8, 0x02, 0x01, 0x00, 0xC5, 0x7D, 0xE0, 0xC1}));
}

TEST(FrameCodec, RoundTripsEveryByteValueAndEveryChecksum) {
    for (int v = 0; v < 256; ++v) {
        std::uint8_t b = static_cast<std::uint8_t>(v);
        // Using the kind v and the payload v, ~v, v puts every byte value into both the body and
        // the checksum over the 256 passes.
        Bytes message = MakeMessage(static_cast<std::uint8_t>(v), {b, static_cast<std::uint8_t>(~b), b});
        Bytes frame = EncodeFrame(message);
        // Only the delimiters themselves appear raw.
        for (std::size_t i = 1; i + 1 < frame.size(); ++i) {
            EXPECT_NE(frame[i], kFrameStart);
            EXPECT_NE(frame[i], kFrameEnd);
        }
        std::optional<Message> decoded = DecodeFrame(frame);
        ASSERT_TRUE(decoded) << "value " << v;
        EXPECT_EQ(decoded->bytes, message) << "value " << v;
    }
}

TEST(FrameCodec, RejectsInvalidFrames) {
    const Bytes good{0xC0, 0x00, 0xF8, 0x02, 0x01, 0x00, 0x02, 0xFD, 0xC1};
    ASSERT_TRUE(DecodeFrame(good));
    // Every 0x7D doubles on the wire, which makes this the longest message that still fits.
    Bytes longest = EncodeFrame(MakeMessage(0x02, Bytes(122, 0x7D)));  // 1 + 5 + 244 + 1 + 1: ends at 252
    ASSERT_LE(longest.size(), 255u);
    EXPECT_TRUE(DecodeFrame(longest));
    struct Case {
        const char* name;
        Bytes frame;
    } cases[] = {
        {"no start byte", {0x00, 0xF8, 0x02, 0x01, 0x00, 0x02, 0xFD, 0xC1}},
        {"two start bytes", {0xC0, 0xC0, 0x00, 0xF8, 0x02, 0x01, 0x00, 0x02, 0xFD, 0xC1}},
        {"no end byte", {0xC0, 0x00, 0xF8, 0x02, 0x01, 0x00, 0x02, 0xFD}},
        {"wrong checksum", {0xC0, 0x00, 0xF8, 0x02, 0x01, 0x00, 0x02, 0xFE, 0xC1}},
        {"n longer than the message", {0xC0, 0x00, 0xF8, 0x02, 0x02, 0x00, 0x02, 0xFE, 0xC1}},
        {"n shorter than the message", {0xC0, 0x00, 0xF8, 0x02, 0x00, 0x00, 0x02, 0xFC, 0xC1}},
        {"escape before the end", {0xC0, 0x00, 0xF8, 0x02, 0x01, 0x00, 0x02, 0x7D, 0xC1}},
        {"shorter than a header", {0xC0, 0x00, 0xF8, 0xC1}},
        {"end beyond 255 bytes", EncodeFrame(MakeMessage(0x02, Bytes(125, 0x7D)))},
    };
    for (const Case& c : cases) EXPECT_FALSE(DecodeFrame(c.frame)) << c.name;
}

TEST(FrameCutter, CutsFramesInOrderAndDropsBytesBeforeTheStart) {
    Bytes ident = IdentifyRequest();
    Bytes erase = EraseRequest();
    Bytes stream{0x11, 0x22};
    stream.insert(stream.end(), ident.begin(), ident.end());
    stream.insert(stream.end(), erase.begin(), erase.end());
    std::vector<Bytes> frames;
    // The two noise bytes are discarded before the first 0xC0.
    Cut(stream, &frames);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], ident);
    EXPECT_EQ(frames[1], erase);
}

TEST(FrameCutter, HandsOverBrokenFramesForTheDecoderToReject) {
    std::vector<Bytes> frames;
    // Garbage ending in 0xC1 before any start byte.
    Cut({0x01, 0x02, 0xC1}, &frames);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_FALSE(DecodeFrame(frames[0]));
    // A start byte followed by more than 256 bytes: the index wrapped.
    frames.clear();
    Bytes stream{0xC0};
    stream.insert(stream.end(), 300, 0x55);
    stream.push_back(0xC1);
    Cut(stream, &frames);
    ASSERT_EQ(frames.size(), 1u);
    // Only 256 bytes survive out of the 302 sent, and the result must still fail to decode.
    EXPECT_EQ(frames[0].size(), 256u);
    EXPECT_FALSE(DecodeFrame(frames[0]));
}
