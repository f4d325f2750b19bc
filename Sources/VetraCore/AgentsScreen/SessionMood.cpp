#include "VetraCore/AgentsScreen/SessionMood.h"

#include "VetraCore/Support/EnumQText.h"

namespace vetra {

namespace {
constexpr EnumRow<AgentPhase> kPhases[] = {
    {AgentPhase::running, "running"}, {AgentPhase::thinking, "thinking"}, {AgentPhase::waiting, "waiting"},
    {AgentPhase::idle, "idle"},       {AgentPhase::done, "done"},         {AgentPhase::failed, "failed"},
    {AgentPhase::stopped, "stopped"}};
} // namespace

QString rawValue(AgentPhase phase) { return rawText(kPhases, phase); }

const std::array<AgentPhase, 7>& allAgentPhases() {
    static constexpr std::array<AgentPhase, 7> all{AgentPhase::running, AgentPhase::thinking, AgentPhase::waiting,
                                                   AgentPhase::idle,    AgentPhase::done,     AgentPhase::failed,
                                                   AgentPhase::stopped};
    return all;
}

std::optional<AgentPhase> parseAgentPhase(const QString& raw) { return parseText(kPhases, raw); }

namespace SessionMood {

const QSet<QString>& writingTools() {
    static const QSet<QString> tools{QStringLiteral("Edit"), QStringLiteral("Write"), QStringLiteral("MultiEdit"),
                                     QStringLiteral("NotebookEdit")};
    return tools;
}

QString petState(AgentPhase phase) {
    switch (phase) {
    case AgentPhase::running:
        return QStringLiteral("working");
    case AgentPhase::thinking:
        return QStringLiteral("thinking");
    case AgentPhase::waiting:
        return QStringLiteral("waiting");
    case AgentPhase::idle:
    case AgentPhase::stopped:
        return QStringLiteral("sleepy");
    case AgentPhase::done:
        return QStringLiteral("done");
    case AgentPhase::failed:
        return QStringLiteral("error");
    }
    return QStringLiteral("sleepy");
}

QString runningState(const std::optional<QString>& tool) {
    if (tool && !tool->isEmpty() && !writingTools().contains(*tool)) return QStringLiteral("tool");
    return QStringLiteral("working");
}

QString moodFor(AgentPhase phase, const std::optional<QString>& tool) {
    if (phase != AgentPhase::running) return petState(phase);
    return runningState(tool);
}

} // namespace SessionMood

} // namespace vetra
