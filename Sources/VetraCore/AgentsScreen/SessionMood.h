#pragma once

#include <array>
#include <optional>
#include <QSet>
#include <QString>

namespace vetra {

// The life phase of an agent session as the mascot reads it.
enum class AgentPhase { running, thinking, waiting, idle, done, failed, stopped };

QString rawValue(AgentPhase phase);
std::optional<AgentPhase> parseAgentPhase(const QString& raw);
const std::array<AgentPhase, 7>& allAgentPhases();

// The mascot's mood word for a session: "working", "thinking", "waiting", "sleepy",
// "done", "error" or "tool".
namespace SessionMood {

// Tools that write files keep the working look; exact, case-sensitive names.
const QSet<QString>& writingTools();
QString petState(AgentPhase phase);
QString runningState(const std::optional<QString>& tool);
QString moodFor(AgentPhase phase, const std::optional<QString>& tool);

} // namespace SessionMood

} // namespace vetra
