#pragma once
// Real, recording implementations of the link's interfaces, as the dialog's
// would be, and builders of the reader's answers.

#include <QCoreApplication>

#include <string>
#include <utility>
#include <vector>

#include "FrameCodec.h"
#include "LinkInterfaces.h"

namespace rdx::test {

struct RecordingReporter : LinkReporter {
    bool unattended = false;
    std::vector<std::string> logs;
    std::vector<std::pair<std::string, std::string>> messages;  // text, caption
    std::vector<std::string> warnings;
    std::vector<int> progress;
    std::pair<int, int> range{0, 0};

    // Every message box looks answered with 0, whatever its text or icon.
    int ReportMessage(const std::string& text, const std::string& caption, MessageIcon) override {
        messages.emplace_back(text, caption);
        return 0;
    }
    int ReportWarning(const std::string& text, MessageIcon) override {
        warnings.push_back(text);
        return 0;
    }
    void AppendLog(const std::string& text) override { logs.push_back(text); }
    // Only the last range is kept, while SetProgress keeps every position in order.
    void SetProgressRange(int low, int high) override { range = {low, high}; }
    void SetProgress(int position) override { progress.push_back(position); }
    bool Unattended() const override { return unattended; }
};

// Stands where the compiler will: hands out a prepared image.
struct PreparedImage : ReaderImageBuilder {
    FileEncoding encoding = FileEncoding::SingleByte;
    BuiltImage result;
    int builds = 0;
    std::uint32_t askedSize = 0;
    std::uint8_t askedOs = 0;
    FileEncoding ApplicationEncoding() override { return encoding; }
    // Each call returns the same prepared result. builds counts the calls, so a test can show that
    // a canceled send never compiled.
    BuiltImage BuildImage(std::uint32_t memorySize, std::uint8_t osByte) override {
        ++builds;
        askedSize = memorySize;
        askedOs = osByte;
        return result;
    }
};

struct KeptImage : ReceivedImageSink {
    int result = 0;
    int calls = 0;
    std::vector<std::uint8_t> image;
    ReaderCharset charset = ReaderCharset::SingleByte;
    // The size argument is dropped. result is handed back as the conversion status, so a test sets
    // it to -1 to make the save fail.
    int ConvertReceivedImage(const std::vector<std::uint8_t>& i, std::uint32_t, ReaderCharset c) override {
        ++calls;
        image = i;
        charset = c;
        return result;
    }
};

// An image whose application part ends at `applicationEnd` and whose LOG of
// `logSize` bytes ends at the top; every byte is a distinct-looking pattern.
inline BuiltImage PatternImage(std::uint32_t memorySize, std::uint32_t applicationEnd,
                               std::uint32_t logSize) {
    BuiltImage b;
    b.ok = true;
    // Bytes below 64 and those between the two parts stay 0xFF. Where the parts overlap, the LOG
    // pattern wins because it is written last.
    b.image.assign(memorySize, 0xFF);
    for (std::uint32_t i = 64; i < applicationEnd; ++i)
        b.image[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    for (std::uint32_t i = memorySize - logSize; i < memorySize; ++i)
        b.image[i] = static_cast<std::uint8_t>(i * 13 + 1);
    b.applicationEnd = applicationEnd;
    b.logSize = logSize;
    return b;
}

inline Bytes IdentificationFrame(std::uint8_t os, std::uint8_t memoryCode) {
    // The OS byte sits at body offset 8 and the memory code at offset 10, counting the command
    // byte as 0.
    return EncodeFrame(
        MakeMessage(kKindCommand, {kCmdIdentification, 0, 0, 0, 0, 0, 0, 0, os, 0, memoryCode}));
}
inline Bytes AckFrame() {
    return EncodeFrame(MakeMessage(kKindAck, {}));
}
inline Bytes BlockFrame(std::uint32_t address, const Bytes& data) {
    // In the decoded message the body starts at offset 5, so the address lands at offset 7 and the
    // block data at offset 11, where the tests read them.
    Bytes body{kCmdWriteBlock, 1};
    PutLE32(body, address);
    body.insert(body.end(), data.begin(), data.end());
    return EncodeFrame(MakeMessage(kKindCommand, body));
}

inline QCoreApplication* EnsureApp() {
    // These are static because QCoreApplication keeps referring to argc and argv for its whole
    // life. Only the first call creates an instance; later calls return it.
    static int argc = 1;
    static char name[] = "rdx_link_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    return QCoreApplication::instance();
}

}  // namespace rdx::test
