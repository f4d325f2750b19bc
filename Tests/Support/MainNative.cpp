// Test entry point for native tests: a QApplication on the offscreen platform unless
// the test environment chose another (the X11 tests run under Xvfb).
#include <QApplication>
#include "Support/TestEnv.h"

#include <gmock/gmock.h>
#include <cstdlib>

int main(int argc, char** argv) {
    vetra::test::applyTestDefaults();
    ::testing::InitGoogleMock(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
