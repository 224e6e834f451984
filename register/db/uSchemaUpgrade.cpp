#include "uSchemaUpgrade.h"

#include "FbDatabase.h"

namespace oxr {

namespace {

bool hasColumn(FbDatabase& db, const QString& table, const QString& column) {
    const ResultSet rs = db.Exec(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS "
                                                "WHERE RDB$RELATION_NAME = :T AND RDB$FIELD_NAME = :C"),
                                 {{QStringLiteral("T"), table}, {QStringLiteral("C"), column}});
    return !rs.rows.empty() && rs.rows[0][0].toInt() > 0;
}

}  // namespace

bool UpgradeSysAddrOxrKey(FbDatabase& db, QString* error) {
    try {
        if (hasColumn(db, QStringLiteral("SYS_ADDR"), QStringLiteral("OXR_KEY"))) return true;
        // DDL outside an explicit transaction commits at once.
        db.Exec(QStringLiteral("ALTER TABLE SYS_ADDR ADD OXR_KEY VARCHAR(20)"));
        // Later statements of this attachment must see the new column.
        db.ClearStatementCache();
        return hasColumn(db, QStringLiteral("SYS_ADDR"), QStringLiteral("OXR_KEY"));
    } catch (const FbError& e) {
        if (error) *error = e.message();
        return false;
    }
}

}  // namespace oxr
