#include "VetraCore/Truth/TruthSignals.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Support/EnumQText.h"

#include <QRegularExpression>

namespace vetra {
namespace Truth {

namespace {

constexpr EnumRow<SourceState> kSourceStates[] = {{SourceState::ok, "ok"},
                                                  {SourceState::denied, "denied"},
                                                  {SourceState::off, "off"},
                                                  {SourceState::error, "error"},
                                                  {SourceState::unavailable, "unavailable"}};

constexpr EnumRow<AlexaSignal::State> kAlexaStates[] = {{AlexaSignal::State::noHub, "no_hub"},
                                                        {AlexaSignal::State::hubOffline, "hub_offline"},
                                                        {AlexaSignal::State::notFound, "not_found"},
                                                        {AlexaSignal::State::ready, "ready"}};

bool connected(const std::optional<ConnectionSignal>& row) {
    return row && row->state == ConnectionState::connected;
}

} // namespace

QString rawValue(SourceState state) { return rawText(kSourceStates, state); }
std::optional<SourceState> parseSourceState(const QString& text) { return parseText(kSourceStates, text); }
QString rawValue(AlexaSignal::State state) { return rawText(kAlexaStates, state); }
std::optional<AlexaSignal::State> parseAlexaState(const QString& text) { return parseText(kAlexaStates, text); }

qint64 countArray(const std::optional<JSONValue>& value) {
    if (!value || value->kind() != JSONValue::Kind::Array) return 0;
    return value->items().size();
}

qint64 openTaskCount(const std::optional<JSONValue>& value) {
    if (!value || value->kind() != JSONValue::Kind::Array) return 0;
    qint64 open = 0;
    for (const JSONValue& item : value->items()) {
        const auto state = item.kind() == JSONValue::Kind::Object ? item.member(QStringLiteral("state")) : std::nullopt;
        const auto text = state ? state->string() : std::nullopt;
        if (text && (*text == u"done" || *text == u"gone")) continue;
        ++open;
    }
    return open;
}

QMap<ConnectionId, ConnectionSignal> connectionSignals(const QList<ConnectionView>& views) {
    QMap<ConnectionId, ConnectionSignal> out;
    for (const ConnectionView& view : views) out.insert(view.id, ConnectionSignal{view.state, view.detail});
    return out;
}

QString gmailAccount(const std::optional<ConnectionSignal>& row, bool grantsGmail, const QString& storedAccount) {
    if (!connected(row) || !grantsGmail) return {};
    if (!storedAccount.isEmpty()) return storedAccount;
    static const QRegularExpression mail(QStringLiteral("\\A[^\\s@]+@[^\\s@]+\\z"));
    if (mail.match(row->detail).hasMatch()) return row->detail;
    return {};
}

QString githubUsername(const std::optional<ConnectionSignal>& row, const std::optional<QString>& saved,
                       const std::optional<QString>& stored) {
    if (!connected(row)) return {};
    const QString trimmed = saved.value_or(QString()).trimmed();
    if (!trimmed.isEmpty()) return trimmed;
    if (stored) return *stored;
    return {};
}

QString voiceModel(const std::optional<QString>& configured) {
    if (configured && !configured->isEmpty()) return *configured;
    return QStringLiteral("claude-sonnet-5");
}

QString apiUrl(const std::optional<QString>& configured) {
    QString text = configured.value_or(defaultApiUrl);
    if (text.endsWith(u'/')) text.chop(1);
    return text;
}

GoogleCalendarSignal googleCalendar(GoogleCalendarSignal signal, const QString& account) {
    signal.account = signal.state == SourceState::ok ? account : QString();
    return signal;
}

QString calendarSignature(const CalendarSignal& calendar) {
    return QStringList{rawValue(calendar.desktop.state),
                       rawValue(calendar.google.state),
                       QString::number(calendar.google.calendars),
                       QString::number(calendar.desktop.today),
                       QString::number(calendar.google.today),
                       QString::number(calendar.merged)}
        .join(u'|');
}

} // namespace Truth

using namespace Truth;

JSONValue JSONCodec<ConnectionSignal>::encode(const ConnectionSignal& v) {
    return JSONObjectBuilder().set(QStringLiteral("state"), v.state).set(QStringLiteral("detail"), v.detail).build();
}
std::optional<ConnectionSignal> JSONCodec<ConnectionSignal>::decode(const JSONValue& v) {
    JSONFields in(v);
    ConnectionSignal out;
    in.required(QStringLiteral("state"), out.state);
    in.required(QStringLiteral("detail"), out.detail);
    return in.finish(out);
}

JSONValue JSONCodec<CLISignal>::encode(const CLISignal& v) {
    return JSONObjectBuilder().set(QStringLiteral("claude"), v.claude).set(QStringLiteral("codex"), v.codex).build();
}
std::optional<CLISignal> JSONCodec<CLISignal>::decode(const JSONValue& v) {
    JSONFields in(v);
    CLISignal out;
    in.required(QStringLiteral("claude"), out.claude);
    in.required(QStringLiteral("codex"), out.codex);
    return in.finish(out);
}

JSONValue JSONCodec<UsageSignal>::encode(const UsageSignal& v) {
    return JSONObjectBuilder()
        .set(QStringLiteral("scannedFiles"), v.scannedFiles)
        .set(QStringLiteral("weekTokens"), v.weekTokens)
        .build();
}
std::optional<UsageSignal> JSONCodec<UsageSignal>::decode(const JSONValue& v) {
    JSONFields in(v);
    UsageSignal out;
    in.required(QStringLiteral("scannedFiles"), out.scannedFiles);
    in.required(QStringLiteral("weekTokens"), out.weekTokens);
    return in.finish(out);
}

JSONValue JSONCodec<VaultSignal>::encode(const VaultSignal& v) {
    return JSONObjectBuilder().set(QStringLiteral("path"), v.path).set(QStringLiteral("exists"), v.exists).build();
}
std::optional<VaultSignal> JSONCodec<VaultSignal>::decode(const JSONValue& v) {
    JSONFields in(v);
    VaultSignal out;
    in.required(QStringLiteral("path"), out.path);
    in.required(QStringLiteral("exists"), out.exists);
    return in.finish(out);
}

JSONValue JSONCodec<DesktopCalendarSignal>::encode(const DesktopCalendarSignal& v) {
    return JSONObjectBuilder()
        .set(QStringLiteral("state"), v.state)
        .set(QStringLiteral("detail"), v.detail)
        .set(QStringLiteral("today"), v.today)
        .build();
}
std::optional<DesktopCalendarSignal> JSONCodec<DesktopCalendarSignal>::decode(const JSONValue& v) {
    JSONFields in(v);
    DesktopCalendarSignal out;
    in.required(QStringLiteral("state"), out.state);
    in.required(QStringLiteral("detail"), out.detail);
    in.required(QStringLiteral("today"), out.today);
    return in.finish(out);
}

JSONValue JSONCodec<GoogleCalendarSignal>::encode(const GoogleCalendarSignal& v) {
    return JSONObjectBuilder()
        .set(QStringLiteral("state"), v.state)
        .set(QStringLiteral("detail"), v.detail)
        .set(QStringLiteral("today"), v.today)
        .set(QStringLiteral("calendars"), v.calendars)
        .set(QStringLiteral("account"), v.account)
        .build();
}
std::optional<GoogleCalendarSignal> JSONCodec<GoogleCalendarSignal>::decode(const JSONValue& v) {
    JSONFields in(v);
    GoogleCalendarSignal out;
    in.required(QStringLiteral("state"), out.state);
    in.required(QStringLiteral("detail"), out.detail);
    in.required(QStringLiteral("today"), out.today);
    in.required(QStringLiteral("calendars"), out.calendars);
    in.required(QStringLiteral("account"), out.account);
    return in.finish(out);
}

JSONValue JSONCodec<CalendarSignal>::encode(const CalendarSignal& v) {
    return JSONObjectBuilder()
        .set(QStringLiteral("read"), v.read)
        .set(QStringLiteral("macos"), v.desktop)
        .set(QStringLiteral("google"), v.google)
        .set(QStringLiteral("merged"), v.merged)
        .build();
}
std::optional<CalendarSignal> JSONCodec<CalendarSignal>::decode(const JSONValue& v) {
    JSONFields in(v);
    CalendarSignal out;
    in.required(QStringLiteral("read"), out.read);
    in.required(QStringLiteral("macos"), out.desktop);
    in.required(QStringLiteral("google"), out.google);
    in.required(QStringLiteral("merged"), out.merged);
    return in.finish(out);
}

JSONValue JSONCodec<AlexaSignal>::encode(const AlexaSignal& v) {
    return JSONObjectBuilder().set(QStringLiteral("state"), v.state).set(QStringLiteral("devices"), v.devices).build();
}
std::optional<AlexaSignal> JSONCodec<AlexaSignal>::decode(const JSONValue& v) {
    JSONFields in(v);
    AlexaSignal out;
    in.required(QStringLiteral("state"), out.state);
    in.required(QStringLiteral("devices"), out.devices);
    return in.finish(out);
}

JSONValue JSONCodec<SyncSignal>::encode(const SyncSignal& v) {
    return JSONObjectBuilder()
        .set(QStringLiteral("apiUrl"), v.apiUrl)
        .setIfPresent(QStringLiteral("lastSuccessAt"), v.lastSuccessAt)
        .set(QStringLiteral("pendingCount"), v.pendingCount)
        .setIfPresent(QStringLiteral("lastError"), v.lastError)
        .build();
}
std::optional<SyncSignal> JSONCodec<SyncSignal>::decode(const JSONValue& v) {
    JSONFields in(v);
    SyncSignal out;
    in.required(QStringLiteral("apiUrl"), out.apiUrl);
    in.optional(QStringLiteral("lastSuccessAt"), out.lastSuccessAt);
    in.required(QStringLiteral("pendingCount"), out.pendingCount);
    in.optional(QStringLiteral("lastError"), out.lastError);
    return in.finish(out);
}

namespace {

// The connections map: its keys are no texts, so it travels as one array alternating the
// connection's raw id and its signal.
struct ConnectionMapForm {
    static JSONValue encode(const QMap<ConnectionId, ConnectionSignal>& map) {
        JSONArray out;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            out.append(JSONValue(rawValue(it.key())));
            out.append(JSONCodec<ConnectionSignal>::encode(it.value()));
        }
        return out;
    }
    static std::optional<QMap<ConnectionId, ConnectionSignal>> decode(const JSONValue& v) {
        if (v.kind() != JSONValue::Kind::Array || v.items().size() % 2 != 0) return std::nullopt;
        QMap<ConnectionId, ConnectionSignal> out;
        const JSONArray& items = v.items();
        for (qsizetype i = 0; i < items.size(); i += 2) {
            const auto text = items[i].string();
            const auto id = text ? parseConnectionId(*text) : std::nullopt;
            const auto signal = JSONCodec<ConnectionSignal>::decode(items[i + 1]);
            if (!id || !signal) return std::nullopt;
            out.insert(*id, *signal);
        }
        return out;
    }
};

} // namespace

