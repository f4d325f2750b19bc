#include "VetraNative/Home/HomeService.h"

#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Home/HomeSimulator.h"
#include "VetraCore/Home/HubAddress.h"
#include "VetraCore/Mail/MailErrors.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Plain.h"

#include <QCryptographicHash>
#include <QTimer>

#include <algorithm>

namespace vetra {

HomeService::HomeService(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    timers_ = deps_.timers ? deps_.timers() : std::make_unique<QtNotchTimers>();
    // The engines and the demo home get the clock itself, not the service: a wait of theirs may
    // end after a rebuild has let the service's hold on them go.
    if (!deps_.now) deps_.now = [] { return Clock::now(); };
}

HomeService::~HomeService() { dropLive(); }

void HomeService::dropLive() {
    if (!live_) return;
    // Taken out first: closing the hub ends its waiting reads at once, and a read of this home
    // that resumes must find it gone, not report the closing as the new home's state.
    Live old = std::move(*live_);
    live_.reset();
    old.sub.cancel();
    if (const auto hubAdapter = std::dynamic_pointer_cast<HomeAssistantAdapter>(old.adapter)) hubAdapter->close();
}

double HomeService::now() const { return deps_.now(); }

std::optional<QString> HomeService::secret(const QString& key) const {
    const auto value = deps_.credential ? deps_.credential(key) : std::nullopt;
    if (!value) return std::nullopt;
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

std::optional<QString> HomeService::hubUrl() const { return secret(urlKey); }

bool HomeService::demoEnabled() const {
    // The switch, once used, decides; until then the vault's value of earlier versions does.
    if (const auto stored = deps_.store ? deps_.store->value(demoKey) : std::nullopt; stored && stored->boolValue())
        return *stored->boolValue();
    return secret(SecretKey::homeDemo) == QStringLiteral("on");
}

QString HomeService::settingsSignature() const {
    QStringList parts;
    for (const QString& key : {urlKey, tokenKey, SecretKey::homeAssistantCertificate, SecretKey::homeAssistantPlainHTTP})
        parts.append(secret(key).value_or(QString()));
    parts.append(demoEnabled() ? QStringLiteral("demo") : QString());
    // A digest, so the token itself is not kept a second time.
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha256).toHex());
}

void HomeService::settingsChanged() {
    if (live_ && settingsSignature() == builtWith_) return;
    rebuild();
}

QString HomeService::formatState(const Device& device) { return HomeMatch::formatState(device); }

// --- observable assignments -------------------------------------------------------------------

void HomeService::setBackend(HomeBackend value) {
    if (backend_ == value) return;
    backend_ = value;
    emit changed();
}
void HomeService::setDevices(const QList<Device>& value) {
    if (devices_ == value) return;
    devices_ = value;
    emit changed();
}
void HomeService::setScenes(const QList<SceneOption>& value) {
    if (scenes_ == value) return;
    scenes_ = value;
    emit changed();
}
void HomeService::setPending(const QList<Proposal>& value) {
    if (pending_ == value) return;
    pending_ = value;
    emit changed();
}
void HomeService::setHubReason(const std::optional<QString>& value) {
    if (hubReason_ == value) return;
    hubReason_ = value;
    emit changed();
}
void HomeService::setAlexa(const std::optional<AlexaView>& value) {
    if (alexa_ == value) return;
    alexa_ = value;
    emit changed();
}
void HomeService::bump() {
    ++revision_;
    emit changed();
}

// --- the live backend -------------------------------------------------------------------------

