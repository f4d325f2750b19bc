#include "VetraNative/Voice/VoiceHosts.h"

#include "VetraCore/Assistant/AssistantTools.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Day/SchedulerService.h"
#include "VetraNative/Platform/WallTimer.h"
#include "Support/ContextStandIns.h"
#include "Support/TempDir.h"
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
    QStringList terminals, interrupted, resumed;
    test::RecordingTabs tabs{ctx};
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
              d.resume = [this](LiveSession s) -> QCoro::Task<QString> {
                  resumed.append(s.id);
                  co_return "resumed " + s.id;
              };
              d.interrupt = [this](const LiveSession& s) {
                  interrupted.append(s.id);
                  return true;
              };
              d.hasTile = [](const QString& id) { return id == "time" || id == "mail"; };
              return d;
          }()) {}
};

} // namespace

TEST(SessionsShell, CardsAreTheTilesAndScreensThePanelHas) {
    ShellRig rig;
    EXPECT_EQ(QCoro::waitFor(rig.shell.showCard("Focus", std::nullopt)), "Showing the focus card.");
    EXPECT_EQ(QCoro::waitFor(rig.shell.showCard("agents", std::nullopt)), "Showing the agents screen.");
    EXPECT_EQ(rig.ctx.screen().screen, PanelScreen::agents);
    EXPECT_EQ(QCoro::waitFor(rig.shell.showCard("home", std::nullopt)), "There is no home card here.");
    EXPECT_EQ(rig.tabs.ids(), QStringList{"time"});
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

// The assistant's resume tool over the shell host: the latest session of the agent asked for is
// named in the question, and only a yes resumes it.
TEST(SessionsShell, TheAssistantResumesTheLatestSessionOnlyAfterTheYes) {
    ShellRig rig;
    rig.sessions = {hostSession("claude-old", AgentKind::claude, LiveActivity::idle, 100, 11),
                    hostSession("claude-new", AgentKind::claude, LiveActivity::idle, 300, 12),
                    hostSession("codex-newest", AgentKind::codex, LiveActivity::idle, 500, 13)};
    rig.sessions[1].cwd = "/src/new";
    ToolRegistry registry;
    AssistantTools::Install install;
    install.hosts.shell = std::shared_ptr<ShellHost>(std::shared_ptr<void>(), &rig.shell); // the rig owns it
    AssistantTools::registerAll(registry, install);
    const auto resume = [&] {
        return QCoro::waitFor(registry.run(QStringLiteral("resume_recent_session"),
                                           JSONValue::parse(QByteArray(R"({"agent":"claude"})"))->members()));
    };
    struct Case {
        bool yes;
        QString says;
        QStringList resumed;
    };
    const QList<Case> cases = {
        {false, "Declined: the person did not approve resuming that session.", {}},
        {true, "resumed claude-new", {"claude-new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yes ? "yes" : "no");
        rig.yes = c.yes;
        rig.asked.clear();
        rig.resumed.clear();
        EXPECT_EQ(resume(), c.says);
        ASSERT_EQ(rig.asked.size(), 1);
        EXPECT_EQ(rig.asked[0].title, "Resume this session?");
        EXPECT_EQ(rig.asked[0].sub, "Claude in /src/new");
        EXPECT_EQ(rig.resumed, c.resumed);
    }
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

// A trigger asked for in words goes from the assistant's tool through the schedule host to the
// scheduler, fires at its minute on a clock the test moves, and is still there after a restart.
TEST(SchedulerHost, ATriggerMadeByPhraseFiresAtItsMinuteAndOutlivesARestart) {
    test::TempDir dir;
    VetraStore store{dir.path()};
    const LocalCal cal(QByteArrayLiteral("Europe/Berlin"));
    const auto p = cal.parts(Clock::now());
    double now = cal.make(p.year, p.month, p.day + 2, 10, 30, 0); // ahead of the real clock
    QList<SchedulerService::Fire> fires;
    const auto make = [&] {
        SchedulerService::Deps d;
        d.store = &store;
        d.now = [&] { return now; };
        d.cal = [cal] { return cal; };
        d.zone = [] { return QStringLiteral("Europe/Berlin"); };
        auto s = std::make_unique<SchedulerService>(std::move(d));
        QObject::connect(s.get(), &SchedulerService::firing,
                         [&](const SchedulerService::Fire& f) { fires.append(f); });
        s->start();
        return s;
    };
    auto scheduler = make();
    ToolRegistry registry;
    AssistantTools::Install install;
    install.hosts.schedule = std::make_shared<SchedulerHost>(*scheduler);
    AssistantTools::registerAll(registry, install);
    const auto run = [&](const char* tool, const char* args) {
        return QCoro::waitFor(registry.run(QString::fromLatin1(tool), JSONValue::parse(QByteArray(args))->members()));
    };
    EXPECT_EQ(run("create_trigger", R"({"phrase":"in 20 minutes","action":"stretch"})"),
              QStringLiteral("Set: stretch, next at ") + EnIN::mediumShort(now + 20 * 60000.0, cal) + u'.');
    EXPECT_TRUE(run("list_triggers", "{}").contains(QStringLiteral("stretch")));

    // A minute early nothing fires; at its minute it does, once.
    now += 19 * 60000.0;
    emit scheduler->timer(SchedulerService::Slot::triggers)->fired();
    EXPECT_TRUE(fires.isEmpty());
    now = *scheduler->armedAt(SchedulerService::Slot::triggers);
    EXPECT_EQ(now, cal.make(p.year, p.month, p.day + 2, 10, 50, 0));
    emit scheduler->timer(SchedulerService::Slot::triggers)->fired();
    ASSERT_EQ(fires.size(), 1);
    EXPECT_EQ(fires[0], (SchedulerService::Fire{QStringLiteral("stretch"), QStringLiteral("reminder"), std::nullopt}));

    // A recurring one is still listed and armed by the next start over the same store.
    run("create_trigger", R"({"phrase":"every day at 9","action":"plan the day"})");
    scheduler.reset();
    auto again = make();
    ASSERT_EQ(again->triggers().size(), 2);
    EXPECT_TRUE(again->armedAt(SchedulerService::Slot::triggers).has_value());
    install.hosts.schedule = std::make_shared<SchedulerHost>(*again);
    ToolRegistry fresh;
    AssistantTools::registerAll(fresh, install);
    EXPECT_TRUE(QCoro::waitFor(fresh.run(QStringLiteral("list_triggers"), {})).contains(QStringLiteral("plan the day")));
}
