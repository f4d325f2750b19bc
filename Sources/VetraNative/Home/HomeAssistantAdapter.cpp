#include "VetraNative/Home/HomeAssistantAdapter.h"

#include "VetraCore/Home/HubAddress.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/NextSignal.h"
#include "VetraCore/Support/Plain.h"
#include "VetraNative/Support/NetworkHTTP.h"

#include <QPointer>
#include <QTimer>

#include <cmath>
#include <limits>
#include <qcoro/qcorotask.h>

namespace vetra {

const QString HomeAssistantErrors::selfSignedCert = QStringLiteral(
    "Home Assistant's certificate could not be verified (it looks self-signed). If this is your own hub on your "
    "local network, pin its certificate: press Test on the Home Assistant row of Setup, check the SHA-256 "
    "fingerprint it shows against your hub's, and paste it into Certificate SHA-256. Or add the hub's certificate "
    "to this computer's trust store.");
const QString HomeAssistantErrors::pinMismatch = QStringLiteral(
    "Home Assistant's certificate is not the one pinned in Setup. If you gave the hub a new certificate, press Test "
    "on the Home Assistant row of Setup to see its fingerprint, and pin that one.");

bool HomeAssistantErrors::isCertificateError(const HTTPTransportError& error) {
    if (const auto& code = error.code(); code && !code->isEmpty()) {
        bool ok = false;
        const int n = code->toInt(&ok);
        if (ok) return n == int(TransportError::sslHandshakeFailed);
    }
    const QString text = error.message();
    for (const char* marker : {"DEPTH_ZERO_SELF_SIGNED_CERT", "SELF_SIGNED_CERT_IN_CHAIN", "UNABLE_TO_VERIFY_LEAF_SIGNATURE",
                               "UNABLE_TO_GET_ISSUER_CERT", "UNABLE_TO_GET_ISSUER_CERT_LOCALLY", "CERT_HAS_EXPIRED",
                               "ERR_TLS_CERT_ALTNAME_INVALID"})
        if (text.contains(QLatin1String(marker))) return true;
    return false;
}

bool HomeAssistantErrors::isCertificateError(const HASocketError& error) { return error.certificate; }

namespace {

QString compact(const JSONValue& value) { return QString::fromUtf8(value.write().value_or(QByteArrayLiteral("null"))); }

JSONObject obj(std::initializer_list<std::pair<QString, JSONValue>> list) {
    JSONObject o;
    for (const auto& [k, v] : list)
        o.insert(k, v);
    return o;
}

QStringList sortedNames(const JSONValue& value) {
    QStringList names = value.kind() == JSONValue::Kind::Object ? value.members().keys() : QStringList();
    std::sort(names.begin(), names.end()); // plain character order, not the locale's
    return names;
}

} // namespace

HomeAssistantAdapter::HomeAssistantAdapter(const QString& baseUrl, QString token, HTTPClient& http, SocketFactory socket,
                                           Options options, Security security, std::unique_ptr<NotchTimers> timers,
                                           NowFn now)
    : baseUrl_(HubAddress::normalized(baseUrl)), token_(std::move(token)), http_(http), makeSocket_(std::move(socket)),
      opts_(options), security_(std::move(security)), timers_(std::move(timers)), now_(std::move(now)),
      reconnectDelay_(options.initialDelayMs) {
    if (baseUrl_.isEmpty()) throw Plain(QStringLiteral("HomeAssistantAdapter: missing baseUrl (or HOME_ASSISTANT_URL env var)"));
    if (token_.isEmpty()) throw Plain(QStringLiteral("HomeAssistantAdapter: missing token (or HOME_ASSISTANT_TOKEN env var)"));
    if (!makeSocket_) {
        const auto pin = security_.pin;
        makeSocket_ = [pin](const QUrl& url) { return WebSocketHASocket::make(url, pin); };
    }
    if (!timers_) timers_ = std::make_unique<QtNotchTimers>();
    if (!now_) now_ = [] { return Clock::now(); };
    refusal_ = HubAddress::plainRefusal(baseUrl_, security_.plainConfirmed);
}

HomeAssistantAdapter::~HomeAssistantAdapter() {
    close();
    const auto waiters = std::exchange(cacheWaiters_, {});
    for (const auto& w : waiters)
        w->finish({}, std::nullopt);
}

// --- connection ---------------------------------------------------------------------------------

void HomeAssistantAdapter::start() {
    if (started_ || closed_) return;
    started_ = true;
    connect();
}

void HomeAssistantAdapter::connect() {
    if (closed_ || authFailed_) return;
    // What fails before any socket exists is told in a later turn, like every other answer to a
    // subscription, so the subscriber has its token first.
    if (refusal_) {
        // The token would cross the network in clear: no socket is opened and nothing retries.
        lastError_ = refusal_;
        QTimer::singleShot(0, guard_.get(), [this] { tell(DeviceEvent::disconnected(refusal_)); });
        return;
    }
    const QUrl url(HubAddress::socketAddress(baseUrl_), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("ws") && scheme != QLatin1String("wss"))) {
        lastError_ = QStringLiteral("Bad Home Assistant address: ") + baseUrl_;
        QTimer::singleShot(0, guard_.get(), [this] { socketDown(QStringLiteral("error")); });
        return;
    }
    ws_ = makeSocket_(url);
    const std::weak_ptr<HomeAssistantAdapter> weak = weak_from_this();
    const std::weak_ptr<HASocket> socket = ws_;
    ws_->onMessage = [weak, socket](const QString& text) {
        const auto self = weak.lock();
        const auto s = socket.lock();
        if (!self || !s || self->ws_ != s) return; // an older socket
        self->onMessage(text);
    };
    ws_->onClose = [weak, socket](const std::optional<HASocketError>& error) {
        const auto self = weak.lock();
        const auto s = socket.lock();
        if (!self || !s || self->ws_ != s) return;
        QString reason = QStringLiteral("closed");
        if (error) {
            if (HomeAssistantErrors::isCertificateError(*error))
                self->lastError_ = self->security_.pin ? HomeAssistantErrors::pinMismatch : HomeAssistantErrors::selfSignedCert;
            else
                self->lastError_ = error->message;
            reason = QStringLiteral("error");
        }
        self->ws_.reset();
        self->socketDown(reason);
    };
}

