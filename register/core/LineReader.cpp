#include "LineReader.h"

namespace oxr {

namespace {
constexpr qint64 kBlock = 64 * 1024;
}

TLineReader::TLineReader(QIODevice& device, bool crEndsLine) : device_(device), crEndsLine_(crEndsLine) {}

bool TLineReader::fill() {
    if (atEnd_) return false;
    // What is left of the buffer moves to its front, so it never grows past
    // one block and the longest line.
    if (pos_ > 0) {
        buffer_.remove(0, pos_);
        pos_ = 0;
    }
    const qsizetype had = buffer_.size();
    buffer_.resize(had + kBlock);
    const qint64 got = device_.read(buffer_.data() + had, kBlock);
    if (got <= 0) {
        buffer_.resize(had);
        atEnd_ = true;
        failed_ = got < 0;
        return false;
    }
    buffer_.resize(had + got);
    return true;
}

bool TLineReader::Next(QByteArray& line) {
    qsizetype scanned = 0;  // bytes of the line already searched for its end
    for (;;) {
        const char* data = buffer_.constData();
        const qsizetype size = buffer_.size();
        qsizetype i = pos_ + scanned;
        for (; i < size; ++i) {
            const char c = data[i];
            if (c == '\n') {
                const bool cr = i > pos_ && data[i - 1] == '\r';
                line = QByteArray(data + pos_, i - pos_ - (cr ? 1 : 0));
                end_ = cr ? End::CrLf : End::Lf;
                pos_ = i + 1;
                ++lineNo_;
                return true;
            }
            if (c == '\r' && crEndsLine_) {
                if (i + 1 == size) break;  // whether an LF follows is in the next block
                if (data[i + 1] == '\n') continue;
                line = QByteArray(data + pos_, i - pos_);
                end_ = End::Cr;
                pos_ = i + 1;
                ++lineNo_;
                return true;
            }
        }
        scanned = i - pos_;
        if (!fill()) break;
    }
    if (pos_ >= buffer_.size()) return false;
    line = buffer_.mid(pos_);
    end_ = End::None;
    if (crEndsLine_ && line.endsWith('\r')) {
        line.chop(1);
        end_ = End::CrLf;
    }
    pos_ = buffer_.size();
    ++lineNo_;
    return true;
}

}  // namespace oxr
