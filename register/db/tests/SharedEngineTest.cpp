// Several processes on one data folder: a second register process and gbak
// open the databases while this one holds them.
#include "DbFixture.h"

#include <QProcess>

using namespace oxr;

namespace {

// Runs two processes against the same test data folder at once, then backs up the main database
// while both are still attached. The helper process is started with a row prefix and count and
// announces each phase on its standard output. This process and the helper each insert 150 keeper
// rows under their own key prefix. The test then checks both sets are present, backs the database
// up with gbak, restores the backup to a copy and counts the rows in the copy. Keepers counts
// LSKEEP rows whose key starts with the given prefix.
class SharedEngine : public test::DbTest {
protected:
    int Keepers(FbDatabase& db, const QString& prefix) {
        return static_cast<int>(
            db.Exec("SELECT COUNT(*) FROM LSKEEP WHERE LSKEEP_KEY STARTING WITH :P", {{"P", prefix}})
                .rows[0][0]
                .toInt());
    }
};

TEST_F(SharedEngine, TwoProcessesWriteOneDataFolderWhileGbakBacksItUp) {
    QProcess writer;
    writer.start(QStringLiteral(OXR2_SHAREDWRITER_PATH), {tmp.path(), "B", "150"});
    ASSERT_TRUE(writer.waitForStarted());
    // Reads the writer's output until the marker appears or 20 s pass with no output. The output
    // is gathered across reads because a marker may arrive split over two reads.
    auto waitFor = [&](const QByteArray& line) {
        QByteArray out;
        while (!out.contains(line) && writer.waitForReadyRead(20000)) out += writer.readAllStandardOutput();
        return out.contains(line);
    };
    ASSERT_TRUE(waitFor("connected")) << writer.readAllStandardError().toStdString();

    // Both write at the same time, each its own rows.
    for (int i = 1; i <= 150; ++i) {
        // Each row gets its own transaction, so these commits interleave with the helper's commits
        // on the same database.
        dm.SQLMain.StartTransaction();
        ASSERT_TRUE(dm.INS_REC("LSKEEP", Variant::List({"LSKEEP_KEY", "LSKEEP_EDI"}),
                               Variant::List({"A" + QString::number(i), i}), 0));
        dm.SQLMain.Commit();
    }
    // The helper prints "written" only after its 150 commits, so the counts below see both sets.
    ASSERT_TRUE(waitFor("written")) << writer.readAllStandardError().toStdString();
    EXPECT_EQ(Keepers(dm.SQLMain, "A"), 150);
    EXPECT_EQ(Keepers(dm.SQLMain, "B"), 150);

    // A backup while both processes are attached, restored to check it is whole.
    const QStringList login = {"-user", "SYSDBA", "-password", "pinecrest"};
    QProcess gbak;
    // The merged channels let readAll show gbak's error text when it fails.
    gbak.setProcessChannelMode(QProcess::MergedChannels);
    gbak.start("gbak",
               QStringList{"-b"} + login + QStringList{tmp.file("OXRKBV.FDB"), tmp.file("OXRKBV.FBK")});
    ASSERT_TRUE(gbak.waitForFinished(60000));
    ASSERT_EQ(gbak.exitCode(), 0) << gbak.readAll().toStdString();
    // -c creates a new database from the backup. The original database is not touched.
    gbak.start("gbak", QStringList{"-c"} + login + QStringList{tmp.file("OXRKBV.FBK"), tmp.file("COPY.FDB")});
    ASSERT_TRUE(gbak.waitForFinished(60000));
    ASSERT_EQ(gbak.exitCode(), 0) << gbak.readAll().toStdString();
    FbDatabase copy;
    copy.database = tmp.file("COPY.FDB");
    copy.Open();
    // The restored copy must hold both processes' rows: 150 + 150.
    EXPECT_EQ(Keepers(copy, ""), 300);

    // Closing standard input ends the helper's wait loop, so it keeps its attachments through the
    // backup and only exits here.
    writer.closeWriteChannel();
    ASSERT_TRUE(writer.waitForFinished(20000));
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
}

}  // namespace
