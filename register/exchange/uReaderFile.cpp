/*
 * Carries out the steps that every reader import shares apart from parsing. ReceiveArguments
 * builds the `-g` command line, and ReceiveReaderFile hands it to the injected runner or to the
 * reader manager, leaving a fresh RDX.$$$$ and a timestamped copy in RdxHist. WriteWeighing
 * upserts one RFID_TRN row and tells a real change from a repeated reading. WriteTextFile writes a
 * CR LF text file through a temporary file. ReplaceReaderTag runs the tag replacement checks
 * before TAnimalStore records the change. Refusals are shown through Dialogs and returned as
 * false; database failures are not caught here.
 */
#include "uReaderFile.h"

#include "AnimalStore.h"
#include "Dialogs.h"
#include "TSQLQuery.h"
#include "dGlobal.h"
#include "uGlobFunc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace oxr {

QStringList ReceiveArguments(const QString& folder) {
    // The folder is made absolute first, so the reader gets a full path even when the import was
    // given a relative folder.
    const QDir dir(QDir(folder).absolutePath());
    return {QStringLiteral("-g"), dir.absoluteFilePath(QString::fromLatin1(kReaderReceiveFile)),
            QStringLiteral("/nw")};
}

bool ReceiveReaderFile(const QString& folder, bool fileOnly, const TRunReader& runReader) {
    const QDir dir(QDir(folder).absolutePath());
    const QString path = dir.absoluteFilePath(QString::fromLatin1(kReaderReceiveFile));
    if (fileOnly) {
        // With fileOnly an existing file is used as it stands: no question is asked, nothing is
        // deleted and no history copy is made.
        if (QFile::exists(path)) return true;
        Dialogs().Warning(QStringLiteral("The reader file %1 does not exist!").arg(path));
        return false;
    }
    if (!Dialogs().Confirm(QStringLiteral("Is the RDX 3000 reader connected?"))) return false;
    // Deleting the old file first means that its presence after the run proves this run wrote it;
    // if it cannot be deleted the import stops rather than risk reading stale captures.
    if (QFile::exists(path) && !QFile::remove(path)) {
        Dialogs().Warning(QStringLiteral("The old reader file %1 could not be deleted!").arg(path));
        return false;
    }
    const QDateTime started = Now();
    const TReaderManagerResult r = runReader ? runReader(ReceiveArguments(folder))
                                             : RunReaderManager(ReaderManagerPath(), ReceiveArguments(folder),
                                                                ReaderManagerDataFolder());
    if (!r.ok) {
        Dialogs().Warning(r.error);
        return false;
    }
    // A successful run that wrote no file counts as a failure of its own, with a separate message.
    if (!QFile::exists(path)) {
        Dialogs().Warning(QStringLiteral("No data was received from the RDX 3000 reader!"));
        return false;
    }
    // The history copy is a convenience: a failure to make it stops nothing.
    if (dir.mkpath(QStringLiteral("RdxHist"))) {
        // The copy is named after the time the receive started, to the second (yyyyMMddHHmmss); a
        // second receive in the same second keeps the first copy, because an existing copy is
        // never overwritten.
        const QString copy = dir.absoluteFilePath(QStringLiteral("RdxHist/") +
                                                  started.toString(QStringLiteral("yyyyMMddHHmmss")) +
                                                  QStringLiteral(".$$$$"));
        if (!QFile::exists(copy)) QFile::copy(path, copy);
    }
    return true;
}

bool WriteWeighing(TdmGlobal& dm, int animalNo, const QDateTime& when, int weight, const QString& remark) {
    // One statement per reading; the old values tell a new or changed row from
    // a reading imported before.
    TSQLQuery q(QStringLiteral("Weighing"), &dm.SQLMain);
    q.SQL = QStringList{QStringLiteral(
        "UPDATE OR INSERT INTO RFID_TRN (ANML_NO, READ_DATE, WGHT, REMARK) VALUES (:N, :D, :W, :R) "
        "MATCHING (ANML_NO, READ_DATE) RETURNING OLD.ANML_NO, OLD.WGHT, OLD.REMARK")};
    q.SetParam(QStringLiteral("N"), animalNo);
    q.SetParam(QStringLiteral("D"), DB_DateTime(when));
    q.SetParam(QStringLiteral("W"), weight);
    q.SetParam(QStringLiteral("R"), remark);
    q.Open();
    // An insert returns null OLD values, and an empty result has nothing to compare, so both count
    // as a new row.
    if (q.IsEmpty() || q.Field(0).isNull()) return true;
    // An update counts only if weight or remark differs: re-importing a reading of 350 with the
    // same remark returns false, while 351 returns true. The weight is compared as a double
    // against the int.
    return !(q.Field(1).toDouble() == weight && q.Field(2).toString() == remark);
}

