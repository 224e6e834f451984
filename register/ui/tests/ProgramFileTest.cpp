// The program file as the program update of another register sees it: its
// version is in its bytes, also once the file has been stripped.
#include "TestSupport.h"
#include "VersionNote.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace oxr::test {
namespace {

TEST(ProgramFile, TellsItsVersionWithoutBeingRun) {
    QProcess p;
    p.start(QStringLiteral(OXR2_PATH), {QStringLiteral("--version")});
    ASSERT_TRUE(p.waitForFinished(10000));
    const QString printed = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(printed.isEmpty());
    EXPECT_EQ(EmbeddedVersion(QStringLiteral(OXR2_PATH)), printed);

    TempFolder tmp;
    ASSERT_EQ(QProcess::execute(QStringLiteral("strip"),
                                {QStringLiteral("-o"), tmp.file("oxr2"), QStringLiteral(OXR2_PATH)}),
              0);
    EXPECT_EQ(EmbeddedVersion(tmp.file("oxr2")), printed);
}

}  // namespace
}  // namespace oxr::test
