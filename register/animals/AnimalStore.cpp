#include "AnimalStore.h"

#include "KeySource.h"
#include "dGlobal.h"

#include <algorithm>
#include <limits>

namespace oxr {

namespace {

constexpr qint64 kLastKey = std::numeric_limits<int>::max();

TSQLQuery& prepared(TSQLQuery& q, const QString& sql) {
    q.Close();
    if (q.SQL.size() != 1 || q.SQL.front() != sql) q.SQL = QStringList{sql};
    return q;
}

// The single value of a one-row aggregate; Null when there were no rows to add up.
Variant single(TSQLQuery& q) {
    q.Open();
    const Variant v = q.Eof() ? Variant() : q.Field(0);
    q.Close();
    return v;
}

}  // namespace

TAnimalStore::TAnimalStore(TdmGlobal& dm)
    : dm_(dm),
      movementSeq_(QStringLiteral("AnimalStoreMovementSeq"), &dm.SQLMain),
      historySeq_(QStringLiteral("AnimalStoreHistorySeq"), &dm.SQLMain),
      insert_(QStringLiteral("AnimalStoreInsert"), &dm.SQLMain),
      history_(QStringLiteral("AnimalStoreHistory"), &dm.SQLMain),
      writes_(QStringLiteral("AnimalStoreWrites"), &dm.SQLMain) {}

// ---------------------------------------------------------------------------
// Keys and numbers

// From the key's sequence: two workstations adding animals at once never get
// the same key, and a newer row still has a higher key.
int TAnimalStore::NextAnimalNo() {
    static const KeySequence& key = *FindKeySequence(QStringLiteral("ANIMAL"), QStringLiteral("ANIMAL_NO"));
    return NextKey(dm_.SQLMain, key);
}

int TAnimalStore::SeqAfter(qint64 highest) {
    return highest >= kLastKey ? 0 : static_cast<int>(std::max<qint64>(highest, 0) + 1);
}

// The rows of the tag by the tag's index, each row's highest number through
// the history key: a join grouped over ANIMAL_TRN would let the engine scan
// every history row when its index statistics are old, and an ORDER BY would
// walk the whole key index.
int TAnimalStore::NextMovementSeq(const QString& tag) {
    TSQLQuery& q =
        prepared(movementSeq_, QStringLiteral("SELECT (SELECT MAX(ANIMAL_TRN.TRN_SEQ) FROM ANIMAL_TRN WHERE "
                                              "ANIMAL_TRN.ANIMAL_NO = ANIMAL.ANIMAL_NO) FROM ANIMAL WHERE "
                                              "ANIMAL.TAG_NO = :TAG_NO"));
    q.SetParam(QStringLiteral("TAG_NO"), tag);
    q.Open();
    qint64 highest = 0;
    for (q.First(); !q.Eof(); q.Next())
        if (!q.Field(0).isNull()) highest = std::max<qint64>(highest, q.Field(0).toInt());
    q.Close();
    return SeqAfter(highest);
}

int TAnimalStore::NextHistorySeq(int animalNo) {
    return SeqAfter(highestHistorySeq(animalNo));
}

qint64 TAnimalStore::highestHistorySeq(int animalNo) {
    TSQLQuery& q = prepared(
        historySeq_, QStringLiteral("SELECT MAX(TRN_SEQ) FROM ANIMAL_TRN WHERE ANIMAL_NO = :ANIMAL_NO"));
    q.SetParam(QStringLiteral("ANIMAL_NO"), animalNo);
    const Variant highest = single(q);
    return highest.isNull() ? 0 : highest.toInt();
}

// ---------------------------------------------------------------------------
// Writes

int TAnimalStore::InsertAnimal(const TColumnValues& columns) {
    const int no = NextAnimalNo();
    if (no == 0) return 0;
    QString names = QStringLiteral("ANIMAL_NO"), params = QStringLiteral(":ANIMAL_NO");
    for (const auto& [name, value] : columns) {
        names += QStringLiteral(", ") + name;
        params += QStringLiteral(", :") + name;
    }
    // Prepared once for each set of columns: the engine keeps statements by text.
    TSQLQuery& q = prepared(insert_, QStringLiteral("INSERT INTO ANIMAL (") + names +
                                         QStringLiteral(") VALUES (") + params + u')');
    q.SetParam(QStringLiteral("ANIMAL_NO"), no);
    for (const auto& [name, value] : columns) q.SetParam(name, value);
    q.ExecSQL();
    return no;
}

// Two workstations numbering one animal row's history at the same moment
// read the same highest number, and the second insert fails on the key (at
// once, or when its wait for the first runs out). The row then takes the
// number after the refused one, a few times over; a failure after that goes
// up like any other.
int TAnimalStore::AppendHistory(TAnimalTrnRow r) {
    constexpr int kAttempts = 4;
    for (int attempt = 1;; ++attempt) {
        try {
            insertHistory(r);
            if (attempt > 1) dm_.SQLMain.ConcurrentWriteHandled();
            return r.trnSeq;
        } catch (const FbError& e) {
            if (!e.IsConcurrent() || attempt == kAttempts) throw;
        }
        r.trnSeq = std::max(SeqAfter(r.trnSeq), NextHistorySeq(r.animalNo));
        if (r.trnSeq == 0) throw FbError(QStringLiteral("No history number left for animal %1").arg(r.animalNo));
    }
}

void TAnimalStore::insertHistory(const TAnimalTrnRow& r) {
    TSQLQuery& q = prepared(
        history_,
        QStringLiteral("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, REGISTER_TYPE, REGISTER_NO, "
                       "REF_PAGE, DEATH, POST_MORTUM, REMARKS, FROM_REF, TO_REF, FROM_DESCR, TO_DESCR, "
                       "UPD_DATE_TIME) VALUES (:ANIMAL_NO, :TRN_SEQ, :TRN_TYPE, :REGISTER_TYPE, "
                       ":REGISTER_NO, :REF_PAGE, :DEATH, :POST_MORTUM, :REMARKS, :FROM_REF, :TO_REF, "
                       ":FROM_DESCR, :TO_DESCR, :UPD_DATE_TIME)"));
    q.SetParam(QStringLiteral("ANIMAL_NO"), r.animalNo);
    q.SetParam(QStringLiteral("TRN_SEQ"), r.trnSeq);
    q.SetParam(QStringLiteral("TRN_TYPE"), r.trnType);
    q.SetParam(QStringLiteral("REGISTER_TYPE"), r.registerType);
    q.SetParam(QStringLiteral("REGISTER_NO"), r.registerNo);
    q.SetParam(QStringLiteral("REF_PAGE"), r.refPage);
    q.SetParam(QStringLiteral("DEATH"), r.death);
    q.SetParam(QStringLiteral("POST_MORTUM"), r.postMortum);
    q.SetParam(QStringLiteral("REMARKS"), r.remarks);
    q.SetParam(QStringLiteral("FROM_REF"), r.fromRef);
    q.SetParam(QStringLiteral("TO_REF"), r.toRef);
    q.SetParam(QStringLiteral("FROM_DESCR"), r.fromDescr);
    q.SetParam(QStringLiteral("TO_DESCR"), r.toDescr);
    q.SetParam(QStringLiteral("UPD_DATE_TIME"), r.updDate);
    q.ExecSQL();
}

bool TAnimalStore::AppendChange(TAnimalTrnRow row) {
    row.trnSeq = NextHistorySeq(row.animalNo);
    if (row.trnSeq == 0) return false;
    AppendHistory(std::move(row));
    return true;
}

void TAnimalStore::ReplaceTag(int animalNo, const QString& oldTag, const QString& newTag,
                              const Variant& date) {
    TSQLQuery& u =
        prepared(writes_, QStringLiteral("UPDATE ANIMAL SET TAG_NO = :TAG_NO WHERE ANIMAL_NO = :ANIMAL_NO"));
    u.SetParam(QStringLiteral("TAG_NO"), newTag);
    u.SetParam(QStringLiteral("ANIMAL_NO"), animalNo);
    u.ExecSQL();
    TSQLQuery& r =
        prepared(writes_, QStringLiteral("INSERT INTO TAG_REPL (OLD_TAG, ANIMAL_NO, NEW_TAG, REPL_DATE) "
                                         "VALUES (:OLD_TAG, :ANIMAL_NO, :NEW_TAG, :REPL_DATE)"));
    r.SetParam(QStringLiteral("OLD_TAG"), oldTag);
    r.SetParam(QStringLiteral("ANIMAL_NO"), animalNo);
    r.SetParam(QStringLiteral("NEW_TAG"), newTag);
    r.SetParam(QStringLiteral("REPL_DATE"), date);
    r.ExecSQL();
    TSQLQuery& d =
        prepared(writes_, QStringLiteral("DELETE FROM ANIMAL WHERE TAG_NO = :TAG_NO AND ANIMAL_STAT = 'T' "
                                         "AND TAG_TYPE = 1 AND ANIMAL_NO <> :ANIMAL_NO"));
    d.SetParam(QStringLiteral("TAG_NO"), newTag);
    d.SetParam(QStringLiteral("ANIMAL_NO"), animalNo);
    d.ExecSQL();
}

// ---------------------------------------------------------------------------
// Reads

ResultSet TAnimalStore::NewestRowOfEachStay(const QString& active) {
    return dm_.SQLMain.Exec(
        QStringLiteral(
            "SELECT DISTINCT ANIMAL.TAG_NO, LSKEEP_KEY, ESTAB_CDE, SB_CDE, SRC_REF, "
            "MAX(ANIMAL.ANIMAL_NO) AS ANIMAL_NO FROM ANIMAL WHERE (ANIMAL.ANIMAL_ACTIVE = :ACTIVE) "
            "GROUP BY TAG_NO, LSKEEP_KEY, ESTAB_CDE, SB_CDE, SRC_REF"),
        {{QStringLiteral("ACTIVE"), active}});
}

// ---------------------------------------------------------------------------
// The start-up merge

void TAnimalStore::MoveHistory(int from, int to) {
    const qint64 highest = highestHistorySeq(to);
    TSQLQuery& m =
        prepared(writes_, QStringLiteral("UPDATE ANIMAL_TRN SET ANIMAL_NO = :TO, TRN_SEQ = TRN_SEQ + :INC "
                                         "WHERE ANIMAL_NO = :FROM"));
    m.SetParam(QStringLiteral("TO"), to);
    m.SetParam(QStringLiteral("INC"), highest);
    m.SetParam(QStringLiteral("FROM"), from);
    m.ExecSQL();
}

void TAnimalStore::RenumberHistory(int animalNo, int seq, int to) {
    TSQLQuery& q =
        prepared(writes_, QStringLiteral("UPDATE ANIMAL_TRN SET TRN_SEQ = :TO WHERE ANIMAL_NO = :ANIMAL_NO "
                                         "AND TRN_SEQ = :SEQ"));
    q.SetParam(QStringLiteral("TO"), to);
    q.SetParam(QStringLiteral("ANIMAL_NO"), animalNo);
    q.SetParam(QStringLiteral("SEQ"), seq);
    q.ExecSQL();
}

}  // namespace oxr
