#include "VetraNative/Setup/TruthService.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Day/DayTypes.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/GitHub/GitHubService.h"
#include "VetraNative/Notes/NotesVault.h"
#include "VetraNative/Usage/UsageService.h"
#include "VetraNative/Connections/AgentCLI.h"
#include "VetraNative/Setup/Services/SetupHomeHub.h"
#include "VetraNative/Setup/Services/SetupSync.h"
#include "VetraNative/Voice/VoiceController.h"
#include "VetraNative/Voice/VoiceSetup.h"

#include <QDir>
#include <QFileInfo>

namespace vetra::TruthService {

// The sources are named before the report is made of them: g++ 12 can destroy a temporary
// inside a co_return's operand before the call that reads it is done.
std::function<QCoro::Task<Truth::Report>(SetupModel*)> reportSource = [](SetupModel* model) -> QCoro::Task<Truth::Report> {
    const Sources sources = Sources::app(model);
    Truth::Report r = report(sources);
    co_return r;
};

namespace {

Truth::SourceState sourceState(DaySourceState state) {
    switch (state) {
    case DaySourceState::ok:
        return Truth::SourceState::ok;
    case DaySourceState::denied:
        return Truth::SourceState::denied;
    case DaySourceState::off:
        return Truth::SourceState::off;
    case DaySourceState::error:
        return Truth::SourceState::error;
    case DaySourceState::unavailable:
        break;
    }
    return Truth::SourceState::unavailable;
}

std::optional<ConnectionView> viewOf(const QList<ConnectionView>& views, ConnectionId id) {
    for (const ConnectionView& v : views)
        if (v.id == id) return v;
    return std::nullopt;
}

} // namespace

Truth::CalendarSignal calendarOf(const DayView& view, qint64 googleCalendars) {
    Truth::CalendarSignal c;
    c.read = view.fetchedAt > 0;
    // A desktop calendar nothing has read yet is no calendar being read: "not read yet"
    // until a read answered.
    const auto desktop = view.source(DaySourceId::calendar);
    const bool desktopUnread = desktop && !desktop->read;
    if (desktop && !desktopUnread) c.desktop = {sourceState(desktop->state), desktop->detail, 0};
    const auto google = view.source(DaySourceId::google);
    if (google) c.google = {sourceState(google->state), google->detail, 0, googleCalendars, QString()};
    if (desktopUnread && !(google && google->state == DaySourceState::ok)) c.read = false;
    for (const DayEvent& e : view.events) {
        if (e.origin == DayEventOrigin::google) ++c.google.today;
        else ++c.desktop.today;
        if (e.mirrored.value_or(false)) ++c.merged;
    }
    if (c.google.state == Truth::SourceState::ok && c.google.calendars == 0) c.google.calendars = 1;
    return c;
}

Sources Sources::app(SetupModel* setup) {
    Sources s;
    const QPointer<SetupModel> model(setup);
    // The connections hub the model reads; with the model gone, nothing of it is known.
    const auto hubOf = [model]() -> Connections* { return model ? &model->hub() : nullptr; };
    s.connections = [hubOf]() -> std::optional<QList<ConnectionView>> {
        Connections* hub = hubOf();
        if (!hub) return std::nullopt;
        return hub->list();
    };
    s.keyringSilent = [hubOf] {
        Connections* hub = hubOf();
        return hub && hub->vault().silent();
    };
    s.cli = [hubOf]() -> std::optional<Truth::CLISignal> {
        Connections* found = hubOf();
        if (!found) return std::nullopt;
        Connections& hub = *found;
        return Truth::CLISignal{AgentCLI::resolve(QStringLiteral("claude"), hub.get(SecretKey::claudeCli)).has_value(),
                                AgentCLI::resolve(QStringLiteral("codex"), hub.get(SecretKey::codexCli)).has_value()};
    };
    // The run's live sessions; outside a run, none.
    s.liveSessions = [model] { return model ? model->sessionsAlive() : qint64(0); };
    s.usage = [model]() -> std::optional<Truth::UsageSignal> {
        UsageService* usage = model ? model->usage.data() : nullptr;
        if (!usage || !usage->engine()) return std::nullopt;
        const UsageService::UsageSignal u = usage->usageSignal();
        return Truth::UsageSignal{u.scannedFiles, u.weekTokens};
    };
    s.stored = [](const QString& key) { return VetraStore::shared().value(key); };
    s.secret = [hubOf](const QString& key) -> std::optional<QString> {
        Connections* hub = hubOf();
        if (!hub) return std::nullopt;
        return hub->get(key);
    };
    s.vault = [hubOf]() -> std::optional<Truth::VaultSignal> {
        Connections* found = hubOf();
        if (!found) return std::nullopt;
        Connections& hub = *found;
        const QString path = NotesVault::resolve(NotesVault::vaultDir(hub));
        const auto inAppOnly = VetraStore::shared().value(QStringLiteral("notesInAppOnly"));
        const bool appOnly = inAppOnly && *inAppOnly == JSONValue(true);
        return Truth::VaultSignal{path, QFileInfo(path).isDir() && !appOnly};
    };
    // The run's day; outside a run, the day not read yet.
    s.calendar = [model]() -> std::optional<Truth::CalendarSignal> {
        const DayService* day = model ? model->day() : nullptr;
        if (!day) return calendarOf(DayView::empty(), 0);
        const auto chosen = day->chosenCalendarIds();
        return calendarOf(day->view(), chosen ? chosen->size() : 0);
    };
    s.desktopTasks = [model] {
        const DayService* day = model ? model->day() : nullptr;
        const auto reminders = day ? day->view().source(DaySourceId::reminders) : std::nullopt;
        return reminders && reminders->state == DaySourceState::ok ? reminders->count : qint64(0);
    };
    s.desktopReminders = [model]() -> std::optional<Truth::SourceState> {
        const DayService* day = model ? model->day() : nullptr;
        const auto reminders = day ? day->view().source(DaySourceId::reminders) : std::nullopt;
        if (!reminders) return std::nullopt;
        return sourceState(reminders->state);
    };
    s.homeDemo = [model] { return model && SetupHomeHub::demoHome(*model); };
    s.alexa = [model]() -> std::optional<Truth::AlexaSignal> {
        if (!model) return std::nullopt;
        const auto& facts = model->facts();
        if (!facts || !facts->alexa) return std::nullopt;
        const auto state = Truth::parseAlexaState(Setup::rawValue(facts->alexa->state));
        if (!state) return std::nullopt;
        return Truth::AlexaSignal{*state, facts->alexa->devices};
    };
    s.githubCard = [model]() -> std::optional<Truth::GitHubCardSignal> {
        const GitHubService* github = model ? model->github.data() : nullptr;
        if (!github || !github->user()) return std::nullopt;
        return Truth::GitHubCardSignal{*github->user(), github->mine().has_value()};
    };
    s.recogniser = [model] { return model ? VoiceSetup::recogniser(model->voice.data()) : std::nullopt; };
    // The welcome's and Permissions' reading of the sound server, never a reading of its own.
    const auto grant = [model](Setup::PermissionKind kind) -> std::optional<bool> {
        return model ? model->permissions().answered(kind) : std::nullopt;
    };
    s.microphone = [grant] { return grant(Setup::PermissionKind::microphone); };
    s.soundServer = [grant] { return grant(Setup::PermissionKind::audio); };
    s.sync = [model]() -> std::optional<Truth::SyncSignal> {
        const auto configured = Env::value(QStringLiteral("VETRA_API_URL"));
        // Sync is off without an address; with one, the sync service says how it stands.
        if (!configured || configured->trimmed().isEmpty()) return Truth::SyncSignal{};
        const QString api = Truth::apiUrl(configured);
        const auto state = model ? SetupSync::state(*model, api) : std::nullopt;
        return state.value_or(Truth::SyncSignal{api, std::nullopt, 0, std::nullopt});
    };
    s.home = [] { return QDir::homePath(); };
    s.now = [] { return Clock::now(); };
    return s;
}

std::pair<Truth::Signals, QStringList> gather(const Sources& in) {
    Truth::Probes probes;
    // A source that is not there gives the fallback; one that is there and cannot answer
    // also names itself as degraded.
    const auto read = [&probes](const char* name, auto fallback, const auto& source) {
        using T = decltype(fallback);
        if (!source) return fallback;
        return probes.run(QString::fromLatin1(name), fallback, [&source]() -> std::optional<T> { return source(); });
    };
    const auto storedValue = [&in](const QString& key) -> std::optional<JSONValue> {
        return in.stored ? in.stored(key) : std::nullopt;
    };
    const auto secretValue = [&in](const QString& key) -> std::optional<QString> {
        return in.secret ? in.secret(key) : std::nullopt;
    };

    Truth::Signals s;
    s.platform = Truth::desktopPlatform;
    const QList<ConnectionView> views = read("connections", QList<ConnectionView>(), in.connections);
    s.connections = Truth::connectionSignals(views);
    if (in.keyringSilent && in.keyringSilent()) probes.degraded.append(QStringLiteral("keyring"));
    s.cli = read("cli", Truth::CLISignal{}, in.cli);
    s.liveSessions = in.liveSessions ? in.liveSessions() : 0;
    s.usage = in.usage ? in.usage() : std::nullopt;
    s.taskCount = Truth::openTaskCount(storedValue(QStringLiteral("tasks")));
    s.desktopTaskCount = in.desktopTasks ? in.desktopTasks() : 0;
    s.noteCount = Truth::countArray(storedValue(QStringLiteral("notes")));
    s.triggerCount = Truth::countArray(storedValue(QStringLiteral("schedulerTriggers")));
    s.vault = read("vault", Truth::VaultSignal{}, in.vault);

    const auto gmail = viewOf(views, ConnectionId::gmail);
    const std::optional<Truth::ConnectionSignal> gmailRow =
        s.connections.contains(ConnectionId::gmail) ? std::optional(s.connections.value(ConnectionId::gmail)) : std::nullopt;
    const bool grantsGmail = gmail && gmail->google && gmail->google->signedIn && gmail->google->gmail;
    const QString account = gmail && gmail->google ? gmail->google->account : QString();
    s.gmailAccount = Truth::gmailAccount(gmailRow, grantsGmail, account);

    Truth::CalendarSignal calendar = read("calendar", Truth::CalendarSignal{}, in.calendar);
    calendar.google = Truth::googleCalendar(calendar.google, account);
    s.calendar = calendar;

    const auto demoInbox = storedValue(QStringLiteral("mailDemoInbox"));
    s.mailDemo = demoInbox && *demoInbox == JSONValue(true);
    s.homeUrl = secretValue(SecretKey::homeAssistantURL).value_or(QString());
    s.homeDemo = in.homeDemo ? in.homeDemo() : false;
    s.alexa = in.alexa ? in.alexa() : std::nullopt;

    const std::optional<Truth::ConnectionSignal> githubRow =
        s.connections.contains(ConnectionId::github) ? std::optional(s.connections.value(ConnectionId::github)) : std::nullopt;
    const auto storedHandle = storedValue(QStringLiteral("githubUsername"));
    s.githubUsername = Truth::githubUsername(githubRow, secretValue(SecretKey::githubUser),
                                             storedHandle ? storedHandle->string() : std::nullopt);
    // The card's handle stands where the connection keeps none: the card and this row name
    // one handle.
    if (const auto card = in.githubCard ? in.githubCard() : std::nullopt) {
        if (s.githubUsername.isEmpty()) s.githubUsername = card->user;
        s.githubFetched = card->fetched && card->user == s.githubUsername;
    }
    s.voiceModel = Truth::voiceModel(secretValue(SecretKey::assistantModel));
    s.sttBinary = in.recogniser ? in.recogniser() : std::nullopt;
    s.microphone = in.microphone ? in.microphone() : std::nullopt;
    s.desktopReminders = in.desktopReminders ? in.desktopReminders() : std::nullopt;
    s.soundServer = in.soundServer ? in.soundServer() : std::nullopt;
    s.sync = read("sync", Truth::SyncSignal{}, in.sync);
    return {s, probes.degraded};
}

Truth::Report report(const Sources& sources) {
    const auto [signals_, degraded] = gather(sources);
    const QString home = sources.home ? sources.home() : QDir::homePath();
    const double now = sources.now ? sources.now() : Clock::now();
    return Truth::report(signals_, degraded, home, now);
}

QCoro::Task<Truth::Report> report(SetupModel* model) {
    const auto source = reportSource; // the running report keeps its own copy of the hook
    if (!source) {
        const Sources sources = Sources::app(model);
        Truth::Report r = report(sources);
        co_return r;
    }
    Truth::Report r = co_await source(model);
    co_return r;
}

SetupTruth toSetupTruth(const Truth::Report& report) {
    SetupTruth truth;
    truth.summary = report.summary;
    truth.degraded = report.degraded;
    for (const Truth::Capability& c : report.rows) {
        SetupTruth::Row row;
        row.id = Truth::rawValue(c.id);
        row.name = c.name;
        switch (c.state) {
        case Truth::State::live:
            row.state = SetupTruth::Row::State::live;
            break;
        case Truth::State::demo:
            row.state = SetupTruth::Row::State::demo;
            break;
        case Truth::State::not_set_up:
            row.state = SetupTruth::Row::State::not_set_up;
            break;
        case Truth::State::unavailable:
            row.state = SetupTruth::Row::State::unavailable;
            break;
        }
        row.detail = c.detail;
        row.need = c.need;
        if (c.fix) {
            SetupTruth::Row::FixKind kind = SetupTruth::Row::FixKind::card;
            switch (c.fix->kind) {
            case Truth::Fix::Kind::connection:
                kind = SetupTruth::Row::FixKind::connection;
                break;
            case Truth::Fix::Kind::card:
                kind = SetupTruth::Row::FixKind::card;
                break;
            case Truth::Fix::Kind::url:
                kind = SetupTruth::Row::FixKind::url;
                break;
            case Truth::Fix::Kind::retry:
                kind = SetupTruth::Row::FixKind::sync;
                break;
            }
            row.fix = SetupTruth::Row::Fix{kind, c.fix->target, c.fix->label};
        }
        truth.rows.append(row);
    }
    return truth;
}

QCoro::Task<SetupTruth> setupTruth(SetupModel* model) {
    const Truth::Report r = co_await report(model);
    co_return toSetupTruth(r);
}

} // namespace vetra::TruthService
