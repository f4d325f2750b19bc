#include "VetraCore/Support/Env.h"
#include "Support/TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace vetra;
using vetra::test::ScopedEnv;

namespace {
struct FlagCase {
    const char* value; // nullptr: unset
    bool on;
};
} // namespace

class EnvFlag : public ::testing::TestWithParam<FlagCase> {};

TEST_P(EnvFlag, OnlyOneAndTrueInAnyCaseSwitchOn) {
    const auto c = GetParam();
    ScopedEnv e("VETRA_LOG", c.value ? std::optional<QByteArray>(c.value) : std::nullopt);
    Env::resetForTesting();
    EXPECT_EQ(Env::log(), c.on) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(Env::flag(QStringLiteral("VETRA_LOG")), c.on);
    Env::resetForTesting();
}

INSTANTIATE_TEST_SUITE_P(Values, EnvFlag,
                         ::testing::Values(FlagCase{"1", true}, FlagCase{"TRUE", true}, FlagCase{"True", true},
                                           FlagCase{"yes", false}, FlagCase{"2", false}, FlagCase{"", false},
                                           FlagCase{" 1", false}, FlagCase{"0", false},
                                           FlagCase{nullptr, false}));

TEST(Env, WholeNumberRule) {
    const std::pair<const char*, qint64> cases[] = {
        {"+3", 3}, {"-2", -2}, {"3x", 0}, {"+", 0}, {"", 0}, {"12", 12},
        {"9223372036854775807", 9223372036854775807LL}, {"9223372036854775808", 0},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()}, {" 4", 0}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Env::parseWholeNumber(QString::fromLatin1(text)), expected) << text;
}

TEST(Env, OffscreenAloneSilencesNotifications) {
    ScopedEnv off("VETRA_OFFSCREEN", QByteArray("1"));
    ScopedEnv head("VETRA_HEADLESS", std::nullopt);
    ScopedEnv quiet("VETRA_NO_NOTIFY", std::nullopt);
    Env::resetForTesting();
    EXPECT_TRUE(Env::offscreen());
    EXPECT_FALSE(Env::headless());
    EXPECT_TRUE(Env::noNotify());
    Env::resetForTesting();
}

// A stand-in web service is taken only as a plain http origin on this machine, so no
// setting can send what a client carries (a prompt, mail, a place) to another host.
TEST(Env, AStandInIsAnOriginOnThisMachineOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:8080", true},       {"http://localhost:9", true},
        {"http://127.0.0.1", true},            {"https://127.0.0.1:8080", false},
        {"http://example.com:8080", false},    {"http://127.0.0.1.example.com", false},
        {"http://127.0.0.1:8080/v1", false},   {"http://127.0.0.1:8080?x=1", false},
        {"http://user@127.0.0.1:8080", false}, {"file:///etc/passwd", false},
        {"", false},                           {"127.0.0.1:8080", false},
    };
    for (const auto& [value, taken] : cases) {
        ScopedEnv fake("VETRA_FAKE_SOMETHING", QByteArray(value));
        Env::resetForTesting();
        EXPECT_EQ(Env::standIn(QStringLiteral("VETRA_FAKE_SOMETHING")).has_value(), taken) << value;
        if (taken) {
            EXPECT_EQ(*Env::standIn(QStringLiteral("VETRA_FAKE_SOMETHING")), QString::fromLatin1(value));
        }
    }
    ScopedEnv none("VETRA_FAKE_SOMETHING", std::nullopt);
    Env::resetForTesting();
    EXPECT_FALSE(Env::standIn(QStringLiteral("VETRA_FAKE_SOMETHING")));
    Env::resetForTesting();
}

TEST(Env, HomesUseTheVariableEvenWhenEmpty) {
    ScopedEnv claude("VETRA_CLAUDE_HOME", QByteArray(""));
    ScopedEnv codex("VETRA_CODEX_HOME", std::nullopt);
    Env::resetForTesting();
    EXPECT_EQ(Env::claudeHome(), QString());
    EXPECT_EQ(Env::codexHome(), QDir::homePath() + QStringLiteral("/.codex"));
    EXPECT_EQ(Env::home(QStringLiteral("VETRA_NOPE_HOME"), QStringLiteral(".local/share/opencode")),
              QDir::homePath() + QStringLiteral("/.local/share/opencode"));
    Env::resetForTesting();
}

TEST(Env, LogWritesOneLineOnlyWhenOn) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    {
        ScopedEnv off("VETRA_LOG", std::nullopt);
        Env::resetForTesting();
        VLOG(QStringLiteral("quiet: nothing"));
    }
    {
        ScopedEnv on("VETRA_LOG", QByteArray("1"));
        Env::resetForTesting();
        VLOG(QStringLiteral("approve: héllo"));
    }
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(fds[1]);
    char buf[256] = {};
    const auto n = ::read(fds[0], buf, sizeof buf - 1);
    ::close(fds[0]);
    EXPECT_EQ(QString::fromUtf8(buf, int(n)), QStringLiteral("[vetra] approve: héllo\n"));
    Env::resetForTesting();
}