bool HomeAssistantAdapter::socketUp() const { return cacheReady_ && ws_ && ws_->isOpen(); }

void HomeAssistantAdapter::onMessage(const QString& text) {
    const auto parsed = JSONValue::parse(text);
    if (!parsed || parsed->kind() != JSONValue::Kind::Object) return;
    const JSONObject& m = parsed->members();
    const auto type = m.value(QStringLiteral("type")).string();
    if (!type) return;
    if (*type == QLatin1String("auth_required")) {
        if (ws_) ws_->send(compact(obj({{QStringLiteral("type"), "auth"}, {QStringLiteral("access_token"), token_}})));
    } else if (*type == QLatin1String("auth_invalid")) {
        authFailed_ = true;
        lastError_ = rejectedToken;
        // What the hub told under the old token is no longer the user's to read.
        cache_.clear();
        cacheOrder_.clear();
        tell(DeviceEvent::disconnected(rejectedToken));
        dropSocket();
    } else if (*type == QLatin1String("auth_ok")) {
        // The back-off starts afresh only once this connection has lasted (socketDown).
        signedInAt_ = now_();
        lastError_.reset();
        afterAuth();
    } else if (*type == QLatin1String("result")) {
        const auto n = m.value(QStringLiteral("id")).number();
        if (!n || !std::isfinite(*n)) return;
        const double whole = std::trunc(*n);
        if (whole < double(std::numeric_limits<qint64>::min()) || whole >= double(std::numeric_limits<qint64>::max()))
            return;
        const qint64 id = qint64(whole);
        const std::shared_ptr<HAWait> wait = pending_.take(id);
        if (!wait) return; // timed out or rejected already
        if (m.value(QStringLiteral("success")) == JSONValue(true)) {
            wait->finish(m.contains(QStringLiteral("result")) ? m.value(QStringLiteral("result")) : JSONValue(),
                         std::nullopt);
        } else {
            const auto message = m.value(QStringLiteral("error")).member(QStringLiteral("message"));
            const auto text = message ? message->string() : std::nullopt;
            wait->finish({}, text.value_or(QStringLiteral("command ") + QString::number(id) + QStringLiteral(" failed")));
        }
    } else if (*type == QLatin1String("event")) {
        const JSONValue event = m.value(QStringLiteral("event"));
        if (event.member(QStringLiteral("event_type")) != JSONValue("state_changed")) return;
        const auto data = event.member(QStringLiteral("data"));
        if (data && data->kind() == JSONValue::Kind::Object) stateChanged(data->members());
    }
}

