#include "VetraCore/Bots/BotsBridge.h"

#include "VetraCore/Support/Clock.h"

#include <QSet>

#include <algorithm>

namespace vetra::BotsBridgeRules {

namespace {

bool missingTime(const std::optional<QString>& t) { return !t || t->isEmpty(); }

// The user's newest queued message per bot id.
QHash<QString, BotLine> newestOutgoing(const JSONArray& outbox) {
    QHash<QString, BotLine> out;
    for (const JSONValue& item : outbox) {
        if (item.kind() != JSONValue::Kind::Object) continue;
        const JSONObject& o = item.members();
        const auto botId = o.value(QStringLiteral("botId")).string();
        const auto text = o.value(QStringLiteral("text")).string();
        const auto createdAt = o.value(QStringLiteral("createdAt")).string();
        if (!botId || !text || !createdAt || createdAt->isEmpty() || !Clock::parseISO(*createdAt)) continue;
        const auto it = out.constFind(*botId);
        if (it != out.cend() && !(*createdAt > it->at)) continue;
        out.insert(*botId, BotLine{text->left(2400), *createdAt, BotLine::From::you, std::nullopt});
    }
    return out;
}

// The first line with the greatest time.
const BotLine* newestLine(const QList<BotLine>& lines) {
    const BotLine* best = nullptr;
    for (const BotLine& l : lines)
        if (!best || l.at > best->at) best = &l;
    return best;
}

BotRow rosterOnlyRow(const GrokRosterRow& r) {
    BotRow row;
    row.id = r.agentId;
    row.agentId = r.agentId;
    row.name = r.name;
    row.title = r.title;
    row.source = BotRow::Source::grok;
    return row;
}

void applyHitState(BotRow& row, const GrokHit& hit) {
    const GrokHit::State state = *hit.state;
    // A bridge row that changed after the companion's latest activity keeps what it says.
    if (row.status != BotStatus::idle && row.updatedAt &&
        *row.updatedAt >= hit.activityAt.value_or(QString()))
        return;
    switch (state) {
    case GrokHit::State::working:
        row.status = BotStatus::active;
        row.statusLabel = hit.handedTo ? QStringLiteral("Handed to ") + *hit.handedTo : QString();
        break;
    case GrokHit::State::asking: {
        row.status = BotStatus::waiting;
        row.statusLabel.clear();
        std::optional<QString> ask;
        if (hit.history)
            for (const BotLine& l : *hit.history)
                if (l.ask == true) {
                    ask = l.text;
                    break;
                }
        if (!ask && hit.ask == true) ask = hit.text;
        if (ask) row.ask = ask;
        break;
    }
    case GrokHit::State::idle:
        if (row.status == BotStatus::offline) break;
        row.status = BotStatus::idle;
        if (row.statusLabel.toLower() != QStringLiteral("ready")) row.statusLabel.clear();
        break;
    }
}

} // namespace

std::optional<QString> newer(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (missingTime(a)) return b;
    if (missingTime(b)) return a;
    if (*a == *b) return a;
    return *a > *b ? a : b;
}

QList<BotLine> mergeLines(const QList<QList<BotLine>>& lists) {
    QList<BotLine> kept;
    QSet<QString> keys;
    for (const auto& list : lists)
        for (const BotLine& l : list) {
            if (l.text.isEmpty() || l.at.isEmpty()) continue;
            const QString key = rawValue(l.from) + QChar(0) + l.at + QChar(0) + l.text.left(80);
            if (keys.contains(key)) continue;
            keys.insert(key);
            kept.append(l);
        }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const BotLine& a, const BotLine& b) { return a.at > b.at; });
    return kept.mid(0, 6);
}

QList<BotRow> rowsForSnapshot(const JSONArray& bots, const JSONArray& outbox,
                              const QHash<QString, GrokHit>& transcripts,
                              const std::optional<QList<GrokRosterRow>>& roster) {
    const QHash<QString, BotLine> outgoing = newestOutgoing(outbox);

    QHash<QString, GrokRosterRow> rosterIndex;
    QList<GrokRosterRow> rosterRows;
    if (roster)
        for (const GrokRosterRow& r : *roster) {
            if (r.agentId.isEmpty() || rosterIndex.contains(r.agentId)) continue;
            rosterIndex.insert(r.agentId, r);
            rosterRows.append(r);
        }

    QList<BotRow> rows;
    QSet<QString> takenIds, bridgeAgents;
    for (const JSONValue& value : bots) {
        auto row = sanitiseRow(value);
        if (!row || takenIds.contains(row->id)) continue;
        takenIds.insert(row->id);
        if (!row->agentId.isEmpty()) bridgeAgents.insert(row->agentId);
        row->source = BotRow::Source::bridge;
        rows.append(std::move(*row));
    }
    for (const GrokRosterRow& r : rosterRows) {
        if (bridgeAgents.contains(r.agentId) || takenIds.contains(r.agentId)) continue;
        takenIds.insert(r.agentId);
        rows.append(rosterOnlyRow(r));
    }

    for (BotRow& row : rows) {
        const GrokHit* hit = nullptr;
        if (!row.agentId.isEmpty())
            if (const auto it = transcripts.constFind(row.agentId); it != transcripts.cend()) hit = &*it;

        QList<BotLine> lines;
        if (hit && !hit->text.isEmpty()) lines.append(hit->line());
        if (!row.lastMessage.isEmpty() && row.lastMessageAt)
            lines.append(
                BotLine{row.lastMessage, *row.lastMessageAt,
                        row.lastMessageFrom == BotLine::From::you ? BotLine::From::you : BotLine::From::bot,
                        std::nullopt});
        const auto out = outgoing.constFind(row.id);
        if (out != outgoing.cend()) {
            lines.append(*out);
            const bool answered = std::any_of(lines.cbegin(), lines.cend(), [&](const BotLine& l) {
                return l.from == BotLine::From::bot && l.at > out->at;
            });
            row.awaitingReply = !answered;
        }

        const BotLine* newest = newestLine(lines);
        if (newest) {
            row.lastMessage = newest->text;
            row.lastMessageAt = newest->at;
            row.lastMessageFrom = newest->from;
        } else if (!row.lastMessageAt) {
            row.lastMessage.clear();
            row.lastMessageFrom.reset();
        }

        if (roster || (hit && hit->history)) {
            QList<BotLine> fromHit;
            if (hit) {
                if (hit->history)
                    fromHit = *hit->history;
                else if (!hit->text.isEmpty())
                    fromHit = {hit->line()};
            }
            const QList<BotLine> merged =
                mergeLines({newest ? QList<BotLine>{*newest} : QList<BotLine>{}, fromHit, lines});
            if (!merged.isEmpty()) row.history = merged;
        }

        const GrokRosterRow* r = nullptr;
        if (!row.agentId.isEmpty())
            if (const auto it = rosterIndex.constFind(row.agentId); it != rosterIndex.cend()) r = &*it;
        if (r) {
            if (!r->avatarShape.isEmpty()) row.avatarShape = r->avatarShape;
            if (!r->avatarColor.isEmpty()) row.avatarColor = r->avatarColor;
            if (row.title.isEmpty() && !r->title.isEmpty()) row.title = r->title;
            if (r->unread >= 1) row.unseen = r->unread;
        }

        const auto activity =
            newer(newer(hit ? hit->activityAt : std::nullopt, r ? r->lastActivityAt : std::nullopt),
                  row.lastMessageAt);
        if (activity) row.activityAt = activity;

        if (hit && hit->state) applyHitState(row, *hit);
    }
    return rows;
}

} // namespace vetra::BotsBridgeRules
