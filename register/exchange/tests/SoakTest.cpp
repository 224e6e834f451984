// Three workstations doing a day's work on one register at the same moment,
// on one embedded data folder and through the test server: afterwards no key,
// tag placeholder or static row is there twice, every task reported saved is
// there, every task reported failed left nothing, none lost its work to a key
// another took, and the engine's own check finds the databases whole.
#include "FbDatabase.h"
#include "SoakSupport.h"
#include "TestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace oxr;
using namespace oxr::soak;

namespace {

class Soak : public ::testing::Test {
protected:
    // `older`: the register database as a version before key sequences left
    // it, with rows of high keys that version wrote.
    void soak(const TSite& site, const QString& registerFile, const QString& staticFile, bool older = false) {
        QElapsedTimer clock;
        clock.start();
        QString error;
        const QString runFile = PrepareSite(registerFile, staticFile, tmp.file("run"), &error);
        ASSERT_FALSE(runFile.isEmpty()) << error.toStdString();
        if (older) {
            ASSERT_NO_FATAL_FAILURE(makeOlder(registerFile));
        }
        TPlan plan;
        plan.workerPath = QStringLiteral(OXR2_SOAKWORKER_PATH);
        plan.site = site;
        plan.runFile = runFile;
        plan.folder = tmp.path();
        plan.workers = 3;
        plan.rounds = 1;
        plan.deadlineSeconds = 20;
        const qint64 prepared = clock.elapsed();
        const TRun run = RunWorkers(plan);
        EXPECT_TRUE(run.problems.isEmpty()) << run.problems.join('\n').toStdString();

        const TVerdict v = Verify(site, run.ops);
        QStringList failures;  // what the workers were told, to read beside the problems
        for (const TOp& op : run.ops)
            if (op.outcome != u"ok")
                failures << QStringLiteral("worker %1 %2 %3 %4 %5: %6")
                                .arg(op.worker)
                                .arg(op.kind, op.a, op.b, op.outcome, op.reason.left(200));
        EXPECT_TRUE(v.problems.isEmpty()) << v.problems.join('\n').toStdString() << "\n--- tasks not saved:\n"
                                          << failures.join('\n').toStdString();
        EXPECT_GT(v.succeeded, 0);
        EXPECT_EQ(GfixProblems(site), QStringList());
        std::printf(
            "prepared in %.1f s; %d tasks in %.1f s: %d saved, %d refused, %d failed; whole run %.1f s\n",
            prepared / 1000.0, v.tasks, run.seconds, v.succeeded, v.refused, v.failed,
            clock.elapsed() / 1000.0);
    }

    static void makeOlder(const QString& registerFile) {
        FbDatabase db;
        db.database = registerFile;
        try {
            db.Open();
            for (const auto& row : db.Exec("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE "
                                           "COALESCE(RDB$SYSTEM_FLAG, 0) = 0")
                                       .rows)
                db.Exec("DROP SEQUENCE " + row[0].toString());
            for (const auto& row :
                 db.Exec("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$RELATION_NAME "
                         "= 'ANIMAL' AND RDB$UNIQUE_FLAG = 1 AND RDB$INDEX_NAME NOT STARTING "
                         "WITH 'RDB$' AND RDB$INDEX_NAME <> 'PK_ANIMAL'")
                     .rows)
                db.Exec("DROP INDEX " + row[0].toString());
            db.StartTransaction();
            db.Exec(
                "INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ANIMAL_STAT, ANIMAL_TYPE, TAG_TYPE) VALUES (5000, "
                "'100000017', 'T', 1, 1)");
            db.Exec(
                "INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO) VALUES "
                "(700, "
                "'A', 'P', 'H0001', 'OLD700')");
            db.Exec(
                "INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC, SHORT_DESC) VALUES (40, "
                "'E1001', "
                "'Old camp', 'OLD')");
            db.Commit();
            db.Close();
        } catch (const FbError& e) {
            FAIL() << e.message().toStdString();
        }
    }

    test::TempFolder tmp;
};

TEST_F(Soak, ThreeProcessesOnOneEmbeddedDataFolder) {
    const QString reg = tmp.file("OXRKBV.FDB"), st = tmp.file("STATIC.FDB");
    soak({reg, st}, reg, st);
}

// Several workstations start the new version together on a register an
// older one wrote: each upgrades it at its start, and no key handed out
// afterwards is one the older version used.
TEST_F(Soak, ThreeProcessesStartTogetherOnADataFolderAnOlderVersionWrote) {
    const QString reg = tmp.file("OXRKBV.FDB"), st = tmp.file("STATIC.FDB");
    soak({reg, st}, reg, st, true);
}

TEST_F(Soak, ThreeProcessesThroughTheTestServer) {
    TTestServer server(test::SourceDir(), tmp.file("server"), 40000 + getpid() % 9000);
    ASSERT_TRUE(server.Started());
    const QString reg = tmp.file("OXRKBV.FDB"), st = tmp.file("STATIC.FDB");
    soak({server.Connection(reg), server.Connection(st)}, reg, st);
}

}  // namespace
