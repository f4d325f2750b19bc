#include "VetraCore/Bots/BotAsks.h"

#include "VetraCore/Support/Clock.h"

#include <algorithm>

namespace vetra::BotAsks {

QList<Ask> open(const QList<BotRow>& rows) {
    QList<Ask> out;
    for (const BotRow& r : rows)
        if (r.status == BotStatus::waiting && r.ask && !r.ask->isEmpty())
            out.append(Ask{r.id + QChar(0x1F) + *r.ask, r.id, r.agentId, r.name, *r.ask});
    return out;
}

Fresh fresh(const QList<BotRow>& rows, const std::optional<QSet<QString>>& seen, double now) {
    Fresh out;
    const QList<Ask> asks = open(rows);
    for (const Ask& a : asks)
        out.seen.insert(a.key);
    for (const Ask& a : asks) {
        if (seen) {
            if (!seen->contains(a.key)) out.peek.append(a);
            continue;
        }
        const auto row =
            std::find_if(rows.cbegin(), rows.cend(), [&](const BotRow& r) { return r.id == a.botId; });
        if (row == rows.cend()) continue;
        const std::optional<QString> at = row->activityAt ? row->activityAt : row->lastMessageAt;
        const auto ms = at ? Clock::parseISO(*at) : std::nullopt;
        if (ms && now - *ms < freshOnStartMs) out.peek.append(a);
    }
    return out;
}

QString detail(const QString& question) {
    if (question.size() <= 90) return question;
    return question.left(89) + QChar(0x2026);
}

} // namespace vetra::BotAsks
