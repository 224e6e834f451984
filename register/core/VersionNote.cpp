/*
 * Finds a version string in an ELF image held in memory. ReadVersionNote checks the identification
 * bytes and reads header fields for the image's class and byte order through ElfBytes. It then
 * searches SHT_NOTE sections and, when none yields a version, PT_NOTE segments. versionIn walks
 * the notes of one range for a matching type and name and returns the printable text.
 * EmbeddedVersion maps a program file and reads it the same way; an empty string means no version
 * was found.
 */
#include "VersionNote.h"

#include <QFile>
#include <elf.h>
#include <optional>

namespace oxr {

namespace {

// Reads fixed-size words of an ELF file in its own byte order; every read is
// checked against the end of the bytes (a downloaded file can be anything).
class ElfBytes {
public:
    ElfBytes(QByteArrayView b, bool bigEndian) : b_(b), big_(bigEndian) {}
    qint64 size() const { return b_.size(); }

    std::optional<quint64> word(qint64 at, int bytes) const {
        // Written as at > size - bytes so the check itself cannot overflow.
        if (at < 0 || bytes > size() || at > size() - bytes) return std::nullopt;
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i) {
            // Little-endian takes bytes from last to first: bytes 01 02 give 0x0201, or 0x0102
            // when big-endian.
            const quint64 byte = static_cast<unsigned char>(b_[at + (big_ ? i : bytes - 1 - i)]);
            v = (v << 8) | byte;
        }
        return v;
    }
    QByteArrayView bytes(qint64 at, qint64 n) const {
        // Out of range gives an empty view, which matches no non-empty name.
        if (at < 0 || n < 0 || n > size() || at > size() - n) return {};
        return b_.sliced(at, n);
    }

private:
    QByteArrayView b_;
    bool big_;
};

qint64 align4(qint64 n) {
    // Note fields are padded to four bytes: 5 becomes 8, and 8 stays 8.
    return (n + 3) & ~qint64(3);
}

// The version of our note among the notes of [at, at + size).
std::optional<QString> versionIn(const ElfBytes& e, qint64 at, qint64 size) {
    if (at < 0 || size < 0 || size > e.size() || at > e.size() - size) return std::nullopt;
    const qint64 end = at + size;
    const QByteArrayView wanted(kVersionNoteName, sizeof kVersionNoteName);
    // Twelve bytes hold the three header words; a shorter tail is ignored.
    while (end - at >= 12) {
        const auto namesz = e.word(at, 4), descsz = e.word(at + 4, 4), type = e.word(at + 8, 4);
        if (!namesz || !descsz || !type) return std::nullopt;
        const qint64 name = at + 12, desc = name + align4(static_cast<qint64>(*namesz));
        const qint64 next = desc + align4(static_cast<qint64>(*descsz));
        // A note running past the range ends the search of that range.
        if (next > end) return std::nullopt;
        if (*type == kVersionNoteType && e.bytes(name, static_cast<qint64>(*namesz)) == wanted) {
            QByteArrayView text = e.bytes(desc, static_cast<qint64>(*descsz));
            while (!text.isEmpty() && text.back() == '\0') text.chop(1);
            for (char c : text)
                if (c < 0x20 || c > 0x7e) return std::nullopt;
            return QString::fromLatin1(text);
        }
        at = next;
    }
    return std::nullopt;
}

}  // namespace

QString ReadVersionNote(QByteArrayView elf) {
    if (elf.size() < EI_NIDENT || !elf.startsWith(QByteArrayView(ELFMAG, SELFMAG))) return {};
    const unsigned char cls = static_cast<unsigned char>(elf[EI_CLASS]);
    const unsigned char data = static_cast<unsigned char>(elf[EI_DATA]);
    if ((cls != ELFCLASS32 && cls != ELFCLASS64) || (data != ELFDATA2LSB && data != ELFDATA2MSB)) return {};
    const bool is64 = cls == ELFCLASS64;
    const int addr = is64 ? 8 : 4;
    const ElfBytes e(elf, data == ELFDATA2MSB);

    // Offsets of the header fields (Elf32_Ehdr / Elf64_Ehdr).
    const auto phoff = e.word(is64 ? 32 : 28, addr), shoff = e.word(is64 ? 40 : 32, addr);
    const auto phentsize = e.word(is64 ? 54 : 42, 2), phnum = e.word(is64 ? 56 : 44, 2);
    const auto shentsize = e.word(is64 ? 58 : 46, 2), shnum = e.word(is64 ? 60 : 48, 2);
    if (!phoff || !shoff || !phentsize || !phnum || !shentsize || !shnum) return {};

    // Section headers (a stripped program keeps its note sections), then the
    // program headers' note segments.
    for (quint64 i = 0; *shoff != 0 && i < *shnum; ++i) {
        // sh < 0 catches a product that wrapped beyond the qint64 range.
        const qint64 sh = static_cast<qint64>(*shoff + i * *shentsize);
        if (*shoff > quint64(e.size()) || sh < 0) break;
        const auto type = e.word(sh + 4, 4);
        const auto offset = e.word(sh + (is64 ? 24 : 16), addr), size = e.word(sh + (is64 ? 32 : 20), addr);
        // An unreadable entry means the table is cut short, so its scan stops.
        if (!type || !offset || !size) break;
        if (*type != SHT_NOTE) continue;
        if (auto v = versionIn(e, static_cast<qint64>(*offset), static_cast<qint64>(*size))) return *v;
    }
    for (quint64 i = 0; *phoff != 0 && i < *phnum; ++i) {
        const qint64 ph = static_cast<qint64>(*phoff + i * *phentsize);
        if (*phoff > quint64(e.size()) || ph < 0) break;
        const auto type = e.word(ph, 4);
        // The size read is p_filesz, the bytes the segment has in the file.
        const auto offset = e.word(ph + (is64 ? 8 : 4), addr), size = e.word(ph + (is64 ? 32 : 16), addr);
        if (!type || !offset || !size) break;
        if (*type != PT_NOTE) continue;
        if (auto v = versionIn(e, static_cast<qint64>(*offset), static_cast<qint64>(*size))) return *v;
    }
    return {};
}

QString EmbeddedVersion(const QString& programFile) {
    QFile f(programFile);
    if (!f.open(QIODevice::ReadOnly) || f.size() <= 0) return {};
    // The view points into the mapping only until unmap; fromLatin1 has copied the text out by
    // then.
    const uchar* map = f.map(0, f.size());
    if (!map) return {};
    const QString v = ReadVersionNote(QByteArrayView(map, f.size()));
    f.unmap(const_cast<uchar*>(map));
    return v;
}

}  // namespace oxr
