// oxr2-demodata, as scripts/run-oxr2.sh runs it on a new data folder.
#include "DbFixture.h"
#include "FbDatabase.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace oxr::test {
namespace {

int lastRun(const QString& folder) {
    FbDatabase db;
    db.database = folder + QStringLiteral("/STATIC.FDB");
    db.embeddedOnly = true;
    db.Open();
    const Variant v = db.Exec(QStringLiteral("SELECT MAX(UPD_RUN) FROM LIT_CTRL")).rows.at(0).at(0);
    return v.isNull() ? 0 : static_cast<int>(v.toInt());
}

TEST(DemoDataTool, AppliesTheDemoRunsOnceAndKeepsThemInImport) {
    TempFolder tmp;
    MakeDatabases(tmp.path());
    const QString tool = QStringLiteral(OXR2_DEMODATA_PATH);
    const QString demo = SourceDir() + QStringLiteral("/testdata/static-demo");

    QProcess p;
    p.start(tool, {tmp.path(), demo});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(lastRun(tmp.path()), 3);
    EXPECT_EQ(QDir(tmp.file(QStringLiteral("Import"))).entryList(QDir::Files, QDir::Name),
              (QStringList{"1.OXR", "2.OXR", "3.OXR", "Control.Txt"}));
    EXPECT_EQ(tmp.read(QStringLiteral("Import/2.OXR")).size(),
              QFileInfo(demo + QStringLiteral("/2.OXR")).size());

    // Again: nothing left to apply, nothing said.
    p.start(tool, {tmp.path(), demo});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardError(), QByteArray());
    EXPECT_EQ(lastRun(tmp.path()), 3);

    // A folder without a static database: a message and a failure status.
    TempFolder empty;
    p.start(tool, {empty.path(), demo});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_FALSE(p.readAllStandardError().isEmpty());
}

}  // namespace
}  // namespace oxr::test
