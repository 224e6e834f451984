/*
 * Sets up the shared database for the maintenance tests. The constructor imports the three demo
 * static runs in order and reports any run that fails to apply, together with the dialog texts. It
 * then runs the register code rows and clears the scripted dialogs, so each test starts with no
 * messages. Link and AddAnimal insert one keeper link or one animal.
 */
#include "MaintenanceFixture.h"

#include "ExchangeProgress.h"
#include "Schemas.h"
#include "uStaticUpdate.h"

namespace oxr::test {

MaintenanceTest::MaintenanceTest() {
    TSilentProgress progress;
    for (const char* run : {"1.OXR", "2.OXR", "3.OXR"})
        if (!StaticImport(dm, SourceDir() + QStringLiteral("/testdata/static-demo/") + QLatin1String(run),
                          false, progress))
            ADD_FAILURE() << "demo run " << run
                          << " not applied: " << dialogs.Texts().join('\n').toStdString();
    for (const QString& row : RegisterCodeRows()) Sql(row);
    dialogs.Clear();
}

void MaintenanceTest::Link(const QString& key, int edi) {
    Sql("INSERT INTO LSKEEP (LSKEEP_KEY, LSKEEP_EDI) VALUES (:K, :E)", {{"K", key}, {"E", edi}});
}

void MaintenanceTest::AddAnimal(int no, const QString& active, int subHerd, int cls) {
    // The tag is derived from the number, so every animal gets its own nine-digit tag: for
    // example, no 1 gives "100000001".
    Sql("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ANIMAL_ACTIVE, ANIMAL_TYPE, SUB_HERD_NO, ANIMAL_CLASS) "
        "VALUES (:N, :T, :A, 1, :S, :C)",
        {{"N", no}, {"T", QString::number(100000000 + no)}, {"A", active}, {"S", subHerd}, {"C", cls}});
}

}  // namespace oxr::test