QCoro::Task<void> HomeAssistantAdapter::afterAuth() {
    const auto keep = shared_from_this();
    // The connection that signed in: when it ends meanwhile, it is not told as connected.
    const std::shared_ptr<HASocket> socket = ws_;
    try {
        // Arguments of an awaited call are named first: g++ 12 destroys a temporary one twice.
        const JSONObject getStates = obj({{QStringLiteral("type"), "get_states"}});
        const JSONValue states = co_await sendCommand(getStates);
        if (states.kind() == JSONValue::Kind::Array) {
            cache_.clear();
            cacheOrder_.clear();
            for (const JSONValue& item : states.items())
                if (const auto s = HubState::fromJSON(item)) setCached(*s);
        }
    } catch (...) {
        // The cache stays as it was; readers go to REST when it is empty.
    }
    markCacheReady();
    if (closed_) co_return;
    try {
        const JSONObject subscribeEvents =
            obj({{QStringLiteral("type"), "subscribe_events"}, {QStringLiteral("event_type"), "state_changed"}});
        co_await sendCommand(subscribeEvents);
    } catch (...) {
    }
    if (closed_) co_return;
    if (opts_.resolveAreas) co_await refreshAreaMap();
    if (closed_ || ws_ != socket) co_return;
    tell(DeviceEvent::connected());
}

QCoro::Task<JSONValue> HomeAssistantAdapter::sendCommand(JSONObject payload) {
    const auto keep = shared_from_this();
    const qint64 id = nextMessageId_++;
    payload.insert(QStringLiteral("id"), id);
    const QString type = payload.value(QStringLiteral("type")).string().value_or(QString());
    const auto wait = std::make_shared<HAWait>();
    pending_.insert(id, wait);
    const int timer = timers_->after(opts_.registryTimeoutMs / 1000, [this, id, type] {
        if (const std::shared_ptr<HAWait> w = pending_.take(id))
            w->finish({}, QStringLiteral("Home Assistant command \"") + type + QStringLiteral("\" timed out"));
    });
    if (ws_) ws_->send(compact(payload));
    if (!wait->done) co_await nextSignal(wait.get(), &HAWait::finished);
    timers_->cancel(timer);
    if (wait->error) throw Plain(*wait->error);
    co_return wait->value;
}

void HomeAssistantAdapter::rejectAllPending(const QString& sentence) {
    const auto all = std::exchange(pending_, {});
    for (const auto& w : all)
        w->finish({}, sentence);
}

void HomeAssistantAdapter::markCacheReady() {
    cacheReady_ = true;
    const auto waiters = std::exchange(cacheWaiters_, {});
    for (const auto& w : waiters)
        w->finish({}, std::nullopt);
}

QCoro::Task<void> HomeAssistantAdapter::waitForCache() {
    const auto keep = shared_from_this();
    const quint64 id = nextWaiter_++;
    const auto wait = std::make_shared<HAWait>();
    cacheWaiters_.insert(id, wait);
    const int timer = timers_->after(opts_.cacheReadyTimeoutMs / 1000, [this, id] {
        if (const std::shared_ptr<HAWait> w = cacheWaiters_.take(id)) w->finish({}, std::nullopt);
    });
    if (!wait->done) co_await nextSignal(wait.get(), &HAWait::finished);
    timers_->cancel(timer);
}

