// A first start on a data folder without databases, as a new user meets it.
#include "DbFixture.h"
#include "FbDatabase.h"
#include "InstallLayout.h"
#include "uFirstStart.h"
#include "uGlobal.h"

#include <QDir>
#include <QFileInfo>

using namespace oxr;
using namespace oxr::test;

namespace {

// Opens the database file on a connection of its own, embedded only, so the checks read what is
// stored in the file rather than what the data module sees, and returns the whole result of one
// statement.
ResultSet query(const QString& file, const QString& sql) {
    FbDatabase db;
    db.database = file;
    db.embeddedOnly = true;
    db.Open();
    return db.Exec(sql);
}
// Reads the first column of the first row; a NULL counts as 0. For example, MAX(UPD_RUN) over an
// empty LIT_CTRL gives NULL, which reads as the 0 the first case expects.
int count(const QString& file, const QString& sql) {
    const Variant v = query(file, sql).rows.at(0).at(0);
    return v.isNull() ? 0 : static_cast<int>(v.toInt());
}

// Each test gets a temporary folder and scripted dialogs; the destructor clears the data folder so
// that a folder set by FirstStart does not carry into the next test.
class FirstStartTest : public ::testing::Test {
protected:
    ~FirstStartTest() override { SetDataFolder({}); }
    // Runs FirstStart with the installed demo static data as its source, recording each folder it
    // is asked to remember instead of storing it; returning true reports the remembering as done.
    TFirstStartResult run(const QString& folder) {
        TFirstStartInput in;
        in.folder = folder;
        in.demoSource = DemoStaticDataFolder();
        in.rememberFolder = [this](const QString& f) {
            remembered << f;
            return true;
        };
        return FirstStart(in);
    }
    TempFolder tmp;
    ScopedScriptedDialogs dialogs;
    QStringList remembered;
};

TEST_F(FirstStartTest, NewFolderGetsBothDatabasesAndTheDemoDataChosen) {
    struct Case {
        std::deque<int> answers;  // create, demo reference data, demo register
        int staticRun, keepers, questions;
    };
    // Traced: Yes then No to the demo reference data ends after 2 questions, with no static run
    // and no keepers; Yes to the reference data gives static run 3 and a third question; Yes to
    // that as well adds 2 keepers.
    const Case cases[] = {
        {{mrYes, mrNo}, 0, 0, 2},
        {{mrYes, mrYes, mrNo}, 3, 0, 3},
        {{mrYes, mrYes, mrYes}, 3, 2, 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own nested folder, data1/register, data2/register and so on, that
        // does not exist yet, so every run starts without databases and the folder itself must be
        // made.
        const QString folder = tmp.file(QStringLiteral("data%1/register").arg(++n));
        dialogs.Clear();
        dialogs.answers = c.answers;
        const TFirstStartResult r = run(folder);
        EXPECT_EQ(r.outcome, TFirstStartResult::Outcome::Created);
        EXPECT_EQ(r.folder, folder);
        // FirstStart moves both the data folder and the process's current directory to the folder
        // it settles on.
        EXPECT_EQ(DataFolder(), folder);
        EXPECT_EQ(QDir::currentPath(), folder);
        ASSERT_EQ(dialogs.shown.size(), size_t(c.questions)) << dialogs.Texts().join('\n').toStdString();
        EXPECT_EQ(dialogs.shown[0].text, "There is no register in the folder\r\n" + folder +
                                             "\r\nDo you want to create a new register there?\r\n\r\n"
                                             "No: choose another folder. Cancel: end the program.");
        EXPECT_EQ(dialogs.shown[0].buttons, unsigned(mbYesNoCancel));
        EXPECT_EQ(dialogs.unanswered, 0);
        EXPECT_EQ(count(folder + "/STATIC.FDB", "SELECT MAX(UPD_RUN) FROM LIT_CTRL"), c.staticRun);
        EXPECT_EQ(count(folder + "/OXRKBV.FDB", "SELECT COUNT(*) FROM LSKEEP"), c.keepers);
        // The code table a new register gets, as oxr2-newdb makes it.
        EXPECT_EQ(count(folder + "/OXRKBV.FDB", "SELECT COUNT(*) FROM CDETAB WHERE TAB_NO = 'GENDER'"), 2);
    }
    // The folder passed in is never remembered; only a folder chosen in its place is.
    EXPECT_TRUE(remembered.isEmpty());
}

TEST_F(FirstStartTest, AnotherFolderIsUsedAndRemembered) {
    const QString empty = tmp.file("empty"), existing = tmp.file("existing"), fresh = tmp.file("fresh");
    QDir().mkpath(existing);
    MakeDatabases(existing);

    // No: choose another folder; one that holds a register is used as it is.
    dialogs.answers = {mrNo};
    dialogs.inputs = {existing};
    TFirstStartResult r = run(empty);
    EXPECT_EQ(r.outcome, TFirstStartResult::Outcome::Ready);
    EXPECT_EQ(r.folder, existing);
    EXPECT_EQ(DataFolder(), existing);
    EXPECT_EQ(remembered, QStringList{existing});
    EXPECT_FALSE(QFileInfo::exists(empty + "/OXRKBV.FDB"));

    // An empty one chosen is asked about in its turn; a cancelled choice asks again.
    dialogs.Clear();
    remembered.clear();
    // Traced: No on empty, the first input is cancelled, empty is asked about again and gets No,
    // fresh is typed, Yes creates it, and No declines the demo reference data; so the third
    // message is the question about fresh.
    dialogs.answers = {mrNo, mrNo, mrYes, mrNo};
    dialogs.inputs = {"\x1b", fresh};
    r = run(empty);
    EXPECT_EQ(r.outcome, TFirstStartResult::Outcome::Created);
    EXPECT_EQ(r.folder, fresh);
    EXPECT_TRUE(QFileInfo::exists(fresh + "/OXRKBV.FDB"));
    EXPECT_TRUE(dialogs.Messages().at(2).contains(fresh));
    EXPECT_EQ(remembered, QStringList{fresh});
}

TEST_F(FirstStartTest, CancelEndsTheStartAndMakesNothing) {
    dialogs.answers = {mrCancel};
    EXPECT_EQ(run(tmp.file("data")).outcome, TFirstStartResult::Outcome::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(tmp.file("data/OXRKBV.FDB")));
    EXPECT_FALSE(QFileInfo::exists(tmp.file("data/STATIC.FDB")));
}

TEST_F(FirstStartTest, OnlyTheMissingDatabaseIsNamedAndMade) {
    // Both databases are made and static run 41 written before the register file is removed, so
    // the run surviving shows the static database was left as it was.
    MakeDatabases(tmp.path());
    {
        FbDatabase db;
        db.database = tmp.file("STATIC.FDB");
        db.Open();
        db.Exec("INSERT INTO LIT_CTRL (UPD_RUN) VALUES (41)");
    }
    QFile::remove(tmp.file("OXRKBV.FDB"));
    dialogs.answers = {mrYes};
    EXPECT_EQ(run(tmp.path()).outcome, TFirstStartResult::Outcome::Created);
    // No demo data is offered for a folder that already has reference data.
    ASSERT_EQ(dialogs.Messages().size(), 1);
    EXPECT_TRUE(
        dialogs.Messages()[0].contains("holds STATIC.FDB but no OXRKBV.FDB.\r\nDo you want to create a "
                                       "new, empty register database there?"));
    EXPECT_TRUE(QFileInfo::exists(tmp.file("OXRKBV.FDB")));
    EXPECT_EQ(count(tmp.file("STATIC.FDB"), "SELECT MAX(UPD_RUN) FROM LIT_CTRL"), 41);

    // With both there nothing is asked.
    dialogs.Clear();
    EXPECT_EQ(run(tmp.path()).outcome, TFirstStartResult::Outcome::Ready);
    EXPECT_TRUE(dialogs.shown.empty());
}

// A plain file named afile means afile/data cannot be made; Yes brings an Error box, then the
// first question comes again word for word, and Cancel ends the start after 3 dialogs.
TEST_F(FirstStartTest, AFolderThatCannotBeMadeSaysWhyAndAsksAgain) {
    tmp.write("afile", "x");
    const QString folder = tmp.file("afile/data");
    dialogs.answers = {mrYes, mrCancel};
    EXPECT_EQ(run(folder).outcome, TFirstStartResult::Outcome::Cancelled);
    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[1].kind, "Error");
    EXPECT_TRUE(dialogs.shown[1].text.startsWith("The register could not be created in " + folder));
    EXPECT_EQ(dialogs.shown[2].text, dialogs.shown[0].text);
}

}  // namespace
