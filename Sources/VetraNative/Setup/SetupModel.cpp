#include "VetraNative/Setup/SetupModel.h"

#include "VetraCore/Support/Failures.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Setup/PermissionKinds.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Approve/ApproveSetup.h"
#include "VetraNative/Bots/BotsHub.h"
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraNative/GitHub/GitHubService.h"
#include "VetraNative/Connections/SecretServiceSlot.h"
#include "VetraNative/Connections/SecretSlots.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Day/SchedulerService.h"
#include "VetraNative/Home/HomeService.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/Setup/DataFilesPage.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Setup/SetupPageViews.h"
#include "VetraNative/Shell/AppShortcuts.h"
#include "VetraNative/Setup/Services/SetupBots.h"
#include "VetraNative/Setup/Services/SetupHomeHub.h"
#include "VetraNative/Voice/VoiceSetup.h"
#include "VetraNative/Setup/TruthService.h"
#include "VetraNative/Shelf/ShelfHub.h"
#include "VetraNative/Sync/SyncService.h"
#include "VetraNative/Usage/CodexUsageService.h"
#include "VetraNative/Usage/UsageService.h"
#include "VetraNative/Voice/VoiceController.h"
#include "VetraNative/Wellbeing/WellbeingService.h"

#include <QCoroTimer>
#include <QDesktopServices>
#include <QDir>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace vetra {

std::optional<Setup::ListenTest> SetupModel::lastListen;

namespace {

// Awaits `task` for at most `ms`; nothing when it has not answered by then. The task keeps
// running to its end and its late answer is dropped.
template <typename T> QCoro::Task<std::optional<T>> within(QCoro::Task<T> task, int ms) {
    auto answer = std::make_shared<std::optional<T>>();
    auto finished = std::make_shared<bool>(false);
    auto wake = std::make_shared<QTimer>();
    wake->setSingleShot(true);
    auto runner = [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> out, std::shared_ptr<bool> fin,
                     std::shared_ptr<QTimer> timer) -> QCoro::Task<> {
        T value = co_await std::move(t);
        if (*fin) co_return;
        *out = std::move(value);
        *fin = true;
        timer->start(0); // wakes the waiting side on the next turn of the event loop
    };
    auto running = runner(std::move(task), answer, finished, wake);
    if (!*finished) {
        wake->start(ms);
        co_await qCoro(wake.get()).waitForTimeout();
    }
    *finished = true;
    co_return *answer;
}

} // namespace

QList<Setup::ConnectionView> setupConnectionViews(const QList<ConnectionView>& views) {
    QList<Setup::ConnectionView> list;
    list.reserve(views.size());
    for (const auto& v : views) list.append({rawValue(v.id), v.name, rawValue(v.state), v.detail});
    return list;
}

QList<Setup::ConnectionView> setupConnectionsSeam() { return setupConnectionViews(ConnectionsHub::shared().list()); }

SetupModel::SetupModel(QObject* parent) : QObject(parent) {
    loadConnections = [] { return setupConnectionsSeam(); };
    loadViews = [] { return ConnectionsHub::shared().list(); };
    hub = []() -> Connections& { return ConnectionsHub::shared(); };
    store = []() -> VetraStore& { return VetraStore::shared(); };
    watchConnections = [](std::function<void()> changed) {
        return ConnectionsHub::shared().onChange([changed](const QList<ConnectionId>&) { changed(); });
    };
}

SetupModel::SetupModel(const Deps& deps, QObject* parent) : SetupModel(parent) {
    tiles = deps.tiles;
    wellbeing = deps.wellbeing;
    shelf = deps.shelf;
    usage = deps.usage;
    codexUsage = deps.codexUsage;
    sync = deps.sync;
    scheduler = deps.scheduler;
    nowPlaying = deps.nowPlaying;
    home = deps.home;
    github = deps.github;
    voice = deps.voice;
    approveSetup = deps.approveSetup;
    bots = deps.bots;
    sessions = deps.sessions;
    shell = deps.shell;
    // The demo home coming or going changes what the hub's row and What is real say.
    if (deps.home)
        connect(deps.home, &HomeService::changed, this, [this, was = std::optional<bool>()]() mutable {
            const bool demo = SetupHomeHub::demoHome(*this);
            if (was == demo) return;
            was = demo;
            emit changed();
            if (started()) refreshTruth();
        });
    if (Connections* own = deps.connections) {
        loadConnections = [own] { return setupConnectionViews(own->list()); };
        loadViews = [own] { return own->list(); };
        hub = [own]() -> Connections& { return *own; };
        watchConnections = [own](std::function<void()> changed) {
            return own->onChange([changed](const QList<ConnectionId>&) { changed(); });
        };
    }
    if (VetraStore* own = deps.store) store = [own]() -> VetraStore& { return *own; };
    permissions_ = deps.permissions;
    Permissions& granted = permissions();
    // The permissions' speech row reads the speech model of this run's assistant.
    QPointer<SetupModel> self(this);
    granted.recogniser = [self]() -> std::optional<QString> {
        return self ? VoiceSetup::recogniser(self->voice.data()) : std::nullopt;
    };
    if (deps.day) {
        useDay(*deps.day);
        granted.useDay(*deps.day);
    }
    hearMicrophone(granted);
    // A handle typed on the GitHub card, or its graph arriving, reaches What is real's row.
    if (deps.github)
        connect(deps.github, &GitHubService::changed, this, [self] {
            if (self && self->started()) self->refreshTruth();
        });
}

