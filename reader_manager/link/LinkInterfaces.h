#pragma once
// The reader link's doors to the rest of the reader manager. The main dialog
// implements them: the compile step through the compiler, the messages through
// ReportMessage / ReportWarning / AppendLog and the progress bar, the received
// image through the conversion into text files.

#include <cstdint>
#include <string>
#include <vector>

namespace rdx {

enum class MessageIcon { Exclamation, Stop, Information, Question };

// Where every log line, message and progress change of a transfer goes. Log
// texts carry their own "\r\n". With Unattended() true ("/nw") the
// implementation never opens a message box.
class LinkReporter {
public:
    virtual ~LinkReporter() = default;
    virtual int ReportMessage(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
    virtual int ReportWarning(const std::string& text, MessageIcon icon) = 0;
    virtual void AppendLog(const std::string& text) = 0;
    virtual void SetProgressRange(int low, int high) = 0;
    virtual void SetProgress(int position) = 0;
    virtual bool Unattended() const = 0;
};

// Encoding of the application program file that a send is about to compile.
enum class FileEncoding { SingleByte, UnicodeJapanese, UnicodeChinese };

// Character set of a reader, from its operating-system byte.
enum class ReaderCharset { SingleByte, UnicodeJapanese, UnicodeChinese, UnicodeOther };
ReaderCharset CharsetOfOsByte(std::uint8_t os);

struct BuiltImage {
    bool ok = false;                   // false: the compiler has already logged why
    std::vector<std::uint8_t> image;   // reader memory from address 0; missing bytes count as 0xFF
    std::uint32_t applicationEnd = 0;  // end of the application and database part
    std::uint32_t logSize = 0;         // LOG records kept at the top of memory
};

// The send's compile step.
class ReaderImageBuilder {
public:
    virtual ~ReaderImageBuilder() = default;
    virtual FileEncoding ApplicationEncoding() = 0;
    // Builds the image for a reader with `memorySize` bytes and operating-system byte `osByte`.
    virtual BuiltImage BuildImage(std::uint32_t memorySize, std::uint8_t osByte) = 0;
};

// What a receive does with the memory it read. Returns a negative value when
// the data could not be saved.
class ReceivedImageSink {
public:
    virtual ~ReceivedImageSink() = default;
    virtual int ConvertReceivedImage(const std::vector<std::uint8_t>& image, std::uint32_t memorySize,
                                     ReaderCharset charset) = 0;
};

}  // namespace rdx
