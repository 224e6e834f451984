/*
 * Builds the two empty databases once per test program in a static temporary folder, then copies
 * them into each test's folder, so every DbTest starts connected to fresh copies with dmGlobal
 * pointing at its data module until the fixture is destroyed.
 */
#include "DbFixture.h"

#include "Schemas.h"

#include <QFile>
#include <QTemporaryDir>

namespace oxr::test {

void MakeDatabases(const QString& folder) {
    static QTemporaryDir templates;
    static bool made = false;
    if (!made) {
        CreateRegisterDatabase(templates.filePath(QStringLiteral("OXRKBV.FDB")));
        CreateStaticDatabase(templates.filePath(QStringLiteral("STATIC.FDB")));
        made = true;
    }
    for (const char* name : {"OXRKBV.FDB", "STATIC.FDB"}) {
        const QString target = folder + QLatin1Char('/') + QLatin1String(name);
        // The old file is removed first because QFile::copy does not overwrite an existing target.
        QFile::remove(target);
        if (!QFile::copy(templates.filePath(QLatin1String(name)), target))
            ADD_FAILURE() << "cannot copy " << name;
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

DbTest::DbTest() {
    MakeDatabases(tmp.path());
    if (!dm.Connect(QStringLiteral("OXRKBV.FDB"), QStringLiteral("STATIC.FDB")))
        ADD_FAILURE() << "cannot connect: " << dialogs.Texts().join('\n').toStdString();
    dialogs.Clear();
    dmGlobal = &dm;
}

DbTest::~DbTest() {
    // Clears dmGlobal only while it still points at this fixture's module, leaving any other
    // installed module in place.
    if (dmGlobal == &dm) dmGlobal = nullptr;
}

ResultSet DbTest::Sql(const QString& sql, const std::vector<std::pair<QString, Variant>>& params, int db) {
    // Any db other than 0 goes to the static connection.
    return (db == 0 ? dm.SQLMain : dm.SQLLookup).Exec(sql, params);
}

int DbTest::Count(const QString& table, int db) {
    return static_cast<int>(
        Sql(QStringLiteral("SELECT COUNT(*) FROM ") + table, {}, db).rows.at(0).at(0).toInt());
}

}  // namespace oxr::test