SetupModel::~SetupModel() = default;

DataFilesModel& SetupModel::dataFiles() const {
    if (!dataFiles_) {
        DataFilesModel::Deps deps = DataFilesModel::forApp(hub(), store());
        // The day's reading of the desktop's task lists, the one the welcome's Reminders row shows.
        deps.desktopTaskList = [day = day_] {
            const auto reminders = day ? day->view().source(DaySourceId::reminders) : std::nullopt;
            return reminders && reminders->state == DaySourceState::ok;
        };
        dataFiles_ = std::make_unique<DataFilesModel>(std::move(deps));
    }
    return *dataFiles_;
}

ShortcutRecorder& SetupModel::shortcutRecorder() const {
    if (!shortcutRecorder_) shortcutRecorder_ = std::make_unique<ShortcutRecorder>(AppShortcuts::shared());
    return *shortcutRecorder_;
}

Permissions& SetupModel::permissions() const {
    if (permissions_) return *permissions_;
    if (!ownPermissions_) ownPermissions_ = Permissions::forDesktop();
    return *ownPermissions_;
}

DayService* SetupModel::day() const { return day_.data(); }

qint64 SetupModel::sessionsAlive() const {
    if (!sessions) return 0;
    qint64 n = 0;
    for (const LiveSession& s : sessions->sessions()) n += s.pid.has_value() ? 1 : 0;
    return n;
}

void SetupModel::useDay(DayService& day) {
    day_ = &day;
    QPointer<DayService> seen(&day);
    daySource = [seen](DaySourceId id) { return seen ? seen->view().source(id) : std::nullopt; };
    // A new reading of the day reaches the calendar row at once, as it reaches the welcome,
    // and the report of what is real, whose calendar row reads the same day.
    QObject::disconnect(dayWatch_);
    dayWatch_ = QObject::connect(&day, &DayService::viewChanged, this, [this, seen] {
        if (started())
            [](QPointer<SetupModel> model) -> QCoro::Task<> {
                if (model) co_await model->refreshTruth();
            }(QPointer<SetupModel>(this));
        if (!facts() || !seen) return;
        Setup::Facts f = *facts();
        const DayView& view = seen->view();
        f.desktopCalendar = {Setup::desktopSourceFact(view.source(DaySourceId::calendar)),
                             Setup::desktopSourceFact(view.source(DaySourceId::reminders))};
        setFacts(f);
    });
}

Setup::MicAccess SetupModel::micAccess(Setup::PermissionGrant grant) {
    switch (grant) {
    case Setup::PermissionGrant::granted:
        return Setup::MicAccess::granted;
    case Setup::PermissionGrant::denied:
        return Setup::MicAccess::denied;
    case Setup::PermissionGrant::notAsked:
        return Setup::MicAccess::notDetermined;
    case Setup::PermissionGrant::unavailable:
        return Setup::MicAccess::absent;
    }
    return Setup::MicAccess::unknown;
}

