// StaticImport on a real static database: the demo data set, the parsing
// rules, the run-number check and the refusals that roll a file back.
#include "DbFixture.h"
#include "RecordingProgress.h"
#include "uGlobFunc.h"
#include "uStaticUpdate.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace oxr::test {
namespace {

QString demoFile(const QString& name) {
    return SourceDir() + QStringLiteral("/testdata/static-demo/") + name;
}

int lineCount(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return static_cast<int>(f.readAll().count('\n'));
}

// A run-file block for the test tables below.
QByteArray block(const char* begin, const char* table, const char* key, const char* fields,
                 const QByteArray& rows) {
    return QByteArray(begin) + "\r\nTABLE=" + table + "\r\nKEY=" + key + "\r\nFIELDS=" + fields +
           "\r\n<DATA_BEGIN>\r\n" + rows + "<DATA_END>\r\n";
}
QByteArray ctrl(int run, const char* when) {
    return block("<TABLE_BEGIN>", "LIT_CTRL", "UPD_RUN", "UPD_RUN,LAST_UPD_DATE_TIME",
                 QByteArray::number(run) + "," + when + "\r\n");
}

class StaticImportTest : public DbTest {
protected:
    StaticImportTest() { QDir().mkpath(QStringLiteral("Import")); }

    bool Import(const QString& path, bool check = true) { return StaticImport(path, check, progress); }
    QString Write(int run, const QByteArray& content) {
        const QString path = RunFilePath(run);
        tmp.write(path, content);
        return path;
    }
    Variant Value(const QString& sql) { return Sql(sql, {}, 1).rows.at(0).at(0); }
    int LastRun() { return ReadStaticRun().run; }

    RecordingProgress progress;
};

TEST_F(StaticImportTest, DemoDataSetAppliesRunByRun) {
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(QFile::copy(demoFile(QString::number(n) + ".OXR"), RunFilePath(n)));
        ASSERT_TRUE(Import(RunFilePath(n))) << dialogs.Texts().join('\n').toStdString();
        EXPECT_EQ(LastRun(), n);
    }
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(
        progress.log,
        (QStringList{
            QString::number(lineCount(demoFile("1.OXR"))) + " Lines processed from file Import/1.OXR",
            QString::number(lineCount(demoFile("2.OXR"))) + " Lines processed from file Import/2.OXR",
            QString::number(lineCount(demoFile("3.OXR"))) + " Lines processed from file Import/3.OXR"}));
    // Run 1 has seven tables: the gauge counted them and was hidden at the end.
    EXPECT_EQ(progress.maximums.first(), 7);
    EXPECT_EQ(progress.texts.first(), QStringLiteral("Update Static DataBase: Import/1.OXR "));
    EXPECT_FALSE(progress.gaugeVisible);

