#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// The values of the bots feature: one row per AI teammate of the companion app, the lines
// of its recent chat, a message the user queued in the bridge file's outbox, and the
// snapshot the bots service publishes. Times inside are ISO-8601 texts as the bots write
// them; they are parsed only where a rule needs an age.

enum class BotStatus { idle, active, waiting, offline };
QString rawValue(BotStatus status);
std::optional<BotStatus> parseBotStatus(const QString& raw);
const QList<BotStatus>& allBotStatuses();

// The expression of a bot's face.
enum class BotMood { waiting, working, done, idle, sleepy };
QString rawValue(BotMood mood);
std::optional<BotMood> parseBotMood(const QString& raw);

struct BotLine {
    enum class From { bot, you };

    QString text;
    QString at;
    From from = From::bot;
    std::optional<bool> ask; // the line is a question to the user

    bool operator==(const BotLine&) const = default;
};
QString rawValue(BotLine::From from);
std::optional<BotLine::From> parseBotLineFrom(const QString& raw);

struct BotRow {
    enum class Accent { pink, blue, violet, mint };
    enum class Source { bridge, grok };

    QString id;
    QString name;
    QString title;
    QString agentId; // the bot's id in the companion app
    BotStatus status = BotStatus::idle;
    QString statusLabel;
    QString lastMessage;
    std::optional<QString> lastMessageAt;
    std::optional<BotLine::From> lastMessageFrom;
    qint64 unread = 0;
    std::optional<Accent> accent;
    std::optional<QString> avatarShape;
    std::optional<QString> avatarColor;
    std::optional<QString> updatedAt;
    std::optional<bool> awaitingReply;
    std::optional<qint64> unseen; // the companion app's own unread count
    std::optional<QString> ask;   // the question the bot is asking now
    std::optional<QList<BotLine>> history;
    std::optional<QString> activityAt;
    std::optional<Source> source;

    // A row without a name of its own is named by its id.
    static BotRow named(const QString& id, const std::optional<QString>& name = std::nullopt);

    bool operator==(const BotRow&) const = default;
};
QString rawValue(BotRow::Accent accent);
std::optional<BotRow::Accent> parseBotAccent(const QString& raw);
QString rawValue(BotRow::Source source);
std::optional<BotRow::Source> parseBotSource(const QString& raw);

// A message the user queued for a bot; the bot side sets `delivered` once it took it.
struct BotOutboxItem {
    QString id;
    QString botId;
    QString text;
    QString createdAt;
    bool delivered = false;
    std::optional<QString> updatedAt;

    bool operator==(const BotOutboxItem&) const = default;
};

struct BotsSnapshot {
    enum class BridgeState { ok, retrying, unsupported };

    QString bridgePath;
    QList<BotRow> bots; // in display order
    qint64 pendingOut = 0;
    std::optional<QString> selectedId;
    std::optional<BridgeState> bridgeState;
    std::optional<bool> grokInstalled;

    // Whether the two would look the same on screen: rows, pending count and bridge state;
    // the path, the selection and the install fact are not compared.
    bool sameForViewer(const BotsSnapshot& other) const;

    bool operator==(const BotsSnapshot&) const = default;
};
QString rawValue(BotsSnapshot::BridgeState state);
std::optional<BotsSnapshot::BridgeState> parseBridgeState(const QString& raw);

template <> struct JSONCodec<BotStatus> : JSONTextEnumCodec<BotStatus, rawValue, parseBotStatus> {};
template <> struct JSONCodec<BotLine::From> : JSONTextEnumCodec<BotLine::From, rawValue, parseBotLineFrom> {};
template <> struct JSONCodec<BotRow::Accent> : JSONTextEnumCodec<BotRow::Accent, rawValue, parseBotAccent> {};
template <> struct JSONCodec<BotRow::Source> : JSONTextEnumCodec<BotRow::Source, rawValue, parseBotSource> {};
template <> struct JSONCodec<BotLine> {
    static JSONValue encode(const BotLine& v);
    static std::optional<BotLine> decode(const JSONValue& v);
};
template <> struct JSONCodec<BotRow> {
    static JSONValue encode(const BotRow& v);
    static std::optional<BotRow> decode(const JSONValue& v);
};
template <> struct JSONCodec<BotOutboxItem> {
    static JSONValue encode(const BotOutboxItem& v);
    static std::optional<BotOutboxItem> decode(const JSONValue& v);
};

} // namespace vetra
