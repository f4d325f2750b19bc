// A plan or questions the app holds for an agent's hook make its session wait for what they
// are, so the session's page shows the plan with its hold or the questions with the way to the
// terminal: never a tool named ExitPlanMode or AskUserQuestion to approve like a command.
#include "VetraCore/AgentsScreen/SessionLook.h"
#include "VetraCore/Sessions/HeldAsks.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

LiveSession running() {
    LiveSession s;
    s.id = QStringLiteral("7f1c2a90");
    s.agent = AgentKind::claude;
    s.activity = LiveActivity::tool;
    s.tool = QStringLiteral("Bash");
    s.lastActivityAt = 1000;
    return s;
}

HeldAsk held(const QString& tool, const QString& summary) {
    HeldAsk a;
    a.requestId = 3;
    a.session = QStringLiteral("7f1c2a90");
    a.tool = tool;
    a.summary = summary;
    a.agent = AgentKind::claude;
    a.at = 2000;
    return a;
}

} // namespace

TEST(HeldPlansAndQuestions, ASessionWaitsForWhatItsHeldAskIs) {
    const QString plan = QStringLiteral("# Cache prices\n1. Add a cache\n2. Expire it hourly");
    LiveSession withOptions = running();
    withOptions.questions = QList<LiveQuestion>{{QStringLiteral("Which database?"), QStringList{"Postgres", "SQLite"}}};
    LiveSession staleOwnPlan = running();
    staleOwnPlan.plan = QStringLiteral("an older plan");
    // Sessions whose own status already says they wait, for another thing than the held ask.
    LiveSession waitsForItsPlan = running();
    waitsForItsPlan.activity = LiveActivity::waiting;
    waitsForItsPlan.waitingFor = WaitReason::plan;
    waitsForItsPlan.plan = QStringLiteral("# Tidy the README\n1. Fix two typos");
    LiveSession waitsForItsCall = running();
    waitsForItsCall.activity = LiveActivity::waiting;
    waitsForItsCall.waitingFor = WaitReason::approval;
    waitsForItsCall.call = QStringLiteral("ls -la");
    struct Case {
        const char* name;
        LiveSession session;
        HeldAsk ask;
        AgentsLayout::Ask kind;
        std::optional<QString> plan;
        QList<LiveQuestion> questions;
    };
    const Case cases[] = {
        {"a plan", running(), held("ExitPlanMode", plan), AgentsLayout::Ask::plan, plan, {}},
        {"a plan over the transcript's older one", staleOwnPlan, held("ExitPlanMode", plan), AgentsLayout::Ask::plan, plan,
         {}},
        {"a plan the hook could not carry", running(), held("ExitPlanMode", "ExitPlanMode"), AgentsLayout::Ask::plan,
         std::nullopt, {}},
        {"questions", running(), held("AskUserQuestion", "Which database?\nKeep the old tables?"),
         AgentsLayout::Ask::questions, std::nullopt,
         {{"Which database?", std::nullopt}, {"Keep the old tables?", std::nullopt}}},
        {"questions the transcript has with their options", withOptions, held("AskUserQuestion", "Which database?"),
         AgentsLayout::Ask::questions, std::nullopt, *withOptions.questions},
        {"a command", running(), held("Bash", "rm -rf build"), AgentsLayout::Ask::approval, std::nullopt, {}},
        {"a command over the transcript's plan", waitsForItsPlan, held("Bash", "rm -rf build"), AgentsLayout::Ask::approval,
         std::nullopt, {}},
        {"a command over the transcript's call", waitsForItsCall, held("Bash", "rm -rf build"), AgentsLayout::Ask::approval,
         std::nullopt, {}},
        {"a plan over the transcript's call", waitsForItsCall, held("ExitPlanMode", plan), AgentsLayout::Ask::plan, plan, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LiveSession shown = HeldAsks::onSession(c.session, {c.ask});
        EXPECT_EQ(shown.activity, LiveActivity::waiting);
        EXPECT_EQ(AgentsLayout::ask(shown), c.kind);
        EXPECT_EQ(shown.plan, c.plan);
        EXPECT_EQ(shown.questions.value_or(QList<LiveQuestion>()), c.questions);
        EXPECT_EQ(shown.lastActivityAt, 2000);
        // What the session shows to run is the held ask's, or nothing beside a plan or questions.
        EXPECT_EQ(shown.call, c.kind == AgentsLayout::Ask::approval ? std::optional(c.ask.summary) : std::nullopt);
    }
}

// Asks of sessions the list does not know stand for sessions of their own (one a session id),
// waiting for what their first ask is, so they have a card and a page; what waits for the
// user counts each ask, not each session.
TEST(HeldPlansAndQuestions, UnlistedAsksStandForSessionsAndEachAskCounts) {
    const LiveSession listed = running();
    const auto ask = [](int id, const char* session, const char* tool, const char* summary) {
        HeldAsk a = held(QString::fromUtf8(tool), QString::fromUtf8(summary));
        a.requestId = id;
        a.session = QString::fromUtf8(session);
        a.folder = QStringLiteral("beta");
        return a;
    };
    const QList<HeldAsk> asks{ask(1, "7f1c2a90", "Bash", "ls"), ask(2, "7f1c2a90", "Bash", "rm -rf build"),
                              ask(3, "beta-q", "AskUserQuestion", "Which port?"), ask(4, "beta-p", "ExitPlanMode", "# Plan\n1. Go"),
                              ask(5, "beta-p", "Bash", "ls"), ask(6, "", "Bash", "ls")};
    const QList<LiveSession> standing = HeldAsks::standIns({listed}, asks);
    ASSERT_EQ(standing.size(), 2);
    EXPECT_EQ(standing[0].id, QStringLiteral("beta-q"));
    EXPECT_EQ(AgentsLayout::ask(standing[0]), AgentsLayout::Ask::questions);
    EXPECT_EQ(standing[1].id, QStringLiteral("beta-p"));
    EXPECT_EQ(AgentsLayout::ask(standing[1]), AgentsLayout::Ask::plan);
    EXPECT_EQ(standing[1].folder, QStringLiteral("beta"));
    const auto needsYou = [](const LiveSession& s) { return s.activity == LiveActivity::waiting; };
    EXPECT_EQ(HeldAsks::waiting({listed}, asks, needsYou), 6);
    EXPECT_EQ(HeldAsks::waiting({listed}, {}, needsYou), 0);
}
