// Writing the reader files and starting the reader manager, the real one, as
// the preparation does.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ReaderTransfer.h"

using namespace oxr;

namespace {

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// RDX_DATA for the reader manager started by the test, restored afterwards.
struct ScopedRdxData {
    QByteArray old;
    bool had;
    explicit ScopedRdxData(const QString& folder)
        : old(qgetenv("RDX_DATA")), had(qEnvironmentVariableIsSet("RDX_DATA")) {
        qputenv("RDX_DATA", QFile::encodeName(folder));
    }
    ~ScopedRdxData() {
        if (had)
            qputenv("RDX_DATA", old);
        else
            qunsetenv("RDX_DATA");
    }
};

}  // namespace

TEST(ReaderFiles, BothFilesReplaceTheirPreviousVersionsOrNeither) {
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(WriteReaderFiles(dir.path(), "P1\r\n", QByteArray("D1\r\n"), true, &error))
        << error.toStdString();
    EXPECT_EQ(Read(dir.filePath("RDX.TXT")), "P1\r\n");
    EXPECT_EQ(Read(dir.filePath("RDX.$$$")), "D1\r\n");

    // The program's temporary name is taken: nothing is replaced.
    ASSERT_TRUE(QDir(dir.path()).mkdir("RDX.TXT.tmp"));
    EXPECT_FALSE(WriteReaderFiles(dir.path(), "P2\r\n", QByteArray("D2\r\n"), true, &error));
    EXPECT_EQ(error, "The file " + dir.filePath("RDX.TXT") + " could not be written.");
    EXPECT_EQ(Read(dir.filePath("RDX.TXT")), "P1\r\n");
    EXPECT_EQ(Read(dir.filePath("RDX.$$$")), "D1\r\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("RDX.$$$.tmp")));
    ASSERT_TRUE(QDir(dir.path()).rmdir("RDX.TXT.tmp"));

    // A preparation that loads no animals leaves the database text alone;
    // one that loads animals and found none deletes the stale one.
    ASSERT_TRUE(WriteReaderFiles(dir.path(), "P3\r\n", std::nullopt, false, &error));
    EXPECT_EQ(Read(dir.filePath("RDX.$$$")), "D1\r\n");
    ASSERT_TRUE(WriteReaderFiles(dir.path(), "P3\r\n", std::nullopt, true, &error));
    EXPECT_EQ(Read(dir.filePath("RDX.TXT")), "P3\r\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("RDX.$$$")));
}

TEST(ReaderFiles, SendArgumentsNameTheFilesByAbsolutePath) {
    QTemporaryDir dir;
    const QString abs = QDir(dir.path()).absolutePath();
    EXPECT_EQ(SendArguments(dir.path(), true),
              QStringList({"-s", abs + "/RDX.TXT", abs + "/RDX.$$$", "/nw"}));
    EXPECT_EQ(SendArguments(dir.path(), false), QStringList({"-s", abs + "/RDX.TXT", "/nw"}));
}

TEST(ReaderManagerRun, ErrorsItLeavesOrAFailedStartAreErrors) {
    QTemporaryDir dir;
    const QString data = dir.filePath("rdxdata");
    ScopedRdxData env(data);
    QString error;
    ASSERT_TRUE(WriteReaderFiles(dir.path(), "HEADER\r\n", std::nullopt, false, &error));

    // No reader port configured: rdx leaves errors.dat and ends.
    TReaderManagerResult r = RunReaderManager(RDX_PROGRAM_PATH, SendArguments(dir.path(), false), data);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith("Selected communication port not available.")) << r.error.toStdString();

    // An errors.dat left from before is not this run's when the program did
    // not write one: a program that ends quietly succeeds.
    r = RunReaderManager("/bin/true", {}, data);
    EXPECT_TRUE(r.ok) << r.error.toStdString();

    r = RunReaderManager(dir.filePath("no-rdx"), {}, data);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "The reader manager " + dir.filePath("no-rdx") + " could not be started.");
}

TEST(ReaderManagerRun, FoundThroughOxr2RdxOrNextToTheProgram) {
    const QByteArray old = qgetenv("OXR2_RDX");
    qputenv("OXR2_RDX", "/opt/rdx/rdx");
    EXPECT_EQ(ReaderManagerPath(), "/opt/rdx/rdx");
    qunsetenv("OXR2_RDX");
    EXPECT_EQ(ReaderManagerPath(), QCoreApplication::applicationDirPath() + "/rdx");
    if (!old.isEmpty()) qputenv("OXR2_RDX", old);
}
