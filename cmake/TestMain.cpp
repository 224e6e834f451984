// main() of the test programs: a Qt application object first (timers, event
// loops and, with OXR_TEST_WIDGETS, windows need one), then every test.
#include <gtest/gtest.h>
#ifdef OXR_TEST_WIDGETS
#include <QApplication>
using App = QApplication;
#else
#include <QCoreApplication>
using App = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    App app(argc, argv);
    return RUN_ALL_TESTS();
}
