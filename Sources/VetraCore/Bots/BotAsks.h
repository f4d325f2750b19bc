#pragma once

#include "VetraCore/Bots/BotsTypes.h"

#include <optional>
#include <QList>
#include <QSet>
#include <QString>

namespace vetra {

// The open questions of the bots and which of them are new enough to show on the notch: a
// question that stays open shows once; on the first snapshot after a start only questions
// of bots active in the last ten minutes show, so old ones do not flood the pill.
namespace BotAsks {

struct Ask {
    QString key; // bot id, U+001F, question: a new question of the same bot is a new key
    QString botId;
    QString agentId;
    QString name;
    QString text;
    bool operator==(const Ask&) const = default;
};

inline constexpr double freshOnStartMs = 600'000;

QList<Ask> open(const QList<BotRow>& rows);

struct Fresh {
    QList<Ask> peek;
    QSet<QString> seen;
};
Fresh fresh(const QList<BotRow>& rows, const std::optional<QSet<QString>>& seen, double now);

// The card's detail line: at most 90 characters, else 89 and "…".
QString detail(const QString& question);

} // namespace BotAsks

} // namespace vetra
