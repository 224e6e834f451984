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

// One statement: the sequence's next value, and when that is not above the
// column's committed maximum, a second step of the sequence that lands just
// past it. Each GEN_ID with a positive step returns a value no other caller
// gets, so concurrent callers stay apart even while they jump. The maximum
// is one read of the column's descending index (RegisterKeyIndexes).
int NextKey(FbDatabase& db, const KeySequence& k) {
    ResultSet r;
    try {
        r = db.Exec(fill(QStringLiteral("EXECUTE BLOCK RETURNS (ID DOUBLE PRECISION) AS "
                                        "DECLARE HIGHEST DOUBLE PRECISION; "
                                        "BEGIN "
                                        "ID = GEN_ID($SEQ, 1); "
                                        "HIGHEST = (SELECT MAX($COLUMN) FROM $TABLE); "
                                        "IF (HIGHEST IS NOT NULL AND ID <= HIGHEST) THEN "
                                        "ID = GEN_ID($SEQ, CAST(HIGHEST + 1 - ID AS INTEGER)); "
                                        "SUSPEND; "
                                        "END"),
                         k));
    } catch (const FbError&) {
        // A database the start-up upgrade has not seen yet (a tool on an
        // older file): the key as older programs made it.
        const ResultSet present =
            db.Exec(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :NAME"),
                    {{QStringLiteral("NAME"), Variant(QString::fromLatin1(k.sequence))}});
        if (present.rows.at(0).at(0).toInt() > 0) throw;
        r = db.Exec(fill(QStringLiteral("SELECT MAX($COLUMN) + 1 FROM $TABLE"), k));
        if (!r.rows.empty() && !r.rows[0].empty() && r.rows[0][0].isNull()) return 1;
    }
    if (r.rows.empty() || r.rows[0].empty() || r.rows[0][0].isNull())
        throw FbError(QStringLiteral("No key from ") + QLatin1String(k.sequence));
    const double id = r.rows[0][0].toDouble();
    return id >= 2147483647.0 || id < 1 ? 0 : static_cast<int>(id);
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
