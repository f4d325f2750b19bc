#include "VetraNative/Voice/VoiceHosts.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Clock.h"

#include <QCoroTask>
#include <gtest/gtest.h>

using namespace vetra;

namespace {

LiveSession hostSession(const char* id, AgentKind agent, LiveActivity activity, double started, std::optional<qint32> pid) {
    LiveSession s;
    s.id = id;
    s.agent = agent;
    s.activity = activity;
    s.startedAt = started;
    s.lastActivityAt = started;
    s.pid = pid;
    s.folder = "app";
    s.cwd = "/src/app";
    s.detail = QString("working in ") + id;
    return s;
}

struct ShellRig {
    TileContext ctx{false};
    QList<LiveSession> sessions;
    QList<MachineHost::Ask> asked;
    bool yes = false;
    QStringList terminals, interrupted, tabs;
    SessionsShell shell;
    ShellRig()
        : shell([this] {
              SessionsShell::Deps d;
              d.ctx = &ctx;
              d.sessions = [this] { return sessions; };
              d.approve = [this](MachineHost::Ask ask) -> QCoro::Task<bool> {
                  asked.append(ask);
                  co_return bool(yes);
              };
              d.inTerminal = [this](QString command) -> QCoro::Task<bool> {
                  terminals.append(command);
                  co_return true;
              };
              d.resume = [](LiveSession s) -> QCoro::Task<QString> { co_return "resumed " + s.id; };
              d.interrupt = [this](const LiveSession& s) {
                  interrupted.append(s.id);
                  return true;
              };
              d.hasTile = [](const QString& id) { return id == "time" || id == "mail"; };
              return d;
          }()) {
        ctx.onSelectTab = [this](const QString& id, bool, bool, bool) { tabs.append(id); };
    }
};

} // namespace

TEST(SessionsShell, CardsAreTheTilesAndScreensThePanelHas) {
    ShellRig rig;
    EXPECT_EQ(QCoro::waitFor(rig.shell.showCard("Focus", std::nullopt)), "Showing the focus card.");
    EXPECT_EQ(QCoro::waitFor(rig.shell.showCard("agents", std::nullopt)), "Showing the agents screen.");
    EXPECT_EQ(rig.ctx.screen().screen, PanelScreen::agents);
    EXPECT_EQ(QCoro::waitFor(rig.shell.showCard("home", std::nullopt)), "There is no home card here.");
    EXPECT_EQ(rig.tabs, QStringList{"time"});
}

TEST(SessionsShell, RunsAreTheSessionsAtWorkAndStoppingOneNeedsTheYes) {
    ShellRig rig;
    rig.sessions = {hostSession("bbbbbbbbb2", AgentKind::codex, LiveActivity::tool, 200, 12),
                    hostSession("aaaaaaaaa1", AgentKind::claude, LiveActivity::thinking, 100, 11),
                    hostSession("ccccccccc3", AgentKind::claude, LiveActivity::idle, 50, 13),
                    hostSession("ddddddddd4", AgentKind::claude, LiveActivity::thinking, 10, std::nullopt)};
    const QList<AgentRun> runs = rig.shell.runs();
    ASSERT_EQ(runs.size(), 2) << "idle sessions and those without a process are no runs";
    EXPECT_EQ(runs[0], (AgentRun{"aaaaaaaa", "claude", "working in aaaaaaaaa1", 100}));
    EXPECT_EQ(runs[1].id, "bbbbbbbb");
    EXPECT_EQ(QCoro::waitFor(rig.shell.stopRun("aaaa")), ShellHost::Stop::declined);
    EXPECT_TRUE(rig.interrupted.isEmpty());
    ASSERT_EQ(rig.asked.size(), 1);
    EXPECT_EQ(rig.asked[0].sub, "Claude in app");
    rig.yes = true;
    EXPECT_EQ(QCoro::waitFor(rig.shell.stopRun("aaaa")), ShellHost::Stop::stopped);
    EXPECT_EQ(rig.interrupted, QStringList{"aaaaaaaaa1"});
    EXPECT_EQ(QCoro::waitFor(rig.shell.stopRun("zzz")), ShellHost::Stop::gone);
}

TEST(SessionsShell, AnAgentOpensInATerminalAfterTheYesWithItsCommandShown) {
    ShellRig rig;
    EXPECT_TRUE(QCoro::waitFor(rig.shell.openClaudeCode("panel", std::nullopt, "/src", "claude")).startsWith("Background runs"));
    EXPECT_TRUE(rig.asked.isEmpty());
    EXPECT_EQ(QCoro::waitFor(rig.shell.openClaudeCode("terminal", "fix the 'tests'", "/src/my app", "claude")),
              "Declined: the person did not approve opening that terminal.");
    ASSERT_EQ(rig.asked.size(), 1);
    EXPECT_EQ(rig.asked[0].sub, "cd '/src/my app' && claude 'fix the '\\''tests'\\'''");
    EXPECT_TRUE(rig.terminals.isEmpty());
    rig.yes = true;
    EXPECT_EQ(QCoro::waitFor(rig.shell.openClaudeCode("terminal", std::nullopt, "/src", "codex")),
              "Opened codex in a terminal in /src.");
    EXPECT_EQ(rig.terminals, QStringList{"cd '/src' && codex"});
    EXPECT_EQ(QCoro::waitFor(rig.shell.resumeRecentSession("codex")), "There is no recent codex session to resume.");
}

TEST(UsageVoiceHost, TheMetersAsOneSentence) {
    const LocalCal cal(QByteArray("UTC"));
    EXPECT_TRUE(UsageVoiceHost::sentence(std::nullopt, cal).startsWith("I have not read"));
    ClaudeUsage::Report report;
    report.week.percent = 18.4;
    EXPECT_EQ(UsageVoiceHost::sentence(report, cal), "No five hour window is open, the week is at 18%.");
    ClaudeUsage::Meter five;
    five.percent = 41.6;
    five.resetsAt = cal.make(2025, 0, 1, 15, 10, 0);
    report.fiveHour = five;
    EXPECT_EQ(UsageVoiceHost::sentence(report, cal), "The five hour window is at 42% and resets at 3:10 pm, the week is at 18%.");
}
