#pragma once
// The program's version as an ELF note, so that a program file tells its
// version without being run: the program update reads it from the bytes of a
// downloaded program before anything of that file is executed.
//
// Layout (the ELF note format): three 32-bit words namesz, descsz and type in
// the file's byte order, the name "Herdvane" with its NUL padded to 4 bytes,
// then the version text with its NUL padded to 4 bytes. The section's name
// begins with ".note", so the assembler gives it the type SHT_NOTE.
#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace oxr {

inline constexpr char kVersionNoteName[] = "Herdvane";
inline constexpr std::uint32_t kVersionNoteType = 1;

template <std::size_t N>
struct TVersionNote {
    std::uint32_t namesz = sizeof kVersionNoteName;
    std::uint32_t descsz = N;
    std::uint32_t type = kVersionNoteType;
    char name[(sizeof kVersionNoteName + 3) & ~std::size_t(3)] = {};
    char desc[(N + 3) & ~std::size_t(3)] = {};
    constexpr explicit TVersionNote(const char (&version)[N]) {
        for (std::size_t i = 0; i < sizeof kVersionNoteName; ++i) name[i] = kVersionNoteName[i];
        for (std::size_t i = 0; i < N; ++i) desc[i] = version[i];
    }
};

// Puts the note into the program that links the object file using it.
#define OXR_VERSION_NOTE(version)                                                                 \
    [[gnu::section(".note.herdvane.version"), gnu::used, gnu::aligned(4)]] static const constexpr \
        ::oxr::TVersionNote<sizeof(version)>                                                      \
            oxrVersionNote{version}

// The version text of the note in an ELF file's bytes: read through the ELF
// header's section and program header tables, every offset checked against the
// size. Empty when the bytes are no ELF file or hold no such note.
QString ReadVersionNote(QByteArrayView elf);
// The same for a file, which is mapped, never executed. Empty when it cannot be read.
QString EmbeddedVersion(const QString& programFile);

}  // namespace oxr
