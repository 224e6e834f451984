/*
 * Creates a database by running a statement list into a temporary ".part" file and renaming it
 * only once every statement has succeeded. Upgrades an existing register database without
 * repeating work: each index or sequence is looked up in the system tables by name before it is
 * created. The placeholder index is preceded by removing redundant placeholder rows.
 * CreateMissingDatabases makes the data folder's two files, register first, leaving existing ones
 * alone.
 */
#include "Schemas.h"

#include "FbDatabase.h"
#include "KeySource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace oxr {

namespace {

void create(const QString& path, const QStringList& ddl) {
    // An existing file is never overwritten. A leftover ".part" from an earlier failed attempt is
    // removed before the build starts.
    if (QFileInfo::exists(path)) throw FbError(QStringLiteral("Database file already exists: ") + path);
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    try {
        // The build opens the file with the embedded engine and runs the statements in list order.
        // Any exception deletes the partial file and is rethrown unchanged.
        FbDatabase::CreateDatabase(part);
        FbDatabase db;
        db.database = part;
        db.embeddedOnly = true;
        db.Open();
        for (const QString& statement : ddl) db.Exec(statement);
        db.Close();
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    // QFile::rename does not overwrite, so this also fails when a file has appeared at path in the
    // meantime.
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        throw FbError(QStringLiteral("Cannot create ") + path);
    }
}

}  // namespace

QStringList UpgradeRegisterDatabase(FbDatabase& db) {
    QStringList created;
    for (const KeyIndex& k : RegisterKeyIndexes()) {
        const ResultSet present =
            db.Exec(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :NAME"),
                    {{QStringLiteral("NAME"), Variant(QString::fromLatin1(k.name))}});
        // Errors from the existence check are not caught, so they reach the caller. A refused
        // creation is skipped and tried again at the next start.
        if (present.rows.at(0).at(0).toInt() > 0) continue;
        try {
            db.Exec(CreateKeyIndexSql(k));
            created << QLatin1String(k.name);
        } catch (const FbError&) {}
    }
    for (const KeySequence& k : KeySequences()) {
        const ResultSet present =
            db.Exec(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :NAME"),
                    {{QStringLiteral("NAME"), Variant(QString::fromLatin1(k.sequence))}});
        if (present.rows.at(0).at(0).toInt() == 0) {
            try {
                db.Exec(CreateKeySequenceSql(k));
                created << QLatin1String(k.sequence);
            } catch (const FbError&) {}
        }
        RaiseSequencePastMax(db, k);
    }
    const ResultSet placeholders =
        db.Exec(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :NAME"),
                {{QStringLiteral("NAME"), Variant(QString::fromLatin1(kPlaceholderIndex))}});
    if (placeholders.rows.at(0).at(0).toInt() == 0) {
        try {
            // Only later duplicate placeholders go: rows with nothing but the tag and no
            // transactions, for a tag that already has a placeholder with a lower ANIMAL_NO. For
            // example, with empty placeholders 5 and 9 for one tag, 9 is deleted and 5 kept. If 9
            // held a remark, it would stay, index creation would fail and be caught, and the index
            // would not be created.
            db.Exec(QStringLiteral(
                "DELETE FROM ANIMAL A WHERE A.ANIMAL_STAT = 'T' AND A.TAG_TYPE = 1 "
                "AND A.VID IS NULL AND A.ESTAB_CDE IS NULL AND A.LSKEEP_KEY IS NULL AND A.REMARK IS NULL "
                "AND NOT EXISTS (SELECT 1 FROM ANIMAL_TRN T WHERE T.ANIMAL_NO = A.ANIMAL_NO) "
                "AND EXISTS (SELECT 1 FROM ANIMAL B WHERE B.TAG_NO = A.TAG_NO AND B.ANIMAL_STAT = 'T' "
                "AND B.TAG_TYPE = 1 AND B.ANIMAL_NO < A.ANIMAL_NO)"));
            db.Exec(CreatePlaceholderIndexSql());
            created << QLatin1String(kPlaceholderIndex);
        } catch (const FbError&) {}
    }
    return created;
}

void CreateRegisterDatabase(const QString& path, bool withCodeRows) {
    // The code rows run after the whole schema, in the same build.
    create(path, withCodeRows ? RegisterSchema() + RegisterCodeRows() : RegisterSchema());
}
void CreateStaticDatabase(const QString& path) {
    create(path, StaticSchema());
}

QStringList CreateMissingDatabases(const QString& folder) {
    QDir dir(folder);
    // mkpath(".") also makes any missing parent folders, and it succeeds when the folder already
    // exists.
    if (!dir.mkpath(QStringLiteral("."))) throw FbError(QStringLiteral("Cannot make the folder ") + folder);
    QStringList created;
    const QString reg = dir.absoluteFilePath(kRegisterDatabaseFile);
    const QString stat = dir.absoluteFilePath(kStaticDatabaseFile);
    // If creating the register database throws, the static database is not attempted and no list
    // is returned.
    if (!QFileInfo::exists(reg)) {
        CreateRegisterDatabase(reg, true);
        created << reg;
    }
    if (!QFileInfo::exists(stat)) {
        CreateStaticDatabase(stat);
        created << stat;
    }
    return created;
}

}  // namespace oxr