std::pair<std::shared_ptr<HomeAdapter>, HomeBackend> HomeService::createAdapter() {
    const auto url = secret(urlKey);
    const auto token = secret(tokenKey);
    if (url && token && deps_.http) {
        HubSecurity security;
        if (const auto pin = secret(SecretKey::homeAssistantCertificate)) security.pin = HubAddress::parseFingerprint(*pin);
        security.plainConfirmed = HubAddress::plainConfirmed(secret(SecretKey::homeAssistantPlainHTTP));
        try {
            auto adapter = std::make_shared<HomeAssistantAdapter>(*url, *token, *deps_.http, deps_.socket, deps_.options,
                                                                  security, deps_.timers ? deps_.timers() : nullptr,
                                                                  deps_.now);
            return {adapter, HomeBackend::homeAssistant};
        } catch (const Plain&) {
            // An address or token the adapter refuses: as good as none.
        }
    }
    if (demoEnabled()) {
        // The demo home keeps its state in the store, so its devices stay as the user left them.
        std::optional<SimulatorSnapshot> saved;
        if (deps_.store) saved = deps_.store->decode<SimulatorSnapshot>(demoStateKey);
        VetraStore* store = deps_.store;
        auto simulator = std::make_shared<HomeSimulator>(std::nullopt, saved, deps_.now,
                                                         [store](const SimulatorSnapshot& s) {
                                                             if (store) store->encode(demoStateKey, s);
                                                         });
        return {simulator, HomeBackend::simulator};
    }
    return {std::make_shared<NotConnectedAdapter>(), HomeBackend::notConnected};
}

HomeService::Live& HomeService::ensure() {
    if (!live_) {
        builtWith_ = settingsSignature();
        auto [adapter, backend] = createAdapter();
        Live live;
        live.home = std::make_shared<SmartHome>(adapter, deps_.now);
        live.backend = backend;
        live.adapter = adapter;
        const QPointer<HomeService> self(this);
        live.sub = adapter->subscribe([self](const DeviceEvent& e) {
            if (self) self->event(e);
        });
        live_ = std::move(live);
        setBackend(backend);
        if (deps_.log) deps_.log(QStringLiteral("home: backend ") + rawValue(backend));
    }
    return *live_;
}

std::shared_ptr<HomeAssistantAdapter> HomeService::hub() const {
    return live_ ? std::dynamic_pointer_cast<HomeAssistantAdapter>(live_->adapter) : nullptr;
}

std::shared_ptr<SmartHome> HomeService::smartHome() { return ensure().home; }

void HomeService::event(const DeviceEvent& e) {
    switch (e.kind) {
    case DeviceEvent::Kind::stateChanged: {
        const Device& device = *e.device;
        QList<Device> next = devices_;
        const auto it = std::find_if(next.begin(), next.end(), [&](const Device& d) { return d.id == device.id; });
        if (it != next.end())
            *it = device;
        else
            next.append(device);
        setDevices(next);
        bump();
        if (onDevice) onDevice(device);
        if (device.kind == DeviceKind::media && alexa_ &&
            std::any_of(alexa_->devices.cbegin(), alexa_->devices.cend(), [&](const EchoDevice& echo) { return echo.id == device.id; }))
            pushAlexaSoon();
        break;
    }
    case DeviceEvent::Kind::disconnected:
        if (backend_ == HomeBackend::homeAssistant) setHubReason(e.reason.value_or(reconnecting));
        // A hub that refused the token lets nothing be read or changed: its devices go.
        if (e.reason == HomeAssistantAdapter::rejectedToken) setDevices({});
        bump();
        break;
    case DeviceEvent::Kind::connected:
        setHubReason(std::nullopt);
        bump();
        pushAlexaSoon();
        break;
    }
}

