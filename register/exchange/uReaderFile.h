#pragma once
// What every import of the reader's captures shares besides reading the file
// (ReaderFile.h): fetching "RDX.$$$$" with `rdx -g`, keeping its copy in
// RdxHist, weighing rows and tag replacements.
#include "ReaderFile.h"
#include "ReaderTransfer.h"
#include "Variant.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace oxr {

class TdmGlobal;

inline constexpr char kReaderReceiveFile[] = "RDX.$$$$";

// Starts the reader manager with the given arguments and waits; empty: the
// real one (ReaderManagerPath, errors.dat in ReaderManagerDataFolder).
using TRunReader = std::function<TReaderManagerResult(const QStringList& arguments)>;

// "-g", the absolute path of "RDX.$$$$" in folder, "/nw".
QStringList ReceiveArguments(const QString& folder);

// Asks whether the reader is connected, deletes the old "RDX.$$$$", runs
// `rdx -g` and copies what it wrote to RdxHist. False (message shown, or the
// user said No) means nothing may be imported. With fileOnly nothing is run
// and the existing file is used; its absence is reported too.
bool ReceiveReaderFile(const QString& folder, bool fileOnly, const TRunReader& runReader);

// Writes the weighing of animalNo at when: updates the row of that animal and
// time (the last reading wins), else inserts one. Throws FbError.
// Returns true when a row was inserted or changed.
bool WriteWeighing(TdmGlobal& dm, int animalNo, const QDateTime& when, int weight, const QString& remark);

// Writes lines (each followed by CR LF) to path through a temporary file.
bool WriteTextFile(const QString& path, const QStringList& lines);

// A reading's old tag replaced by the tag read. The two imports check the same
// things in their own order and on their own establishment column; each
// refusal is a warning and false. On success the animal carries the new tag
// and TAG_REPL records the change; a failed write throws FbError.
struct TTagReplacement {
    QString oldTag;  // as read: trimmed, cut to 9, padded to 8
    QString newTag;
    QString estabColumn;  // "ESTAB_EDI" (registrations) or "ESTAB_CDE" (registers)
    Variant estab;
    bool newTagFirst = false;  // registrations check the new tag before the old
};
// `usedOldTag` receives the old tag as checked.
bool ReplaceReaderTag(TdmGlobal& dm, const TTagReplacement& r, QString* usedOldTag = nullptr);

}  // namespace oxr
