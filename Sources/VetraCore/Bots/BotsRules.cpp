#include "VetraCore/Bots/BotsRules.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Text.h"

#include <algorithm>
#include <cmath>

namespace vetra::Bots {

namespace {

int botRank(const BotRow& row) {
    if (needsYou(row)) return 0;
    return row.status == BotStatus::active ? 1 : 2;
}

QString botTimeKey(const BotRow& row) {
    if (row.activityAt) return *row.activityAt;
    return row.lastMessageAt.value_or(QString());
}

QString botLabel(const BotRow& row) {
    return row.statusLabel.isEmpty() ? QString() : sentenceCase(row.statusLabel);
}

} // namespace

QList<BotRow> orderBots(const QList<BotRow>& rows) {
    QList<BotRow> out = rows;
    std::stable_sort(out.begin(), out.end(), [](const BotRow& a, const BotRow& b) {
        const int ra = botRank(a), rb = botRank(b);
        if (ra != rb) return ra < rb;
        return botTimeKey(a) > botTimeKey(b);
    });
    return out;
}

bool needsYou(const BotRow& row) { return row.status == BotStatus::waiting || row.unread > 0; }

qint64 countNeedsYou(const QList<BotRow>& rows) {
    return std::count_if(rows.cbegin(), rows.cend(), [](const BotRow& r) { return needsYou(r); });
}

QString sentenceCase(const QString& text) {
    const QString trimmed = JSFormat::trim(text);
    if (trimmed.isEmpty()) return trimmed;
    const bool oneLowerWord =
        std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c >= u'a' && c <= u'z'; });
    if (!oneLowerWord) return trimmed;
    return trimmed.left(1).toUpper() + trimmed.mid(1);
}

QString statusWord(const BotRow& row) {
    const QString label = botLabel(row);
    QString word;
    switch (row.status) {
    case BotStatus::waiting:
        word = QStringLiteral("Waiting for you");
        break;
    case BotStatus::active:
        word = QStringLiteral("Working");
        break;
    case BotStatus::idle:
    case BotStatus::offline:
        // A message of the user's that the bot has not answered outranks its own label.
        if (row.awaitingReply.value_or(false)) return QStringLiteral("Waiting for reply");
        word = row.status == BotStatus::offline ? QStringLiteral("Offline") : QStringLiteral("Ready");
        break;
    }
    return label.isEmpty() ? word : label;
}

QString relativeTime(const std::optional<QString>& iso, double now) {
    if (!iso || iso->isEmpty()) return {};
    const auto at = Clock::parseISO(*iso);
    if (!at || *at > now) return {};
    const double minutes = std::floor((now - *at) / 60'000.0);
    if (minutes < 1) return QStringLiteral("just now");
    if (minutes < 60) return QString::number(qint64(minutes)) + QStringLiteral("m ago");
    if (minutes < 2160) return QString::number(qint64(std::floor(minutes / 60))) + QStringLiteral("h ago");
    return QString::number(qint64(std::floor(minutes / 1440))) + QStringLiteral("d ago");
}

BotMood botMood(const BotRow& row, double now) {
    if (row.status == BotStatus::waiting || row.unread > 0) return BotMood::waiting;
    if (row.status == BotStatus::active) return BotMood::working;
    if (row.status == BotStatus::offline) return BotMood::sleepy;
    if (row.lastMessageFrom == BotLine::From::bot && row.lastMessageAt) {
        if (const auto at = Clock::parseISO(*row.lastMessageAt)) {
            const double age = now - *at;
            if (age >= 0 && age < justRepliedMs) return BotMood::done;
        }
    }
    // An unreadable activity time does not fall back to the message time.
    const std::optional<QString> taken = row.activityAt ? row.activityAt : row.lastMessageAt;
    if (!taken) return BotMood::idle;
    const auto at = Clock::parseISO(*taken);
    if (!at) return BotMood::idle;
    return now - *at > restingAfterMs ? BotMood::sleepy : BotMood::idle;
}

QString glanceWord(const BotRow& row, double now) {
    const QString label = botLabel(row);
    const bool shortLabel = !label.isEmpty() && label.size() <= 18;
    const bool awaiting = row.awaitingReply.value_or(false);
    switch (botMood(row, now)) {
    case BotMood::done:
        return awaiting ? QStringLiteral("Awaiting reply") : QStringLiteral("Just replied");
    case BotMood::idle:
        return awaiting ? QStringLiteral("Awaiting reply") : QStringLiteral("Ready");
    case BotMood::sleepy:
        return row.status == BotStatus::offline ? QStringLiteral("Offline") : QStringLiteral("Resting");
    case BotMood::working: {
        if (const auto m = JSFormat::match(label, QStringLiteral("^Handed to (.+)$"));
            m && m->size() > 1 && m->at(1))
            return QStringLiteral("With ") + *m->at(1);
        return shortLabel ? label : QStringLiteral("Working");
    }
    case BotMood::waiting:
        if (row.status != BotStatus::waiting)
            return row.unread == 1 ? QStringLiteral("1 unread")
                                   : QString::number(row.unread) + QStringLiteral(" unread");
        if (row.ask && !row.ask->isEmpty()) return QStringLiteral("Asks you");
        return shortLabel ? label : QStringLiteral("Needs you");
    }
    return {};
}

EmptyText emptyState(std::optional<bool> grokInstalled) {
    if (grokInstalled == false)
        return {QStringLiteral("Grok Bot not found"),
                QStringLiteral(
                    "Grok Bot is a desktop app for AI teammates that work in their own chats. Install it "
                    "and your bots show here, with their status and a way to message them. A bot that "
                    "writes a Pindle bridge file shows here too; Setup has the path.")};
    return {QStringLiteral("No bots yet"),
            QStringLiteral(
                "Grok Bot is on this computer but has no bots. Make one in Grok Bot and it shows here.")};
}

} // namespace vetra::Bots