    // Dates are month first: 01/12/2026 is the twelfth of January.
    EXPECT_EQ(Value("SELECT LAST_UPD_DATE_TIME FROM LIT_CTRL WHERE UPD_RUN = 1").toDateTime(),
              QDateTime(QDate(2026, 1, 12), QTime(5, 30)));
    EXPECT_EQ(Value("SELECT LAST_UPD_DATE_TIME FROM LIT_CTRL WHERE UPD_RUN = 2").toDateTime(),
              QDateTime(QDate(2026, 2, 16), QTime(5, 30)));
    // Quoted yes and no, upper case, a quoted comma, an empty number.
    EXPECT_EQ(Value("SELECT HERD_IND FROM LIT_ESTABTYPE WHERE ESTAB_TYPE = 'FDL'"), Variant("Y"));
    EXPECT_EQ(Value("SELECT HERD_IND FROM LIT_ESTABTYPE WHERE ESTAB_TYPE = 'QRT'"), Variant("N"));
    EXPECT_EQ(Value("SELECT FULL_NAME FROM LIT_LSKEEP WHERE LSKEEP_KEY = 'K100001'"),
              Variant("ARVELO, TAMSIN"));
    EXPECT_EQ(Value("SELECT LSKEEP_STAT FROM LIT_LSKEEP WHERE LSKEEP_KEY = 'K100004'"), Variant("N"));
    EXPECT_TRUE(Value("SELECT DISTRICT_NO FROM LIT_ESTAB WHERE ESTAB_CDE = 'E1005'").isNull());
    EXPECT_EQ(Value("SELECT SB_CDE FROM LIT_HERD WHERE HERD_ID = 'H0004'"), Variant(""));
    // Run 3: an update, new rows, a changed class text, two deletes.
    EXPECT_EQ(Value("SELECT TEL_NO FROM LIT_LSKEEP WHERE LSKEEP_KEY = 'K100002'"), Variant("043 555 0199"));
    EXPECT_EQ(Value("SELECT FAX_NO FROM LIT_LSKEEP WHERE LSKEEP_KEY = 'K100002'"), Variant(""));
    EXPECT_EQ(Value("SELECT CLASS_DESC FROM LIT_CLASS WHERE ANML_TYPE = 1 AND ANML_CLASS = 5"),
              Variant("WEANER CALF"));
    EXPECT_EQ(Count("LIT_LSKEEP", 1), 5);
    EXPECT_EQ(Count("LIT_HERD", 1), 5);
    EXPECT_EQ(Count("LIT_SB", 1), 4);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LIT_HERD WHERE HERD_ID = 'H0005'"), Variant(0));
    EXPECT_EQ(Count("LIT_CLASS", 1), 9);
    EXPECT_EQ(Count("LIT_BREED", 1), 7);
}

TEST_F(StaticImportTest, ParsingRules) {
    // Keys are found by their position in FIELDS (HERD_ID is the second field
    // here); a second block with the same key updates the row; a delete of a
    // row that is not there passes without a word.
    const QByteArray file =
        "header line, ignored\r\n" + ctrl(1, "\"03/04/2026\"") +
        block("<TABLE_BEGIN>", "LIT_HERD", "HERD_ID",
              "HERD_EDI,HERD_ID,LSKEEP_KEY,ESTAB_CDE,SB_CDE,REGION_IND",
              "7,h1,k1,\"e1, north\",\"yes\",yes\r\n"
              "8,h2,k2,e2,\"No\",\"yes\"\r\n") +
        block("<TABLE_BEGIN>", "LIT_HERD", "HERD_ID", "HERD_ID,REGION_IND", "h2,\"no\"\r\n") +
        block("<DELETE_BEGIN>", "LIT_HERD", "HERD_ID", "HERD_ID", "h9\r\n") +
        block("<DELETE_BEGIN>", "LIT_SB", "SB_CDE", "SB_CDE", "none\r\n");
    ASSERT_TRUE(Import(Write(1, file))) << dialogs.Texts().join('\n').toStdString();
    EXPECT_TRUE(dialogs.shown.empty());

    const ResultSet rows = Sql(
        "SELECT HERD_ID, HERD_EDI, LSKEEP_KEY, ESTAB_CDE, SB_CDE, REGION_IND FROM LIT_HERD ORDER BY HERD_ID",
        {}, 1);
    ASSERT_EQ(rows.rows.size(), 2u);
    const std::vector<Variant> h1{"H1", 7, "K1", "E1, NORTH", "Y", "YES"};
    const std::vector<Variant> h2{"H2", 8, "K2", "E2", "N", "N"};
    EXPECT_EQ(rows.rows[0], h1);
    EXPECT_EQ(rows.rows[1], h2);
    // 03/04/2026 is the fourth of March.
    EXPECT_EQ(Value("SELECT LAST_UPD_DATE_TIME FROM LIT_CTRL").toDateTime().date(), QDate(2026, 3, 4));
    EXPECT_EQ(progress.log.value(0), QStringLiteral("37 Lines processed from file Import/1.OXR"));
}