void HomeAssistantAdapter::socketDown(const QString& reason) {
    rejectAllPending(QStringLiteral("Home Assistant websocket ") + reason);
    const QString said = lastError_.value_or(reason);
    const bool certificate =
        lastError_ == HomeAssistantErrors::selfSignedCert || lastError_ == HomeAssistantErrors::pinMismatch;
    tell(DeviceEvent::disconnected(said));
    const std::optional<double> signedIn = std::exchange(signedInAt_, std::nullopt);
    if (closed_ || authFailed_) return;
    if (signedIn && now_() - *signedIn >= opts_.steadyMs) reconnectDelay_ = opts_.initialDelayMs;
    if (certificate) reconnectDelay_ = opts_.maxDelayMs;
    if (reconnectTimer_) timers_->cancel(reconnectTimer_);
    reconnectTimer_ = timers_->after(reconnectDelay_ / 1000, [this] {
        reconnectTimer_ = 0;
        connect();
    });
    reconnectDelay_ = std::min(reconnectDelay_ * opts_.multiplier, opts_.maxDelayMs);
}

void HomeAssistantAdapter::dropSocket() {
    if (!ws_) return;
    const std::shared_ptr<HASocket> socket = std::exchange(ws_, {});
    socket->onMessage = {};
    socket->onClose = {};
    socket->close();
    rejectAllPending(QStringLiteral("Home Assistant websocket closed"));
}

void HomeAssistantAdapter::close() {
    closed_ = true;
    if (reconnectTimer_) timers_->cancel(reconnectTimer_);
    reconnectTimer_ = 0;
    dropSocket();
    rejectAllPending(QStringLiteral("Home Assistant websocket closed"));
    // A read waiting for the first states holds the adapter; it ends now, not at its time-out,
    // which a closed adapter's timers may never reach.
    const auto waiters = std::exchange(cacheWaiters_, {});
    for (const auto& w : waiters)
        w->finish({}, std::nullopt);
}

void HomeAssistantAdapter::reconnectNow() {
    if (closed_) return;
    authFailed_ = false;
    reconnectDelay_ = opts_.initialDelayMs;
    signedInAt_.reset();
    if (reconnectTimer_) timers_->cancel(reconnectTimer_);
    reconnectTimer_ = 0;
    dropSocket();
    started_ = true;
    connect();
}

HomeSubscription HomeAssistantAdapter::subscribe(Handler handler) {
    start();
    const quint64 id = nextListener_++;
    listeners_.insert(id, std::move(handler));
    const QPointer<QObject> guard = guard_.get();
    return HomeSubscription([this, guard, id] {
        if (!guard) return;
        QTimer::singleShot(0, guard.data(), [this, id] { listeners_.remove(id); });
    });
}

void HomeAssistantAdapter::tell(const DeviceEvent& event) {
    const auto copy = listeners_;
    for (const Handler& h : copy)
        h(event);
}

// --- state cache --------------------------------------------------------------------------------

void HomeAssistantAdapter::setCached(const HubState& state) {
    if (!cache_.contains(state.entityId)) cacheOrder_.append(state.entityId);
    cache_.insert(state.entityId, state);
}

void HomeAssistantAdapter::stateChanged(const JSONObject& data) {
    const auto entity = data.value(QStringLiteral("entity_id")).string();
    const auto raw = data.constFind(QStringLiteral("new_state"));
    const std::optional<HubState> next = raw == data.constEnd() ? std::nullopt : HubState::fromJSON(*raw);
    if (!next) {
        if (!entity) return;
        cache_.remove(*entity); // the entity went away
        cacheOrder_.removeAll(*entity);
        return;
    }
    setCached(*next);
    if (kindOf(Alexa::domain(entity.value_or(next->entityId)))) tell(DeviceEvent::stateChanged(toDevice(*next)));
}

// --- devices ------------------------------------------------------------------------------------

std::optional<DeviceKind> HomeAssistantAdapter::kindOf(const QString& domain) {
    static const QHash<QString, DeviceKind> kinds{{QStringLiteral("switch"), DeviceKind::switch_},
                                                  {QStringLiteral("light"), DeviceKind::light},
                                                  {QStringLiteral("climate"), DeviceKind::climate},
                                                  {QStringLiteral("sensor"), DeviceKind::sensor},
                                                  {QStringLiteral("cover"), DeviceKind::cover},
                                                  {QStringLiteral("media_player"), DeviceKind::media},
                                                  {QStringLiteral("fan"), DeviceKind::fan}};
    const auto it = kinds.constFind(domain);
    if (it == kinds.constEnd()) return std::nullopt;
    return *it;
}

