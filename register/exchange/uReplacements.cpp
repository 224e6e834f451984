/*
 * Reports tag replacements that have not been uploaded yet. BuildRplQuery reads the TAG_REPL rows
 * that have no UP_LOAD_RUN, sorted by keeper, and SendReplacements hands them to sendKeeper one
 * keeper at a time. For each keeper, one transaction on SQLMain creates an upload run row and
 * writes an export file with an "H" header, one "R" line per replacement and a "Q" count line. It
 * also stamps each replacement row with that run, uploads the file and commits. A failed upload,
 * failed commit or exception rolls back and deletes the file, and every keeper's result ends with
 * one warning.
 */
#include "uReplacements.h"

#include "Dialogs.h"
#include "TTransaction.h"
#include "dGlobal.h"
#include "uGlobFunc.h"
#include "uUpload.h"

namespace oxr {

using namespace upload_detail;

namespace {

// SendReplacements shows one of these three warnings per keeper: kNotified after a commit,
// kNotCreated when a row could not be marked or the file could not be saved, and kNotUploaded
// otherwise.
const QString kNotified = QStringLiteral(
    "Some tag replacements were not notified to Velmora!\r\nThis have been rectified.\r\nHowever, please be "
    "patient and wait for Velmora to confirm reception before you run this function again.\r\nThis is to "
    "prevent that Velmora register the replaced tags as new animals.");
const QString kNotCreated = QStringLiteral(
    "Some tag replacements were not notified to Velmora!\r\nAn attempt to rectify this have failed. The "
    "export "
    "file(s) was/were not created!\r\nDO NOT RUN THIS FUNCTION AGAIN BEFORE THE PROBLEM WAS "
    "RESOLVED!\r\nThis "
    "is to prevent that Velmora register the replaced tags as new animals.");
const QString kNotUploaded = QStringLiteral(
    "Some tag replacements were not notified to Velmora!\r\nAn attempt to rectify this have failed. The "
    "export "
    "file(s) was/were not uploaded!\r\nDO NOT RUN THIS FUNCTION AGAIN BEFORE THE PROBLEM WAS "
    "RESOLVED!\r\nThis "
    "is to prevent that Velmora register the replaced tags as new animals.");

// The herd of the keeper's first pending replacement; "NULL" when the static
// database has none, as the generic lookup answers.
QString herdOf(TdmGlobal& dm, const TPendingReplacement& r) {
    const Variant herd =
        dm.GET_REC(QStringLiteral("LIT_HERD"), Variant::List({"ESTAB_CDE", "SB_CDE", "LSKEEP_KEY"}),
                   Variant::List({r.ESTAB_CDE, r.SB_CDE, r.LSKEEP_KEY}), QStringLiteral("HERD_ID"), 1);
    return herd.toString();
}

// Sent means committed. NotCreated means a row could not be marked or the file not saved.
// NotUploaded means the transaction did not begin, the upload or commit failed, or something
// threw. RunRowFailed means no run row was made, and it stops the remaining keepers.
enum class KeeperOutcome { Sent, NotCreated, NotUploaded, RunRowFailed };

KeeperOutcome sendKeeper(const TUploadContext& ctx, const TContactValues& addr, const QString& key,
                         const std::vector<TPendingReplacement>& pending, const QString& keeper) {
    TdmGlobal& dm = ctx.dm;
    // Requires `keeper` to occur in `pending`, which SendReplacements guarantees; the herd of that
    // first row goes into the header of the whole file.
    const auto first = std::find_if(pending.begin(), pending.end(),
                                    [&](const TPendingReplacement& r) { return r.LSKEEP_KEY == keeper; });
    const QString herd = herdOf(dm, *first);
    TTransaction transaction(dm.SQLMain);
    // When the transaction cannot begin, nothing is written and the keeper counts as not uploaded.
    if (!transaction.Begin(true)) return KeeperOutcome::NotUploaded;
    QStringList files;
    try {
        const int run = InsertUploadRun(dm);
        // Run 0 means no run row was made; the file name is built from the run, so no file can be
        // made.
        if (run == 0) return KeeperOutcome::RunRowFailed;
        const QString name = ExportFileName(key, QString::number(run) + QStringLiteral(".OXM"));
        TExportFile f;
        f.Line({Quote(QStringLiteral("H")), Quote(addr.NAME), Quote(addr.Phone()), Quote(addr.E_MAIL),
                Quote(key), Ddmmyyyy(Date()), Quote(herd), Quote(QStringLiteral("OXM"))});
        bool postSucc = true;
        for (const TPendingReplacement& r : pending) {
            if (r.LSKEEP_KEY != keeper) continue;
            f.Line({Quote(QStringLiteral("R")), Quote(r.OLD_TAG), r.NEW_TAG, Ddmmyyyy(r.REPL_DATE),
                    r.ANIMAL_TYPE, r.PRODTN_TYPE, r.ANML_BREED, r.ANML_CLASS});
            // The row written, by its key: an earlier replacement of the same
            // animal keeps the run that reported it.
            postSucc = dm.UPD_REC(QStringLiteral("TAG_REPL"), QStringLiteral("UP_LOAD_RUN"), run,
                                  QStringLiteral("OLD_TAG"), r.OLD_TAG, 0) &&
                       dm.LastRowsAffected() == 1;
            // Exactly one row must change; zero or several stop the loop, and the keeper ends as
            // NotCreated.
            if (!postSucc) break;
        }
        // The count is taken before the "Q" line is added: a keeper with three replacements gives
        // the H line plus three R lines, so the line is "Q",4.
        f.Line({Quote(QStringLiteral("Q")), QString::number(f.Lines())});
        // A failed mark returns before Save, so no file for this run reaches the disk.
        if (!postSucc) return KeeperOutcome::NotCreated;
        const QString error = f.Save(name);
        if (!error.isEmpty()) {
            Dialogs().Warning(QStringLiteral("The file ") + name + QStringLiteral(" could not be written: ") +
                              error);
            return KeeperOutcome::NotCreated;
        }
        files << name;
        // Only a successful upload records the method and commits; a failed copy or commit falls
        // through to the rollback below.
        if (CopyToFtp(ctx.progress, ctx.IdFTP1, files)) {
            SetUploadMethod(dm, run, files);
            if (transaction.Commit()) return KeeperOutcome::Sent;
        }
    } catch (const std::exception&) {}
    transaction.Rollback();
    // Removes the saved file, so that no export remains for a run that was rolled back.
    DeleteFiles(files);
    return KeeperOutcome::NotUploaded;
}

}  // namespace

// The inner joins drop replacements whose ANIMAL or ANML_CLASS row is missing; sorting by keeper,
// then OLD_TAG, gives each file its line order.
std::vector<TPendingReplacement> BuildRplQuery(TdmGlobal& dm) {
    TSQLQuery q(QStringLiteral("SQLDataSet1"), &dm.SQLMain);
    q.SQL << QStringLiteral("SELECT ") << QStringLiteral("  TAG_REPL.OLD_TAG, ")
          << QStringLiteral("  TAG_REPL.NEW_TAG, ") << QStringLiteral("  ANIMAL.LSKEEP_KEY, ")
          << QStringLiteral("  ANIMAL.ESTAB_CDE, ") << QStringLiteral("  ANIMAL.SB_CDE, ")
          << QStringLiteral("  TAG_REPL.REPL_DATE, ") << QStringLiteral("  TAG_REPL.ANIMAL_NO, ")
          << QStringLiteral("  ANIMAL.ANIMAL_TYPE, ") << QStringLiteral("  ANIMAL.PRODTN_TYPE, ")
          << QStringLiteral("  ANIMAL.ANML_BREED, ") << QStringLiteral("  ANML_CLASS.ANML_CLASS ")
          << QStringLiteral("FROM ") << QStringLiteral("  TAG_REPL ")
          << QStringLiteral("  INNER JOIN ANIMAL ON (TAG_REPL.ANIMAL_NO = ANIMAL.ANIMAL_NO) ")
          << QStringLiteral("  INNER JOIN ANML_CLASS ON (ANIMAL.ANIMAL_CLASS = ANML_CLASS.CLASS_NO) ")
          << QStringLiteral("WHERE ")
          << QStringLiteral("  (TAG_REPL.UP_LOAD_RUN IS NULL) ORDER BY ANIMAL.LSKEEP_KEY, TAG_REPL.OLD_TAG");
    q.Open();
    std::vector<TPendingReplacement> rows;
    for (; !q.Eof(); q.Next()) {
        TPendingReplacement r;
        r.OLD_TAG = q.Field(0).toString();
        r.NEW_TAG = q.Field(1).toString();
        r.LSKEEP_KEY = q.Field(2).toString();
        r.ESTAB_CDE = q.Field(3).toString();
        r.SB_CDE = q.Field(4).toString();
        // A null replacement date leaves REPL_DATE as a default, invalid QDate.
        if (!q.Field(5).isNull()) r.REPL_DATE = q.Field(5).toDate();
        r.ANIMAL_NO = static_cast<int>(q.Field(6).toInt());
        r.ANIMAL_TYPE = q.Field(7).toString();
        r.PRODTN_TYPE = q.Field(8).toString();
        r.ANML_BREED = q.Field(9).toString();
        r.ANML_CLASS = q.Field(10).toString();
        rows.push_back(std::move(r));
    }
    return rows;
}

void SendReplacements(const TUploadContext& ctx, const TContactValues& Addr, const QString& OXRKEY,
                      const std::vector<TPendingReplacement>& pending) {
    QStringList keepers;
    // Collects each keeper once, in order of first appearance; with the query's sort this is also
    // keeper order.
    for (const TPendingReplacement& r : pending)
        if (!keepers.contains(r.LSKEEP_KEY)) keepers << r.LSKEEP_KEY;
    for (const QString& keeper : std::as_const(keepers)) {
        KeeperOutcome outcome = KeeperOutcome::NotUploaded;
        // If sendKeeper throws, the keeper is reported with the default NotUploaded.
        try {
            outcome = sendKeeper(ctx, Addr, OXRKEY, pending, keeper);
        } catch (const std::exception&) {}
        switch (outcome) {
            case KeeperOutcome::Sent:
                Dialogs().Warning(kNotified);
                break;
            case KeeperOutcome::NotCreated:
                Dialogs().Warning(kNotCreated);
                break;
            case KeeperOutcome::NotUploaded:
                Dialogs().Warning(kNotUploaded);
                break;
            // A missing run row ends the whole send, so later keepers are not tried, even though
            // the user sees the same message as for NotUploaded.
            case KeeperOutcome::RunRowFailed:
                Dialogs().Warning(kNotUploaded);
                return;
        }
    }
}

}  // namespace oxr
