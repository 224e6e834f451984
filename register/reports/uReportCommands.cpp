#include "uReportCommands.h"

#include "Dialogs.h"
#include "FbDatabase.h"
#include "dGlobal.h"
#include "uGlobFunc.h"
#include "uSQLStateMents.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace oxr {

namespace {

const QString kNoKeeper = QStringLiteral("First please link at least one valid Livestock Keeper!");

bool HasKeeper(TdmGlobal& dm, const QString& sql) {
    TSQLQuery& q = dm.QueryN(1);
    q.Close();
    q.SQL = QStringList{sql};
    q.Open();
    return !q.IsEmpty();
}

void Run(TdmGlobal& dm, const TReportHooks& hooks, int reportToPrint, const TReportSelection& sel) {
    TRvSystem rv(dm);
    rv.ReportToPrint = reportToPrint;
    rv.Selection = sel;
    if (hooks.RunReport) hooks.RunReport(rv);
}

}  // namespace

QStringList RegisterSummaryStatement(const QList<int>& herdEdis) {
    QStringList herds;
    for (int e : herdEdis) herds << QString::number(e);
    if (herds.isEmpty()) herds << QStringLiteral("NULL");  // lists nothing
    // DEP_DATE holds a time of day as well: the period ends before the day
    // after its last day.
    return {"SELECT ",
            "  REGISTER.REGISTER_TYPE, ",
            "  REGISTER.HERD_EDI, ",
            "  REGISTER.DEP_DATE, ",
            "  REGISTER.PERMIT_NO, REGISTER.REF_HERD_ID, ",
            "  COUNT(ANIMAL_TRN.ANIMAL_NO) AS QTY, ",
            "  REGISTER.REF_ESTAB_CDE ",
            "FROM ",
            "  REGISTER ",
            "  INNER JOIN ANIMAL_TRN ON (REGISTER.REGISTER_TYPE = ANIMAL_TRN.REGISTER_TYPE) ",
            "  AND (REGISTER.REGISTER_NO = ANIMAL_TRN.REGISTER_NO) ",
            "WHERE ",
            "   (REGISTER.DEP_DATE >=  :FROM_DATE) AND ",
            "   (REGISTER.DEP_DATE <  :TO_DATE) AND ",
            "   (REGISTER.HERD_EDI IN (" + herds.join(QStringLiteral(", ")) + ")) ",
            "GROUP BY ",
            "  REGISTER.REGISTER_TYPE, ",
            "  REGISTER.HERD_EDI, ",
            "  REGISTER.DEP_DATE, ",
            "  REGISTER.PERMIT_NO, ",
            "  REGISTER.REF_ESTAB_CDE, REGISTER.REF_HERD_ID ",
            "ORDER BY ",
            "  REGISTER.REGISTER_TYPE, ",
            "  REGISTER.HERD_EDI, ",
            "  REGISTER.DEP_DATE, ",
            "  REGISTER.PERMIT_NO "};
}

void AnimalSummaryClick(TdmGlobal& dm, const TReportHooks& hooks) {
    try {
        if (!HasKeeper(dm, QStringLiteral("SELECT * FROM LSKEEP"))) {
            Dialogs().Warning(kNoKeeper);
            return;
        }
        const std::optional<TReportSelection> sel = hooks.SelectHerd ? hooks.SelectHerd(4) : std::nullopt;
        if (!sel) return;
        TSQLQuery& q = dm.QueryN(5);
        q.Close();
        BuildSQLStatements(q.SQL, SqlStatement::Sum_Animals, 1);
        q.SetParam(QStringLiteral("ESTAB_EDI"), sel->Convert_SIU);
        q.Open();
        Run(dm, hooks, 6, *sel);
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
        QList<int> herds;
        const ResultSet r = dm.SQLLookup.Exec(
            QStringLiteral("SELECT DISTINCT LIT_HERD.HERD_EDI FROM LIT_HERD "
                           "INNER JOIN LIT_ESTAB ON (LIT_HERD.ESTAB_CDE = LIT_ESTAB.ESTAB_CDE) "
                           "WHERE (LIT_ESTAB.ESTAB_EDI = :ESTAB_EDI) AND (LIT_HERD.HERD_EDI IS NOT NULL)"),
            {{QStringLiteral("ESTAB_EDI"), sel->Convert_SIU}});
        for (const auto& row : r.rows) herds << static_cast<int>(row.at(0).toInt());
        TSQLQuery& q = dm.QueryN(1);
        q.Close();
        q.SQL = RegisterSummaryStatement(herds);
        q.SetParam(QStringLiteral("FROM_DATE"), DB_Date(sel->From_Date));
        q.SetParam(QStringLiteral("TO_DATE"), DB_Date(sel->To_Date.addDays(1)));
        q.Open();
        if (q.IsEmpty()) return;
        Run(dm, hooks, 7, *sel);
    } catch (const FbError&) {}
}