void HomeService::rebuild() {
    dropLive();
    setAlexa(std::nullopt);
    setHubReason(std::nullopt);
    setPending({});
    if (expiryTimer_) timers_->cancel(expiryTimer_);
    expiryTimer_ = 0;
    ensure();
    // In a later turn: rebuild returns first, and the old picture stays until the new one is in.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

QCoro::Task<void> HomeService::refresh() {
    const QPointer<HomeService> self(this);
    const std::shared_ptr<SmartHome> home = ensure().home;
    const std::shared_ptr<HomeAdapter> adapter = home->sharedAdapter();
    QList<Device> listed;
    std::optional<QString> failure;
    try {
        listed = co_await adapter->listDevices();
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    // A hub replaced meanwhile (new settings, the demo home) has nothing more to say: its
    // answer, or its closing, must not overwrite the new one's devices.
    const auto current = [&] { return self && live_ && live_->home == home; };
    if (!current()) co_return;
    if (failure) {
        setDevices({});
        if (backend_ == HomeBackend::homeAssistant) setHubReason(failure);
    } else {
        setDevices(listed);
    }
    const QList<SceneOption> scenes = co_await home->listScenes();
    if (!current()) co_return;
    setScenes(scenes);
    bump();
    if (backend_ == HomeBackend::homeAssistant) co_await alexaView();
}

void HomeService::wake() {
    const auto hubAdapter = hub();
    if (hubAdapter && !hubAdapter->closed()) hubAdapter->reconnectNow();
}

QCoro::Task<AlexaView> HomeService::alexaView() {
    const QPointer<HomeService> self(this);
    ensure();
    const double checkedAt = now();
    AlexaView view;
    view.checkedAt = checkedAt;
    const std::shared_ptr<HomeAssistantAdapter> hubAdapter = hub();
    if (backend_ != HomeBackend::homeAssistant || !hubAdapter) {
        view.state = AlexaState::noHub;
        view.message = Alexa::noHubSentence;
    } else {
        view.hubUrl = hubUrl();
        std::optional<AlexaInput> input;
        QString failure;
        try {
            input = co_await hubAdapter->alexaSource();
        } catch (...) {
            failure = describeError(std::current_exception());
        }
        if (input) {
            const Alexa::Derived d = Alexa::derive(*input);
            view.integration = d.integration;
            view.devices = d.devices;
            view.routines = d.routines;
            view.routinesByName = std::any_of(d.devices.cbegin(), d.devices.cend(), [](const EchoDevice& e) {
                return e.via == AlexaIntegration::alexaMedia;
            });
            view.state = d.devices.isEmpty() ? AlexaState::notFound : AlexaState::ready;
            view.message = Alexa::message(view.state, d.devices.size(), d.integration, std::nullopt);
        } else {
            view.state = AlexaState::hubOffline;
            view.message = Alexa::message(AlexaState::hubOffline, 0, std::nullopt, failure);
        }
    }
    if (!self) co_return view;
    setAlexa(view);
    bump();
    co_return view;
}

void HomeService::pushAlexaSoon() {
    // Coalesced: one refresh waits at a time, for any number of requests within its wait.
    if (alexaPush_) return;
    alexaPush_ = timers_->after(0.25, [this] {
        alexaPush_ = 0;
        pushAlexa();
    });
}

QCoro::Task<void> HomeService::pushAlexa() { co_await alexaView(); }

QCoro::Task<void> HomeService::setDemoEnabled(bool on) {
    if (deps_.store) deps_.store->write(JSONObject{{demoKey, on}});
    rebuild();
    co_await refresh();
}

void HomeService::stageForRender(const QStringList& asks, const std::optional<AlexaView>& alexa,
                                 const QList<Device>& devices) {
    setBackend(HomeBackend::simulator);
    setDevices(devices);
    QList<SceneOption> scenes;
    for (const HomeMatch::SceneTemplate& t : HomeMatch::scenes())
        scenes.append({t.id, t.name, int(t.steps.size()), SceneOption::Source::builtIn});
    setScenes(scenes);
    QList<Proposal> staged;
    for (qsizetype i = 0; i < asks.size(); ++i) {
        Proposal p;
        p.proposalId = QStringLiteral("render-") + QString::number(i);
        p.description = asks[i];
        p.risk = HomeRisk::medium;
        p.createdAt = now();
        staged.append(p);
    }
    setPending(staged);
    setAlexa(alexa);
    setHubReason(std::nullopt);
    bump();
}

// --- proposals --------------------------------------------------------------------------------

Proposal HomeService::hold(const Proposal& proposal) {
    pending_.append(proposal);
    emit changed();
    bump();
    armExpiry();
    emit pendingGrew(proposal);
    return proposal;
}

void HomeService::armExpiry() {
    if (expiryTimer_) timers_->cancel(expiryTimer_);
    expiryTimer_ = 0;
    if (!live_) return;
    const auto due = live_->home->nextExpiry();
    if (!due) return;
    expiryTimer_ = timers_->after(std::max(0.0, *due - now()) / 1000 + 0.001, [this] {
        expiryTimer_ = 0;
        expire();
    });
}

void HomeService::expire() {
    if (!live_) return;
    const QStringList gone = live_->home->prune();
    if (!gone.isEmpty()) {
        QList<Proposal> left;
        for (const Proposal& p : pending_)
            if (!gone.contains(p.proposalId)) left.append(p);
        setPending(left);
        bump();
        if (deps_.log) deps_.log(QStringLiteral("home: %1 proposals expired").arg(gone.size()));
    }
    armExpiry();
}

QCoro::Task<Proposal> HomeService::proposeCommand(QString deviceId, CommandAction action, std::optional<JSONObject> params) {
    const std::shared_ptr<SmartHome> home = smartHome();
    const Command command{deviceId, action, params};
    const Proposal proposal = co_await home->run(command);
    co_return hold(proposal);
}

QCoro::Task<Proposal> HomeService::proposeScene(QString name) {
    const std::shared_ptr<SmartHome> home = smartHome();
    const Proposal proposal = co_await home->proposeScene(name);
    co_return hold(proposal);
}

QCoro::Task<Proposal> HomeService::proposeAlexa(JSONObject args) {
    std::optional<AlexaView> view = alexa_;
    if (!view) view = co_await alexaView();
    if (view->state != AlexaState::ready) throw Plain(view->message);
    const AlexaAction action = Alexa::check(args, *view);
    const QString description = Alexa::describe(action, *view);
    const ServiceCall call = Alexa::serviceCall(action, *view);
    std::optional<QString> device;
    if (action.kind != AlexaAction::Kind::routine) device = action.deviceId;
    const std::shared_ptr<SmartHome> home = smartHome();
    co_return hold(home->proposeRaw(description, call, device));
}

QCoro::Task<HomeService::Outcome> HomeService::approve(QString id) {
    const QPointer<HomeService> self(this);
    const bool known = std::any_of(pending_.cbegin(), pending_.cend(), [&](const Proposal& p) { return p.proposalId == id; });
    if (!known) co_return Outcome{false, {}, noSuchProposal};
    const std::shared_ptr<SmartHome> home = smartHome();
    QList<Device> changed;
    std::optional<QString> failure;
    try {
        changed = co_await home->approve(id);
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (!self) co_return Outcome{!failure, failure ? QList<Device>{} : changed, failure};
    QList<Proposal> left;
    for (const Proposal& p : pending_)
        if (p.proposalId != id) left.append(p);
    setPending(left);
    if (failure) {
        bump();
        if (deps_.log) deps_.log(QStringLiteral("home: approval failed: ") + *failure);
        co_return Outcome{false, {}, failure};
    }
    QList<Device> next = devices_;
    for (const Device& d : changed) {
        const auto it = std::find_if(next.begin(), next.end(), [&](const Device& x) { return x.id == d.id; });
        if (it != next.end()) *it = d;
    }
    setDevices(next);
    for (const Device& d : changed)
        if (onDevice) onDevice(d);
    bump();
    co_return Outcome{true, changed, std::nullopt};
}

bool HomeService::deny(QString id) {
    const bool had = std::any_of(pending_.cbegin(), pending_.cend(), [&](const Proposal& p) { return p.proposalId == id; });
    QList<Proposal> left;
    for (const Proposal& p : pending_)
        if (p.proposalId != id) left.append(p);
    setPending(left);
    smartHome()->reject(id);
    bump();
    return had;
}

} // namespace vetra
