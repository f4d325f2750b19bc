#include "VetraCore/AgentsScreen/SessionMood.h"

#include <gtest/gtest.h>

using namespace vetra;

TEST(SessionMood, MoodWords) {
    struct Case {
        AgentPhase phase;
        std::optional<QString> tool;
        const char* want;
    };
    const Case cases[] = {
        {AgentPhase::running, QString("Edit"), "working"}, {AgentPhase::running, std::nullopt, "working"},
        {AgentPhase::running, QString(""), "working"},     {AgentPhase::running, QString("edit"), "tool"},
        {AgentPhase::running, QString(" "), "tool"},       {AgentPhase::running, QString("Bash"), "tool"},
        {AgentPhase::failed, QString("Bash"), "error"},    {AgentPhase::stopped, std::nullopt, "sleepy"},
        {AgentPhase::idle, std::nullopt, "sleepy"},        {AgentPhase::done, QString("Bash"), "done"},
        {AgentPhase::thinking, std::nullopt, "thinking"},  {AgentPhase::waiting, QString("Bash"), "waiting"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SessionMood::moodFor(c.phase, c.tool), c.want) << rawValue(c.phase).toStdString();
    EXPECT_EQ(SessionMood::runningState(QString("")), "working");
    EXPECT_EQ(SessionMood::runningState(QString("NotebookEdit")), "working");
}

TEST(SessionMood, PhaseRawValues) {
    EXPECT_EQ(parseAgentPhase("finished"), std::nullopt);
    for (AgentPhase p : allAgentPhases())
        EXPECT_EQ(parseAgentPhase(rawValue(p)), p);
}