void AnimalMovementHistoryClick(TdmGlobal& dm, const TReportHooks& hooks) {
    QString tag;
    if (!Dialogs().InputQuery(QStringLiteral("Tag number"), QStringLiteral("for the animal"), tag)) return;
    tag = tag.trimmed();
    if (tag.size() <= 7) tag = tag.rightJustified(8, QLatin1Char('0'));
    if (!CheckCheckDigit(dm, tag)) return;
    try {
        const ResultSet newest =
            dm.SQLMain.Exec(QStringLiteral("SELECT FIRST 1 ANIMAL_NO FROM ANIMAL \nWHERE \n  ANIMAL.TAG_NO = "
                                           ":TAG_NO ORDER BY ANIMAL_NO + 0 DESC"),
                            {{QStringLiteral("TAG_NO"), tag}});
        const qint64 animalNo = newest.rows.empty() ? 0 : newest.rows.at(0).at(0).toInt();

        TSQLQuery& q = dm.QueryN(1);
        q.Close();
        q.SQL = QStringList{"SELECT ",
                            "  ANIMAL.TAG_NO, ANIMAL_TRN.REGISTER_TYPE, ",
                            "  ANIMAL_TRN.TRN_SEQ, ",
                            "  REGISTER.PERMIT_NO, ",
                            "  REGISTER.DEP_DATE, ",
                            "  REGISTER.REF_HERD_ID, ",
                            "  REGISTER.REF_ESTAB_CDE, ",
                            "  REGISTER.REF_ESTAB_TYPE, ",
                            "  REGISTER.HERD_ID, ",
                            "  ANIMAL.ANIMAL_ACTIVE ",
                            "FROM ",
                            "  ANIMAL ",
                            "  INNER JOIN ANIMAL_TRN ON (ANIMAL.ANIMAL_NO = ANIMAL_TRN.ANIMAL_NO) ",
                            "  INNER JOIN REGISTER ON (ANIMAL_TRN.REGISTER_NO = REGISTER.REGISTER_NO) ",
                            "WHERE ",
                            "  (ANIMAL.TAG_NO = :TAG_NO) ",
                            "ORDER BY ",
                            "  ANIMAL_TRN.TRN_SEQ DESC "};
        q.SetParam(QStringLiteral("TAG_NO"), tag);
        q.Open();
        if (!q.IsEmpty()) {
            Run(dm, hooks, 8, {});
            return;
        }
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
            for (q.First(); !q.Eof(); q.Next()) {
                text += q.Field(0).toString().leftJustified(9) + QStringLiteral("   ") +
                        q.Field(1).toString().leftJustified(9) + QStringLiteral("   ") +
                        date(q.Field(2)).leftJustified(10);
                text += q.Field(3).isNull() ? QStringLiteral("   ***")
                                            : QStringLiteral("   ") + date(q.Field(3)).leftJustified(10);
                text += QStringLiteral("\r\n");
            }
            QSaveFile f(path);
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
