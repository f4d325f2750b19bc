#include "VetraCore/Terminal/TerminalHost.h"
#include "VetraCore/Terminal/HostCache.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

ProcTable table(std::initializer_list<ProcRow> rows) {
    ProcTable t;
    for (const auto& r : rows)
        t.insert(r.pid, r);
    return t;
}

TEST(TerminalHostParse, ReadsPsRowsWithBlanksInPaths) {
    const auto t = TerminalHost::parseProcTable(
        QStringLiteral("  412     1 ?        /usr/libexec/gnome-terminal-server\n"
                       "  500   412 pts/3    /usr/share/code/code --type=ptyHost\n"
                       "junk\n"
                       "99999999999 1 ? /x\n"));
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t.value(412).ppid, 1);
    EXPECT_EQ(t.value(412).tty, std::nullopt);
    EXPECT_EQ(t.value(500).tty, QStringLiteral("pts/3"));
    EXPECT_EQ(t.value(500).comm, QStringLiteral("/usr/share/code/code --type=ptyHost"));
}

TEST(TerminalHostAncestry, StopsAtLoopsAndInit) {
    const auto t = table({{10, 11, std::nullopt, "a"}, {11, 10, std::nullopt, "b"}});
    EXPECT_EQ(TerminalHost::ancestry(t, 10).size(), 2);
    EXPECT_TRUE(TerminalHost::ancestry(t, 1).isEmpty());
    EXPECT_TRUE(TerminalHost::ancestry(t, 999).isEmpty());
}

struct CommCase {
    const char* comm;
    std::optional<HostKind> kind;
    const char* name;
};

class TerminalHostComm : public testing::TestWithParam<CommCase> {};

TEST_P(TerminalHostComm, KnowsLinuxTerminalsAndEditors) {
    const auto m = TerminalHost::appFromComm(QString::fromUtf8(GetParam().comm));
    ASSERT_EQ(m.has_value(), GetParam().kind.has_value()) << GetParam().comm;
    if (m) {
        EXPECT_EQ(m->kind, *GetParam().kind);
        EXPECT_EQ(m->name, QString::fromUtf8(GetParam().name));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalHostComm,
    testing::Values(CommCase{"/usr/libexec/gnome-terminal-server", HostKind::gnomeTerminal, "GNOME Terminal"},
                    CommCase{"/usr/bin/konsole", HostKind::konsole, "Konsole"},
                    CommCase{"/usr/bin/xfce4-terminal", HostKind::xfce4Terminal, "Xfce Terminal"},
                    CommCase{"/usr/bin/tilix", HostKind::tilix, "Tilix"},
                    CommCase{"/usr/bin/terminator", HostKind::terminator, "Terminator"},
                    CommCase{"/usr/bin/kitty", HostKind::kitty, "kitty"},
                    CommCase{"/usr/bin/alacritty", HostKind::alacritty, "Alacritty"},
                    CommCase{"/usr/bin/wezterm-gui", HostKind::wezterm, "WezTerm"},
                    CommCase{"/usr/bin/foot", HostKind::foot, "foot"},
                    CommCase{"/opt/ghostty/bin/ghostty", HostKind::ghostty, "Ghostty"},
                    CommCase{"/usr/bin/xterm", HostKind::xterm, "XTerm"},
                    CommCase{"/usr/share/code/code", HostKind::vscode, "VS Code"},
                    CommCase{"/usr/share/codium/codium", HostKind::vscode, "VSCodium"},
                    CommCase{"/opt/Cursor/cursor (deleted)", HostKind::cursor, "Cursor"},
                    CommCase{"/bin/zsh", std::nullopt, ""}, CommCase{"-bash", std::nullopt, ""}));

TEST(TerminalHostDetect, FindsTheTerminalUpTheChain) {
    const auto t = table({{100, 50, "pts/2", "/usr/bin/claude"},
                          {50, 40, "pts/2", "/usr/bin/bash"},
                          {40, 1, std::nullopt, "/usr/bin/kitty"}});
    const auto h = TerminalHost::hostFromTable(t, 100);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->kind, HostKind::kitty);
    EXPECT_EQ(h->appPid, 40);
    EXPECT_EQ(h->tty, QStringLiteral("pts/2"));
    EXPECT_EQ(TerminalHost::sessionHost(h), (SessionHost{QStringLiteral("kitty"), false}));
    EXPECT_EQ(TerminalHost::sessionHost(std::nullopt), (SessionHost{QString(), false}));
}