TEST_F(StaticImportTest, RunNumberMustBeTheNextOne) {
    Write(1, ctrl(1, "01/05/2026"));
    Write(3, ctrl(3, "01/07/2026"));
    EXPECT_FALSE(Import(RunFilePath(3)));  // run 1 expected
    EXPECT_EQ(dialogs.Messages(), QStringList{"This update file is to old, no action will be taken!"});
    EXPECT_EQ(dialogs.shown.at(0).kind, QStringLiteral("Error"));
    ASSERT_TRUE(Import(RunFilePath(1)));
    dialogs.Clear();
    EXPECT_FALSE(Import(RunFilePath(1)));  // applied already
    EXPECT_EQ(dialogs.Messages(), QStringList{"This update file is to old, no action will be taken!"});
    EXPECT_EQ(LastRun(), 1);

    // Without the check any file goes.
    dialogs.Clear();
    EXPECT_TRUE(Import(RunFilePath(3), false));
    EXPECT_EQ(LastRun(), 3);

    dialogs.Clear();
    EXPECT_FALSE(Import(RunFilePath(4)));
    EXPECT_EQ(dialogs.Messages(), QStringList{"File: Import/4.OXR not available!"});
    EXPECT_EQ(dialogs.shown.at(0).kind, QStringLiteral("Warning"));
}

// Every way a file can fail rolls back all of it, its LIT_CTRL row included;
// what was applied from earlier files stays.
TEST_F(StaticImportTest, AFailingFileIsRolledBackWhole) {
    ASSERT_TRUE(Import(Write(
        1, ctrl(1, "01/05/2026") + block("<TABLE_BEGIN>", "LIT_SB", "SB_CDE", "SB_CDE,SB_EDI", "A1,1\r\n"))));
    const QByteArray good = ctrl(2, "01/06/2026") +
                            block("<TABLE_BEGIN>", "LIT_SB", "SB_CDE", "SB_CDE,SB_EDI", "B1,2\r\nA1,9\r\n");
    const QByteArray sb =
        "<TABLE_BEGIN>\r\nTABLE=LIT_SB\r\nKEY=SB_CDE\r\nFIELDS=SB_CDE,SB_EDI\r\n<DATA_BEGIN>\r\n";

    struct Case {
        const char* what;
        QByteArray file;
        QStringList messages;
    };
    const QString postError = QStringLiteral("Post Error! Rollback occurred!");
    const std::vector<Case> cases = {
        {"a value the column cannot take",
         good + sb + "C1,abc\r\n<DATA_END>\r\n",
         {"Error with line\r\nC1,abc :Line: 21", postError}},
        {"too few values",
         good + sb + "C1\r\n<DATA_END>\r\n",
         {"Error with line\r\nC1 :Line: 21", postError}},
        {"a date that is not month first",
         good +
             block("<TABLE_BEGIN>", "LIT_CTRL", "UPD_RUN", "UPD_RUN,LAST_UPD_DATE_TIME", "7,13/01/2026\r\n"),
         {"Error with line\r\n7,13/01/2026 :Line: 21", postError}},
        {"a key value the key column cannot take",
         good + block("<DELETE_BEGIN>", "LIT_DISTRICT", "DISTRICT_NO", "DISTRICT_NO", "x\r\n"),
         {"Error with line\r\nx :Line: 21", postError}},
        {"no <DATA_END>",
         good + sb + "C1,3\r\n",
         {"The update file Import/2.OXR ends inside a table block, no action will be taken!", postError}},
        {"cut short before the data",
         good + "<TABLE_BEGIN>\r\nTABLE=LIT_SB\r\n",
         {"The update file Import/2.OXR ends inside a table block, no action will be taken!", postError}},
        {"a table that is not a static table",
         good + block("<TABLE_BEGIN>", "RDB$DATABASE", "RDB$DESCRIPTION", "RDB$DESCRIPTION", "x\r\n"),
         {"Table name not accepted: RDB$DATABASE in Import/2.OXR (Line: 20)", postError}},
        {"an unknown static table",
         good + block("<TABLE_BEGIN>", "LIT_COLOUR", "CDE", "CDE", "x\r\n"),
         {"Unknown table: LIT_COLOUR in Import/2.OXR (Line: 20)", postError}},
        {"SQL in a table name",
         good + block("<TABLE_BEGIN>", "LIT_SB WHERE 1=1", "SB_CDE", "SB_CDE", "x\r\n"),
         {"Table name not accepted: LIT_SB WHERE 1=1 in Import/2.OXR (Line: 20)", postError}},
        {"an unknown column",
         good + block("<TABLE_BEGIN>", "LIT_SB", "SB_CDE", "SB_CDE,SB_COLOUR", "x,y\r\n"),
         {"Unknown column: LIT_SB.SB_COLOUR in Import/2.OXR (Line: 20)", postError}},
        {"SQL in a column name",
         good + block("<TABLE_BEGIN>", "LIT_SB", "SB_CDE", "SB_CDE,SB_EDI) VALUES (1", "x,2\r\n"),
         {"Unknown column: LIT_SB.SB_EDI) VALUES (1 in Import/2.OXR (Line: 20)", postError}},
        {"a key that is not among the fields",
         good + block("<TABLE_BEGIN>", "LIT_SB", "SB_CDE", "SB_EDI", "2\r\n"),
         {"Key column SB_CDE is not in FIELDS of table LIT_SB in Import/2.OXR (Line: 20)", postError}},
        {"no key",
         good + "<TABLE_BEGIN>\r\nTABLE=LIT_DISTRICT\r\nFIELDS=DISTRICT_NO\r\n<DATA_BEGIN>\r\n5\r\n<DATA_END>"
                "\r\n",
         {"No KEY= for table LIT_DISTRICT in Import/2.OXR (Line: 19)", postError}},
    };
    for (const Case& c : cases) {
        dialogs.Clear();
        progress = RecordingProgress();
        EXPECT_FALSE(Import(Write(2, c.file))) << c.what;
        EXPECT_EQ(dialogs.Messages(), c.messages) << c.what;
        EXPECT_EQ(LastRun(), 1) << c.what;
        EXPECT_EQ(Count("LIT_SB", 1), 1) << c.what;
        EXPECT_EQ(Value("SELECT SB_EDI FROM LIT_SB"), Variant(1)) << c.what;
        EXPECT_FALSE(dm.SQLLookup.InTransaction()) << c.what;
        EXPECT_TRUE(progress.log.isEmpty()) << c.what;
    }
    // The same file without the bad part is applied.
    dialogs.Clear();
    EXPECT_TRUE(Import(Write(2, good)));
    EXPECT_EQ(Value("SELECT SB_EDI FROM LIT_SB WHERE SB_CDE = 'A1'"), Variant(9));
}

