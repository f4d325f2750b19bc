#include "VetraNative/Connections/AgentCLI.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QFile>

using namespace vetra;
using vetra::test::TempDir;

namespace {

class AgentCLITest : public ::testing::Test {
protected:
    void SetUp() override {
        AgentCLI::resetForTesting();
        config_.home = home_.path();
        config_.processPath = QStringLiteral("/usr/bin:/bin");
        config_.environment = {{QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")},
                               {QStringLiteral("HOME"), home_.path()}};
        config_.runTimeout = 1;
        config_.loginTimeout = 2;
        config_.shell = script(QStringLiteral("shell"),
                               "echo hello from rc\n"
                               "echo run >> \"$HOME/shell-runs\"\n"
                               "printf '__PINDLE_PATH__%s\\n' \"$HOME/login:$HOME/.cargo/bin::/usr/bin\"\n");
    }
    void TearDown() override { AgentCLI::resetForTesting(); }

    QString script(const QString& relative, const QByteArray& body) {
        const QString path = home_.write(relative, "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    TempDir home_;
    AgentCLI::Config config_;
};

} // namespace

TEST_F(AgentCLITest, LoginPathIsReadOnceAfterTheMarkerAndSearchedFirstWithoutRepeats) {
    EXPECT_FALSE(AgentCLI::loginPath());
    EXPECT_FALSE(AgentCLI::searchPath(config_).contains(home_.file(QStringLiteral("login"))));
    AgentCLI::readLoginPath(config_);
    AgentCLI::readLoginPath(config_);
    EXPECT_EQ(home_.read(QStringLiteral("shell-runs")), QByteArray("run\n"));
    EXPECT_EQ(AgentCLI::loginPath(),
              (QStringList{home_.file(QStringLiteral("login")), home_.file(QStringLiteral(".cargo/bin")),
                           QStringLiteral("/usr/bin")}));

    home_.write(QStringLiteral(".nvm/versions/node/v9.0.0/x"), "");
    home_.write(QStringLiteral(".nvm/versions/node/v22.3.0/x"), "");
    home_.write(QStringLiteral(".nvm/versions/node/v20.11.1/x"), "");
    const QStringList path = AgentCLI::searchPath(config_);
    const QString h = home_.path();
    EXPECT_EQ(path.mid(0, 4), (QStringList{h + QStringLiteral("/login"), h + QStringLiteral("/.cargo/bin"),
                                           QStringLiteral("/usr/bin"), h + QStringLiteral("/.local/bin")}));
    EXPECT_EQ(path.count(h + QStringLiteral("/.cargo/bin")), 1);
    EXPECT_EQ(path.count(QStringLiteral("/usr/bin")), 1);
    const qsizetype grok = path.indexOf(h + QStringLiteral("/.grok/bin"));
    EXPECT_EQ(path.mid(grok + 1, 3), (QStringList{h + QStringLiteral("/.nvm/versions/node/v22.3.0/bin"),
                                                  h + QStringLiteral("/.nvm/versions/node/v20.11.1/bin"),
                                                  h + QStringLiteral("/.nvm/versions/node/v9.0.0/bin")}));
    EXPECT_EQ(path.last(), QStringLiteral("/bin"));
    for (const char* linux : {"/.local/bin", "/.npm-global/bin", "/.bun/bin", "/.cargo/bin"})
        EXPECT_TRUE(path.contains(h + QString::fromUtf8(linux))) << linux;
    EXPECT_TRUE(path.contains(QStringLiteral("/usr/local/bin")));
}

TEST_F(AgentCLITest, AShellWithoutTheMarkerLeavesAnEmptyLoginPathForGood) {
    config_.shell =
        script(QStringLiteral("quiet-shell"), "echo run >> \"$HOME/shell-runs\"\necho no marker\n");
    AgentCLI::readLoginPath(config_);
    AgentCLI::readLoginPath(config_);
    EXPECT_EQ(AgentCLI::loginPath(), QStringList());
    EXPECT_EQ(home_.read(QStringLiteral("shell-runs")), QByteArray("run\n"));
}

TEST_F(AgentCLITest, ResolveAndEnvironment) {
    const QString local = script(QStringLiteral(".local/bin/claude"), "echo 1\n");
    script(QStringLiteral("login/claude"), "echo 1\n");
    home_.write(QStringLiteral(".bun/bin/codex"), "not executable");
    AgentCLI::readLoginPath(config_);

    EXPECT_EQ(AgentCLI::resolve(QStringLiteral("claude"), std::nullopt, config_),
              home_.file(QStringLiteral("login/claude")));
    EXPECT_EQ(AgentCLI::resolve(QStringLiteral("claude"), QStringLiteral(" \t "), config_),
              home_.file(QStringLiteral("login/claude")));
    EXPECT_EQ(AgentCLI::resolve(QStringLiteral("claude"), QStringLiteral(" ~/.local/bin/claude\t"), config_),
              local);
    EXPECT_FALSE(AgentCLI::resolve(QStringLiteral("claude"), QStringLiteral("~/.bun/bin/codex"), config_));
    EXPECT_FALSE(AgentCLI::resolve(QStringLiteral("codex"), std::nullopt, config_));
    EXPECT_FALSE(AgentCLI::resolve(QStringLiteral("../login/claude"), std::nullopt, config_));

    const auto env = AgentCLI::environment(local, config_);
    const QStringList path = env.value(QStringLiteral("PATH")).split(QLatin1Char(':'));
    EXPECT_EQ(path.first(), home_.file(QStringLiteral(".local/bin")));
    EXPECT_EQ(path.count(home_.file(QStringLiteral(".local/bin"))), 2);
    EXPECT_EQ(env.value(QStringLiteral("HOME")), home_.path());
}

TEST_F(AgentCLITest, VersionTestSentences) {
    const QByteArray eighty(80, 'v');
    struct Case {
        const char* name;
        QByteArray body;
        AgentCLI::TestResult want;
    };
    const std::vector<Case> cases{
        {"claude",
         "echo '2.1.0 (Claude Code)'\n",
         {true, QStringLiteral("2.1.0 (Claude Code), at ~/.local/bin/claude")}},
        {"codex",
         "echo 'codex-cli 0.5' >&2\n",
         {true, QStringLiteral("codex-cli 0.5, at ~/.local/bin/codex")}},
        {"long",
         "echo " + eighty + "\n",
         {true, QString(60, QLatin1Char('v')) + QStringLiteral(", at ~/.local/bin/long")}},
        {"mute", "exit 0\n", {false, QStringLiteral("mute did not run: no answer")}},
        {"broken", "echo 'bad flag' >&2\nexit 2\n", {false, QStringLiteral("broken did not run: bad flag")}},
        {"hangs", "exec sleep 30\n", {false, QStringLiteral("hangs did not answer in 1 seconds.")}},
    };
    for (const auto& c : cases)
        script(QStringLiteral(".local/bin/") + QString::fromUtf8(c.name), c.body);
    for (const auto& c : cases)
        EXPECT_EQ(AgentCLI::test(QString::fromUtf8(c.name), std::nullopt, config_), c.want) << c.name;

    EXPECT_EQ(AgentCLI::test(QStringLiteral("grok"), std::nullopt, config_),
              (AgentCLI::TestResult{
                  false, QStringLiteral("Could not find grok. Install it, or give its path.")}));
    EXPECT_EQ(
        AgentCLI::test(QStringLiteral("grok"), QStringLiteral("  ~/nowhere/grok "), config_),
        (AgentCLI::TestResult{false, QStringLiteral("~/nowhere/grok is not a program Pindle can run.")}));
}