TEST(TerminalHostDetect, TmuxWithAndWithoutAClient) {
    auto t = table({{100, 50, "pts/5", "/usr/bin/claude"},
                    {50, 30, "pts/5", "/usr/bin/zsh"},
                    {30, 1, std::nullopt, "/usr/bin/tmux"}});
    auto h = TerminalHost::hostFromTable(t, 100);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->kind, HostKind::app);
    EXPECT_TRUE(h->app.isEmpty());
    EXPECT_EQ(h->tmux, (DetectedHost::Tmux{30, 50}));
    EXPECT_EQ(h->tty, std::nullopt);

    t.insert(70, {70, 60, "pts/1", "/usr/bin/tmux"});
    t.insert(60, {60, 20, "pts/1", "/usr/bin/bash"});
    t.insert(20, {20, 1, std::nullopt, "/usr/bin/konsole"});
    h = TerminalHost::hostFromTable(t, 100);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->kind, HostKind::konsole);
    EXPECT_EQ(h->appPid, 20);
    EXPECT_EQ(h->tmux, (DetectedHost::Tmux{30, 50}));

    // A server named "tmux: server" is a server too.
    t[30].comm = QStringLiteral("tmux: server");
    EXPECT_EQ(TerminalHost::detectHost(TerminalHost::ancestry(t, 100))->tmux, (DetectedHost::Tmux{30, 50}));
}

TEST(TerminalHostTmux, ParsesItsListings) {
    EXPECT_EQ(TerminalHost::parseTmuxPanes(QStringLiteral(" 50 %3 main work\nbad\n")),
              (QList<TmuxPane>{{50, QStringLiteral("%3"), QStringLiteral("main work")}}));
    EXPECT_EQ(TerminalHost::parseTmuxClients(QStringLiteral("70 1700000000 main\n71 x main\n")),
              (QList<TmuxClient>{{70, 1700000000, QStringLiteral("main")}}));
    EXPECT_EQ(TerminalHost::tmuxSocketArgs(QStringLiteral("tmux -L work new")), (QStringList{"-L", "work"}));
    EXPECT_EQ(TerminalHost::tmuxSocketArgs(QStringLiteral("tmux -S/tmp/sock")),
              (QStringList{"-S", "/tmp/sock"}));
    EXPECT_TRUE(TerminalHost::tmuxSocketArgs(QStringLiteral("tmux new-session")).isEmpty());
    EXPECT_EQ(TerminalHost::ttyDevice(QStringLiteral("pts/12")), QStringLiteral("/dev/pts/12"));
    EXPECT_EQ(TerminalHost::ttyDevice(QStringLiteral("console")), std::nullopt);
}

struct ResumeCase {
    AgentKind agent;
    const char* id;
    const char* cwd;
    const char* expected;
};

class TerminalHostResume : public testing::TestWithParam<ResumeCase> {};

