// The demo data a new user loads (at a first start or with oxr2-demodata):
// realistic enough that every window works with it.
#include "DbFixture.h"
#include "ExchangeProgress.h"
#include "FbDatabase.h"
#include "InstallLayout.h"
#include "KeeperLinks.h"
#include "RegisterData.h"
#include "TagRanges.h"
#include "uDemoData.h"
#include "uGlobFunc.h"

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

class DemoData : public DbTest {
protected:
    DemoData() {
        TSilentProgress progress;
        const TDemoOutcome done = ApplyDemoReferenceData(dm, DemoStaticDataFolder(), progress);
        EXPECT_TRUE(done.ok) << done.error.toStdString() << dialogs.Texts().join('\n').toStdString();
        EXPECT_TRUE(done.error.isEmpty());
        dialogs.Clear();
    }
    int Scalar(const QString& sql, int db = 0) {
        return static_cast<int>(Sql(sql, {}, db).rows.at(0).at(0).toInt());
    }
};

// References are checked once they have 8 characters, as the national codes
// have, and a keeper is found by his 8-character key.
TEST_F(DemoData, ReferenceDataHasTheShapesTheProgramChecks) {
    for (const char* sql : {"SELECT COUNT(*) FROM LIT_HERD WHERE CHAR_LENGTH(HERD_ID) <> 8",
                            "SELECT COUNT(*) FROM LIT_ESTAB WHERE CHAR_LENGTH(ESTAB_CDE) <> 8",
                            "SELECT COUNT(*) FROM LIT_LSKEEP WHERE CHAR_LENGTH(LSKEEP_KEY) <> 8"})
        EXPECT_EQ(Scalar(sql, 1), 0) << sql;
    EXPECT_EQ(CheckReference(dm, true, "H0400061", "H0400011"), TReferenceCheck::Valid);
    EXPECT_EQ(CheckReference(dm, false, "E0300044", "H0400011"), TReferenceCheck::Valid);
    EXPECT_EQ(LsKeepVariant("", "", "K0100231"), 4);
    EXPECT_EQ(SearchKeepers(dm, "", "", "K0100231"), (TListEntries{{"ARVELO, TAMSIN", 100231}}));

    // Enough to try every window: a keeper with several herds (one without a
    // stock brand), establishment types with and without herds.
    EXPECT_EQ(KeeperHerds(dm, 100231).size(), 4);
    bool withHerds = false, withoutHerds = false;
    for (const TEstabType& t : EstabTypes(dm)) (t.herdInd ? withHerds : withoutHerds) = true;
    EXPECT_TRUE(withHerds);
    EXPECT_TRUE(withoutHerds);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM LIT_LSKEEP WHERE LSKEEP_STAT = 'N'", 1), 1);
}

// The production types and the class the program itself writes for cattle
// (imports write beef, 102; the start-up checks dairy, 101, and class 101).
TEST_F(DemoData, CodeListsHoldTheCodesTheProgramWrites) {
    EXPECT_EQ(
        Sql("SELECT PRODTN_TYPE_DESC FROM LIT_PRODTNTYPE WHERE ANML_TYPE = 1 AND PRODTN_TYPE IN (101, 102) "
            "ORDER BY PRODTN_TYPE",
            {}, 1)
            .rows,
        (std::vector<std::vector<Variant>>{{"DAIRY"}, {"BEEF"}}));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM LIT_CLASS WHERE ANML_TYPE = 1 AND ANML_CLASS = 101", 1), 1);
}

TEST_F(DemoData, DemoRegisterIsWrittenOnceIntoAnEmptyRegister) {
    const TDemoOutcome done = ApplyDemoRegister(dm);
    ASSERT_TRUE(done.ok) << done.error.toStdString() << dialogs.Texts().join('\n').toStdString();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();
    EXPECT_FALSE(dm.SQLMain.InTransaction());

    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM LSKEEP"), 2);
    EXPECT_EQ(Sql("SELECT HERD_ID FROM HERD_EXCLUDE").rows,
              (std::vector<std::vector<Variant>>{{"H0400014"}}));
    for (const TListEntry& h : AllLinkedHerds(dm)) EXPECT_NE(h.key, 400014) << h.text.toStdString();
    // One register of each kind a new user looks at, with its animals.
    EXPECT_EQ(
        Sql("SELECT R.REGISTER_TYPE, R.REG_STAT, R.REF_TYPE, COUNT(T.ANIMAL_NO) FROM REGISTER R LEFT JOIN "
            "ANIMAL_TRN T ON T.REGISTER_NO = R.REGISTER_NO GROUP BY 1, 2, 3 ORDER BY 1")
            .rows,
        (std::vector<std::vector<Variant>>{
            {"A", "O", "H", 5}, {"D", "P", "E", 3}, {"T", "O", Variant(), 1}}));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ANIMAL WHERE ANIMAL_ACTIVE = 'A'"), 16 + 4 + 6 + 5 - 4);
    // The tags bought and not yet applied: 21 to 40 and 47 to 50 of the range.
    EXPECT_EQ(UnappliedTagRuns(dm), (QList<TTagRun>{{GenCheckDigit(1000021), GenCheckDigit(1000040)},
                                                    {GenCheckDigit(1000047), GenCheckDigit(1000050)}}));
    // Every animal's codes are in the demo code lists and its herd in the management herds.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ANIMAL WHERE ANIMAL_STAT <> 'T' AND (SUB_HERD_NO IS NULL OR "
                     "ANIMAL_CLASS NOT IN (SELECT CLASS_NO FROM ANML_CLASS))"),
              0);
    for (const auto& row : Sql("SELECT DISTINCT ANIMAL_TYPE, PRODTN_TYPE, ANML_BREED FROM ANIMAL WHERE "
                               "ANIMAL_STAT <> 'T'")
                               .rows) {
        EXPECT_EQ(Sql("SELECT COUNT(*) FROM LIT_PRODTNTYPE WHERE ANML_TYPE = :T AND PRODTN_TYPE = :P",
                      {{"T", row[0]}, {"P", row[1]}}, 1)
                      .rows[0][0]
                      .toInt(),
                  1);
        EXPECT_EQ(Sql("SELECT COUNT(*) FROM LIT_BREED WHERE ANML_TYPE = :T AND ANML_BREED = :B",
                      {{"T", row[0]}, {"B", row[2]}}, 1)
                      .rows[0][0]
                      .toInt(),
                  1);
    }

    // Again: refused, nothing written.
    const int animals = Count("ANIMAL");
    const TDemoOutcome again = ApplyDemoRegister(dm);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.error, "The register is not empty: the demo register was not written");
    EXPECT_EQ(Count("ANIMAL"), animals);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM REGISTER"), 3);
}

TEST(DemoDataTool, WritesTheDemoRegisterOnRequest) {
    TempFolder tmp;
    MakeDatabases(tmp.path());
    QProcess p;
    p.start(QStringLiteral(OXR2_DEMODATA_PATH), {"--register", tmp.path()});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(lastRun(tmp.path()), 3);
    FbDatabase db;
    db.database = tmp.file("OXRKBV.FDB");
    db.Open();
    EXPECT_EQ(db.Exec("SELECT COUNT(*) FROM REGISTER").rows.at(0).at(0).toInt(), 3);
}

}  // namespace
}  // namespace oxr::test
