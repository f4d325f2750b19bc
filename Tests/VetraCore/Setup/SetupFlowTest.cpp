#include "VetraCore/Setup/SetupFlow.h"
#include "VetraCore/Setup/SetupRows.h"

#include <gtest/gtest.h>

using namespace vetra::Setup;

namespace {

State agents(const char* claude, const char* codex, const char* grok) {
    State s;
    s.connections = {
        {QStringLiteral("claude_code"), QStringLiteral("Claude Code"), QString::fromUtf8(claude),
         QStringLiteral("c")},
        {QStringLiteral("codex"), QStringLiteral("Codex CLI"), QString::fromUtf8(codex), QStringLiteral("x")},
        {QStringLiteral("grok_cli"), QStringLiteral("Grok CLI"), QString::fromUtf8(grok),
         QStringLiteral("g")}};
    return s;
}

const FlowStep& essential(FlowStepId id) {
    for (const auto& s : essentials())
        if (s.id == id) return s;
    throw 0;
}

} // namespace

TEST(SetupFlow, TablesAndPlatforms) {
    QList<FlowStepId> ids;
    for (const auto& s : essentials())
        ids.append(s.id);
    EXPECT_EQ(ids, (QList<FlowStepId>{FlowStepId::hello, FlowStepId::permissions, FlowStepId::agents,
                                      FlowStepId::shortcuts, FlowStepId::ready}));
    EXPECT_EQ(flowSteps().size(), 10);
    EXPECT_EQ(flowFor(QStringLiteral("darwin")).size(), 10);
    EXPECT_EQ(flowFor(QStringLiteral("linux")).size(), 9);
    EXPECT_FALSE(stepById(flowFor(QStringLiteral("linux")), FlowStepId::calendar));
    EXPECT_EQ(connectSteps(essentials()).size(), 1);
    EXPECT_EQ(connectSteps(flowSteps()).size(), 8);
    EXPECT_EQ(connectSteps(flowSteps()).first().id, FlowStepId::brain);
    EXPECT_EQ(essential(FlowStepId::agents), *stepById(flowSteps(), FlowStepId::agents));
    EXPECT_NE(essential(FlowStepId::hello).unlocks, stepById(flowSteps(), FlowStepId::hello)->unlocks);
}

TEST(SetupFlow, MovingResumingAndProgress) {
    const auto& e = essentials();
    struct Move {
        FlowStepId from;
        NextStep next;
        std::optional<FlowStepId> prev;
    };
    for (const Move& m :
         std::vector<Move>{{FlowStepId::hello, NextStep::to(FlowStepId::permissions), std::nullopt},
                           {FlowStepId::permissions, NextStep::to(FlowStepId::agents), FlowStepId::hello},
                           {FlowStepId::shortcuts, NextStep::to(FlowStepId::ready), FlowStepId::agents},
                           {FlowStepId::ready, NextStep::finale(), FlowStepId::shortcuts},
                           {FlowStepId::brain, NextStep::to(FlowStepId::hello), std::nullopt},
                           {FlowStepId::music, NextStep::to(FlowStepId::hello), std::nullopt}}) {
        EXPECT_EQ(nextStepId(e, m.from), m.next) << rawValue(m.from).toStdString();
        EXPECT_EQ(prevStepId(e, m.from), m.prev) << rawValue(m.from).toStdString();
    }
    EXPECT_TRUE(nextStepId({}, FlowStepId::hello).isFinale());

    EXPECT_EQ(resumeAt(e, QStringLiteral("agents")), FlowStepId::agents);
    EXPECT_EQ(resumeAt(e, QStringLiteral("brain")), FlowStepId::hello);
    EXPECT_EQ(resumeAt(e, QStringLiteral("Agents")), FlowStepId::hello);
    EXPECT_EQ(resumeAt(e, QVariant(2)), FlowStepId::hello);
    EXPECT_EQ(resumeAt(e, QVariant()), FlowStepId::hello);
    EXPECT_EQ(resumeAt({}, QStringLiteral("agents")), FlowStepId::hello);
    EXPECT_EQ(resumeAt(connectSteps(flowSteps()), QVariant()), FlowStepId::brain);

    EXPECT_EQ(essentialProgress(FlowStepId::agents), (Progress{2, 3}));
    EXPECT_EQ(essentialProgress(FlowStepId::shortcuts), (Progress{3, 3}));
    EXPECT_FALSE(essentialProgress(FlowStepId::hello));
    EXPECT_FALSE(essentialProgress(FlowStepId::ready));
    EXPECT_EQ(stepProgress(flowSteps(), FlowStepId::home), (Progress{8, 8}));
    EXPECT_FALSE(stepProgress(flowSteps(), FlowStepId::hello));
}