Device HomeAssistantAdapter::toDevice(const HubState& state) const {
    Device d;
    d.id = state.entityId;
    const auto friendly = state.attributes.value(QStringLiteral("friendly_name")).string();
    d.name = friendly ? *friendly : Alexa::humanize(state.entityId);
    const auto room = areaByEntity_.constFind(state.entityId);
    if (room != areaByEntity_.constEnd()) {
        d.room = *room;
    } else {
        const QString first = d.name.section(u' ', 0, 0);
        d.room = first.isEmpty() ? QStringLiteral("Home") : first;
    }
    d.kind = kindOf(Alexa::domain(state.entityId)).value_or(DeviceKind::sensor);
    d.state = state.state;
    d.attributes = state.attributes;
    return d;
}

ServiceCall HomeAssistantAdapter::serviceCall(const Device& device, const Command& command) {
    using A = CommandAction;
    const QString domain = Alexa::domain(device.id);
    const auto need = [&](const char* required) {
        if (domain != QLatin1String(required))
            throw Plain(u'"' + rawValue(command.action) + QStringLiteral("\" is not supported for the ") + domain +
                        QStringLiteral(" domain"));
    };
    const auto param = [&](const char* key) -> std::optional<JSONValue> {
        if (!command.params) return std::nullopt;
        const auto it = command.params->constFind(QString::fromLatin1(key));
        if (it == command.params->constEnd()) return std::nullopt;
        return *it;
    };
    JSONObject data{{QStringLiteral("entity_id"), device.id}};
    switch (command.action) {
    case A::turnOn: return {QStringLiteral("homeassistant"), QStringLiteral("turn_on"), data};
    case A::turnOff: return {QStringLiteral("homeassistant"), QStringLiteral("turn_off"), data};
    case A::setTemperature:
        need("climate");
        if (const auto t = param("temperature")) data.insert(QStringLiteral("temperature"), *t);
        return {QStringLiteral("climate"), QStringLiteral("set_temperature"), data};
    case A::setBrightness:
        need("light");
        if (const auto b = param("brightness")) data.insert(QStringLiteral("brightness_pct"), *b);
        return {QStringLiteral("light"), QStringLiteral("turn_on"), data};
    case A::setSpeed: {
        need("fan");
        const auto speed = param("speed");
        const QString word = speed ? speed->string().value_or(QString()) : QString();
        data.insert(QStringLiteral("percentage"), word == QLatin1String("low") ? 33 : word == QLatin1String("high") ? 100 : 66);
        return {QStringLiteral("fan"), QStringLiteral("turn_on"), data};
    }
    case A::open: need("cover"); return {QStringLiteral("cover"), QStringLiteral("open_cover"), data};
    case A::close: need("cover"); return {QStringLiteral("cover"), QStringLiteral("close_cover"), data};
    }
    throw Plain(QStringLiteral("Unknown device: ") + device.id);
}

QCoro::Task<QList<HubState>> HomeAssistantAdapter::currentStates() {
    const auto keep = shared_from_this();
    if (refusal_) throw Plain(*refusal_);
    const QString closedSentence = QStringLiteral("Home Assistant websocket closed");
    if (closed_) throw Plain(closedSentence);
    start();
    if (!cacheReady_) co_await waitForCache();
    if (closed_) throw Plain(closedSentence);
    if (!cache_.isEmpty()) {
        QList<HubState> out;
        out.reserve(cacheOrder_.size());
        for (const QString& id : cacheOrder_)
            out.append(cache_.value(id));
        co_return out;
    }
    co_return co_await restAllStates();
}

QCoro::Task<QList<Device>> HomeAssistantAdapter::listDevices() {
    const auto keep = shared_from_this();
    const QList<HubState> states = co_await currentStates();
    QList<Device> out;
    for (const HubState& s : states)
        if (kindOf(Alexa::domain(s.entityId))) out.append(toDevice(s));
    co_return out;
}

