#include "VetraCore/Home/Alexa.h"

#include "VetraCore/Store/Characters.h"
#include "VetraCore/Support/EnumQText.h"
#include "VetraCore/Support/Plain.h"
#include "VetraCore/Support/Text.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace vetra {

namespace {

constexpr EnumRow<AlexaIntegration> kIntegrations[] = {{AlexaIntegration::alexaDevices, "alexa_devices"},
                                                       {AlexaIntegration::alexaMedia, "alexa_media"}};
constexpr EnumRow<AlexaState> kStates[] = {{AlexaState::noHub, "no_hub"},
                                           {AlexaState::hubOffline, "hub_offline"},
                                           {AlexaState::notFound, "not_found"},
                                           {AlexaState::ready, "ready"}};

std::optional<QString> stringMember(const JSONObject& o, const char* key) {
    const auto it = o.constFind(QString::fromLatin1(key));
    if (it == o.constEnd()) return std::nullopt;
    return it->string();
}

QString trimmedAttribute(const HubState& s, const char* key) {
    return stringMember(s.attributes, key).value_or(QString()).trimmed();
}

// The device fields shared by both integrations.
EchoDevice echoFrom(const HubState& s, const AlexaInput& input, AlexaIntegration via) {
    EchoDevice e;
    e.id = s.entityId;
    e.name = Alexa::name(s);
    e.room = input.rooms.value(s.entityId);
    e.via = via;
    e.state = s.state;
    const auto available = s.attributes.constFind(QStringLiteral("available"));
    e.available = s.state != QLatin1String("unavailable") &&
                  !(available != s.attributes.constEnd() && *available == JSONValue(false));
    const auto volume = s.attributes.constFind(QStringLiteral("volume_level"));
    if (volume != s.attributes.constEnd())
        if (const auto n = volume->number(); n && std::isfinite(*n)) e.volume = *n;
    const auto muted = s.attributes.constFind(QStringLiteral("is_volume_muted"));
    e.muted = muted != s.attributes.constEnd() && *muted == JSONValue(true);
    e.nowPlaying = Alexa::nowPlaying(s);
    return e;
}

const EchoDevice* echoOf(const AlexaView& view, const QString& id) {
    for (const EchoDevice& e : view.devices)
        if (e.id == id) return &e;
    return nullptr;
}

const AlexaRoutine* routineOf(const AlexaView& view, const QString& id) {
    for (const AlexaRoutine& r : view.routines)
        if (r.id == id) return &r;
    return nullptr;
}

QString argText(const JSONObject& args, const char* key) {
    return stringMember(args, key).value_or(QString()).trimmed();
}

const EchoDevice& findEcho(const JSONObject& args, const AlexaView& view) {
    const auto id = stringMember(args, "deviceId");
    const EchoDevice* echo = id ? echoOf(view, *id) : nullptr;
    if (!echo) throw Plain(QStringLiteral("That Echo is not on this Home Assistant any more."));
    return *echo;
}

JSONObject members(std::initializer_list<std::pair<QString, JSONValue>> list) {
    JSONObject o;
    for (const auto& [k, v] : list)
        o.insert(k, v);
    return o;
}

QString echoName(const AlexaView& view, const QString& id) {
    const EchoDevice* e = echoOf(view, id);
    return e ? e->name : QStringLiteral("the Echo");
}

template <class T> void sortByName(QList<T>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const T& a, const T& b) { return JSFormat::localeCompare(a.name, b.name) < 0; });
}

} // namespace

std::optional<HubState> HubState::fromJSON(const JSONValue& value) {
    if (value.kind() != JSONValue::Kind::Object) return std::nullopt;
    const JSONObject& o = value.members();
    const auto id = stringMember(o, "entity_id");
    if (!id) return std::nullopt;
    HubState s;
    s.entityId = *id;
    const auto state = o.constFind(QStringLiteral("state"));
    if (state != o.constEnd()) s.state = state->string().value_or(templateText(*state));
    const auto attributes = o.constFind(QStringLiteral("attributes"));
    if (attributes != o.constEnd() && attributes->kind() == JSONValue::Kind::Object) s.attributes = attributes->members();
    return s;
}

std::optional<HubRegistryRow> HubRegistryRow::fromJSON(const JSONValue& value) {
    if (value.kind() != JSONValue::Kind::Object) return std::nullopt;
    const JSONObject& o = value.members();
    const auto id = stringMember(o, "entity_id");
    if (!id) return std::nullopt;
    return HubRegistryRow{*id,
                          stringMember(o, "platform"),
                          stringMember(o, "device_id"),
                          stringMember(o, "area_id"),
                          stringMember(o, "translation_key"),
                          stringMember(o, "disabled_by")};
}

