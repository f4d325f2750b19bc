// The descriptor limit: raised to the hard limit at start, and the reserve kept for the
// app's own needs.
#include "VetraCore/Support/Descriptors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vetra;

// In a child process, so this process keeps its limit: a soft limit lowered to 64 under a
// higher hard limit comes back up to the hard one.
TEST(Descriptors, TheSoftLimitIsRaisedToTheHardOne) {
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    if (original.rlim_max != RLIM_INFINITY && original.rlim_max <= 64) GTEST_SKIP() << "the hard limit is 64 or less";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit low = original;
        low.rlim_cur = 64;
        if (::setrlimit(RLIMIT_NOFILE, &low) != 0 || Descriptors::limit() != 64) ::_exit(2);
        const std::size_t raised = Descriptors::raiseToHard();
        rlimit now{};
        ::getrlimit(RLIMIT_NOFILE, &now);
        const bool hard = now.rlim_cur == original.rlim_max || (original.rlim_max == RLIM_INFINITY && raised > 64);
        // Descriptors past the old limit open now.
        int fd = -1;
        for (int i = 0; i < 100; ++i)
            fd = ::open("/dev/null", O_RDONLY);
        ::_exit(hard && raised == Descriptors::limit() && fd >= 64 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Descriptors, TheReserveIsASixtyFourthAndAtLeastTwelve) {
    EXPECT_EQ(Descriptors::reserve(16), 12u);
    EXPECT_EQ(Descriptors::reserve(64), 12u);
    EXPECT_EQ(Descriptors::reserve(1024), 16u);
    EXPECT_EQ(Descriptors::reserve(20000), 312u);
}

TEST(Descriptors, OpenDescriptorsAreCounted) {
    const std::size_t before = Descriptors::openCount();
    ASSERT_GT(before, 2u); // standard input, output and error at least
    const int a = ::open("/dev/null", O_RDONLY), b = ::open("/dev/null", O_RDONLY);
    EXPECT_EQ(Descriptors::openCount(), before + 2);
    ::close(a);
    ::close(b);
    EXPECT_EQ(Descriptors::openCount(), before);
}
