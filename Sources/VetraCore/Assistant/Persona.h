#pragma once

#include "VetraCore/Assistant/AssistantHosts.h"
#include "VetraCore/Assistant/ChatMessage.h"
#include "VetraCore/Support/JSONValue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vetra {

class LocalCal;

// How hard the assistant teases.
enum class RoastLevel { off = 0, soft = 1, normal = 2, spicy = 3 };

namespace RoastLevels {
inline constexpr RoastLevel fallback = RoastLevel::normal;
const QList<RoastLevel>& all();
QString label(RoastLevel level); // "Off", "Soft", "Default", "Spicy"
int raw(RoastLevel level);
std::optional<RoastLevel> fromRaw(qint64 raw);
// A stored or spoken level read leniently: numbers round half up, booleans and null count
// as numbers, a numeric string is read, anything else is the default level.
RoastLevel from(const std::optional<JSONValue>& value);
} // namespace RoastLevels

// What is going on right now, for the system prompt and the status sentence.
struct StandingState {
    double now = 0; // ms since 1970
    int openTasks = 0;
    QStringList taskTitles;
    int runningAgents = 0;
    QStringList agentTitles;
    FocusMode focus = FocusMode::off;
    std::optional<qint64> focusMinutesLeft;
    bool musicPlaying = false;
    bool operator==(const StandingState&) const = default;
};

// The assistant's character and its fixed texts. Pure: the time and calendar come in.
namespace Persona {

inline constexpr int maxMessages = 16;
inline constexpr int maxTokens = 2400;

enum class NoModelReason { noKey, rejected, workspace, network, refused, empty };
QString rawValue(NoModelReason reason);
std::optional<NoModelReason> parseNoModelReason(const QString& raw);
QString noModelReply(NoModelReason reason);

QString systemPrompt(RoastLevel roast, const StandingState& standing, const QString& userName, const LocalCal& cal);
QString standingLine(const StandingState& state, const LocalCal& cal);
QString timeOfDay(double ms, const LocalCal& cal);
QString clockLabel(double ms, const LocalCal& cal);
// The first word of a full name when it reads as a name (a letter, then letters, apostrophes
// or hyphens), at most 40 characters; "" otherwise.
QString firstName(const QString& fullName);
// The first name of the account's full name: its words joined by single spaces, cut to 80
// characters, then firstName.
QString accountFirstName(const QString& fullName);

int estimateTokens(const ChatMessage& message);
// The newest messages within the count and the token budget (the newest always stays),
// starting with a user message that is more than tool results.
QList<ChatMessage> trimHistory(const QList<ChatMessage>& history, int maxMessages, int maxTokens);

// The answer of mock mode, which uses no model.
QString cannedReply(const QString& text, RoastLevel roast, const StandingState& standing);

} // namespace Persona

} // namespace vetra
