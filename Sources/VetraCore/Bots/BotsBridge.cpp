#include "VetraCore/Bots/BotsBridge.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Text.h"

#include <QDir>

#include <cmath>
#include <limits>

namespace vetra {

namespace {

const QString kBots = QStringLiteral("bots");
const QString kOutbox = QStringLiteral("outbox");
const QString kUpdatedAt = QStringLiteral("updatedAt");
const QString kVersion = QStringLiteral("version");

JSONArray arrayAt(const JSONObject& raw, const QString& key) {
    const auto member = lookupMember(raw, key);
    return member ? member->items() : JSONArray{};
}

// A text member cut to `max` UTF-16 units; absent when missing or not text.
std::optional<QString> bridgeText(const JSONObject& o, const QString& key, qsizetype max = -1) {
    const auto member = lookupMember(o, key);
    if (!member) return std::nullopt;
    auto text = member->string();
    if (!text) return std::nullopt;
    if (max >= 0 && text->size() > max) text->truncate(max);
    return text;
}

// A time kept verbatim only when it reads as ISO-8601.
std::optional<QString> bridgeTime(const JSONObject& o, const QString& key) {
    const auto text = bridgeText(o, key);
    if (!text || text->isEmpty() || !Clock::parseISO(*text)) return std::nullopt;
    return text;
}

} // namespace

QString rawValue(GrokHit::State state) {
    switch (state) {
    case GrokHit::State::working:
        return QStringLiteral("working");
    case GrokHit::State::asking:
        return QStringLiteral("asking");
    case GrokHit::State::idle:
        return QStringLiteral("idle");
    }
    return {};
}

BotsBridge::BotsBridge(const QString& updatedAt, JSONArray bots, JSONArray outbox)
    : raw{{kVersion, JSONValue(BotsBridgeRules::version)},
          {kUpdatedAt, JSONValue(updatedAt)},
          {kBots, JSONValue(std::move(bots))},
          {kOutbox, JSONValue(std::move(outbox))}} {}

JSONArray BotsBridge::bots() const { return arrayAt(raw, kBots); }
void BotsBridge::setBots(JSONArray bots) { setMember(raw, kBots, JSONValue(std::move(bots))); }
JSONArray BotsBridge::outbox() const { return arrayAt(raw, kOutbox); }
void BotsBridge::setOutbox(JSONArray outbox) { setMember(raw, kOutbox, JSONValue(std::move(outbox))); }

std::optional<QString> BotsBridge::updatedAt() const {
    const auto member = lookupMember(raw, kUpdatedAt);
    return member ? member->string() : std::nullopt;
}

void BotsBridge::setUpdatedAt(const std::optional<QString>& stamp) {
    if (stamp)
        setMember(raw, kUpdatedAt, JSONValue(*stamp));
    else
        raw.remove(kUpdatedAt);
}

namespace BotsBridgeRules {

QString defaultBridgePath(const QString& dataHome) {
    return dataHome + u'/' + defaultFolder + u'/' + fileName;
}

QString bridgePath(const std::optional<QString>& setting, const QString& home, const QString& dataHome) {
    QString s = JSFormat::trim(setting.value_or(QString()));
    if (s.isEmpty()) return defaultBridgePath(dataHome);
    if (s == QStringLiteral("~") || s.startsWith(QStringLiteral("~/"))) s = home + s.mid(1);
    if (s.endsWith(QStringLiteral(".json"))) return s;
    return s.endsWith(u'/') ? s + fileName : s + u'/' + fileName;
}

bool underHome(const QString& path, const QString& home) {
    if (!QDir::isAbsolutePath(path) || !QDir::isAbsolutePath(home)) return false;
    const QString clean = QDir::cleanPath(path);
    const QString root = QDir::cleanPath(home);
    if (root == QStringLiteral("/")) return clean != root;
    return clean.startsWith(root + u'/') && clean.size() > root.size() + 1;
}

qint64 wholeCount(const std::optional<JSONValue>& value) {
    const auto n = value ? value->number() : std::nullopt;
    if (!n || !std::isfinite(*n)) return 0;
    const double whole = std::floor(*n);
    if (whole <= 0) return 0;
    if (whole >= double(std::numeric_limits<qint64>::max())) return std::numeric_limits<qint64>::max();
    return qint64(whole);
}

BridgeRead parseBridge(const QByteArray& utf8) {
    const auto value = JSONValue::parse(utf8);
    if (!value) return BridgeRead::unreadable(QStringLiteral("not valid JSON"));
    auto object = value->object();
    if (!object) return BridgeRead::unreadable(QStringLiteral("not an object"));
    const auto version = lookupMember(*object, kVersion);
    if (!version || version->number() != BotsBridgeRules::version) return BridgeRead::unsupported(version);
    const auto bots = lookupMember(*object, kBots);
    if (!bots || !bots->array()) return BridgeRead::unreadable(QStringLiteral("bots is not a list"));
    const auto outbox = lookupMember(*object, kOutbox);
    if (outbox && !outbox->array()) return BridgeRead::unreadable(QStringLiteral("outbox is not a list"));
    if (!outbox) setMember(*object, kOutbox, JSONValue(JSONArray{}));
    return BridgeRead::ok(BotsBridge(std::move(*object)), QString::fromUtf8(utf8));
}

BridgeRead parseBridge(const QString& text) { return parseBridge(text.toUtf8()); }

std::optional<BotRow> sanitiseRow(const JSONValue& value) {
    const auto object = value.object();
    if (!object) return std::nullopt;
    const auto id = bridgeText(*object, QStringLiteral("id"));
    if (!id || id->isEmpty()) return std::nullopt;
    BotRow row;
    row.id = *id;
    row.status = parseBotStatus(bridgeText(*object, QStringLiteral("status")).value_or(QString()))
                     .value_or(BotStatus::idle);
    row.statusLabel = bridgeText(*object, QStringLiteral("statusLabel"), 80).value_or(QString());
    // The bridge's old way of saying the user's message is unanswered: a waiting bot whose
    // label says so is an idle one.
    if (row.status == BotStatus::waiting &&
        JSFormat::trim(row.statusLabel).toLower() == QStringLiteral("waiting for reply")) {
        row.status = BotStatus::idle;
        row.statusLabel.clear();
    }
    const QString name = bridgeText(*object, QStringLiteral("name"), 60).value_or(QString());
    row.name = name.isEmpty() ? row.id : name;
    row.title = bridgeText(*object, QStringLiteral("title"), 40).value_or(QString());
    row.agentId = bridgeText(*object, QStringLiteral("agentId"), 80).value_or(QString());
    row.lastMessage = bridgeText(*object, QStringLiteral("lastMessage"), 2400).value_or(QString());
    row.lastMessageAt = bridgeTime(*object, QStringLiteral("lastMessageAt"));
    row.lastMessageFrom =
        parseBotLineFrom(bridgeText(*object, QStringLiteral("lastMessageFrom")).value_or(QString()));
    row.unread = wholeCount(lookupMember(*object, QStringLiteral("unread")));
    row.accent = parseBotAccent(bridgeText(*object, QStringLiteral("accent")).value_or(QString()));
    row.avatarShape = bridgeText(*object, QStringLiteral("avatarShape"), 40);
    row.avatarColor = bridgeText(*object, QStringLiteral("avatarColor"), 40);
    row.updatedAt = bridgeTime(*object, kUpdatedAt);
    return row;
}

} // namespace BotsBridgeRules

} // namespace vetra