QCoro::Task<std::optional<Device>> HomeAssistantAdapter::getState(QString id) {
    const auto keep = shared_from_this();
    if (!kindOf(Alexa::domain(id))) co_return std::nullopt;
    const QList<HubState> states = co_await currentStates();
    // (A co_return inside a range-for miscompiles with g++ 12: the match is taken out first.)
    const auto found = std::find_if(states.cbegin(), states.cend(), [&](const HubState& s) { return s.entityId == id; });
    std::optional<Device> device;
    if (found != states.cend()) device = toDevice(*found);
    co_return device;
}

QCoro::Task<std::optional<QList<SceneSummary>>> HomeAssistantAdapter::listScenes() {
    const auto keep = shared_from_this();
    const QList<HubState> states = co_await currentStates();
    QList<SceneSummary> out;
    for (const HubState& s : states) {
        const QString domain = Alexa::domain(s.entityId);
        if (domain != QLatin1String("scene") && domain != QLatin1String("script")) continue;
        const auto friendly = s.attributes.value(QStringLiteral("friendly_name")).string();
        out.append({s.entityId, friendly ? *friendly : Alexa::humanize(s.entityId),
                    domain == QLatin1String("script") ? SceneSummary::Kind::script : SceneSummary::Kind::scene});
    }
    co_return out;
}

QCoro::Task<void> HomeAssistantAdapter::activateScene(QString id) {
    const auto keep = shared_from_this();
    const QString domain = Alexa::domain(id);
    if (domain != QLatin1String("scene") && domain != QLatin1String("script"))
        throw Plain(QStringLiteral("Not a scene or script: ") + id);
    const ServiceCall call{domain, QStringLiteral("turn_on"), {{QStringLiteral("entity_id"), id}}};
    co_await callService(call);
}

QCoro::Task<void> HomeAssistantAdapter::callService(ServiceCall call) {
    const auto keep = shared_from_this();
    if (socketUp()) {
        const JSONObject payload = obj({{QStringLiteral("type"), "call_service"},
                                        {QStringLiteral("domain"), call.domain},
                                        {QStringLiteral("service"), call.service},
                                        {QStringLiteral("service_data"), call.data}});
        co_await sendCommand(payload);
        co_return;
    }
    const QString path = QStringLiteral("/api/services/") + call.domain + u'/' + call.service;
    co_await restPost(path, call.data);
}

QCoro::Task<void> HomeAssistantAdapter::callRaw(ServiceCall call) {
    const auto keep = shared_from_this();
    co_await callService(call);
}

QCoro::Task<Device> HomeAssistantAdapter::execute(Command command) {
    const auto keep = shared_from_this();
    const std::optional<Device> device = co_await getState(command.deviceId);
    if (!device) throw Plain(QStringLiteral("Unknown device: ") + command.deviceId);
    const ServiceCall call = serviceCall(*device, command);
    co_await callService(call);
    const QString path =
        QStringLiteral("/api/states/") + QString::fromLatin1(QUrl::toPercentEncoding(command.deviceId, "!*'()"));
    const std::optional<JSONValue> answer = co_await restGet(path);
    const std::optional<HubState> state = answer ? HubState::fromJSON(*answer) : std::nullopt;
    if (!state) throw Plain(QStringLiteral("Device disappeared after command: ") + command.deviceId);
    setCached(*state);
    co_return toDevice(*state);
}

// --- REST ---------------------------------------------------------------------------------------

HTTPRequest HomeAssistantAdapter::request(const QString& method, const QString& path) const {
    HTTPRequest r{method, baseUrl_ + path, {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token_}},
                  std::nullopt, 15};
    r.pinnedCertificate = security_.pin;
    return r;
}

void HomeAssistantAdapter::throwTransport(const std::exception_ptr& error) {
    QString sentence;
    try {
        std::rethrow_exception(error);
    } catch (const HTTPTransportError& e) {
        sentence = HomeAssistantErrors::isCertificateError(e)
                       ? (security_.pin ? HomeAssistantErrors::pinMismatch : HomeAssistantErrors::selfSignedCert)
                       : e.message();
    } catch (const std::exception& e) {
        sentence = QString::fromUtf8(e.what());
    }
    lastError_ = sentence;
    throw Plain(sentence);
}

