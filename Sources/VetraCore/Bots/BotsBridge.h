#pragma once

#include "VetraCore/Bots/BotsTypes.h"

#include <functional>
#include <optional>
#include <QHash>
#include <QList>
#include <QString>
#include <variant>

namespace vetra {

// The bots bridge file shared with the user's AI teammates: one JSON object with
// "version" 1, "updatedAt", the bots' rows under "bots" and the user's queued messages under
// "outbox". Every key the app does not know survives its writes (the three-way merge).
struct BotsBridge {
    JSONObject raw; // the whole top-level object

    BotsBridge() = default;
    explicit BotsBridge(JSONObject object) : raw(std::move(object)) {}
    // A new document: version 1, the stamp and both lists.
    BotsBridge(const QString& updatedAt, JSONArray bots, JSONArray outbox);

    // The arrays under "bots" and "outbox"; empty when missing or of another kind.
    JSONArray bots() const;
    void setBots(JSONArray bots);
    JSONArray outbox() const;
    void setOutbox(JSONArray outbox);
    std::optional<QString> updatedAt() const;
    void setUpdatedAt(const std::optional<QString>& stamp);

    bool operator==(const BotsBridge&) const = default;
};

// How a read or parse of the bridge file went.
struct BridgeRead {
    struct Ok {
        BotsBridge bridge;
        QString text; // the file's text as read
        bool operator==(const Ok&) const = default;
    };
    struct Unreadable {
        QString reason;
        bool operator==(const Unreadable&) const = default;
    };
    struct Unsupported {
        std::optional<JSONValue> version; // absent when the key is missing
        bool operator==(const Unsupported&) const = default;
    };
    struct Missing {
        bool operator==(const Missing&) const = default;
    };

    std::variant<Ok, Unreadable, Unsupported, Missing> value;

    static BridgeRead ok(BotsBridge bridge, QString text) { return {Ok{std::move(bridge), std::move(text)}}; }
    static BridgeRead unreadable(QString reason) { return {Unreadable{std::move(reason)}}; }
    static BridgeRead unsupported(std::optional<JSONValue> version) {
        return {Unsupported{std::move(version)}};
    }
    static BridgeRead missing() { return {Missing{}}; }

    const Ok* asOk() const { return std::get_if<Ok>(&value); }
    const Unreadable* asUnreadable() const { return std::get_if<Unreadable>(&value); }
    const Unsupported* asUnsupported() const { return std::get_if<Unsupported>(&value); }
    bool isMissing() const { return std::holds_alternative<Missing>(value); }

    bool operator==(const BridgeRead&) const = default;
};

// The newest state of one bot's conversation as read from the companion app's store.
struct GrokHit {
    enum class State { working, asking, idle };

    QString text;
    QString at;
    BotLine::From from = BotLine::From::bot;
    std::optional<bool> ask;
    std::optional<QList<BotLine>> history; // newest first
    std::optional<State> state;
    std::optional<QString> handedTo;
    std::optional<QString> activityAt;
    std::optional<double> stateUntil; // ms since 1970 until which `state` holds

    BotLine line() const { return BotLine{text, at, from, ask}; }
    bool operator==(const GrokHit&) const = default;
};
QString rawValue(GrokHit::State state);

// One bot of the companion app's roster.
struct GrokRosterRow {
    QString agentId;
    QString name;
    QString title;
    QString avatarShape;
    QString avatarColor;
    qint64 unread = 0;
    std::optional<QString> lastActivityAt;
    bool operator==(const GrokRosterRow&) const = default;
};

namespace BotsBridgeRules {

inline constexpr double version = 1;
inline constexpr int outboxKeepDelivered = 100;
// The folder of the default bridge file under the user's data folder.
inline const QString defaultFolder = QStringLiteral("vetra");
inline const QString fileName = QStringLiteral("bots-bridge.json");

// `dataHome` + "/vetra/bots-bridge.json".
QString defaultBridgePath(const QString& dataHome);
// The path a setting names: blank gives the default; "~" and "~/..." expand to `home`; a
// text ending in ".json" names the file, anything else a folder that holds
// "bots-bridge.json". Nothing else is normalised.
QString bridgePath(const std::optional<QString>& setting, const QString& home, const QString& dataHome);
// Whether a bridge path may be used: an absolute path that, with "." and ".." resolved,
// lies inside the home folder. The disk check of links is BotsBridgeFile's.
bool underHome(const QString& path, const QString& home);
// The reason a refused path reads as unreadable with.
inline const QString outsideHomeReason = QStringLiteral("outside the home folder");

// A count read from outside: a JSON number taken down to a whole number; negative, not a
// number, or of another kind reads 0, and one past 64 bits is clamped (it means many).
qint64 wholeCount(const std::optional<JSONValue>& value);

// Judges a file's text; never `missing`.
BridgeRead parseBridge(const QString& text);
BridgeRead parseBridge(const QByteArray& utf8);
// One bot row of the file, cleaned; absent when it is not an object with a non-empty id.
std::optional<BotRow> sanitiseRow(const JSONValue& value);

// The three-way merge of the app's change (`ours`) with the other writer's (`theirs`)
// against the document both started from.
BotsBridge mergeBridge(const BotsBridge& base, const BotsBridge& ours, const BotsBridge& theirs);
using ItemFix = std::function<JSONObject(const JSONObject& merged, const std::optional<JSONObject>& base,
                                         const std::optional<JSONObject>& ours, const JSONObject& theirs)>;
JSONArray mergeItems(const JSONArray& base, const JSONArray& ours, const JSONArray& theirs,
                     const ItemFix& fix = {});
JSONObject mergeItem(const std::optional<JSONObject>& base, const JSONObject& ours, const JSONObject& theirs);
JSONArray trimOutbox(const JSONArray& items);

// The shown rows: the bridge's rows cleaned, the roster's bots the bridge lacks, each with
// its newest message, history, reply wait, roster look and live status. Not sorted.
QList<BotRow> rowsForSnapshot(const JSONArray& bots, const JSONArray& outbox,
                              const QHash<QString, GrokHit>& transcripts,
                              const std::optional<QList<GrokRosterRow>>& roster);
// At most six distinct lines, newest first.
QList<BotLine> mergeLines(const QList<QList<BotLine>>& lists);
// The later of two ISO-8601 texts (compared as texts); a missing one gives the other.
std::optional<QString> newer(const std::optional<QString>& a, const std::optional<QString>& b);

} // namespace BotsBridgeRules

} // namespace vetra
