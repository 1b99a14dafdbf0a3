// main() of the GUI test executables: a QApplication with the GL surface format
// the viewer uses, and the scripted platform installed, before any test runs.
// Every test starts with an empty configuration in a folder of its own run.
#include "support/GuiTestEnvironment.h"

#include <QApplication>
#include <QSurfaceFormat>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery at build time) needs no display.
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (!GuiTestEnvironment::UseEmptyConfiguration())
        return 1;
    GuiTestEnvironment::SetUpSurfaceFormat();
    QApplication app(argc, argv);
    GuiTestEnvironment::InstallPlatform();
    const int result = RUN_ALL_TESTS();
    GuiTestEnvironment::RemoveConfiguration();
    return result;
}