TEST_P(TerminalHostResume, QuotesEveryPart) {
    const auto& c = GetParam();
    EXPECT_EQ(TerminalHost::resumeCommand(c.agent, QString::fromUtf8(c.id), QString::fromUtf8(c.cwd)),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalHostResume,
    testing::Values(ResumeCase{AgentKind::claude, "ab12", "/home/me/my app",
                               "cd '/home/me/my app' && claude --resume 'ab12'"},
                    ResumeCase{AgentKind::claude, "x", "/home/me/it's",
                               R"(cd '/home/me/it'\''s' && claude --resume 'x')"},
                    ResumeCase{AgentKind::aider, "x", "/a", "cd '/a' && aider --restore-chat-history"},
                    ResumeCase{AgentKind::codex, "pid:4", "/a", "cd '/a' && codex"},
                    ResumeCase{AgentKind::opencode, "", "/a", "cd '/a' && opencode"},
                    ResumeCase{AgentKind::cursor, "c1", "/a", "cd '/a' && cursor-agent --resume 'c1'"},
                    ResumeCase{AgentKind::gemini, "$(rm -rf ~)", "/a",
                               "cd '/a' && gemini --resume '$(rm -rf ~)'"},
                    // An id that reads as an option never reaches the agent.
                    ResumeCase{AgentKind::gemini, "--yolo", "/a", "cd '/a' && gemini"},
                    ResumeCase{AgentKind::codex, "-c", "/a", "cd '/a' && codex"},
                    // Nor does a folder: "cd -P" would go home and run the agent there.
                    ResumeCase{AgentKind::claude, "ab", "-P", "cd './-P' && claude --resume 'ab'"}));

TEST(TerminalHostPlan, ChoosesWhatToOpen) {
    LiveSession s;
    s.pid = 9;
    EXPECT_EQ(OpenPlan::plan(QString(), s).kind, OpenPlan::Kind::fresh);
    EXPECT_EQ(OpenPlan::plan(QStringLiteral("a"), std::nullopt).kind, OpenPlan::Kind::resume);
    EXPECT_EQ(OpenPlan::plan(QStringLiteral("a"), s), (OpenPlan{OpenPlan::Kind::show, 9}));
    s.pid.reset();
    for (auto a : {LiveActivity::finished, LiveActivity::asleep}) {
        s.activity = a;
        EXPECT_EQ(OpenPlan::plan(QStringLiteral("a"), s).kind, OpenPlan::Kind::resume);
    }
    for (auto a : {LiveActivity::idle, LiveActivity::thinking, LiveActivity::tool, LiveActivity::waiting}) {
        s.activity = a;
        EXPECT_EQ(OpenPlan::plan(QStringLiteral("a"), s).kind, OpenPlan::Kind::refuse);
    }
}

TEST(TerminalHostMessage, SentencesForEachResult) {
    ShowResult r;
    r.noHost = true;
    EXPECT_TRUE(r.message(QStringLiteral("/a/web"))
                    .startsWith(QStringLiteral("It is still running, but not in a window")));
    r.tmux = true;
    EXPECT_TRUE(
        r.message(QStringLiteral("/a/web")).contains(QStringLiteral("tmux session with nothing attached")));
    r = ShowResult{true, QStringLiteral("Konsole"), true, true, false, false, true};
    EXPECT_EQ(r.message(QStringLiteral("/a/web")), QStringLiteral("Showing its tmux pane in Konsole"));
    r = ShowResult{true, QStringLiteral("kitty")};
    EXPECT_EQ(r.message(QStringLiteral("/a/web")),
              QStringLiteral(
                  "Brought kitty forward. Pindle cannot pick the tab in kitty, so look for the one in web."));
    r.ok = false;
    EXPECT_EQ(r.message(QStringLiteral("/a/web")),
              QStringLiteral("It is still running in kitty, but kitty would not come forward."));
}

TEST(TerminalHostScript, RemovesItselfThenRunsTheCommand) {
    const QByteArray s = TerminalHost::helperScript(QStringLiteral("cd '/x' && claude"),
                                                    QStringLiteral("/tmp/vetra-open-ab'c/resume.command"));
    EXPECT_EQ(s, QByteArray("#!/bin/sh\n"
                            "rm -f -- '/tmp/vetra-open-ab'\\''c/resume.command'\n"
                            "rmdir -- '/tmp/vetra-open-ab'\\''c' 2>/dev/null\n"
                            "cd '/x' && claude\n"
                            "exec \"${SHELL:-/bin/sh}\" -l\n"));
    EXPECT_EQ(TerminalHost::newWindowCommand(HostKind::gnomeTerminal, QStringLiteral("/t/s")),
              (QStringList{"gnome-terminal", "--", "/bin/sh", "/t/s"}));
    EXPECT_EQ(TerminalHost::newWindowCommand(HostKind::vscode, QStringLiteral("/t/s")), std::nullopt);
}

TEST(TerminalHostKind, RawNamesReadBothWaysAndAnUnknownKindHasNone) {
    for (int k = 0; k <= int(HostKind::app); ++k) {
        const auto kind = HostKind(k);
        EXPECT_EQ(parseHostKind(rawValue(kind)), kind) << k;
    }
    EXPECT_EQ(rawValue(HostKind::xfce4Terminal), "xfce4-terminal");
    EXPECT_TRUE(isTerminal(HostKind::kitty));
    EXPECT_FALSE(isTerminal(HostKind::zed));
    // A value past the last kind reads as nothing, not past the end of the kinds.
    const auto unknown = HostKind(int(HostKind::app) + 1);
    EXPECT_EQ(rawValue(unknown), QString());
    EXPECT_FALSE(isTerminal(unknown));
}

TEST(HostCacheTest, LooksUpOnlyNewOrReusedProcesses) {
    int reads = 0;
    ProcTable t = table({{100, 40, "pts/2", "/usr/bin/claude"},
                         {40, 1, std::nullopt, "/usr/bin/alacritty"},
                         {200, 1, std::nullopt, "/usr/bin/codex"}});
    HostCache cache([&] {
        ++reads;
        return t;
    });
    AgentProcess a;
    a.pid = 100;
    a.startedAt = 1;
    AgentProcess b;
    b.pid = 200;
    b.startedAt = 1;
    auto hosts = cache.hosts({a, b});
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(hosts.value(100).app, QStringLiteral("Alacritty"));
    EXPECT_TRUE(hosts.value(200).app.isEmpty());
    EXPECT_EQ(cache.lastTerminal(), HostKind::alacritty);

    cache.hosts({a, b});
    EXPECT_EQ(reads, 1);
    a.startedAt = 2; // the pid was reused
    cache.hosts({a});
    EXPECT_EQ(reads, 2);
}

} // namespace
