// The version note read from a program file's bytes: ELF files built here by
// hand (both word sizes, both byte orders, the note reached through a section
// or a segment), and files that are no such program.
#include "VersionNote.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace oxr::test {
namespace {

class ElfWriter {
public:
    ElfWriter(bool is64, bool big) : is64_(is64), big_(big) {}
    void u(quint64 v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = 8 * (big_ ? bytes - 1 - i : i);
            b.append(static_cast<char>((v >> shift) & 0xFF));
        }
    }
    void addr(quint64 v) { u(v, is64_ ? 8 : 4); }
    QByteArray b;

private:
    bool is64_, big_;
};

QByteArray Note(const QByteArray& name, quint32 type, const QByteArray& desc, bool big = false) {
    ElfWriter w(false, big);
    w.u(name.size(), 4);
    w.u(desc.size(), 4);
    w.u(type, 4);
    QByteArray b = w.b + name;
    while (b.size() % 4) b.append('\0');
    b += desc;
    while (b.size() % 4) b.append('\0');
    return b;
}

QByteArray OurNote(const QByteArray& version, bool big = false) {
    return Note(QByteArray("Herdvane", 9), 1, version + '\0', big);
}

// An ELF header, `notes` right after it, and one table entry pointing at them:
// a SHT_NOTE section header, or a PT_NOTE program header.
QByteArray Elf(bool is64, bool big, const QByteArray& notes, bool viaSection = true) {
    const int ehsize = is64 ? 64 : 52, shentsize = is64 ? 64 : 40, phentsize = is64 ? 56 : 32;
    const quint64 notesAt = ehsize, tableAt = ehsize + notes.size();
    ElfWriter w(is64, big);
    w.b = QByteArray("\177ELF", 4);
    w.b.append(is64 ? 2 : 1).append(big ? 2 : 1).append(1);
    w.b.append(QByteArray(9, '\0'));
    w.u(2, 2);                         // e_type: executable
    w.u(62, 2);                        // e_machine
    w.u(1, 4);                         // e_version
    w.addr(0);                         // e_entry
    w.addr(viaSection ? 0 : tableAt);  // e_phoff
    w.addr(viaSection ? tableAt : 0);  // e_shoff
    w.u(0, 4);                         // e_flags
    w.u(ehsize, 2);
    w.u(phentsize, 2);
    w.u(viaSection ? 0 : 1, 2);  // e_phnum
    w.u(shentsize, 2);
    w.u(viaSection ? 1 : 0, 2);  // e_shnum
    w.u(0, 2);                   // e_shstrndx
    w.b += notes;
    if (viaSection) {
        w.u(0, 4);  // sh_name
        w.u(7, 4);  // SHT_NOTE
        w.addr(2);  // sh_flags: alloc
        w.addr(0);  // sh_addr
        w.addr(notesAt);
        w.addr(notes.size());
        w.u(0, 4);
        w.u(0, 4);
        w.addr(4);
        w.addr(0);
    } else if (is64) {
        w.u(4, 4);  // PT_NOTE
        w.u(4, 4);  // p_flags
        w.addr(notesAt);
        w.addr(0);
        w.addr(0);
        w.addr(notes.size());
        w.addr(notes.size());
        w.addr(4);
    } else {
        w.u(4, 4);  // PT_NOTE
        w.addr(notesAt);
        w.addr(0);
        w.addr(0);
        w.addr(notes.size());
        w.addr(notes.size());
        w.u(4, 4);  // p_flags
        w.addr(4);
    }
    return w.b;
}

TEST(VersionNote, ReadFromTheBytesOfEveryKindOfElfFile) {
    for (bool is64 : {true, false})
        for (bool big : {false, true})
            for (bool viaSection : {true, false}) {
                SCOPED_TRACE(testing::Message() << is64 << big << viaSection);
                // Another note before ours, as the linker's build-id note is.
                const QByteArray notes =
                    Note(QByteArray("GNU", 4), 3, QByteArray(20, '\x11'), big) + OurNote("2.4.1.7", big);
                EXPECT_EQ(ReadVersionNote(Elf(is64, big, notes, viaSection)), "2.4.1.7");
            }
}

TEST(VersionNote, WhatIsNoProgramOfOursHasNoVersion) {
    const QByteArray good = Elf(true, false, OurNote("2.4.1.7"));
    QByteArray outside = good;
    qToLittleEndian<quint64>(1u << 30, outside.data() + good.size() - 64 + 24);  // sh_offset beyond the end
    QByteArray hugeName = good;
    qToLittleEndian<quint32>(0xFFFFFFF0u, hugeName.data() + 64);  // namesz
    QByteArray hugeTable = good;
    qToLittleEndian<quint64>(good.size() + 100, hugeTable.data() + 40);  // e_shoff
    QByteArray wrappingOffset = good;
    qToLittleEndian<quint64>(~quint64(0) - 8, wrappingOffset.data() + 40);  // e_shoff
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"a script", "#!/bin/sh\necho 2.4.1.7\n"},
        {"empty", {}},
        {"only the magic", QByteArray("\177ELF", 4)},
        {"cut in the header", good.left(40)},
        {"cut in the note", good.left(64 + 20)},
        {"another note name", Elf(true, false, Note(QByteArray("Herdvan", 8), 1, "2.4.1.7"))},
        {"another note type", Elf(true, false, Note(QByteArray("Herdvane", 9), 2, "2.4.1.7"))},
        {"control characters", Elf(true, false, OurNote("2.4\n1.7"))},
        {"note beyond the end", outside},
        {"name size beyond the note", hugeName},
        {"table beyond the end", hugeTable},
        {"table offset that wraps", wrappingOffset},
        {"unknown class", QByteArray("\177ELF\003\001", 6) + good.mid(6)},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadVersionNote(c.bytes), QString()) << c.what;
    EXPECT_EQ(EmbeddedVersion(QStringLiteral("/nonexistent/oxr2")), QString());
}

}  // namespace
}  // namespace oxr::test
