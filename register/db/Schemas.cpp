#include "Schemas.h"

#include "FbDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace oxr {

namespace {

void create(const QString& path, const QStringList& ddl) {
    if (QFileInfo::exists(path)) throw FbError(QStringLiteral("Database file already exists: ") + path);
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    try {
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
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        throw FbError(QStringLiteral("Cannot create ") + path);
    }
}

}  // namespace

void CreateRegisterDatabase(const QString& path, bool withCodeRows) {
    create(path, withCodeRows ? RegisterSchema() + RegisterCodeRows() : RegisterSchema());
}
void CreateStaticDatabase(const QString& path) {
    create(path, StaticSchema());
}

}  // namespace oxr
