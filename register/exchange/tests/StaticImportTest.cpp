// StaticImport on a real static database: the demo data set, the parsing
// rules, the run-number check and the refusals that roll a file back.
#include "DbFixture.h"
#include "RecordingProgress.h"
#include "RunFile.h"
#include "uGlobFunc.h"
#include "uStaticUpdate.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

namespace oxr::test {
namespace {

// Demo run files are read from the source tree and copied in, so the run files under Import are
// never edited in place.
QString demoFile(const QString& name) {
    return SourceDir() + QStringLiteral("/testdata/static-demo/") + name;
}

// Counts newline bytes, so a last line with no newline is not counted; -1 means the file could not
// be opened. The demo expectations compare this count with the progress log's "Lines processed"
// figure.
int lineCount(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return static_cast<int>(f.readAll().count('\n'));
}

// A run-file block for the test tables below.
QByteArray block(const char* begin, const char* table, const char* key, const char* fields,
                 const QByteArray& rows) {
    // Every line ends in CRLF, and each row in rows must carry its own. A block therefore spans
    // six lines plus one per row: the begin marker, TABLE=, KEY=, FIELDS=, <DATA_BEGIN>, the rows,
    // then <DATA_END>. The line numbers in the expected messages are counted this way.
    return QByteArray(begin) + "\r\nTABLE=" + table + "\r\nKEY=" + key + "\r\nFIELDS=" + fields +
           "\r\n<DATA_BEGIN>\r\n" + rows + "<DATA_END>\r\n";
}
// A seven-line LIT_CTRL block with one row. when is inserted verbatim, so a caller can pass it
// quoted or bare.
QByteArray ctrl(int run, const char* when) {
    return block("<TABLE_BEGIN>", "LIT_CTRL", "UPD_RUN", "UPD_RUN,LAST_UPD_DATE_TIME",
                 QByteArray::number(run) + "," + when + "\r\n");
}

// Builds on DbTest, which supplies dm, dialogs, tmp, Sql and Count. The constructor creates the
// Import directory because run files are written there, and the messages name them as
// Import/N.OXR.
class StaticImportTest : public DbTest {
protected:
    StaticImportTest() { QDir().mkpath(QStringLiteral("Import")); }

    // check defaults to true, so the run-number check applies unless a case turns it off. Every
    // call shares the fixture's progress recorder.
    bool Import(const QString& path, bool check = true) { return StaticImport(dm, path, check, progress); }
    // Writes content at the path for run, replacing any earlier file there, and returns that path
    // so it can go straight to Import.
    QString Write(int run, const QByteArray& content) {
        const QString path = RunFilePath(run);
        tmp.write(path, content);
        return path;
    }
    // The first value of the first row, for queries that are known to return exactly one row.
    Variant Value(const QString& sql) { return Sql(sql, {}, 1).rows.at(0).at(0); }
    // The rows of a query on the static database, "|" between values, a line each.
    QString Rows(const QString& sql) {
        // NULL is spelled out so that a null differs from an empty string. For example, rows (A1,
        // 1) and (B1, 2) give "A1|1\nB1|2".
        QStringList lines;
        for (const auto& row : Sql(sql, {}, 1).rows) {
            QStringList cells;
            for (const Variant& v : row) cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            lines << cells.join('|');
        }
        return lines.join('\n');
    }
    // The columns of every static table, and their data: a column that a
    // rolled-back file added is left behind, harmless, so data is compared by
    // the columns there were before.
    using Layout = QMap<QString, QStringList>;
    // Only user tables are listed, because system tables have a nonzero flag. Names are trimmed
    // because the catalogue pads them. QMap keeps tables in name order, and columns keep their
    // declared position.
    Layout Tables() {
        Layout layout;
        for (const auto& row :
             Sql("SELECT TRIM(R.RDB$RELATION_NAME), TRIM(F.RDB$FIELD_NAME) FROM RDB$RELATIONS R "
                 "JOIN RDB$RELATION_FIELDS F ON F.RDB$RELATION_NAME = R.RDB$RELATION_NAME "
                 "WHERE R.RDB$SYSTEM_FLAG = 0 ORDER BY F.RDB$FIELD_POSITION",
                 {}, 1)
                 .rows)
            layout[row.at(0).toString()] << row.at(1).toString();
        return layout;
    }
    // Each table's rows are sorted because the query has no ORDER BY. Only the layout's columns
    // are selected, so the text depends on neither row order nor later columns. A table prints as
    // "LIT_SB:" followed by its rows, e.g. "A1|1".
    QString Data(const Layout& layout) {
        QStringList all;
        for (auto it = layout.begin(); it != layout.end(); ++it) {
            QStringList rows = Rows("SELECT " + it.value().join(", ") + " FROM " + it.key()).split('\n');
            rows.sort();
            all << it.key() + ":\n" + rows.join('\n');
        }
        return all.join('\n');
    }
    // The last applied run as ReadStaticRun reports it. It is 0 while LIT_CTRL is empty.
    int LastRun() { return ReadStaticRun(dm).run; }