QCoro::Task<std::optional<JSONValue>> HomeAssistantAdapter::restGet(QString path) {
    const auto keep = shared_from_this();
    if (refusal_) throw Plain(*refusal_);
    HTTPResponse response;
    std::exception_ptr failed;
    try {
        const HTTPRequest get = request(QStringLiteral("GET"), path);
        response = co_await http_.send(get);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) throwTransport(failed);
    if (response.status == 401) throw Plain(QStringLiteral("Home Assistant rejected that token (401 Unauthorized)."));
    if (response.status == 404) co_return std::nullopt;
    if (!response.ok())
        throw Plain(QStringLiteral("Home Assistant GET ") + path + QStringLiteral(" failed: ") +
                    QString::number(response.status) + u' ' + statusPhrase(response.status));
    // A sign-in page in front of the hub, broken bytes or nesting past the parser: the hub's
    // own answers are JSON, so anything else is said, not read as "no devices".
    auto json = response.json();
    if (!json) throw Plain(unreadable(path));
    co_return json;
}

QString HomeAssistantAdapter::unreadable(const QString& path) {
    return QStringLiteral("Home Assistant GET ") + path + QStringLiteral(" failed: the answer could not be read.");
}

QCoro::Task<void> HomeAssistantAdapter::restPost(QString path, JSONObject body) {
    const auto keep = shared_from_this();
    if (refusal_) throw Plain(*refusal_);
    HTTPRequest r = request(QStringLiteral("POST"), path);
    r.headers.insert(QStringLiteral("content-type"), QStringLiteral("application/json"));
    if (const auto bytes = JSONValue(body).write()) r.body = *bytes;
    HTTPResponse response;
    std::exception_ptr failed;
    try {
        response = co_await http_.send(r);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) throwTransport(failed);
    if (response.status == 401) throw Plain(QStringLiteral("Home Assistant rejected that token (401 Unauthorized)."));
    if (!response.ok())
        throw Plain(QStringLiteral("Home Assistant POST ") + path + QStringLiteral(" failed: ") +
                    QString::number(response.status) + u' ' + statusPhrase(response.status));
}

QCoro::Task<QList<HubState>> HomeAssistantAdapter::restAllStates() {
    const auto keep = shared_from_this();
    const QString path = QStringLiteral("/api/states");
    const std::optional<JSONValue> answer = co_await restGet(path);
    QList<HubState> out;
    if (answer && answer->kind() != JSONValue::Kind::Array) throw Plain(unreadable(path));
    if (answer)
        for (const JSONValue& item : answer->items())
            if (const auto s = HubState::fromJSON(item)) out.append(*s);
    co_return out;
}

QString HomeAssistantAdapter::statusPhrase(int status) {
    static const QHash<int, QString> phrases{
        {400, QStringLiteral("Bad Request")},           {401, QStringLiteral("Unauthorized")},
        {402, QStringLiteral("Payment Required")},      {403, QStringLiteral("Forbidden")},
        {404, QStringLiteral("Not Found")},             {405, QStringLiteral("Method Not Allowed")},
        {406, QStringLiteral("Not Acceptable")},        {408, QStringLiteral("Request Timeout")},
        {409, QStringLiteral("Conflict")},              {410, QStringLiteral("Gone")},
        {413, QStringLiteral("Payload Too Large")},     {415, QStringLiteral("Unsupported Media Type")},
        {422, QStringLiteral("Unprocessable Entity")},  {429, QStringLiteral("Too Many Requests")},
        {500, QStringLiteral("Internal Server Error")}, {501, QStringLiteral("Not Implemented")},
        {502, QStringLiteral("Bad Gateway")},           {503, QStringLiteral("Service Unavailable")},
        {504, QStringLiteral("Gateway Timeout")},       {505, QStringLiteral("Http Version Not Supported")},
    };
    if (const auto it = phrases.constFind(status); it != phrases.constEnd()) return *it;
    if (status >= 500) return QStringLiteral("Server Error");
    if (status >= 400) return QStringLiteral("Client Error");
    if (status >= 300) return QStringLiteral("Redirected");
    return QStringLiteral("Success");
}