bool WriteTextFile(const QString& path, const QStringList& lines) {
    // The temporary file lives beside the target, so the rename stays within one folder and the
    // target is never left half written.
    const QString tmp = path + QStringLiteral(".tmp");
    {
        QFile f(tmp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        QByteArray data;
        // toLatin1 turns characters outside Latin-1 into '?'; lines {"a","b"} become "a\r\nb\r\na"
        // without the trailing "a", that is "a\r\nb\r\n".
        for (const QString& l : lines) data += l.toLatin1() + "\r\n";
        if (f.write(data) != data.size() || !f.flush()) {
            f.close();
            QFile::remove(tmp);
            return false;
        }
    }
    // The inner block has already destroyed the QFile, which closes the temporary before it is
    // renamed.
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(tmp);
        return false;
    }
    return true;
}

bool ReplaceReaderTag(TdmGlobal& dm, const TTagReplacement& r, QString* usedOldTag) {
    // Normalising the old tag: " 12345 " becomes "00012345", and anything longer than 9 characters
    // is cut to its first 9. A blank old tag returns false with no warning.
    QString oldTag = r.oldTag.trimmed().left(9);
    if (oldTag.isEmpty()) return false;
    if (oldTag.size() < 8) oldTag = oldTag.rightJustified(8, u'0');
    if (usedOldTag) *usedOldTag = oldTag;
    // Fails silently when the check digit test rejects the tag, or when the old and new tags are
    // the same.
    if (!CheckCheckDigit(dm, oldTag) || oldTag == r.newTag) return false;
    if (usedOldTag) *usedOldTag = oldTag;  // as the check digit test may have rewritten it
    FbDatabase& db = dm.SQLMain;
    auto newTagExists = [&] {
        if (db.Exec(QStringLiteral("SELECT ANIMAL_NO FROM ANIMAL WHERE TAG_NO = :T AND TAG_TYPE = 1"),
                    {{QStringLiteral("T"), r.newTag}})
                .rows.empty())
            return false;
        Dialogs().Warning(QStringLiteral("Tag: ") + r.newTag +
                          QStringLiteral(" does exist! It can therefore not be a replacement for tag: ") +
                          oldTag);
        return true;
    };
    // Registrations check that the new tag is free before looking at the old one; registers
    // (newTagFirst false) check it only after the old animal has been found.
    if (r.newTagFirst && newTagExists()) return false;
    const ResultSet active =
        db.Exec(QStringLiteral("SELECT ANIMAL_NO FROM ANIMAL WHERE TAG_NO = :T AND ANIMAL_ACTIVE = 'A'"),
                {{QStringLiteral("T"), oldTag}});
    if (active.rows.empty()) {
        Dialogs().Warning(QStringLiteral("Animal: ") + oldTag +
                          QStringLiteral(" does not exist! Tag replacement not allowed!"));
        return false;
    }
    // When several active rows carry the old tag, the first row returned is the one that gets the
    // new tag.
    const int animalNo = static_cast<int>(active.rows[0][0].toInt());
    // Two rows of one tag would make every later lookup ambiguous.
    if (!r.newTagFirst && newTagExists()) return false;
    // Refuses if the new tag already appears on either side of TAG_REPL, or if the old tag was
    // already replaced once.
    if (!db.Exec(QStringLiteral(
                     "SELECT OLD_TAG FROM TAG_REPL WHERE OLD_TAG = :T OR NEW_TAG = :T OR OLD_TAG = :O"),
                 {{QStringLiteral("T"), r.newTag}, {QStringLiteral("O"), oldTag}})
             .rows.empty()) {
        Dialogs().Warning(QStringLiteral("The new tag: ") + r.newTag +
                          QStringLiteral(" was replaced previously. Tag replacement not allowed!"));
        return false;
    }
    // estabColumn is pasted into the SQL text, so it must be one of the column names the callers
    // pass; only the value is bound.
    if (db.Exec(QStringLiteral("SELECT ANIMAL_NO FROM ANIMAL WHERE TAG_NO = :TAG_NO AND ") + r.estabColumn +
                    QStringLiteral(" = :ESTB AND ANIMAL_ACTIVE = 'A' "),
                {{QStringLiteral("TAG_NO"), oldTag}, {QStringLiteral("ESTB"), r.estab}})
            .rows.empty()) {
        Dialogs().Warning(
            QStringLiteral("Animal: ") + oldTag +
            QStringLiteral(" is not active on this Establishment! Tag replacement not allowed!"));
        return false;
    }
    // Stamped with today's date, not with the time of the reading.
    TAnimalStore(dm).ReplaceTag(animalNo, oldTag, r.newTag, DB_Date(Date()));
    return true;
}

}  // namespace oxr