    // Collects the log lines, gauge maximums, texts and visibility that StaticImport reports.
    // RunFileCases resets it for each case.
    RecordingProgress progress;
};

// The runs must be applied in order, because each import with the check on expects the run after
// the last one applied.
TEST_F(StaticImportTest, DemoDataSetAppliesRunByRun) {
    for (int n = 1; n <= 3; ++n) {
        // QFile::copy refuses to overwrite, so this also asserts that no file for run n was there
        // before.
        ASSERT_TRUE(QFile::copy(demoFile(QString::number(n) + ".OXR"), RunFilePath(n)));
        ASSERT_TRUE(Import(RunFilePath(n))) << dialogs.Texts().join('\n').toStdString();
        EXPECT_EQ(LastRun(), n);
    }
    // Not one dialog, warning or error, across all three runs.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();
    // One log line per file. The count equals the file's newline count, as lineCount measures it.
    EXPECT_EQ(
        progress.log,
        (QStringList{
            QString::number(lineCount(demoFile("1.OXR"))) + " Lines processed from file Import/1.OXR",
            QString::number(lineCount(demoFile("2.OXR"))) + " Lines processed from file Import/2.OXR",
            QString::number(lineCount(demoFile("3.OXR"))) + " Lines processed from file Import/3.OXR"}));
    // Run 1 has seven tables: the gauge counted them and was hidden at the end.
    EXPECT_EQ(progress.maximums.first(), 7);
    // The text keeps a trailing space after the path.
    EXPECT_EQ(progress.texts.first(), QStringLiteral("Update Static DataBase: Import/1.OXR "));
    // The gauge is hidden again once the last run ends.
    EXPECT_FALSE(progress.gaugeVisible);

    // Dates are month first: 01/12/2026 is the twelfth of January.
    EXPECT_EQ(Value("SELECT LAST_UPD_DATE_TIME FROM LIT_CTRL WHERE UPD_RUN = 1").toDateTime(),
              QDateTime(QDate(2026, 1, 12), QTime(5, 30)));
    // The second run's date is also read month first.
    EXPECT_EQ(Value("SELECT LAST_UPD_DATE_TIME FROM LIT_CTRL WHERE UPD_RUN = 2").toDateTime(),
              QDateTime(QDate(2026, 2, 16), QTime(5, 30)));
    // Quoted yes and no, upper case, a quoted comma, an empty number.
    EXPECT_EQ(Value("SELECT HERD_IND FROM LIT_ESTABTYPE WHERE ESTAB_TYPE = 'FDL'"), Variant("Y"));
    // A quoted yes or no becomes Y or N. Other text is only upper-cased.
    EXPECT_EQ(Value("SELECT HERD_IND FROM LIT_ESTABTYPE WHERE ESTAB_TYPE = 'QRT'"), Variant("N"));
    EXPECT_EQ(Value("SELECT FULL_NAME FROM LIT_LSKEEP WHERE LSKEEP_KEY = 'K100001'"),
              Variant("ARVELO, TAMSIN"));
    // The keeper's status is a quoted no stored as N.
    EXPECT_EQ(Value("SELECT LSKEEP_STAT FROM LIT_LSKEEP WHERE LSKEEP_KEY = 'K100004'"), Variant("N"));
    // An empty field in a number column is stored as NULL, while an empty text field stays ""
    // (next line).
    EXPECT_TRUE(Value("SELECT DISTRICT_NO FROM LIT_ESTAB WHERE ESTAB_CDE = 'E1005'").isNull());
    EXPECT_EQ(Value("SELECT SB_CDE FROM LIT_HERD WHERE HERD_ID = 'H0004'"), Variant(""));
    // Run 3: an update, new rows, a changed class text, two deletes.
    EXPECT_EQ(Value("SELECT TEL_NO FROM LIT_LSKEEP WHERE LSKEEP_KEY = 'K100002'"), Variant("043 555 0199"));
    EXPECT_EQ(Value("SELECT FAX_NO FROM LIT_LSKEEP WHERE LSKEEP_KEY = 'K100002'"), Variant(""));
    EXPECT_EQ(Value("SELECT CLASS_DESC FROM LIT_CLASS WHERE ANML_TYPE = 1 AND ANML_CLASS = 5"),
              Variant("WEANER CALF"));
    // Row counts after all three runs, with run 3's inserts and deletes applied.
    EXPECT_EQ(Count("LIT_LSKEEP", 1), 5);
    EXPECT_EQ(Count("LIT_HERD", 1), 5);
    EXPECT_EQ(Count("LIT_SB", 1), 4);
    // H0005 is one of the rows run 3 deleted.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LIT_HERD WHERE HERD_ID = 'H0005'"), Variant(0));
    EXPECT_EQ(Count("LIT_CLASS", 1), 9);
    EXPECT_EQ(Count("LIT_BREED", 1), 7);
}

// The first line is not a block and is skipped.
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
    // The file is run 1 on an empty database, so the check accepts it.
    ASSERT_TRUE(Import(Write(1, file))) << dialogs.Texts().join('\n').toStdString();
    EXPECT_TRUE(dialogs.shown.empty());

