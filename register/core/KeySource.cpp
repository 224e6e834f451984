#include "KeySource.h"

#include "FbDatabase.h"

namespace oxr {

const std::vector<KeySequence>& KeySequences() {
    static const std::vector<KeySequence> keys = {
        {"ANIMAL", "ANIMAL_NO", "SEQ_ANIMAL_NO"},       {"REGISTER", "REGISTER_NO", "SEQ_REGISTER_NO"},
        {"UP_LOAD_RUN", "RUN", "SEQ_UP_LOAD_RUN"},      {"SUB_HERD", "SUB_HERD_NO", "SEQ_SUB_HERD_NO"},
        {"ANML_CLASS", "CLASS_NO", "SEQ_ANML_CLASS_NO"},
    };
    return keys;
}

const KeySequence* FindKeySequence(const QString& table, const QString& column) {
    for (const KeySequence& k : KeySequences())
        if (table == QLatin1String(k.table) && column == QLatin1String(k.column)) return &k;
    return nullptr;
}

namespace {
QString fill(QString sql, const KeySequence& k) {
    return sql.replace(QStringLiteral("$SEQ"), QLatin1String(k.sequence))
        .replace(QStringLiteral("$TABLE"), QLatin1String(k.table))
        .replace(QStringLiteral("$COLUMN"), QLatin1String(k.column));
}
}  // namespace

// The sequence's next value and the column's committed maximum in one read
// (the maximum is one probe of the column's descending index,
// RegisterKeyIndexes). A value not above the maximum takes a second step of
// the sequence that lands just past it. Each GEN_ID with a positive step
// returns a value no other caller gets, so concurrent callers stay apart even
// while they jump. In dialect 1 the engine returns a sequence's value as a
// 32-bit number, so one past the last key reads as negative.
int NextKey(FbDatabase& db, const KeySequence& k) {
    // Prepared statements are found by their text: made once per key.
    static const std::vector<QString> texts = [] {
        std::vector<QString> t;
        for (const KeySequence& key : KeySequences())
            t.push_back(fill(QStringLiteral("SELECT GEN_ID($SEQ, 1), (SELECT MAX($COLUMN) FROM $TABLE) "
                                            "FROM RDB$DATABASE"),
                             key));
        return t;
    }();
    const auto index = static_cast<size_t>(&k - KeySequences().data());
    const QString sql = index < texts.size() ? texts[index]
                                             : fill(QStringLiteral("SELECT GEN_ID($SEQ, 1), (SELECT MAX($COLUMN) "
                                                                   "FROM $TABLE) FROM RDB$DATABASE"),
                                                    k);
    ResultSet r;
    try {
        r = db.Exec(sql);
    } catch (const FbError&) {
        // A database the start-up upgrade has not seen yet (a tool on an
        // older file): the key as older programs made it.
        const ResultSet present =
            db.Exec(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :NAME"),
                    {{QStringLiteral("NAME"), Variant(QString::fromLatin1(k.sequence))}});
        if (present.rows.at(0).at(0).toInt() > 0) throw;
        r = db.Exec(fill(QStringLiteral("SELECT MAX($COLUMN) FROM $TABLE"), k));
        const Variant& highest = r.rows.at(0).at(0);
        return highest.isNull() ? 1 : highest.toInt() >= 2147483647 ? 0 : static_cast<int>(highest.toInt() + 1);
    }
    qint64 id = r.rows.at(0).at(0).toInt();
    const Variant& highest = r.rows.at(0).at(1);
    if (id >= 1 && !highest.isNull() && id <= highest.toInt()) {
        const qint64 step = highest.toInt() + 1 - id;
        id = db.Exec(fill(QStringLiteral("SELECT GEN_ID($SEQ, %1) FROM RDB$DATABASE").arg(step), k))
                 .rows.at(0)
                 .at(0)
                 .toInt();
    }
    return id < 1 || id >= 2147483647 ? 0 : static_cast<int>(id);
}

void RaiseSequencePastMax(FbDatabase& db, const KeySequence& k) {
    db.Exec(fill(QStringLiteral("EXECUTE BLOCK AS "
                                "DECLARE HIGHEST DOUBLE PRECISION; "
                                "DECLARE CURRENT_KEY DOUBLE PRECISION; "
                                "BEGIN "
                                "HIGHEST = (SELECT MAX($COLUMN) FROM $TABLE); "
                                "CURRENT_KEY = GEN_ID($SEQ, 0); "
                                "IF (HIGHEST > CURRENT_KEY) THEN "
                                "CURRENT_KEY = GEN_ID($SEQ, CAST(HIGHEST - CURRENT_KEY AS INTEGER)); "
                                "END"),
                 k));
}

}  // namespace oxr