QString rawValue(AlexaIntegration integration) { return rawText(kIntegrations, integration); }
std::optional<AlexaIntegration> parseAlexaIntegration(const QString& text) { return parseText(kIntegrations, text); }
QString displayName(AlexaIntegration integration) {
    return integration == AlexaIntegration::alexaMedia ? QStringLiteral("Alexa Media Player")
                                                       : QStringLiteral("Alexa Devices");
}
QString rawValue(AlexaState state) { return rawText(kStates, state); }
std::optional<AlexaState> parseAlexaState(const QString& text) { return parseText(kStates, text); }

namespace Alexa {

QString domain(const QString& entityId) {
    const qsizetype dot = entityId.indexOf(u'.');
    if (dot < 0) return entityId;
    const QString first = entityId.left(dot);
    return first.isEmpty() ? entityId.mid(dot + 1) : first;
}

QString object(const QString& entityId) {
    const qsizetype dot = entityId.indexOf(u'.');
    return dot < 0 ? entityId : entityId.mid(dot + 1);
}

QString humanize(const QString& entityId) {
    QStringList words;
    for (const QString& piece : object(entityId).split(u'_', Qt::SkipEmptyParts)) {
        const qsizetype first = piece.at(0).isHighSurrogate() && piece.size() > 1 ? 2 : 1;
        words.append(piece.left(first).toUpper() + piece.mid(first));
    }
    return words.join(u' ');
}

QString name(const HubState& state) {
    const QString friendly = trimmedAttribute(state, "friendly_name");
    return friendly.isEmpty() ? humanize(state.entityId) : friendly;
}

std::optional<EchoDevice::NowPlaying> nowPlaying(const HubState& state) {
    if (state.state != QLatin1String("playing") && state.state != QLatin1String("paused")) return std::nullopt;
    const QString title = trimmedAttribute(state, "media_title");
    if (title.isEmpty()) return std::nullopt;
    EchoDevice::NowPlaying p;
    p.title = title;
    if (const QString artist = trimmedAttribute(state, "media_artist"); !artist.isEmpty()) p.artist = artist;
    if (const QString app = trimmedAttribute(state, "app_name"); !app.isEmpty())
        p.app = app;
    else if (const QString source = trimmedAttribute(state, "source"); !source.isEmpty())
        p.app = source;
    return p;
}

std::optional<AlexaVoice> ampVoice(const QMap<QString, QStringList>& services, const QString& entityId) {
    const QStringList notify = services.value(QStringLiteral("notify"));
    if (notify.contains(QStringLiteral("alexa_media"))) return AlexaVoice::service(QStringLiteral("alexa_media"), entityId);
    const QString own = QStringLiteral("alexa_media_") + object(entityId);
    if (notify.contains(own)) return AlexaVoice::service(own, std::nullopt);
    return std::nullopt;
}

Derived derive(const AlexaInput& input) {
    QHash<QString, const HubState*> states;
    for (const HubState& s : input.states)
        if (!states.contains(s.entityId)) states.insert(s.entityId, &s);
    QList<const HubRegistryRow*> active;
    for (const HubRegistryRow& r : input.registry)
        if (!r.disabledBy) active.append(&r);
    QHash<QString, QString> platforms;
    for (const HubRegistryRow* r : active)
        platforms.insert(r->entityId, r->platform.value_or(QString()));
    QList<const HubRegistryRow*> devicesRows;
    for (const HubRegistryRow* r : active)
        if (r->platform == QStringLiteral("alexa_devices")) devicesRows.append(r);

    struct Voices {
        std::optional<QString> speak, announce;
    };
    QHash<QString, Voices> voices;
    for (const HubRegistryRow* r : devicesRows) {
        if (domain(r->entityId) != QLatin1String("notify") || !states.contains(r->entityId)) continue;
        Voices& v = voices[r->deviceId.value_or(QString())];
        const QString key = r->translationKey.value_or(QString());
        if (key == QLatin1String("announce") || r->entityId.endsWith(QLatin1String("_announce")))
            v.announce = r->entityId;
        else if (key == QLatin1String("speak") || r->entityId.endsWith(QLatin1String("_speak")))
            v.speak = r->entityId;
    }

    Derived out;
    QSet<QString> made;
    for (const HubRegistryRow* r : devicesRows) {
        const HubState* s = states.value(r->entityId);
        if (!s) continue;
        const QString d = domain(r->entityId);
        if (d == QLatin1String("media_player")) {
            if (made.contains(r->entityId)) continue;
            made.insert(r->entityId);
            EchoDevice e = echoFrom(*s, input, AlexaIntegration::alexaDevices);
            const auto v = voices.constFind(r->deviceId.value_or(QString()));
            if (v != voices.constEnd()) {
                if (v->speak) e.speak = AlexaVoice::entity(*v->speak);
                if (v->announce) e.announce = AlexaVoice::entity(*v->announce);
            }
            out.devices.append(e);
        } else if (d == QLatin1String("button")) {
            if (r->translationKey == QStringLiteral("restart") || r->entityId.endsWith(QLatin1String("_restart")))
                continue;
            out.routines.append({r->entityId, name(*s), AlexaIntegration::alexaDevices, r->entityId});
        }
    }

    const QStringList notify = input.services.value(QStringLiteral("notify"));
    for (const HubState& s : input.states) {
        if (domain(s.entityId) != QLatin1String("media_player")) continue;
        const QString platform = platforms.value(s.entityId);
        bool qualifies = false;
        if (!platform.isEmpty()) {
            qualifies = platform == QLatin1String("alexa_media");
        } else if (active.isEmpty()) {
            qualifies = notify.contains(QStringLiteral("alexa_media_") + object(s.entityId)) ||
                        (notify.contains(QStringLiteral("alexa_media")) &&
                         s.attributes.contains(QStringLiteral("last_called")));
        }
        if (!qualifies || made.contains(s.entityId)) continue;
        made.insert(s.entityId);
        EchoDevice e = echoFrom(s, input, AlexaIntegration::alexaMedia);
        e.speak = e.announce = ampVoice(input.services, s.entityId);
        out.devices.append(e);
    }

    sortByName(out.devices);
    sortByName(out.routines);

    const auto via = [&](AlexaIntegration i) {
        return std::any_of(out.devices.cbegin(), out.devices.cend(), [i](const EchoDevice& e) { return e.via == i; });
    };
    if (via(AlexaIntegration::alexaDevices)) {
        out.integration = AlexaIntegration::alexaDevices;
    } else if (!out.devices.isEmpty()) {
        out.integration = AlexaIntegration::alexaMedia;
    } else {
        for (AlexaIntegration i : {AlexaIntegration::alexaDevices, AlexaIntegration::alexaMedia}) {
            const bool seen = std::any_of(active.cbegin(), active.cend(),
                                          [&](const HubRegistryRow* r) { return r->platform == rawValue(i); });
            if (seen) {
                out.integration = i;
                break;
            }
        }
    }
    return out;
}

AlexaAction check(const JSONObject& args, const AlexaView& view) {
    const QString kind = stringMember(args, "kind").value_or(QString());
    AlexaAction a;
    if (kind == QLatin1String("speak") || kind == QLatin1String("announce")) {
        const QString message = firstCharacters(argText(args, "message"), maxMessage);
        if (message.isEmpty()) throw Plain(QStringLiteral("Type what Alexa should say."));
        const EchoDevice& echo = findEcho(args, view);
        const bool speak = kind == QLatin1String("speak");
        if (!(speak ? echo.speak : echo.announce))
            throw Plain(echo.name + QStringLiteral(" cannot ") + kind + QStringLiteral(" through Home Assistant."));
        a.kind = speak ? AlexaAction::Kind::speak : AlexaAction::Kind::announce;
        a.deviceId = echo.id;
        a.text = message;
        return a;
    }
    if (kind == QLatin1String("volume")) {
        const auto raw = args.constFind(QStringLiteral("level"));
        const std::optional<double> level = raw == args.constEnd() ? std::nullopt : jsNumber(*raw);
        if (!level || !std::isfinite(*level)) throw Plain(QStringLiteral("Volume needs a number."));
        const EchoDevice& echo = findEcho(args, view);
        a.kind = AlexaAction::Kind::volume;
        a.deviceId = echo.id;
        a.level = std::clamp(std::floor(*level * 100 + 0.5) / 100, 0.0, 1.0);
        return a;
    }
    if (kind == QLatin1String("routine")) {
        const auto id = stringMember(args, "routineId");
        const AlexaRoutine* r = id ? routineOf(view, *id) : nullptr;
        if (!r) throw Plain(QStringLiteral("That routine is not on this Home Assistant any more."));
        a.kind = AlexaAction::Kind::routine;
        a.routineId = r->id;
        return a;
    }
    if (kind == QLatin1String("routine_named")) {
        const QString name = firstCharacters(argText(args, "name"), maxRoutineName);
        if (name.isEmpty()) throw Plain(QStringLiteral("Type the routine name, as it is in the Alexa app."));
        const EchoDevice& echo = findEcho(args, view);
        if (echo.via != AlexaIntegration::alexaMedia) throw Plain(QStringLiteral("Run this routine from its own button."));
        a.kind = AlexaAction::Kind::routineNamed;
        a.deviceId = echo.id;
        a.text = name;
        return a;
    }
    throw Plain(QStringLiteral("Pindle does not know that Alexa action."));
}

ServiceCall voiceCall(const AlexaVoice& voice, const QString& message, bool speak) {
    if (voice.kind == AlexaVoice::Kind::entity)
        return {QStringLiteral("notify"), QStringLiteral("send_message"),
                members({{QStringLiteral("entity_id"), voice.name}, {QStringLiteral("message"), message}})};
    JSONObject data = members({{QStringLiteral("message"), message},
                               {QStringLiteral("data"), JSONValue::object({{QStringLiteral("type"),
                                                                             speak ? "tts" : "announce"}})}});
    if (voice.target) data.insert(QStringLiteral("target"), JSONValue::array({*voice.target}));
    return {QStringLiteral("notify"), voice.name, data};
}

ServiceCall serviceCall(const AlexaAction& action, const AlexaView& view) {
    using K = AlexaAction::Kind;
    switch (action.kind) {
    case K::speak:
    case K::announce: {
        const bool speak = action.kind == K::speak;
        const EchoDevice* echo = echoOf(view, action.deviceId);
        const std::optional<AlexaVoice> voice = echo ? (speak ? echo->speak : echo->announce) : std::nullopt;
        if (!voice) throw Plain(QStringLiteral("That Echo cannot do that through Home Assistant."));
        return voiceCall(*voice, action.text, speak);
    }
    case K::volume:
        return {QStringLiteral("media_player"), QStringLiteral("volume_set"),
                members({{QStringLiteral("entity_id"), action.deviceId}, {QStringLiteral("volume_level"), action.level}})};
    case K::routine: {
        const AlexaRoutine* r = routineOf(view, action.routineId);
        if (!r || !r->button) throw Plain(QStringLiteral("That routine has no button in Home Assistant."));
        return {QStringLiteral("button"), QStringLiteral("press"), members({{QStringLiteral("entity_id"), *r->button}})};
    }
    case K::routineNamed:
        return {QStringLiteral("media_player"), QStringLiteral("play_media"),
                members({{QStringLiteral("entity_id"), action.deviceId},
                         {QStringLiteral("media_content_id"), action.text},
                         {QStringLiteral("media_content_type"), "routine"}})};
    }
    throw Plain(QStringLiteral("Pindle does not know that Alexa action."));
}

QString describe(const AlexaAction& action, const AlexaView& view) {
    using K = AlexaAction::Kind;
    switch (action.kind) {
    case K::speak:
        return QStringLiteral("Alexa says on ") + echoName(view, action.deviceId) + QStringLiteral(": \"") +
               action.text + u'"';
    case K::announce:
        return QStringLiteral("Announce on ") + echoName(view, action.deviceId) + QStringLiteral(": \"") + action.text +
               u'"';
    case K::volume:
        return QStringLiteral("Set ") + echoName(view, action.deviceId) + QStringLiteral(" volume to ") +
               QString::number(qint64(std::floor(action.level * 100 + 0.5))) + u'%';
    case K::routine: {
        const AlexaRoutine* r = routineOf(view, action.routineId);
        return QStringLiteral("Run Alexa routine: ") + (r ? r->name : action.routineId);
    }
    case K::routineNamed:
        return QStringLiteral("Run Alexa routine \"") + action.text + QStringLiteral("\" on ") +
               echoName(view, action.deviceId);
    }
    return QString();
}

QString message(AlexaState state, qsizetype devices, std::optional<AlexaIntegration> integration,
                const std::optional<QString>& reason) {
    switch (state) {
    case AlexaState::noHub: return noHubSentence;
    case AlexaState::hubOffline:
        return QStringLiteral("Home Assistant did not answer") + (reason ? QStringLiteral(": ") + *reason : QStringLiteral("."));
    case AlexaState::notFound:
        return integration ? QStringLiteral("Home Assistant has the Alexa integration but no Echo devices in it yet.")
                           : QStringLiteral("Home Assistant is connected, but it has no Alexa integration yet.");
    case AlexaState::ready:
        return QString::number(devices) + QStringLiteral(" Echo ") +
               (devices == 1 ? QStringLiteral("device") : QStringLiteral("devices")) + QStringLiteral(" through ") +
               displayName(integration.value_or(AlexaIntegration::alexaDevices)) + QStringLiteral(" in Home Assistant.");
    }
    return QString();
}

} // namespace Alexa

} // namespace vetra