    const ResultSet rows = Sql(
        "SELECT HERD_ID, HERD_EDI, LSKEEP_KEY, ESTAB_CDE, SB_CDE, REGION_IND FROM LIT_HERD ORDER BY HERD_ID",
        {}, 1);
    // Only h1 and h2 remain. The delete of h9 and the delete from LIT_SB found nothing and raised
    // no dialog.
    ASSERT_EQ(rows.rows.size(), 2u);
    // The quoted "yes" in SB_CDE became Y, the bare yes in REGION_IND stayed YES, and the quoted
    // comma stayed inside "E1, NORTH".
    const std::vector<Variant> h1{"H1", 7, "K1", "E1, NORTH", "Y", "YES"};
    // The second LIT_HERD block keyed h2 by HERD_ID even though the field comes first there. Its
    // quoted "no" replaced REGION_IND, while h2's other columns kept the first block's values.
    const std::vector<Variant> h2{"H2", 8, "K2", "E2", "N", "N"};
    EXPECT_EQ(rows.rows[0], h1);
    EXPECT_EQ(rows.rows[1], h2);
    // 03/04/2026 is the fourth of March.
    EXPECT_EQ(Value("SELECT LAST_UPD_DATE_TIME FROM LIT_CTRL").toDateTime().date(), QDate(2026, 3, 4));
    // 37 = 1 header + 7 for ctrl + 8 for the first herd block (two rows) + 7 + 7 + 7 for the three
    // one-row blocks.
    EXPECT_EQ(progress.log.value(0), QStringLiteral("37 Lines processed from file Import/1.OXR"));
}

// Runs 1 and 3 are written, and run 4 is never written.
TEST_F(StaticImportTest, RunNumberMustBeTheNextOne) {
    Write(1, ctrl(1, "01/05/2026"));
    Write(3, ctrl(3, "01/07/2026"));
    // Nothing is applied yet, so only run 1 is accepted. Run 3 is refused with an Error dialog.
    EXPECT_FALSE(Import(RunFilePath(3)));  // run 1 expected
    EXPECT_EQ(dialogs.Messages(), QStringList{"This update file is to old, no action will be taken!"});
    EXPECT_EQ(dialogs.shown.at(0).kind, QStringLiteral("Error"));
    ASSERT_TRUE(Import(RunFilePath(1)));
    dialogs.Clear();
    // Once run 1 is applied, the same file gets the same refusal as a file that skips a run.
    EXPECT_FALSE(Import(RunFilePath(1)));  // applied already
    EXPECT_EQ(dialogs.Messages(), QStringList{"This update file is to old, no action will be taken!"});
    EXPECT_EQ(LastRun(), 1);

    // Without the check any file goes.
    dialogs.Clear();
    // With check off, run 3 is applied straight after run 1 and becomes the last run.
    EXPECT_TRUE(Import(RunFilePath(3), false));
    EXPECT_EQ(LastRun(), 3);

    dialogs.Clear();
    // A missing file is only a Warning, and Import returns false.
    EXPECT_FALSE(Import(RunFilePath(4)));
    EXPECT_EQ(dialogs.Messages(), QStringList{"File: Import/4.OXR not available!"});
    EXPECT_EQ(dialogs.shown.at(0).kind, QStringLiteral("Warning"));
}

// Every run-file case as one table: the file given as run 2, the messages,
// and either nothing changed (a refusal, or a rollback of the whole file, its
// LIT_CTRL row included) or the rows applied.
TEST_F(StaticImportTest, RunFileCases) {
    // Seeds run 1 with rows in LIT_SB (A1), LIT_ESTAB (E1) and LIT_SBAREA (AB). Every case is then
    // given as run 2 against this data.
    ASSERT_TRUE(Import(Write(
        1, ctrl(1, "01/05/2026") + block("<TABLE_BEGIN>", "LIT_SB", "SB_CDE", "SB_CDE,SB_EDI", "A1,1\r\n") +
               block("<TABLE_BEGIN>", "LIT_ESTAB", "ESTAB_CDE", "ESTAB_CDE,ESTAB_NAME", "E1,home\r\n") +
               block("<TABLE_BEGIN>", "LIT_SBAREA", "SB_AREA", "SB_AREA,AREA_ID", "AB,1\r\n"))))
        << dialogs.Texts().join('\n').toStdString();
    const QByteArray ctrl2 = ctrl(2, "01/06/2026");
    const QByteArray good =
        ctrl2 + block("<TABLE_BEGIN>", "LIT_SB", "SB_CDE", "SB_CDE,SB_EDI", "B1,2\r\nA1,9\r\n");
    // The head of a LIT_SB block up to <DATA_BEGIN>. A case appends its own rows and decides
    // whether <DATA_END> follows.
    const QByteArray sb =
        "<TABLE_BEGIN>\r\nTABLE=LIT_SB\r\nKEY=SB_CDE\r\nFIELDS=SB_CDE,SB_EDI\r\n<DATA_BEGIN>\r\n";
    const QString postError = QStringLiteral("Post Error! Rollback occurred!");
    const QString incomplete = QStringLiteral("The update file Import/2.OXR is incomplete: ");
    const QString noAction = QStringLiteral(", no action will be taken!");
    // 600 characters, more than an index key can take, as the case named after it says.
    const QString longKey(600, QLatin1Char('K'));

    using Checks = std::vector<std::pair<QString, QString>>;  // query, its rows
    // applied and prepare default to empty, so a refusal or rollback case lists only what, file
    // and messages.
    struct Case {
        const char* what;
        QByteArray file;
        QStringList messages;
        Checks applied{};       // empty: the database is unchanged
        QStringList prepare{};  // run on the static database first
    };
    const std::vector<Case> cases = {
        // Refused before anything is written.
        {"its LIT_CTRL row names another run",
         ctrl(7, "01/06/2026") + block("<TABLE_BEGIN>", "LIT_SB", "SB_CDE", "SB_CDE,SB_EDI", "C1,3\r\n"),
         {incomplete + "its LIT_CTRL row names run 7" + noAction}},
        {"an empty file", "", {incomplete + "it is empty" + noAction}},
        {"no LIT_CTRL row",
         block("<TABLE_BEGIN>", "LIT_SB", "SB_CDE", "SB_CDE,SB_EDI", "C1,3\r\n"),
         {incomplete + "it has no LIT_CTRL row" + noAction}},
        {"the LIT_CTRL row only in a delete block",
         block("<DELETE_BEGIN>", "LIT_CTRL", "UPD_RUN", "UPD_RUN", "2\r\n"),
         {incomplete + "it has no LIT_CTRL row" + noAction}},
        {"no <DATA_END>",
         good + sb + "C1,3\r\n",
         {"The update file Import/2.OXR ends inside a table block, no action will be taken!"}},
        {"cut short before the data",
         good + "<TABLE_BEGIN>\r\nTABLE=LIT_SB\r\n",
         {"The update file Import/2.OXR ends inside a table block, no action will be taken!"}},
        {"a table that is not a static table",
         good + block("<TABLE_BEGIN>", "RDB$DATABASE", "RDB$DESCRIPTION", "RDB$DESCRIPTION", "x\r\n"),
         {"Table name not accepted: RDB$DATABASE in Import/2.OXR (Line: 20)"}},
        {"SQL in a table name",
         good + block("<TABLE_BEGIN>", "LIT_SB WHERE 1=1", "SB_CDE", "SB_CDE", "x\r\n"),
         {"Table name not accepted: LIT_SB WHERE 1=1 in Import/2.OXR (Line: 20)"}},
        {"SQL in a column name",
         good + block("<TABLE_BEGIN>", "LIT_SB", "SB_CDE", "SB_CDE,SB_EDI) VALUES (1", "x,2\r\n"),
         {"Column name not accepted: LIT_SB.SB_EDI) VALUES (1 in Import/2.OXR (Line: 20)"}},
        {"a column name longer than the engine takes",
         good +
             block("<TABLE_BEGIN>", "LIT_SB", "SB_CDE", "SB_CDE,A2345678901234567890123456789012", "x,2\r\n"),
         {"Column name not accepted: LIT_SB.A2345678901234567890123456789012 in Import/2.OXR (Line: 20)"}},
        {"a key that is not among the fields",
         good + block("<TABLE_BEGIN>", "LIT_SB", "SB_CDE", "SB_EDI", "2\r\n"),
         {"Key column SB_CDE is not in FIELDS of table LIT_SB in Import/2.OXR (Line: 20)"}},
        {"no key",
         good + "<TABLE_BEGIN>\r\nTABLE=LIT_DISTRICT\r\nFIELDS=DISTRICT_NO\r\n<DATA_BEGIN>\r\n5\r\n<DATA_END>"
                "\r\n",
         {"No KEY= for table LIT_DISTRICT in Import/2.OXR (Line: 19)"}},
        {"a value longer than any text column holds",
         good + block("<TABLE_BEGIN>", "LIT_ESTAB", "ESTAB_CDE", "ESTAB_CDE,ESTAB_NAME",
                      "E1," + QByteArray(8192, 'n') + "\r\n"),
         {"A value of LIT_ESTAB.ESTAB_NAME in Import/2.OXR is longer than the 8191 characters a column can "
          "hold, "
          "no action will be taken!"}},
        // A row fails: the whole file is rolled back.
        {"a value the column cannot take",
         good + sb + "C1,abc\r\n<DATA_END>\r\n",
         {"Error with line\r\nC1,abc :Line: 21", postError}},
        {"too few values",
         good + sb + "C1\r\n<DATA_END>\r\n",
         {"Error with line\r\nC1 :Line: 21", postError}},
        {"a date that is not month first",
         good +
             block("<TABLE_BEGIN>", "LIT_CTRL", "UPD_RUN", "UPD_RUN,LAST_UPD_DATE_TIME", "2,13/01/2026\r\n"),
         {"Error with line\r\n2,13/01/2026 :Line: 21", postError}},
        {"a key value the key column cannot take",
         good + block("<DELETE_BEGIN>", "LIT_DISTRICT", "DISTRICT_NO", "DISTRICT_NO", "x\r\n"),
         {"Error with line\r\nx :Line: 21", postError}},
        {"a further column, then a row that fails",
         good + block("<TABLE_BEGIN>", "LIT_ESTAB", "ESTAB_CDE", "ESTAB_CDE,GPS_LONG", "E1,18.4\r\n") + sb +
             "C1,abc\r\n<DATA_END>\r\n",
         {"Error with line\r\nC1,abc :Line: 28", postError}},
        // Applied.
        {"a database made with unique keys, and a key other than the declared one",
         ctrl2 + block("<TABLE_BEGIN>", "LIT_SB", "SB_CDE,SB_EDI", "SB_CDE,SB_EDI", "A1,5\r\nZ1,1\r\n"),
         {},
         {{"SELECT SB_CDE, SB_EDI FROM LIT_SB ORDER BY 1, 2", "A1|1\nA1|5\nZ1|1"},
          {"SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'LIT_SB' AND RDB$UNIQUE_FLAG = 1",
           "0"}},
         {"ALTER TABLE LIT_SB ALTER COLUMN SB_CDE SET NOT NULL",
          "ALTER TABLE LIT_SB ADD CONSTRAINT PK_LIT_SB PRIMARY KEY (SB_CDE)",
          "CREATE UNIQUE INDEX UX_LIT_SB_EDI ON LIT_SB(SB_EDI)"}},
        {"a further column",
         ctrl2 + block("<TABLE_BEGIN>", "LIT_ESTAB", "ESTAB_CDE", "ESTAB_CDE,ESTAB_NAME,GPS_LAT",
                       "E1,north farm,-33.918\r\n"),
         {},
         {{"SELECT ESTAB_CDE, ESTAB_NAME, GPS_LAT FROM LIT_ESTAB", "E1|NORTH FARM|-33.918"}}},
        {"a further table, found by its key through an index",
         ctrl2 +
             block("<TABLE_BEGIN>", "LIT_COLOUR", "COLOUR_CDE", "COLOUR_CDE,COLOUR_DESC",
                   "r,red\r\nb,\"blue, dark\"\r\n") +
             block("<TABLE_BEGIN>", "LIT_COLOUR", "COLOUR_CDE", "COLOUR_DESC,COLOUR_CDE", "crimson,r\r\n"),
         {},
         {{"SELECT COLOUR_CDE, COLOUR_DESC FROM LIT_COLOUR ORDER BY 1", "B|BLUE, DARK\nR|CRIMSON"},
          {"SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = "
           "I.RDB$INDEX_NAME WHERE I.RDB$RELATION_NAME = 'LIT_COLOUR'",
           "COLOUR_CDE"}}},
        {"values longer than their columns",
         ctrl2 +
             block("<TABLE_BEGIN>", "LIT_SBAREA", "SB_AREA", "SB_AREA,AREA_ID,AREA_DESC",
                   "abcd,4," + QByteArray(70, 'd') + "\r\n") +
             block("<TABLE_BEGIN>", "LIT_LSKEEP", "LSKEEP_KEY", "LSKEEP_KEY,LSKEEP_STAT",
                   "K123456789012345678901234,yes\r\n"),
         {},
         {{"SELECT SB_AREA, AREA_ID, CHAR_LENGTH(TRIM(AREA_DESC)) FROM LIT_SBAREA WHERE AREA_ID = 4",
           "ABCD|4|70"},
          {"SELECT LSKEEP_KEY, LSKEEP_STAT FROM LIT_LSKEEP", "K123456789012345678901234|YES"}}},
        {"a key longer than an index can hold",
         ctrl2 +
             block("<TABLE_BEGIN>", "LIT_HERD", "HERD_ID", "HERD_ID,REGION_IND",
                   longKey.toLatin1() + ",n\r\n") +
             block("<TABLE_BEGIN>", "LIT_HERD", "HERD_ID", "HERD_ID,REGION_IND",
                   longKey.toLatin1() + ",s\r\n"),
         {},
         {{"SELECT CHAR_LENGTH(HERD_ID), REGION_IND FROM LIT_HERD", "600|S"}}},
        {"a key of two columns where the table declares one",
         ctrl2 +
             block("<TABLE_BEGIN>", "LIT_SBAREA", "SB_AREA,AREA_ID", "SB_AREA,AREA_ID", "AB,2\r\nAB,1\r\n"),
         {},
         {{"SELECT SB_AREA, AREA_ID FROM LIT_SBAREA WHERE SB_AREA = 'AB' ORDER BY 2", "AB|1\nAB|2"}}},
        {"each line decoded on its own: UTF-8, else Windows-1252",
         ctrl2 + block("<TABLE_BEGIN>", "LIT_ESTAB", "ESTAB_CDE", "ESTAB_CDE,ESTAB_NAME",
                       "E2,Caf\xC3\xA9 du Pr\xC3\xA9\r\n"
                       "E3,O\x92"
                       "Brien \x96 \x80"
                       "5 \xE9t\xE9\r\n"
                       "E4,\xC3\x89"
                       "cole\r\n"),
         {},
         {{"SELECT ESTAB_CDE, ESTAB_NAME FROM LIT_ESTAB WHERE ESTAB_CDE > 'E1' ORDER BY 1",
           QString::fromUtf8("E2|CAFÉ DU PRÉ\nE3|O’BRIEN – €5 ÉTÉ\nE4|ÉCOLE")}}},
    };
    // prepare runs before the snapshot, so its constraints belong to the state that a refusal must
    // leave unchanged.
    for (const Case& c : cases) {
        for (const QString& ddl : c.prepare) dm.SQLLookup.Exec(ddl);
        // The layout is taken again for each case because earlier applied cases may have added
        // tables or columns.
        const Layout layout = Tables();
        const QString before = Data(layout);
        dialogs.Clear();
        // A fresh recorder, so the empty-log check on refusal sees only this case.
        progress = RecordingProgress();
        // Import reports success exactly when the case lists rows to check.
        EXPECT_EQ(Import(Write(2, c.file)), !c.applied.empty()) << c.what;
        EXPECT_EQ(dialogs.Messages(), c.messages) << c.what;
        // A refusal, a rollback or a success all leave the static connection outside a
        // transaction.
        EXPECT_FALSE(dm.SQLLookup.InTransaction()) << c.what;
        // Refusal or rollback: all data, LIT_CTRL included, matches the snapshot, and no "Lines
        // processed" line is logged.
        if (c.applied.empty()) {
            EXPECT_EQ(Data(layout), before) << c.what;
            EXPECT_EQ(LastRun(), 1) << c.what;
            EXPECT_TRUE(progress.log.isEmpty()) << c.what;
            continue;
        }
        // In the unique-key case, SB_CDE A1 appears twice and SB_EDI 1 appears twice. The prepared
        // primary key and unique index would refuse both, and the second query confirms no unique
        // index is left on LIT_SB. In the two-column key case, (AB,2) is new, while (AB,1) matches
        // the row seeded by run 1.
        for (const auto& [sql, rows] : c.applied)
            EXPECT_EQ(Rows(sql), rows) << c.what << ": " << sql.toStdString();
        EXPECT_EQ(LastRun(), 2) << c.what;
        // The applied rows stay for later cases. Only the run marker goes, so the next file can
        // again be run 2.
        Sql("DELETE FROM LIT_CTRL WHERE UPD_RUN = 2", {}, 1);  // run 2 is next again
    }
    // The good part of the failing files is applied.
    dialogs.Clear();
    // The file every failing case started with is accepted on its own, and B1 is there with SB_EDI
    // 2.
    EXPECT_TRUE(Import(Write(2, good)));
    EXPECT_EQ(Value("SELECT SB_EDI FROM LIT_SB WHERE SB_CDE = 'B1'"), Variant(2));
}

// Two workstations applying the same run at once: the second waits for the
// first's data transaction, then finds the run applied and ends as when
// there was nothing to do. No static row is there twice.
TEST_F(StaticImportTest, ASecondUpdateOfTheSameRunWaitsThenFindsItApplied) {
    // Run 1 inserts B1, the same row the other workstation adds itself.
    const QString path = Write(
        1, ctrl(1, "01/05/2026") + block("<TABLE_BEGIN>", "LIT_SB", "SB_CDE", "SB_CDE,SB_EDI", "B1,1\r\n"));
    // Bounds how long the static connection waits on the other workstation's locks.
    dm.SQLLookup.lockTimeout = 3;
    OtherWorkstation other(tmp.file("STATIC.FDB"));
    other.db.StartTransaction(10, {"LIT_CTRL"});  // what StaticImport's data transaction reserves
    // The other workstation records run 1 in its uncommitted transaction, before this import
    // starts.
    other.db.Exec("INSERT INTO LIT_CTRL (UPD_RUN, LAST_UPD_DATE_TIME) VALUES (1, '05/01/2026')");
    other.Hold("INSERT INTO LIT_SB (SB_CDE, SB_EDI) VALUES ('B1', 1)", {}, std::chrono::milliseconds(300),
               true);
    // Import still returns true and shows no dialog, as for a run with nothing left to do.
    EXPECT_TRUE(Import(path));
    other.Commit();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();
    // After the other commits, one LIT_CTRL row and one LIT_SB row show that this import added
    // neither.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LIT_CTRL"), Variant(1));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM LIT_SB"), Variant(1));
    EXPECT_EQ(LastRun(), 1);
}

// The static connection is already in a transaction when Import is called.
TEST_F(StaticImportTest, NothingIsAppliedWhileTheStaticConnectionIsInATransaction) {
    Write(1, ctrl(1, "01/05/2026"));
    dm.SQLLookup.StartTransaction(10);
    // Import refuses without a dialog, so the caller's open transaction is left for the caller to
    // end.
    EXPECT_FALSE(Import(RunFilePath(1)));
    EXPECT_TRUE(dialogs.shown.empty());
    dm.SQLLookup.Rollback();
    // After the rollback LIT_CTRL is empty, so the last run reads as 0.
    EXPECT_EQ(LastRun(), 0);
}

// A line is UTF-8 when its bytes are valid UTF-8, otherwise Windows-1252,
// where 0x80 to 0x9F are punctuation and letters, not control characters.
TEST(RunFileLines, UTF8ElseWindows1252) {
    // Each case pairs raw line bytes with the text DecodeRunFileLine must return.
    struct Case {
        QByteArray bytes;
        QString text;
    };
    // The last three cases are not valid UTF-8, so each byte is decoded alone as Windows-1252.
    const Case cases[] = {
        {"plain ASCII", "plain ASCII"},
        {"Caf\xC3\xA9 \xE2\x82\xAC", QString::fromUtf8("Café €")},
        {"O\x92"
         "Brien \x96 \x93q\x94 \x85",
         QString::fromUtf8("O’Brien – “q” …")},
        {"\x80\x8A\x8C\x8E\x9A\x9C\x9E\x9F\x83\x88\x98\x99\x8B\x9B\x84\x82\x86\x87\x89\x91\x95\x97",
         QString::fromUtf8("€ŠŒŽšœžŸƒˆ˜™‹›„‚†‡‰‘•—")},
        {"\x81\x8D\x8F\x90\x9D", QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D")},
        {"\xA0\xE9t\xE9 \xFF", QString::fromUtf8("\u00A0été ÿ")},
        // Not UTF-8: an overlong form, a surrogate, a sequence cut off at the end.
        {"\xC0\xAF", QString::fromUtf8("À¯")},
        {"\xED\xA0\x80", QString::fromUtf8("í\u00A0€")},
        {"ab\xC3", QString::fromUtf8("abÃ")},
    };
    // The bytes are printed in hex on failure, because they may not print readably as text.
    for (const Case& c : cases)
        EXPECT_EQ(DecodeRunFileLine(c.bytes), c.text) << c.bytes.toHex().toStdString();
}

// A fixed update time and run 4, checked against several values of "now".
TEST(StaticStatusText, StaleFromThirtyDays) {
    const QDateTime updated(QDate(2026, 1, 12), QTime(5, 30));
    struct Case {
        QDateTime now;
        QString text;
    };
    // The first two cases sit one second apart around thirty days after the update. At 29 days
    // 23:59:59 the database counts as up to date, and at exactly thirty days the urgent text
    // appears. A later time on the update's own day is also up to date.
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
    // With a null update time and run 0, the urgent text still appears, showing a fixed date and
    // Run: 0.
    EXPECT_EQ(StaticStatusText(QDateTime(), 0, QDateTime(QDate(2026, 1, 1), QTime(0, 0))),
              QStringLiteral("Your Static DataBase is only up to date to: 30 Dec 1899 (Run: 0)\r\rYou "
                             "urgently need to update the static data!"));
}

}  // namespace
}  // namespace oxr::test