TEST(SetupFlow, StepStatusAndLabels) {
    const FlowStep& agentsStep = essential(FlowStepId::agents);
    for (FlowStepId id :
         {FlowStepId::hello, FlowStepId::permissions, FlowStepId::shortcuts, FlowStepId::ready})
        EXPECT_EQ(stepStatus(essential(id), State{}), (RowStatus{RowState::ready, QString()}));
    EXPECT_EQ(stepStatus(agentsStep, agents("not_set_up", "checking_soon", "error")),
              (RowStatus{RowState::checking, QStringLiteral("Looking.")}));
    EXPECT_EQ(stepStatus(agentsStep, agents("not_set_up", "ready", "error")),
              (RowStatus{RowState::ready, QStringLiteral("x")}));
    EXPECT_EQ(stepStatus(agentsStep, agents("not_set_up", "not_set_up", "error")),
              (RowStatus{RowState::error, QStringLiteral("g")}));
    EXPECT_EQ(stepStatus(agentsStep, agents("not_set_up", "not_set_up", "not_set_up")),
              (RowStatus{RowState::not_set_up, QStringLiteral("c")}));

    State voice;
    Facts f;
    f.platform = QStringLiteral("darwin");
    f.mic = MicAccess::granted;
    voice.facts = f;
    EXPECT_EQ(stepStatus(*stepById(flowSteps(), FlowStepId::voice), voice).detail,
              QStringLiteral("Allowed by the system."));
    // Nothing holds Space here: the talk key is pressed to start and again to end.
    EXPECT_EQ(stepById(flowSteps(), FlowStepId::voice)->unlocks,
              QStringLiteral("Press the talk key and talk. The microphone and speech recognition both stay on this computer."));
    EXPECT_EQ(rowUnlocks(SystemRowId::microphone), QStringLiteral("Press the talk key and talk to Pindle"));

    const RowStatus notSetUp{RowState::not_set_up, {}};
    const RowStatus ready{RowState::ready, {}};
    EXPECT_EQ(primaryLabel(essential(FlowStepId::hello), notSetUp), QStringLiteral("Get started"));
    EXPECT_EQ(primaryLabel(essential(FlowStepId::ready), notSetUp), QStringLiteral("Take me to the pill"));
    EXPECT_EQ(primaryLabel(agentsStep, notSetUp), QStringLiteral("Connect"));
    EXPECT_EQ(primaryLabel(agentsStep, ready), QStringLiteral("Continue"));
}

TEST(SetupFlow, Recap) {
    EXPECT_EQ(recap(essentials(), agents("not_set_up", "error", "checking")),
              (Recap{{}, {QStringLiteral("Claude Code or Codex CLI or Grok CLI")}}));
    EXPECT_EQ(recap(essentials(), agents("not_set_up", "connected", "error")),
              (Recap{{QStringLiteral("Codex CLI")}, {}}));

    State s = agents("connected", "error", "error");
    s.connections.append(
        {QStringLiteral("anthropic"), QStringLiteral("Anthropic"), QStringLiteral("error"), {}});
    Facts f;
    f.platform = QStringLiteral("darwin");
    f.mic = MicAccess::granted;
    s.facts = f;
    const Recap r = recap(flowSteps(), s);
    EXPECT_EQ(r.live, (QStringList{QStringLiteral("Microphone"), QStringLiteral("Claude Code")}));
    EXPECT_EQ(r.later.first(), QStringLiteral("Anthropic"));
    EXPECT_EQ(r.later[1], QStringLiteral("Speech to text"));
}
