#include "TagRanges.h"

#include "AnimalStore.h"
#include "TTransaction.h"
#include "dGlobal.h"
#include "uGlobFunc.h"

#include <QLocale>

namespace oxr {

namespace {

bool eightDigits(const QString& t) {
    if (t.size() != 8) return false;
    for (QChar c : t)
        if (!c.isDigit()) return false;
    return true;
}

}  // namespace

QString PadTag(const QString& typed) {
    QString t = typed.trimmed();
    if (t.isEmpty()) return t;
    while (t.size() < 8) t.prepend(QLatin1Char('0'));
    return t;
}

std::optional<TTagRange> TagRange(const QString& firstTag, const QString& lastTag) {
    const QString a = PadTag(firstTag), b = PadTag(lastTag);
    if (!eightDigits(a) || !eightDigits(b)) return std::nullopt;
    TTagRange r{StripCheckDigit(a), StripCheckDigit(b)};
    if (r.last < r.first) return std::nullopt;
    return r;
}

bool TagCountMatches(const QString& firstTag, const QString& lastTag, int number) {
    const std::optional<TTagRange> r = TagRange(firstTag, lastTag);
    return r && r->Count() == number;
}

QList<TTagRun> UnappliedTagRuns(TdmGlobal& dm) {
    // One pass reads every placeholder and whether its tag has another row;
    // the probe goes through the tag index, the pass itself is the same read
    // the list needs anyway.
    TSQLQuery q(QString(), &dm.SQLMain);
    q.SQL =
        QStringList{QStringLiteral("SELECT A.TAG_NO, CASE WHEN EXISTS (SELECT 1 FROM ANIMAL B "),
                    QStringLiteral("WHERE B.TAG_NO = A.TAG_NO AND B.TAG_TYPE = 1 AND B.ANIMAL_STAT <> 'T') "),
                    QStringLiteral("THEN 1 ELSE 0 END AS USED FROM ANIMAL A "),
                    QStringLiteral("WHERE A.ANIMAL_STAT = 'T' AND A.TAG_TYPE = 1 ORDER BY A.TAG_NO")};
    q.Open();
    QStringList used;
    QList<int> free;
    free.reserve(q.RecordCount());
    for (const std::vector<Variant>& row : q.Rows().rows) {
        const QString tag = row[0].toString().trimmed();
        if (row[1].toInt() != 0)
            used << tag;
        else
            free << StripCheckDigit(tag);
    }
    q.Close();

    if (!used.isEmpty()) {
        TTransaction t(dm.SQLMain);
        if (t.Begin(true)) {
            TSQLQuery d(QString(), &dm.SQLMain);
            d.SQL = QStringList{QStringLiteral(
                "DELETE FROM ANIMAL WHERE TAG_NO = :TAG_NO AND ANIMAL_STAT = 'T' AND TAG_TYPE = 1")};
            try {
                for (const QString& tag : used) {
                    d.SetParam(QStringLiteral("TAG_NO"), tag);
                    d.ExecSQL();
                }
                t.Commit();
            } catch (const FbError&) {
                // The list stays right without the clean-up; the next build tries again.
                t.Rollback();
            }
        }
    }

    // Runs of consecutive sequence numbers; a tag that is no seven-digit
    // number with a check digit has no place in a run and is left out.
    QList<TTagRun> runs;
    int from = -1, to = -1;
    auto close = [&] {
        if (from >= 0) runs << TTagRun{GenCheckDigit(from), GenCheckDigit(to)};
    };
    for (int n : free) {
        if (n < 0 || n > 9999999) continue;
        if (from >= 0 && (n == to || n == to + 1)) {
            to = n;
            continue;
        }
        close();
        from = to = n;
    }
    close();
    return runs;
}

TRegisterTags RegisterTags(TdmGlobal& dm, const TTagRange& range, QString* takenTag) {
    TSQLQuery q(QString(), &dm.SQLMain);
    q.SQL = QStringList{QStringLiteral("SELECT COUNT(*) FROM ANIMAL "),
                        QStringLiteral("WHERE SUBSTRING(TAG_NO FROM 1 FOR 7) BETWEEN :LO AND :HI")};
    q.SetParam(QStringLiteral("LO"), GenCheckDigit(range.first).left(7));
    q.SetParam(QStringLiteral("HI"), GenCheckDigit(range.last).left(7));
    q.Open();
    if (q.Field(0).toInt() > 0) return TRegisterTags::Overlap;
    q.Close();

    // Each registered tag is a placeholder row until the tag is applied. The
    // check above sees committed rows only: a tag another workstation is
    // registering at this moment is refused by the placeholder index
    // (IDX_ANIMAL_PLACEHOLDER), and this range's rows written so far go again.
    TAnimalStore store(dm);
    dm.SQLMain.Exec(QStringLiteral("SAVEPOINT REGISTER_TAGS"));
    for (int n = range.first; n <= range.last; ++n) {
        const QString tag = GenCheckDigit(n);
        try {
            if (store.InsertAnimal({{QStringLiteral("TAG_NO"), tag},
                                    {QStringLiteral("ANIMAL_STAT"), QStringLiteral("T")},
                                    {QStringLiteral("ANIMAL_TYPE"), 1},
                                    {QStringLiteral("TAG_TYPE"), 1}}) == 0)
                throw FbError(QStringLiteral("No key for ANIMAL"));
        } catch (const FbError& e) {
            if (!e.IsConcurrent()) throw;
            dm.SQLMain.Exec(QStringLiteral("ROLLBACK TO SAVEPOINT REGISTER_TAGS"));
            dm.SQLMain.ConcurrentWriteHandled();
            if (takenTag) *takenTag = tag;
            return TRegisterTags::Taken;
        }
    }
    dm.SQLMain.Exec(QStringLiteral("RELEASE SAVEPOINT REGISTER_TAGS"));
    return TRegisterTags::Registered;
}

QString TagTakenMessage(const QString& tag) {
    return QStringLiteral(
               "Tag %1 has just been registered at another workstation, so none of the tags were "
               "registered. Please check the unapplied tags and try again.")
        .arg(tag);
}

bool ApplyTags(TdmGlobal& dm, const TApplyTagsInput& in) {
    // Only a tag's lone placeholder is turned into the animal: any other row of
    // the tag (or none at all) means the tag was used since the list was read.
    TSQLQuery q(QString(), &dm.SQLMain);
    q.SQL = QStringList{
        QStringLiteral("UPDATE ANIMAL A SET ESTAB_CDE = :ESTAB_CDE, SB_CDE = :SB_CDE, "
                       "LSKEEP_KEY = :LSKEEP_KEY, ESTAB_EDI = :ESTAB_EDI, SB_EDI = :SB_EDI, "
                       "LSKEEP_EDI = :LSKEEP_EDI, TAG_DATE = :TAG_DATE, SRC_REF = :SRC_REF, "
                       "ANIMAL_STAT = 'A', PRODTN_TYPE = :PRODTN_TYPE, ANML_BREED = :ANML_BREED, "
                       "ANIMAL_CLASS = :ANIMAL_CLASS, SUB_HERD_NO = :SUB_HERD_NO, ANIMAL_ACTIVE = 'A', "
                       "UPD_DATE_TIME = :UPD_DATE_TIME "),
        QStringLiteral("WHERE A.TAG_NO = :TAG_NO AND A.ANIMAL_STAT = 'T' AND A.TAG_TYPE = 1 "),
        QStringLiteral("AND NOT EXISTS (SELECT 1 FROM ANIMAL B WHERE B.TAG_NO = A.TAG_NO "
                       "AND B.ANIMAL_NO <> A.ANIMAL_NO)")};
    q.SetParam(QStringLiteral("ESTAB_CDE"), in.herd.Estab_cde);
    q.SetParam(QStringLiteral("SB_CDE"), in.herd.SB_cde);
    q.SetParam(QStringLiteral("LSKEEP_KEY"), in.herd.Lskeep_Key);
    q.SetParam(QStringLiteral("ESTAB_EDI"), in.herd.Estab_Edi);
    q.SetParam(QStringLiteral("SB_EDI"), in.herd.Sb_Edi);
    q.SetParam(QStringLiteral("LSKEEP_EDI"), in.herd.LsKeep_edi);
    q.SetParam(QStringLiteral("TAG_DATE"), uGlobal::DB_Date(in.tagDate));
    q.SetParam(QStringLiteral("SRC_REF"), QLocale::c().toString(in.tagDate, QStringLiteral("dd-MMM-yyyy")));
    q.SetParam(QStringLiteral("PRODTN_TYPE"), in.Prodtn_type);
    q.SetParam(QStringLiteral("ANML_BREED"), in.Breed_no);
    q.SetParam(QStringLiteral("ANIMAL_CLASS"), in.Animal_Class);
    q.SetParam(QStringLiteral("SUB_HERD_NO"), in.Sub_herd_no);
    q.SetParam(QStringLiteral("UPD_DATE_TIME"), uGlobal::DB_Date(Date()));
    for (int n = in.range.first; n <= in.range.last; ++n) {
        q.SetParam(QStringLiteral("TAG_NO"), GenCheckDigit(n));
        if (q.ExecSQL() != 1) return false;
    }
    return true;
}

}  // namespace oxr
