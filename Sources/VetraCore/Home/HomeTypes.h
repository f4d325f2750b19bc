#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace vetra {

// The values every part of the home speaks in: devices, the commands that change them, what a
// backend reports, scenes, raw hub calls, proposals and the choice of backend.

enum class DeviceKind { switch_, light, climate, sensor, cover, media, fan };
QString rawValue(DeviceKind kind);
std::optional<DeviceKind> parseDeviceKind(const QString& text);
// Every kind, in the order above.
const QList<DeviceKind>& allDeviceKinds();
inline size_t qHash(DeviceKind k, size_t seed = 0) noexcept { return ::qHash(int(k), seed); }

// The parameter each action reads from `params`: setTemperature "temperature" (a number),
// setBrightness "brightness" (percent), setSpeed "speed" (a word). Which action fits which
// kind is each adapter's own rule.
enum class CommandAction { turnOn, turnOff, setTemperature, setBrightness, setSpeed, open, close };
QString rawValue(CommandAction action);
std::optional<CommandAction> parseCommandAction(const QString& text);

struct Device {
    QString id; // for hub devices the entity id, "light.bedroom_lights"
    QString name;
    QString room;
    DeviceKind kind = DeviceKind::switch_;
    QString state; // as the backend reports it: "on", "off", "open", a sensor's number...
    JSONObject attributes;

    bool operator==(const Device&) const = default;
};

struct Command {
    QString deviceId;
    CommandAction action = CommandAction::turnOn;
    std::optional<JSONObject> params; // none when the action needs no parameter

    bool operator==(const Command&) const = default;
};

// What a backend tells its listeners.
struct DeviceEvent {
    enum class Kind { stateChanged, disconnected, connected };
    Kind kind = Kind::connected;
    std::optional<Device> device;  // stateChanged: the whole device as it now is
    std::optional<QString> reason; // disconnected: a short reason such as "not_connected"

    static DeviceEvent stateChanged(Device device) { return {Kind::stateChanged, std::move(device), std::nullopt}; }
    static DeviceEvent disconnected(std::optional<QString> reason) {
        return {Kind::disconnected, std::nullopt, std::move(reason)};
    }
    static DeviceEvent connected() { return {Kind::connected, std::nullopt, std::nullopt}; }

    bool operator==(const DeviceEvent&) const = default;
};

// One scene or script a hub offers.
struct SceneSummary {
    enum class Kind { scene, script };
    QString id;
    QString name;
    Kind kind = Kind::scene;

    bool operator==(const SceneSummary&) const = default;
};

// One entry of the scene list the Home card shows.
struct SceneOption {
    enum class Source { hub, builtIn };
    QString id;
    QString name;
    std::optional<int> stepCount; // a built-in scene's number of commands; none for a hub scene
    Source source = Source::hub;

    bool operator==(const SceneOption&) const = default;
};
QString rawValue(SceneOption::Source source);

// A raw call of one hub service, for what the device model does not cover (Echo speakers).
struct ServiceCall {
    QString domain;
    QString service;
    JSONObject data;

    bool operator==(const ServiceCall&) const = default;
};

enum class HomeRisk { low, medium };
QString rawValue(HomeRisk risk);

// A change to the home that waits for the user's approval.
struct Proposal {
    QString proposalId;
    QString description; // the sentence shown to the user
    HomeRisk risk = HomeRisk::low;
    std::optional<QString> deviceId;
    std::optional<Command> command;
    std::optional<QString> sceneId;
    std::optional<QString> sceneName;
    std::optional<QList<Command>> steps; // a built-in scene's commands; empty for a hub scene
    double createdAt = 0;                // ms since 1970

    bool operator==(const Proposal&) const = default;
};

enum class HomeBackend { homeAssistant, simulator, notConnected };
QString rawValue(HomeBackend backend);
std::optional<HomeBackend> parseHomeBackend(const QString& text);

// The text a JSON value shows inside a sentence: "true"/"false"; whole numbers below 1e15 in
// magnitude as integers; other numbers in their shortest form; text as itself; "null"; arrays
// and objects as compact JSON with sorted keys.
QString templateText(const JSONValue& value);
// The number a value stands for under loose (script-like) rules: booleans 1 and 0, null 0,
// text trimmed and read whole in the C locale ("" is 0), nothing for text that is no number
// and for arrays and objects.
std::optional<double> jsNumber(const JSONValue& value);

template <> struct JSONCodec<DeviceKind> : JSONTextEnumCodec<DeviceKind, rawValue, parseDeviceKind> {};
template <> struct JSONCodec<CommandAction> : JSONTextEnumCodec<CommandAction, rawValue, parseCommandAction> {};
// All six keys required: "id", "name", "room", "kind", "state", "attributes".
template <> struct JSONCodec<Device> {
    static JSONValue encode(const Device& d);
    static std::optional<Device> decode(const JSONValue& v);
};
// "deviceId" and "action" required; "params" missing or null is none and is left out when none.
template <> struct JSONCodec<Command> {
    static JSONValue encode(const Command& c);
    static std::optional<Command> decode(const JSONValue& v);
};

} // namespace vetra