JSONValue JSONCodec<Signals>::encode(const Signals& v) {
    JSONObject o = JSONObjectBuilder()
                       .set(QStringLiteral("packaged"), v.packaged)
                       .set(QStringLiteral("cli"), v.cli)
                       .set(QStringLiteral("liveSessions"), v.liveSessions)
                       .setIfPresent(QStringLiteral("usage"), v.usage)
                       .set(QStringLiteral("taskCount"), v.taskCount)
                       .set(QStringLiteral("noteCount"), v.noteCount)
                       .set(QStringLiteral("triggerCount"), v.triggerCount)
                       .set(QStringLiteral("vault"), v.vault)
                       .set(QStringLiteral("gmailAccount"), v.gmailAccount)
                       .set(QStringLiteral("calendar"), v.calendar)
                       .set(QStringLiteral("mailDemo"), v.mailDemo)
                       .set(QStringLiteral("homeUrl"), v.homeUrl)
                       .set(QStringLiteral("homeDemo"), v.homeDemo)
                       .setIfPresent(QStringLiteral("alexa"), v.alexa)
                       .set(QStringLiteral("githubUsername"), v.githubUsername)
                       .set(QStringLiteral("voiceModel"), v.voiceModel)
                       .setIfPresent(QStringLiteral("sttBinary"), v.sttBinary)
                       .setIfPresent(QStringLiteral("microphone"), v.microphone)
                       .setIfPresent(QStringLiteral("desktopReminders"), v.desktopReminders)
                       .setIfPresent(QStringLiteral("soundServer"), v.soundServer)
                       .set(QStringLiteral("platform"), v.platform)
                       .set(QStringLiteral("sync"), v.sync)
                       .build()
                       .members();
    o.insert(QStringLiteral("connections"), ConnectionMapForm::encode(v.connections));
    return o;
}