void SetupModel::hearMicrophone(Permissions& permissions) {
    QPointer<Permissions> source(&permissions);
    QPointer<SetupModel> model(this);
    microphone = [source, model]() -> QCoro::Task<Setup::MicAccess> {
        if (!source || !model) co_return Setup::MicAccess::unknown;
        auto heard = std::make_shared<std::optional<Setup::MicAccess>>();
        // Wakes this task when the answer comes, or after the bound when it never does (the
        // permissions model gone meanwhile).
        QTimer wake;
        wake.setSingleShot(true);
        QPointer<QTimer> waker(&wake);
        source->check(Setup::PermissionKind::microphone, [heard, waker](Setup::PermissionGrant grant) {
            *heard = micAccess(grant);
            if (waker) waker->start(0);
        });
        if (!*heard) {
            wake.start(model->hookTimeoutMs);
            co_await qCoro(&wake).waitForTimeout();
        }
        co_return heard->value_or(Setup::MicAccess::unknown);
    };
    QPointer<SetupModel> self(this);
    connect(&permissions, &Permissions::statesChanged, this, [self, source] {
        if (!self || !source) return;
        // The report of what is real reads the same states: the microphone and the sound
        // server say one thing on every screen.
        self->refreshTruth();
        if (!self->facts_) return;
        const auto& states = source->states();
        if (!states.contains(Setup::PermissionKind::microphone)) return;
        Setup::Facts facts = *self->facts_;
        facts.mic = micAccess(states.value(Setup::PermissionKind::microphone));
        self->setFacts(facts);
    });
}

void SetupModel::setConnections(const QList<Setup::ConnectionView>& list) {
    if (list == connections_) return;
    connections_ = list;
    emit changed();
}

void SetupModel::setFacts(const Setup::Facts& facts) {
    if (facts_ == facts) return;
    facts_ = facts;
    emit changed();
}

void SetupModel::setDraft(const QString& key, const QString& value) {
    if (drafts_.value(key) == value && drafts_.contains(key)) return;
    drafts_.insert(key, value);
    emit changed();
}

void SetupModel::start() {
    if (started_) return;
    started_ = true;
    reloadConnections();
    QPointer<SetupModel> self(this);
    if (watchConnections)
        // The hub announces on whichever thread made the change; the model lives on the main one.
        watch_ = watchConnections([self, receiver = QPointer<QObject>(this)] {
            SerialQueue::onMain(receiver, [self] {
                self->reloadConnections();
                self->refreshBoth();
            });
        });
    refreshBoth();
}

void SetupModel::refreshBoth() {
    // The report and the facts are read side by side, each in its own time limit: the report
    // page shows what it has by then, never waiting on a fact that is slow to come.
    QPointer<SetupModel> self(this);
    // Started tasks run on by themselves once their Task values are dropped.
    [](QPointer<SetupModel> model) -> QCoro::Task<> {
        if (model) co_await model->refreshFacts();
    }(self);
    [](QPointer<SetupModel> model) -> QCoro::Task<> {
        if (model) co_await model->refreshTruth();
    }(self);
}

void SetupModel::reloadConnections() {
    if (loadViews) {
        QList<ConnectionView> views = loadViews();
        if (views != views_) {
            views_ = std::move(views);
            if (!loadConnections) connections_ = setupConnectionViews(views_);
            emit changed();
        }
    }
    if (loadConnections) setConnections(loadConnections());
}

std::optional<ConnectionView> SetupModel::fullView(Setup::RowId row) const {
    if (!Setup::isConnectionRow(row)) return std::nullopt;
    const auto id = parseConnectionId(Setup::rawValue(row));
    for (const ConnectionView& v : views_)
        if (id && v.id == *id) return v;
    return std::nullopt;
}

QString SetupModel::keyringWaitSentence() {
    return QStringLiteral("Waiting for the desktop keyring. If it asks to be unlocked, the key is saved once you answer.");
}

