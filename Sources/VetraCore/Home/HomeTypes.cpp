#include "VetraCore/Home/HomeTypes.h"

#include "VetraCore/Support/EnumQText.h"

namespace vetra {

namespace {
constexpr EnumRow<DeviceKind> kDeviceKinds[] = {
    {DeviceKind::switch_, "switch"}, {DeviceKind::light, "light"}, {DeviceKind::climate, "climate"},
    {DeviceKind::sensor, "sensor"},  {DeviceKind::cover, "cover"}, {DeviceKind::media, "media"},
    {DeviceKind::fan, "fan"}};
constexpr EnumRow<CommandAction> kActions[] = {{CommandAction::turnOn, "turn_on"},
                                               {CommandAction::turnOff, "turn_off"},
                                               {CommandAction::setTemperature, "set_temperature"},
                                               {CommandAction::setBrightness, "set_brightness"},
                                               {CommandAction::setSpeed, "set_speed"},
                                               {CommandAction::open, "open"},
                                               {CommandAction::close, "close"}};
constexpr EnumRow<SceneOption::Source> kSources[] = {{SceneOption::Source::hub, "hub"},
                                                     {SceneOption::Source::builtIn, "built_in"}};
constexpr EnumRow<HomeRisk> kRisks[] = {{HomeRisk::low, "low"}, {HomeRisk::medium, "medium"}};
constexpr EnumRow<HomeBackend> kBackends[] = {{HomeBackend::homeAssistant, "home_assistant"},
                                              {HomeBackend::simulator, "simulator"},
                                              {HomeBackend::notConnected, "not_connected"}};
} // namespace

QString rawValue(DeviceKind kind) { return rawText(kDeviceKinds, kind); }
std::optional<DeviceKind> parseDeviceKind(const QString& text) { return parseText(kDeviceKinds, text); }
const QList<DeviceKind>& allDeviceKinds() {
    static const QList<DeviceKind> all = enumCases(kDeviceKinds);
    return all;
}

QString rawValue(CommandAction action) { return rawText(kActions, action); }
std::optional<CommandAction> parseCommandAction(const QString& text) { return parseText(kActions, text); }

QString rawValue(SceneOption::Source source) { return rawText(kSources, source); }
QString rawValue(HomeRisk risk) { return rawText(kRisks, risk); }
QString rawValue(HomeBackend backend) { return rawText(kBackends, backend); }
std::optional<HomeBackend> parseHomeBackend(const QString& text) { return parseText(kBackends, text); }

QString templateText(const JSONValue& value) {
    switch (value.kind()) {
    case JSONValue::Kind::Bool:
    case JSONValue::Kind::Number:
    case JSONValue::Kind::String:
        return value.looseString();
    case JSONValue::Kind::Null:
        return QStringLiteral("null");
    case JSONValue::Kind::Array:
    case JSONValue::Kind::Object:
        break;
    }
    const auto text = value.write();
    return text ? QString::fromUtf8(*text) : QStringLiteral("null");
}

std::optional<double> jsNumber(const JSONValue& value) {
    switch (value.kind()) {
    case JSONValue::Kind::Bool:
        return *value.boolValue() ? 1.0 : 0.0;
    case JSONValue::Kind::Number:
        return value.number();
    case JSONValue::Kind::Null:
        return 0.0;
    case JSONValue::Kind::String: {
        const QString text = value.string()->trimmed();
        if (text.isEmpty()) return 0.0;
        // Only ASCII spells a number; the byte reader is the C locale's, whatever the user's is.
        for (QChar c : text)
            if (c.unicode() > 0x7f) return std::nullopt;
        bool ok = false;
        const double d = text.toLatin1().toDouble(&ok);
        if (!ok) return std::nullopt;
        return d;
    }
    case JSONValue::Kind::Array:
    case JSONValue::Kind::Object:
        break;
    }
    return std::nullopt;
}

JSONValue JSONCodec<Device>::encode(const Device& d) {
    return JSONObjectBuilder()
        .set("id", d.id)
        .set("name", d.name)
        .set("room", d.room)
        .set("kind", d.kind)
        .set("state", d.state)
        .set("attributes", d.attributes)
        .build();
}

std::optional<Device> JSONCodec<Device>::decode(const JSONValue& v) {
    JSONFields in(v);
    Device d;
    in.required("id", d.id);
    in.required("name", d.name);
    in.required("room", d.room);
    in.required("kind", d.kind);
    in.required("state", d.state);
    in.required("attributes", d.attributes);
    return in.finish(d);
}

JSONValue JSONCodec<Command>::encode(const Command& c) {
    return JSONObjectBuilder()
        .set("deviceId", c.deviceId)
        .set("action", c.action)
        .setIfPresent("params", c.params)
        .build();
}

std::optional<Command> JSONCodec<Command>::decode(const JSONValue& v) {
    JSONFields in(v);
    Command c;
    in.required("deviceId", c.deviceId);
    in.required("action", c.action);
    in.optional("params", c.params);
    return in.finish(c);
}

} // namespace vetra