TEST_F(StaticImportTest, NothingIsAppliedWhileTheStaticConnectionIsInATransaction) {
    Write(1, ctrl(1, "01/05/2026"));
    dm.SQLLookup.StartTransaction(10);
    EXPECT_FALSE(Import(RunFilePath(1)));
    EXPECT_TRUE(dialogs.shown.empty());
    dm.SQLLookup.Rollback();
    EXPECT_EQ(LastRun(), 0);
}

TEST(StaticStatusText, StaleFromThirtyDays) {
    const QDateTime updated(QDate(2026, 1, 12), QTime(5, 30));
    struct Case {
        QDateTime now;
        QString text;
    };
    const Case cases[] = {
        {QDateTime(QDate(2026, 2, 11), QTime(5, 29, 59)),
         "Your Static DataBase is up to date to: 12 Jan 2026 (Run: 4)"},
        {QDateTime(QDate(2026, 2, 11), QTime(5, 30)),
         "Your Static DataBase is only up to date to: 12 Jan 2026 (Run: 4)\r\rYou urgently need to update "
         "the static data!"},
        {QDateTime(QDate(2026, 6, 1), QTime(0, 0)),
         "Your Static DataBase is only up to date to: 12 Jan 2026 (Run: 4)\r\rYou urgently need to update "
         "the static data!"},
        {QDateTime(QDate(2026, 1, 12), QTime(9, 0)),
         "Your Static DataBase is up to date to: 12 Jan 2026 (Run: 4)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StaticStatusText(updated, 4, c.now), c.text) << c.now.toString().toStdString();
    EXPECT_EQ(StaticStatusText(QDateTime(), 0, QDateTime(QDate(2026, 1, 1), QTime(0, 0))),
              QStringLiteral("Your Static DataBase is only up to date to: 30 Dec 1899 (Run: 0)\r\rYou "
                             "urgently need to update the static data!"));
}

}  // namespace
}  // namespace oxr::test