QCoro::Task<SetupModel::Result> SetupModel::saveRow(QString key) {
    const auto id = parseConnectionId(key);
    const ConnectionDef* def = id ? Registry::find(*id) : nullptr;
    if (!def) co_return Result{false, QStringLiteral("Unknown row."), false};
    const QHash<QString, QString> typed = rowDrafts(key);
    std::optional<ConnectionView> view;
    for (const ConnectionView& v : views_)
        if (v.id == *id) view = v;
    for (const ConnectionField& f : Registry::requiredFields(*def)) {
        const bool stored = view && !view->values.value(f.key).isEmpty();
        const bool drafted = !typed.value(f.key).trimmed().isEmpty();
        if (!stored && !drafted) co_return Result{false, f.label + QStringLiteral(" first."), false};
    }
    Connections& connections = hub();
    QPointer<SetupModel> self(this);
    if (!typed.isEmpty()) {
        QMap<QString, QString> values;
        for (auto it = typed.cbegin(); it != typed.cend(); ++it) values.insert(it.key(), it.value());
        // While the keyring has the write (its unlock prompt may stay up as long as the user
        // leaves it), the row says what it waits for; the rest of the app goes on.
        // Named as the type the call takes: g++ 12 destroys a temporary made inside an await twice.
        const std::function<void(bool)> keyring = [self, key](bool waiting) {
            if (!self || !self->busy_.contains(key)) return;
            const Result was = self->results_.value(key);
            self->results_.insert(key, Result{true, waiting ? keyringWaitSentence() : QStringLiteral("Testing"), true, was.test});
            emit self->changed();
        };
        const QList<ConnectionView> saved = co_await connections.save(*id, values, keyring);
        Q_UNUSED(saved);
        if (!self) co_return Result{false, QString(), false};
        reloadConnections();
        // Nothing was kept: the row says why, and what was typed stays for another try.
        if (const auto why = connections.saveFailure(*id)) co_return Result{false, *why, false};
        clearDrafts(key);
        co_return outcome(key);
    }
    const TestResult tested = co_await connections.test(*id);
    if (!self) co_return Result{tested.ok, tested.message, false};
    // A test alone is not announced by the hub; the row reads its new state here.
    reloadConnections();
    co_return Result{tested.ok, tested.message, false};
}

Setup::RowStatus SetupModel::status(Setup::RowId row) const {
    Setup::RowStatus status = Setup::rowStatus(row, Setup::State{connections_, facts_});
    // Without a hub the Home card shows the demo home when it is on, not an empty list.
    if (row == Setup::RowId::home_assistant && status.state == Setup::RowState::not_set_up &&
        SetupHomeHub::demoHome(*this))
        status.detail = demoHomeSentence();
    return status;
}

std::optional<Setup::ConnectionView> SetupModel::view(Setup::RowId row) const {
    for (const auto& v : connections_)
        if (v.id == Setup::rawValue(row)) return v;
    return std::nullopt;
}

QCoro::Task<std::optional<SetupModel::Result>> SetupModel::act(QString key, QString pending, Work work, bool test) {
    if (busy_.contains(key)) co_return std::nullopt;
    QPointer<SetupModel> self(this);
    busy_.insert(key);
    results_.insert(key, Result{true, pending, true, test});
    emit changed();
    std::optional<Result> r = co_await work();
    if (r && !r->ok && !r->pending) Failures::report(QStringLiteral("setup: ") + key + QStringLiteral(" failed: ") + r->message);
    if (!self) co_return r;
    if (r && test) r->test = true;
    if (r && !r->message.isEmpty())
        results_.insert(key, *r);
    else
        results_.remove(key);
    busy_.remove(key);
    emit changed();
    reloadConnections();
    co_await refreshFacts();
    if (!self) co_return r;
    if (r && !r->pending) {
        if (r->ok)
            onSuccess();
        else
            onFail();
    }
    co_return r;
}

QHash<QString, QString> SetupModel::rowDrafts(const QString& row) const {
    const QString prefix = row + QLatin1Char(':');
    QHash<QString, QString> out;
    for (auto it = drafts_.cbegin(); it != drafts_.cend(); ++it)
        if (it.key().startsWith(prefix)) out.insert(it.key().mid(prefix.size()), it.value());
    return out;
}

