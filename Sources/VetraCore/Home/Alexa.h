#pragma once

#include "VetraCore/Home/HomeTypes.h"

#include <QMap>

#include <optional>

namespace vetra {

// Echo speakers are reached only through the user's Home Assistant hub and one of its two
// Alexa integrations: "Alexa Devices" (registry platform "alexa_devices") and the community
// "Alexa Media Player" ("alexa_media"). These are the hub's raw data, what the derivation makes
// of it, the view the Home card shows and the changes a user may ask for.

// One entity as the hub reports it.
struct HubState {
    QString entityId;
    QString state;
    JSONObject attributes;

    // An object with a string "entity_id"; "state" as text (other kinds as their template
    // text, missing as ""); "attributes" when an object.
    static std::optional<HubState> fromJSON(const JSONValue& value);
    bool operator==(const HubState&) const = default;
};

// One row of the hub's entity registry.
struct HubRegistryRow {
    QString entityId;
    std::optional<QString> platform;
    std::optional<QString> deviceId;
    std::optional<QString> areaId;
    std::optional<QString> translationKey;
    std::optional<QString> disabledBy; // absent for enabled entities

    // An object with a string "entity_id"; the other members kept only when strings.
    static std::optional<HubRegistryRow> fromJSON(const JSONValue& value);
    bool operator==(const HubRegistryRow&) const = default;
};

// One snapshot of the hub for the derivation.
struct AlexaInput {
    QList<HubState> states;
    QList<HubRegistryRow> registry;
    QMap<QString, QStringList> services; // service names by domain
    QMap<QString, QString> rooms;        // room name by entity id
};

enum class AlexaIntegration { alexaDevices, alexaMedia };
QString rawValue(AlexaIntegration integration);
std::optional<AlexaIntegration> parseAlexaIntegration(const QString& text);
// "Alexa Devices", "Alexa Media Player".
QString displayName(AlexaIntegration integration);

// How an Echo is made to say something: a notify entity of one Echo (Alexa Devices), or a
// notify service, the shared "alexa_media" with the player as target or one Echo's own.
struct AlexaVoice {
    enum class Kind { entity, service };
    Kind kind = Kind::entity;
    QString name; // the entity id or the service name
    std::optional<QString> target;

    static AlexaVoice entity(QString id) { return {Kind::entity, std::move(id), std::nullopt}; }
    static AlexaVoice service(QString name, std::optional<QString> target) {
        return {Kind::service, std::move(name), std::move(target)};
    }
    bool operator==(const AlexaVoice&) const = default;
};

struct EchoDevice {
    struct NowPlaying {
        QString title;
        std::optional<QString> artist;
        std::optional<QString> app;
        bool operator==(const NowPlaying&) const = default;
    };
    QString id; // the media player's entity id
    QString name;
    QString room;
    AlexaIntegration via = AlexaIntegration::alexaDevices;
    QString state;
    bool available = true;
    std::optional<double> volume; // 0...1 as the hub reports it
    bool muted = false;
    std::optional<NowPlaying> nowPlaying;
    std::optional<AlexaVoice> speak;
    std::optional<AlexaVoice> announce;

    bool operator==(const EchoDevice&) const = default;
};

struct AlexaRoutine {
    QString id; // the entity id of its hub button
    QString name;
    AlexaIntegration via = AlexaIntegration::alexaDevices;
    std::optional<QString> button;

    bool operator==(const AlexaRoutine&) const = default;
};

enum class AlexaState { noHub, hubOffline, notFound, ready };
QString rawValue(AlexaState state);
std::optional<AlexaState> parseAlexaState(const QString& text);

// What the home service publishes about Alexa.
struct AlexaView {
    AlexaState state = AlexaState::noHub;
    std::optional<AlexaIntegration> integration;
    QList<EchoDevice> devices;
    QList<AlexaRoutine> routines;
    bool routinesByName = false; // some Echo is reached through Alexa Media Player
    QString message;
    std::optional<QString> hubUrl;
    double checkedAt = 0; // ms since 1970

    bool operator==(const AlexaView&) const = default;
};

// One change to make through the hub.
struct AlexaAction {
    enum class Kind { speak, announce, volume, routine, routineNamed };
    Kind kind = Kind::speak;
    QString deviceId;  // speak, announce, volume, routineNamed
    QString text;      // the message (speak, announce) or the routine name (routineNamed)
    double level = 0;  // volume
    QString routineId; // routine

    bool operator==(const AlexaAction&) const = default;
};

namespace Alexa {

// The longest message an Echo is asked to say, in user-perceived characters.
inline constexpr qsizetype maxMessage = 300;
inline constexpr qsizetype maxRoutineName = 120;

struct Derived {
    std::optional<AlexaIntegration> integration;
    QList<EchoDevice> devices;
    QList<AlexaRoutine> routines;
};

// The Echo speakers and routines a hub snapshot reaches, each sorted by name.
Derived derive(const AlexaInput& input);
// "media_player" of "media_player.kitchen"; the text before the first ".", empty pieces dropped.
QString domain(const QString& entityId);
// Everything after the first "."; the whole id without one.
QString object(const QString& entityId);
// "Kitchen Echo Dot" of "media_player.kitchen_echo_dot".
QString humanize(const QString& entityId);
// The trimmed "friendly_name" when it is non-blank text, else the humanized id.
QString name(const HubState& state);
std::optional<EchoDevice::NowPlaying> nowPlaying(const HubState& state);
std::optional<AlexaVoice> ampVoice(const QMap<QString, QStringList>& services, const QString& entityId);

// The arguments of a request (from the assistant or the tile) checked against the view;
// throws Plain with the sentence the user reads.
AlexaAction check(const JSONObject& args, const AlexaView& view);
// The hub service call that runs an action; throws Plain when the view cannot run it.
ServiceCall serviceCall(const AlexaAction& action, const AlexaView& view);
ServiceCall voiceCall(const AlexaVoice& voice, const QString& message, bool speak);
// One line for the approval card.
QString describe(const AlexaAction& action, const AlexaView& view);
// The status sentence of a view.
QString message(AlexaState state, qsizetype devices, std::optional<AlexaIntegration> integration,
                const std::optional<QString>& reason);

inline const QString noHubSentence = QStringLiteral(
    "Amazon has no public API for apps like Pindle. Alexa is reached through your Home Assistant, so connect that "
    "first.");

} // namespace Alexa

} // namespace vetra
