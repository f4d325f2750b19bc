#pragma once

#include "VetraCore/Bots/BotsTypes.h"

#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// The rules every bots view shares: display order, who needs the user, the status and
// glance words, relative ages, the face's mood and the empty state's texts. Stateless; the
// time comes in as milliseconds since 1970.
namespace Bots {

// A bot's newest message counts as just replied while it is younger than this.
inline constexpr double justRepliedMs = 300'000;
// An idle bot whose latest activity is older than this is resting.
inline constexpr double restingAfterMs = 259'200'000;

// Bots that need the user first, then working ones, then the rest; within each, the newest
// activity first (times compared as texts), equal keys in their given order.
QList<BotRow> orderBots(const QList<BotRow>& rows);
bool needsYou(const BotRow& row);
qint64 countNeedsYou(const QList<BotRow>& rows);
QString statusWord(const BotRow& row);
QString glanceWord(const BotRow& row, double now);
// "just now", "5m ago", "35h ago", "2d ago"; empty for no time, an unreadable one or one
// in the future.
QString relativeTime(const std::optional<QString>& iso, double now);
BotMood botMood(const BotRow& row, double now);
// Trimmed; one lower-case word gets a capital first letter.
QString sentenceCase(const QString& text);

struct EmptyText {
    QString title;
    QString body;
    bool operator==(const EmptyText&) const = default;
};
EmptyText emptyState(std::optional<bool> grokInstalled);

} // namespace Bots

} // namespace vetra