void SetupModel::clearDrafts(const QString& row) {
    const QString prefix = row + QLatin1Char(':');
    bool removed = false;
    for (auto it = drafts_.begin(); it != drafts_.end();) {
        if (it.key().startsWith(prefix)) {
            it = drafts_.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed) emit changed();
}

SetupModel::Result SetupModel::outcome(const QString& row) const {
    for (const auto& v : connections_)
        if (v.id == row) {
            const bool works = v.state == QLatin1String("connected") || v.state == QLatin1String("ready");
            return {works, v.detail, false};
        }
    return {false, QStringLiteral("Saved."), false};
}

QCoro::Task<SetupModel::Result> SetupModel::listen(qint64 ms) {
    listening_ = true;
    emit changed();
    const double at = now ? now() : 0;
    Setup::ListenTest t{false, QStringLiteral("Voice is not in this build of Pindle yet."), at};
    QPointer<SetupModel> self(this);
    const VoiceSetup::StopHook onStop = [self](std::function<void()> stop) {
        return self ? QObject::connect(self.data(), &SetupModel::listenStopWanted, std::move(stop)) : QMetaObject::Connection();
    };
    if (auto test = VoiceSetup::listen(voice.data(), ms, onStop)) {
        const auto heard = co_await within(std::move(*test), int(ms) + hookTimeoutMs);
        t = heard.value_or(Setup::ListenTest{false, Setup::notAvailableYet, at});
        if (!self) co_return Result{t.ok, t.message, false};
    }
    lastListen = t;
    listening_ = false;
    emit changed();
    co_return Result{t.ok, t.message, false};
}

QCoro::Task<Setup::Facts> SetupModel::collectFacts() {
    SetupFacts::Inputs in;
    in.liveSessions = sessionsAlive();
    in.lastListen = lastListen;
    if (daySource) {
        in.calendar = daySource(DaySourceId::calendar);
        in.reminders = daySource(DaySourceId::reminders);
    }
    in.recogniser = VoiceSetup::recogniser(voice.data());
    // Every source is asked at once and all share the one time limit: a silent source costs
    // the gathering that limit once, never once for each source in turn.
    std::optional<QCoro::Task<std::optional<Setup::GrokFact>>> grok;
    std::optional<QCoro::Task<std::optional<Setup::MicAccess>>> mic;
    std::optional<QCoro::Task<std::optional<std::optional<Setup::AlexaFact>>>> alexa;
    if (hooks.grokFact) grok.emplace(within(hooks.grokFact(), hookTimeoutMs));
    else if (bots) grok.emplace(within(SetupBots::fact(bots), hookTimeoutMs));
    if (microphone) mic.emplace(within(microphone(), hookTimeoutMs));
    // The run's home has read Alexa through its hub already; a hook, when given, asks instead.
    if (hooks.alexaFact) alexa.emplace(within(hooks.alexaFact(), hookTimeoutMs));
    else in.alexa = SetupHomeHub::alexa(*this);
    if (grok) in.grok = co_await std::move(*grok);
    if (mic) in.mic = co_await std::move(*mic);
    if (alexa) {
        const auto answer = co_await std::move(*alexa);
        if (answer)
            in.alexa = *answer;
        else
            in.silent.append(Setup::SystemRowId::alexa);
    }
    co_return SetupFacts::collect(in);
}

// The model may go while a gathering waits (the run ends, Setup's window with it): what comes
// back afterwards is dropped.
QCoro::Task<> SetupModel::refreshFacts() {
    QPointer<SetupModel> self(this);
    ++refreshesInFlight_;
    const Setup::Facts facts = co_await collectFacts();
    if (!self) co_return;
    --refreshesInFlight_;
    setFacts(facts);
}

QCoro::Task<> SetupModel::refreshTruth() {
    QPointer<SetupModel> self(this);
    ++refreshesInFlight_;
    // The gathering is made before it is awaited: written as a choice of tasks inside the
    // awaited call, the coroutine this compiler builds is never resumed.
    QCoro::Task<SetupTruth> gathering = hooks.truth ? hooks.truth() : TruthService::setupTruth(this);
    const auto report = co_await within(std::move(gathering), hookTimeoutMs);
    if (!self) co_return;
    --refreshesInFlight_;
    truth_ = report.value_or(SetupTruth{{}, Setup::notAvailableYet, {QStringLiteral("truth")}});
    emit changed();
}

bool SetupModel::openURL(const QString& link, const std::function<bool(const QUrl&)>& open) {
    if (!link.toLower().startsWith(QStringLiteral("https://"))) return false;
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    return open ? open(url) : QDesktopServices::openUrl(url);
}

QString SetupModel::shortPath(const QString& path) const {
    return Setup::shortPath(path, facts_ ? facts_->home : QDir::homePath());
}

bool SetupModel::keysInKeyring() {
    const Setup::KeyPlace place = keyPlace();
    return place == Setup::KeyPlace::keyring || place == Setup::KeyPlace::newKeyring;
}

Setup::KeyPlace SetupModel::keyPlace() {
    if (SecretSlots::memoryVault() || !SecretSlots::secretServiceAnswers()) return Setup::KeyPlace::memory;
    if (SecretServiceSlot::nowhereToStore()) return Setup::KeyPlace::nowhere;
    // The keyring's own answer on where a save goes, once a read or a save asked it.
    const SecretServiceSlot::DefaultKeyring seen = SecretServiceSlot::defaultKeyring();
    return seen.read && seen.collection.isEmpty() ? Setup::KeyPlace::newKeyring : Setup::KeyPlace::keyring;
}

QString SetupModel::privacySentence() { return Setup::privacySentence(keyPlace()); }

} // namespace vetra