// --- registries, services, Alexa ----------------------------------------------------------------

QCoro::Task<void> HomeAssistantAdapter::refreshAreaMap() {
    const auto keep = shared_from_this();
    // All three in flight at once; their answers are matched by id.
    QCoro::Task<JSONValue> entityTask = sendCommand(obj({{QStringLiteral("type"), "config/entity_registry/list"}}));
    QCoro::Task<JSONValue> deviceTask = sendCommand(obj({{QStringLiteral("type"), "config/device_registry/list"}}));
    QCoro::Task<JSONValue> areaTask = sendCommand(obj({{QStringLiteral("type"), "config/area_registry/list"}}));
    bool failed = false;
    JSONValue entities, devices, areas;
    try {
        entities = co_await entityTask;
    } catch (...) {
        failed = true;
    }
    try {
        devices = co_await deviceTask;
    } catch (...) {
        failed = true;
    }
    try {
        areas = co_await areaTask;
    } catch (...) {
        failed = true;
    }
    if (failed) co_return; // rooms and rows stay as they were
    QMap<QString, QString> areaNames;
    for (const JSONValue& a : areas.items()) {
        const auto id = a.member(QStringLiteral("area_id")).value_or(JSONValue()).string();
        const auto name = a.member(QStringLiteral("name")).value_or(JSONValue()).string();
        if (id && name) areaNames.insert(*id, *name);
    }
    QMap<QString, QString> deviceAreas;
    for (const JSONValue& d : devices.items()) {
        const auto id = d.member(QStringLiteral("id")).value_or(JSONValue()).string();
        const auto area = d.member(QStringLiteral("area_id")).value_or(JSONValue()).string();
        if (id && area) deviceAreas.insert(*id, *area);
    }
    QList<HubRegistryRow> rows;
    for (const JSONValue& e : entities.items())
        if (const auto r = HubRegistryRow::fromJSON(e)) rows.append(*r);
    QMap<QString, QString> rooms;
    for (const HubRegistryRow& r : rows) {
        std::optional<QString> area = r.areaId;
        if (!area && r.deviceId && deviceAreas.contains(*r.deviceId)) area = deviceAreas.value(*r.deviceId);
        if (area && areaNames.contains(*area)) rooms.insert(r.entityId, areaNames.value(*area));
    }
    areaByEntity_ = rooms;
    registryRows_ = rows;
}

QCoro::Task<QMap<QString, QStringList>> HomeAssistantAdapter::serviceNames() {
    const auto keep = shared_from_this();
    // (A copy: QCoro moves from a non-const lvalue given to co_return.)
    if (services_ && now_() - services_->first < 60'000) co_return QMap<QString, QStringList>(services_->second);
    QMap<QString, QStringList> out;
    if (socketUp()) {
        try {
            const JSONObject getServices = obj({{QStringLiteral("type"), "get_services"}});
            const JSONValue result = co_await sendCommand(getServices);
            for (auto it = result.members().cbegin(); it != result.members().cend(); ++it)
                out.insert(it.key(), sortedNames(it.value()));
        } catch (...) {
            out.clear();
        }
    } else {
        try {
            const QString path = QStringLiteral("/api/services");
            const std::optional<JSONValue> answer = co_await restGet(path);
            if (answer)
                for (const JSONValue& item : answer->items()) {
                    const auto domain = item.member(QStringLiteral("domain")).value_or(JSONValue()).string();
                    if (!domain) continue;
                    out.insert(*domain, sortedNames(item.member(QStringLiteral("services")).value_or(JSONValue())));
                }
        } catch (...) {
            out.clear();
        }
    }
    services_ = std::make_pair(now_(), out); // a failure too is remembered for a minute
    co_return out;
}

QCoro::Task<AlexaInput> HomeAssistantAdapter::alexaSource() {
    const auto keep = shared_from_this();
    AlexaInput input;
    input.states = co_await currentStates();
    if (registryRows_.isEmpty() && socketUp()) co_await refreshAreaMap();
    input.services = co_await serviceNames();
    input.registry = registryRows_;
    input.rooms = areaByEntity_;
    co_return input;
}

} // namespace vetra