std::optional<Signals> JSONCodec<Signals>::decode(const JSONValue& v) {
    JSONFields in(v);
    Signals out;
    in.required(QStringLiteral("packaged"), out.packaged);
    JSONValue connections;
    if (in.required(QStringLiteral("connections"), connections)) {
        const auto map = ConnectionMapForm::decode(connections);
        if (!map) return std::nullopt;
        out.connections = *map;
    }
    in.required(QStringLiteral("cli"), out.cli);
    in.required(QStringLiteral("liveSessions"), out.liveSessions);
    in.optional(QStringLiteral("usage"), out.usage);
    in.required(QStringLiteral("taskCount"), out.taskCount);
    in.required(QStringLiteral("noteCount"), out.noteCount);
    in.required(QStringLiteral("triggerCount"), out.triggerCount);
    in.required(QStringLiteral("vault"), out.vault);
    in.required(QStringLiteral("gmailAccount"), out.gmailAccount);
    in.required(QStringLiteral("calendar"), out.calendar);
    in.required(QStringLiteral("mailDemo"), out.mailDemo);
    in.required(QStringLiteral("homeUrl"), out.homeUrl);
    in.required(QStringLiteral("homeDemo"), out.homeDemo);
    in.optional(QStringLiteral("alexa"), out.alexa);
    in.required(QStringLiteral("githubUsername"), out.githubUsername);
    in.required(QStringLiteral("voiceModel"), out.voiceModel);
    in.optional(QStringLiteral("sttBinary"), out.sttBinary);
    in.optional(QStringLiteral("microphone"), out.microphone);
    in.optional(QStringLiteral("desktopReminders"), out.desktopReminders);
    in.optional(QStringLiteral("soundServer"), out.soundServer);
    in.required(QStringLiteral("platform"), out.platform);
    in.required(QStringLiteral("sync"), out.sync);
    return in.finish(out);
}

} // namespace vetra
