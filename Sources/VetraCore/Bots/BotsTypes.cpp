#include "VetraCore/Bots/BotsTypes.h"

#include "VetraCore/Support/EnumQText.h"

namespace vetra {

namespace {

constexpr EnumRow<BotStatus> kBotStatuses[] = {{BotStatus::idle, "idle"},
                                               {BotStatus::active, "active"},
                                               {BotStatus::waiting, "waiting"},
                                               {BotStatus::offline, "offline"}};
constexpr EnumRow<BotMood> kBotMoods[] = {{BotMood::waiting, "waiting"},
                                          {BotMood::working, "working"},
                                          {BotMood::done, "done"},
                                          {BotMood::idle, "idle"},
                                          {BotMood::sleepy, "sleepy"}};
constexpr EnumRow<BotLine::From> kBotLineFroms[] = {{BotLine::From::bot, "bot"}, {BotLine::From::you, "you"}};
constexpr EnumRow<BotRow::Accent> kBotAccents[] = {{BotRow::Accent::pink, "pink"},
                                                   {BotRow::Accent::blue, "blue"},
                                                   {BotRow::Accent::violet, "violet"},
                                                   {BotRow::Accent::mint, "mint"}};
constexpr EnumRow<BotRow::Source> kBotSources[] = {{BotRow::Source::bridge, "bridge"},
                                                   {BotRow::Source::grok, "grok"}};
constexpr EnumRow<BotsSnapshot::BridgeState> kBridgeStates[] = {
    {BotsSnapshot::BridgeState::ok, "ok"},
    {BotsSnapshot::BridgeState::retrying, "retrying"},
    {BotsSnapshot::BridgeState::unsupported, "unsupported"}};

} // namespace

QString rawValue(BotStatus status) { return rawText(kBotStatuses, status); }
std::optional<BotStatus> parseBotStatus(const QString& raw) { return parseText(kBotStatuses, raw); }
const QList<BotStatus>& allBotStatuses() {
    static const QList<BotStatus> all = enumCases(kBotStatuses);
    return all;
}
QString rawValue(BotMood mood) { return rawText(kBotMoods, mood); }
std::optional<BotMood> parseBotMood(const QString& raw) { return parseText(kBotMoods, raw); }
QString rawValue(BotLine::From from) { return rawText(kBotLineFroms, from); }
std::optional<BotLine::From> parseBotLineFrom(const QString& raw) { return parseText(kBotLineFroms, raw); }
QString rawValue(BotRow::Accent accent) { return rawText(kBotAccents, accent); }
std::optional<BotRow::Accent> parseBotAccent(const QString& raw) { return parseText(kBotAccents, raw); }
QString rawValue(BotRow::Source source) { return rawText(kBotSources, source); }
std::optional<BotRow::Source> parseBotSource(const QString& raw) { return parseText(kBotSources, raw); }
QString rawValue(BotsSnapshot::BridgeState state) { return rawText(kBridgeStates, state); }
std::optional<BotsSnapshot::BridgeState> parseBridgeState(const QString& raw) {
    return parseText(kBridgeStates, raw);
}

BotRow BotRow::named(const QString& id, const std::optional<QString>& name) {
    BotRow row;
    row.id = id;
    row.name = name.value_or(id);
    return row;
}

bool BotsSnapshot::sameForViewer(const BotsSnapshot& other) const {
    return bots == other.bots && pendingOut == other.pendingOut && bridgeState == other.bridgeState;
}

JSONValue JSONCodec<BotLine>::encode(const BotLine& v) {
    return JSONObjectBuilder()
        .set("text", v.text)
        .set("at", v.at)
        .set("from", v.from)
        .setIfPresent("ask", v.ask)
        .build();
}

std::optional<BotLine> JSONCodec<BotLine>::decode(const JSONValue& v) {
    JSONFields in(v);
    BotLine out;
    in.required("text", out.text);
    in.required("at", out.at);
    in.required("from", out.from);
    in.optional("ask", out.ask);
    return in.finish(out);
}

JSONValue JSONCodec<BotRow>::encode(const BotRow& v) {
    return JSONObjectBuilder()
        .set("id", v.id)
        .set("name", v.name)
        .set("title", v.title)
        .set("agentId", v.agentId)
        .set("status", v.status)
        .set("statusLabel", v.statusLabel)
        .set("lastMessage", v.lastMessage)
        .set("unread", v.unread)
        .setIfPresent("lastMessageAt", v.lastMessageAt)
        .setIfPresent("lastMessageFrom", v.lastMessageFrom)
        .setIfPresent("accent", v.accent)
        .setIfPresent("avatarShape", v.avatarShape)
        .setIfPresent("avatarColor", v.avatarColor)
        .setIfPresent("updatedAt", v.updatedAt)
        .setIfPresent("awaitingReply", v.awaitingReply)
        .setIfPresent("unseen", v.unseen)
        .setIfPresent("ask", v.ask)
        .setIfPresent("history", v.history)
        .setIfPresent("activityAt", v.activityAt)
        .setIfPresent("source", v.source)
        .build();
}

std::optional<BotRow> JSONCodec<BotRow>::decode(const JSONValue& v) {
    JSONFields in(v);
    BotRow out;
    in.required("id", out.id);
    in.required("name", out.name);
    in.required("title", out.title);
    in.required("agentId", out.agentId);
    in.required("status", out.status);
    in.required("statusLabel", out.statusLabel);
    in.required("lastMessage", out.lastMessage);
    in.required("unread", out.unread);
    in.optional("lastMessageAt", out.lastMessageAt);
    in.optional("lastMessageFrom", out.lastMessageFrom);
    in.optional("accent", out.accent);
    in.optional("avatarShape", out.avatarShape);
    in.optional("avatarColor", out.avatarColor);
    in.optional("updatedAt", out.updatedAt);
    in.optional("awaitingReply", out.awaitingReply);
    in.optional("unseen", out.unseen);
    in.optional("ask", out.ask);
    in.optional("history", out.history);
    in.optional("activityAt", out.activityAt);
    in.optional("source", out.source);
    return in.finish(out);
}

JSONValue JSONCodec<BotOutboxItem>::encode(const BotOutboxItem& v) {
    return JSONObjectBuilder()
        .set("id", v.id)
        .set("botId", v.botId)
        .set("text", v.text)
        .set("createdAt", v.createdAt)
        .set("delivered", v.delivered)
        .setIfPresent("updatedAt", v.updatedAt)
        .build();
}

std::optional<BotOutboxItem> JSONCodec<BotOutboxItem>::decode(const JSONValue& v) {
    JSONFields in(v);
    BotOutboxItem out;
    in.required("id", out.id);
    in.required("botId", out.botId);
    in.required("text", out.text);
    in.required("createdAt", out.createdAt);
    in.required("delivered", out.delivered);
    in.optional("updatedAt", out.updatedAt);
    return in.finish(out);
}

} // namespace vetra
