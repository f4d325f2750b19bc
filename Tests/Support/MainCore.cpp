// Test entry point for logic tests: a QCoreApplication so timers, event loops and
// coroutines work, then GoogleTest.
#include <QCoreApplication>
#include "Support/RerunCases.h"
#include "Support/SpinGuard.h"
#include "Support/TestEnv.h"

#include <gmock/gmock.h>

int main(int argc, char** argv) {
    vetra::test::applyTestDefaults();
    vetra::test::endSpinsOnOneMessage();
    ::testing::InitGoogleMock(&argc, argv);
    vetra::test::narrowToRerunCases();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
