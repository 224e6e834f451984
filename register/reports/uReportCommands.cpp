/*
 * The report commands of the menu first check that the LSKEEP table has a row, then ask for their
 * inputs: a herd selection through the hooks, or a tag through an input dialog. They build a
 * report request and hand a TRvSystem carrying it to the RunReport hook. When the movement history
 * of a tag is empty, the command reads the tag's newest animal row to say why, and may set that
 * animal active again. The tag replacement history is written as a fixed-width text file and
 * opened through OpenTextFile. Each command catches FbError and ends silently.
 */
#include "uReportCommands.h"

#include "Dialogs.h"
#include "FbDatabase.h"
#include "dGlobal.h"
#include "uGlobFunc.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace oxr {

namespace {

const QString kNoKeeper = QStringLiteral("First please link at least one valid Livestock Keeper!");

// Reuses shared query 1 and closes it first so the new SQL replaces any open result. Returns true
// when the SQL yields at least one row.
bool HasKeeper(TdmGlobal& dm, const QString& sql) {
    TSQLQuery& q = dm.QueryN(1);
    q.Close();
    q.SQL = QStringList{sql};
    q.Open();
    return !q.IsEmpty();
}

// Delivers without preparing, so a report with no rows is still shown. Nothing happens when no
// RunReport hook is set.
void Run(TdmGlobal& dm, const TReportHooks& hooks, TReportRequest request) {
    TRvSystem rv(dm);
    rv.Request = std::move(request);
    if (hooks.RunReport) hooks.RunReport(rv);
}

// Runs a report that has rows to show; false, with nothing shown, when it has
// none. A report that cannot be read goes to the delivery, which says why.
bool RunWithRows(TdmGlobal& dm, const TReportHooks& hooks, TReportRequest request) {
    TRvSystem rv(dm);
    rv.Request = std::move(request);
    // A failed Prepare still goes on to delivery. Only a successful prepare with zero rows returns
    // false.
    if (rv.Prepare() && rv.RowCount() == 0) return false;
    if (hooks.RunReport) hooks.RunReport(rv);
    return true;
}

}  // namespace

void AnimalSummaryClick(TdmGlobal& dm, const TReportHooks& hooks) {
    try {
        if (!HasKeeper(dm, QStringLiteral("SELECT * FROM LSKEEP"))) {
            Dialogs().Warning(kNoKeeper);
            return;
        }
        // Mode 4 asks for an establishment only. Without a SelectHerd hook the command ends as if
        // the user had cancelled.
        const std::optional<TReportSelection> sel = hooks.SelectHerd ? hooks.SelectHerd(4) : std::nullopt;
        if (!sel) return;
        Run(dm, hooks, TAnimalSummaryReport{*sel});
    } catch (const FbError&) {
        // The command ends without a report, as when nothing was chosen.
    }
}

void MovementHistoryClick(TdmGlobal& dm, const TReportHooks& hooks) {
    try {
        if (!HasKeeper(dm, QStringLiteral("SELECT LSKEEP_EDI FROM LSKEEP"))) {
            Dialogs().Warning(kNoKeeper);
            return;
        }
        const std::optional<TReportSelection> sel = hooks.SelectHerd ? hooks.SelectHerd(5) : std::nullopt;
        if (!sel) return;
        // The false result is ignored, so an empty register summary shows nothing and gives no
        // message.
        RunWithRows(dm, hooks, TRegisterSummaryReport{*sel});
    } catch (const FbError&) {}
}

