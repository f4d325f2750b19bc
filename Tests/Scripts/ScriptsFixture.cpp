// A stand-in test program for the checks of the CI scripts: it fails in the way FIXTURE_FAULT
// names, and passes otherwise. A fault ending in "-once" fails only the first run that finds no
// mark in FIXTURE_STATE, as a flaky case does.
#include "Support/RerunCases.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string fault() {
    const char* f = std::getenv("FIXTURE_FAULT");
    return f ? f : "";
}

std::string mark() {
    const char* state = std::getenv("FIXTURE_STATE");
    return std::string(state ? state : ".") + "/struck";
}

// True the first time in a run's folder, false ever after. The mark holds the process that
// made it.
bool firstTime() {
    if (std::ifstream(mark()).good()) return false;
    std::ofstream(mark()) << getpid();
    return true;
}

// Whether an earlier process of this run's folder was struck.
bool struckBefore() {
    std::ifstream in(mark());
    long pid = 0;
    return in >> pid && pid != long(getpid());
}

// Whether the fault `kind` strikes now: always for "kind", once for "kind-once".
bool strikes(const std::string& kind) {
    if (fault() == kind) return true;
    return fault() == kind + "-once" && firstTime();
}

TEST(Fixture, Passes) { SUCCEED(); }

TEST(Fixture, Crashes) {
    if (strikes("crash")) std::raise(SIGSEGV);
}

TEST(Fixture, Aborts) {
    if (strikes("abort")) std::abort();
}

// What a sanitized program does when it finds a fault: its report, then a plain exit 1.
TEST(Fixture, Reports) {
    if (strikes("report")) {
        std::fprintf(stderr, "==%d==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010 at pc 0x1\n",
                     int(getpid()));
        std::fflush(stderr);
        _exit(1);
    }
}

// Passes on a first run and fails on any run after one in which the fault struck: a case
// that passed the first time and loses a click on the second.
TEST(Fixture, FailsOnASecondRun) {
    if (fault() == "param-once-then-elsewhere") {
        EXPECT_FALSE(struckBefore());
    }
}

TEST(Fixture, Hangs) {
    if (strikes("hang"))
        for (;;) pause();
}

class Sizes : public ::testing::TestWithParam<int> {};

TEST_P(Sizes, Fit) {
    if (GetParam() == 2) {
        EXPECT_FALSE(strikes("param") || (fault() == "param-once-then-elsewhere" && firstTime()));
    }
}

INSTANTIATE_TEST_SUITE_P(Small, Sizes, ::testing::Values(1, 2, 3));

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vetra::test::narrowToRerunCases();
    return RUN_ALL_TESTS();
}
