// Starting real child programs.
#include "TestSupport.h"
#include "execwait.h"

#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <signal.h>

using namespace oxr;

namespace {

TEST(ExecAppWait, WaitsForTheProgramAndReportsItsExitCode) {
    test::TempFolder tmp;
    int code = 99;
    EXPECT_TRUE(ExecAppWait("/bin/sh", QStringList{"-c", "exit 3"}, false, &code));
    EXPECT_EQ(code, 3);

    // The program's last act is visible when the call returns, and the event
    // loop ran meanwhile (a window would have been repainted).
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    EXPECT_TRUE(
        ExecAppWait("/bin/sh", QStringList{"-c", "sleep 0.3; echo done > finished.txt"}, true, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(tmp.read("finished.txt"), "done\n");
    EXPECT_GT(ticks, 0);
}

TEST(ExecAppWait, ParamsTextIsSplitWithoutAShell) {
    test::TempFolder tmp;
    int code = -5;
    EXPECT_TRUE(ExecAppWait("\"/bin/sh\"", "-c \"exit 7\"", false, &code));
    EXPECT_EQ(code, 7);

    // Shell syntax in an argument is just text.
    EXPECT_TRUE(ExecAppWait("touch", "\"a b;c $(echo x) `id` *\"", false));
    EXPECT_TRUE(QFile::exists(tmp.file("a b;c $(echo x) `id` *")));
    EXPECT_TRUE(ExecAppWait("touch", QStringList{"x;touch y"}, false));
    EXPECT_TRUE(QFile::exists(tmp.file("x;touch y")));
    EXPECT_FALSE(QFile::exists(tmp.file("y")));
}

TEST(ExecAppWait, ProgramThatCannotStart) {
    test::TempFolder tmp;
    int code = 0;
    EXPECT_FALSE(ExecAppWait("/nonexistent/RDX.EXE", "-g x /nw", false, &code));
    EXPECT_EQ(code, -1);
    EXPECT_FALSE(ExecAppWait("", "", false, &code));
    tmp.write("notexec.sh", "exit 0\n");
    EXPECT_FALSE(ExecAppWait(tmp.file("notexec.sh"), QStringList{}, false, &code));
}

TEST(ExecAppWait, ProgramKilledBySignalHasNoExitCode) {
    int code = 0;
    EXPECT_TRUE(ExecAppWait("/bin/sh", QStringList{"-c", "kill -9 $$"}, false, &code));
    EXPECT_EQ(code, -1);
}

TEST(ExecAppNoWait, RunningEndedAndMissingPrograms) {
    TShellExecuteInfo info;
    EXPECT_TRUE(ExecAppNoWait(info, "sleep", "5"));
    ASSERT_GT(info.processId, 0);
    EXPECT_EQ(info.program, "sleep");
    EXPECT_EQ(info.arguments, QStringList{"5"});
    EXPECT_TRUE(ProcessRunning(info.processId));
    ::kill(static_cast<pid_t>(info.processId), SIGTERM);

    // A program that ends at once is seen as ended; a loaded machine may be
    // slower than the 100 ms allowed, so a few tries are allowed too.
    bool seenEnded = false;
    for (int attempt = 0; attempt < 5 && !seenEnded; ++attempt) {
        TShellExecuteInfo ended;
        seenEnded = !ExecAppNoWait(ended, "/bin/sh", QStringList{"-c", "exit 0"});
    }
    EXPECT_TRUE(seenEnded);

    TShellExecuteInfo missing;
    EXPECT_FALSE(ExecAppNoWait(missing, "/nonexistent/UPGRADE.EXE", "a b c"));
    EXPECT_EQ(missing.processId, 0);
}

}  // namespace