void AnimalMovementHistoryClick(TdmGlobal& dm, const TReportHooks& hooks) {
    QString tag;
    if (!Dialogs().InputQuery(QStringLiteral("Tag number"), QStringLiteral("for the animal"), tag)) return;
    tag = tag.trimmed();
    // Tags of up to 7 characters are padded with leading zeros to 8, e.g. "1234567" becomes
    // "01234567"; longer tags are kept as typed.
    if (tag.size() <= 7) tag = tag.rightJustified(8, QLatin1Char('0'));
    if (!CheckCheckDigit(dm, tag)) return;
    try {
        const ResultSet newest =
            dm.SQLMain.Exec(QStringLiteral("SELECT FIRST 1 ANIMAL_NO FROM ANIMAL \nWHERE \n  ANIMAL.TAG_NO = "
                                           ":TAG_NO ORDER BY ANIMAL_NO + 0 DESC"),
                            {{QStringLiteral("TAG_NO"), tag}});
        // The newest ANIMAL_NO for the tag, or 0 when no animal row has it. The explanations below
        // read only this row.
        const qint64 animalNo = newest.rows.empty() ? 0 : newest.rows.at(0).at(0).toInt();

        // A history with rows is shown and ends the command. Everything after this explains an
        // empty history.
        if (RunWithRows(dm, hooks, TMovementHistoryReport{tag})) return;
        const ResultSet a =
            dm.SQLMain.Exec(QStringLiteral("SELECT \n  ANIMAL_STAT, ANIMAL_ACTIVE, ESTAB_CDE \nFROM \n"
                                           "  ANIMAL \nWHERE \n  (ANIMAL.ANIMAL_NO = :ANIMAL_NO) "),
                            {{QStringLiteral("ANIMAL_NO"), animalNo}});
        if (a.rows.empty()) {
            Dialogs().Warning(QStringLiteral("Animal ") + tag +
                              QStringLiteral(" was never present in the OXR database!"));
            return;
        }
        const auto& row = a.rows.at(0);
        // ANIMAL_STAT "T" means the tag was issued but never applied, so there is nothing to move.
        if (row.at(0).toString() == QLatin1String("T")) {
            Dialogs().Warning(
                QStringLiteral("Tag ") + tag +
                QStringLiteral(" is registered but not applied to an animal in the OXR database!"));
            return;
        }
        const Variant estabName =
            dm.GET_REC(QStringLiteral("LIT_ESTAB"), Variant(QStringLiteral("ESTAB_CDE")), row.at(2),
                       Variant(QStringLiteral("ESTAB_NAME")), 1);
        const QString estab = estabName.toString().trimmed();
        // An active animal with no movements is consistent, so it only gets a warning.
        if (row.at(1).toString() == QLatin1String("A")) {
            Dialogs().Warning(QStringLiteral("Animal ") + tag + QStringLiteral(" is active on ") + estab +
                              QStringLiteral(" but was never moved in the OXR database!"));
            return;
        }
        // Only a repair that reached the row is reported as one.
        if (dm.UPD_REC(QStringLiteral("ANIMAL"), Variant(QStringLiteral("ANIMAL_ACTIVE")),
                       Variant(QStringLiteral("A")), Variant(QStringLiteral("ANIMAL_NO")), Variant(animalNo),
                       0) &&
            dm.LastRowsAffected() > 0) {
            Dialogs().Warning(QStringLiteral("Inconsistent data detected and fixed!\r\nAnimal ") + tag +
                              QStringLiteral(" is now again active on ") + estab +
                              QStringLiteral("\r\nThis animal was never moved in the OXR database!"));
        }
    } catch (const FbError&) {}
}

void bbrMenuTagReplHist(TdmGlobal& dm, const TReportHooks& hooks, const QString& folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("tag_replacement_history.txt"));
    // The old file is removed first, so its existence at the end means this run wrote it. When
    // there are no rows or a read fails, the user is told nothing was found.
    QFile::remove(path);
    try {
        TSQLQuery& q = dm.QueryN(1);
        q.Close();
        q.SQL = QStringList{
            "SELECT TAG_REPL.OLD_TAG, TAG_REPL.NEW_TAG, TAG_REPL.REPL_DATE, UP_LOAD_RUN.UPD_DATE, "
            "UP_LOAD_RUN.METHOD ",
            "FROM TAG_REPL LEFT OUTER JOIN UP_LOAD_RUN ON (TAG_REPL.UP_LOAD_RUN = UP_LOAD_RUN.RUN) ",
            "ORDER BY TAG_REPL.OLD_TAG, TAG_REPL.NEW_TAG "};
        q.Open();
        if (!q.IsEmpty()) {
            auto date = [](const Variant& v) {
                return v.isNull() ? QString() : v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
            };
            QString text = QStringLiteral("Old Tag     New tag     Replaced on  Notified on\r\n");
            // Each row prints the tags padded to 9 and the dates padded to 10 as dd/MM/yyyy. A
            // missing notification date prints "***".
            for (q.First(); !q.Eof(); q.Next()) {
                text += q.Field(0).toString().leftJustified(9) + QStringLiteral("   ") +
                        q.Field(1).toString().leftJustified(9) + QStringLiteral("   ") +
                        date(q.Field(2)).leftJustified(10);
                text += q.Field(3).isNull() ? QStringLiteral("   ***")
                                            : QStringLiteral("   ") + date(q.Field(3)).leftJustified(10);
                text += QStringLiteral("\r\n");
            }
            QSaveFile f(path);
            // QSaveFile replaces the file only on commit, so a failed write leaves no partial
            // file. The early return also skips opening it.
            if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit()) {
                Dialogs().Error(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") +
                                f.errorString());
                return;
            }
        }
    } catch (const FbError&) {}
    if (QFile::exists(path)) {
        if (hooks.OpenTextFile) hooks.OpenTextFile(path);
    } else {
        Dialogs().Warning(QStringLiteral("No Tag replacement history found!"));
    }
}

}  // namespace oxr
