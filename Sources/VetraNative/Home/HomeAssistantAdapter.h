#pragma once

#include "VetraCore/Home/Alexa.h"
#include "VetraCore/Home/HomeAdapter.h"
#include "VetraCore/Support/HTTPClient.h"
#include "VetraNative/Home/HASocket.h"
#include "VetraNative/Support/NotchTimers.h"

#include <QHash>
#include <QMap>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace vetra {

// What decides whether a failure was the hub's TLS certificate, and the sentence shown then.
namespace HomeAssistantErrors {
extern const QString selfSignedCert;
extern const QString pinMismatch;
// A transport error whose code is the TLS handshake's, or whose text names a certificate
// failure of OpenSSL.
bool isCertificateError(const HTTPTransportError& error);
bool isCertificateError(const HASocketError& error);
} // namespace HomeAssistantErrors

// One waiting hub command or cache reader; resumed once, by whoever removes it from its map.
class HAWait : public QObject {
    Q_OBJECT
public:
    bool done = false;
    JSONValue value;
    std::optional<QString> error;
    void finish(JSONValue result, std::optional<QString> failure) {
        if (done) return;
        done = true;
        value = std::move(result);
        error = std::move(failure);
        emit finished();
    }
signals:
    void finished();
};

// The hub adapter's delays and time-outs, in milliseconds.
struct HomeAssistantOptions {
    double initialDelayMs = 1000;
    double maxDelayMs = 30000;
    double multiplier = 2;
    // How long a signed-in connection must have lasted for its end to start the back-off
    // afresh: a hub that drops the socket soon after signing in (a message over the size
    // cap, a crash loop) keeps the back-off growing.
    double steadyMs = 60000;
    bool resolveAreas = true;
    double registryTimeoutMs = 3000;   // every socket command's time-out
    double cacheReadyTimeoutMs = 4000; // longest wait for the first state list
};

// How the hub's address and certificate may be trusted.
struct HubSecurity {
    std::optional<QByteArray> pin; // SHA-256 of the hub's own certificate
    bool plainConfirmed = false;   // the user accepted plain http off this computer
};

// The HomeAdapter of the user's Home Assistant hub: one authenticated WebSocket session with a
// cache of every entity state (filled by the state list after each sign-in and kept current by
// state_changed events), commands over the socket with ids and time-outs, REST when the socket
// is not up, and reconnection with back-off. Nothing connects at construction: the first read
// or subscription does. The token goes only to this hub: over https/wss, over plain http only
// to this computer or once the user confirmed it, and never to another address. Main thread
// only; its waits hold the adapter alive (make it with std::make_shared).
class HomeAssistantAdapter : public HomeAdapter, public std::enable_shared_from_this<HomeAssistantAdapter> {
public:
    using Options = HomeAssistantOptions;
    using Security = HubSecurity;
    using SocketFactory = std::function<std::shared_ptr<HASocket>(const QUrl& url)>;
    using NowFn = std::function<double()>;

    // Throws Plain for an empty address or token.
    HomeAssistantAdapter(const QString& baseUrl, QString token, HTTPClient& http, SocketFactory socket = {},
                         Options options = {}, Security security = {}, std::unique_ptr<NotchTimers> timers = {},
                         NowFn now = {});
    ~HomeAssistantAdapter() override;

    const QString& baseUrl() const { return baseUrl_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    bool closed() const { return closed_; }
    bool cacheReady() const { return cacheReady_; }

    QCoro::Task<QList<Device>> listDevices() override;
    QCoro::Task<std::optional<Device>> getState(QString id) override;
    QCoro::Task<Device> execute(Command command) override;
    HomeSubscription subscribe(Handler handler) override;
    QCoro::Task<std::optional<QList<SceneSummary>>> listScenes() override;
    QCoro::Task<void> activateScene(QString id) override;
    bool takesRawCalls() const override { return true; }
    QCoro::Task<void> callRaw(ServiceCall call) override;

    // Ends the adapter for good: no socket, no reconnect; waiting commands fail.
    void close();
    // Drops the socket and connects at once (after the computer woke), forgiving a refused token.
    void reconnectNow();
    // The hub's states, registry, service names and rooms, for the Alexa view.
    QCoro::Task<AlexaInput> alexaSource();

    // The pieces shared with the reads; public for tests.
    QCoro::Task<JSONValue> sendCommand(JSONObject payload);
    QCoro::Task<void> refreshAreaMap();
    QCoro::Task<QMap<QString, QStringList>> serviceNames();
    Device toDevice(const HubState& state) const;
    static ServiceCall serviceCall(const Device& device, const Command& command);
    static std::optional<DeviceKind> kindOf(const QString& domain);
    // "Not Found", "Internal Server Error": the standard reason phrase, every word capitalised.
    static QString statusPhrase(int status);

    static inline const QString rejectedToken = QStringLiteral("Home Assistant rejected that token.");

private:
    void start();
    void connect();
    void onMessage(const QString& text);
    QCoro::Task<void> afterAuth();
    void markCacheReady();
    void rejectAllPending(const QString& sentence);
    void socketDown(const QString& reason);
    void dropSocket();
    void tell(const DeviceEvent& event);
    void setCached(const HubState& state);
    void stateChanged(const JSONObject& data);
    QCoro::Task<void> waitForCache();
    QCoro::Task<QList<HubState>> currentStates();
    QCoro::Task<QList<HubState>> restAllStates();
    QCoro::Task<std::optional<JSONValue>> restGet(QString path);
    QCoro::Task<void> restPost(QString path, JSONObject body);
    QCoro::Task<void> callService(ServiceCall call);
    HTTPRequest request(const QString& method, const QString& path) const;
    static QString unreadable(const QString& path);
    [[noreturn]] void throwTransport(const std::exception_ptr& error);
    bool socketUp() const;

    QString baseUrl_;
    QString token_;
    HTTPClient& http_;
    SocketFactory makeSocket_;
    Options opts_;
    Security security_;
    std::unique_ptr<NotchTimers> timers_;
    NowFn now_;
    std::optional<QString> refusal_; // a plain address the user did not allow: nothing is sent

    std::shared_ptr<HASocket> ws_;
    qint64 nextMessageId_ = 1;
    QHash<qint64, std::shared_ptr<HAWait>> pending_;
    QMap<QString, QString> areaByEntity_;
    QList<HubRegistryRow> registryRows_;
    std::optional<std::pair<double, QMap<QString, QStringList>>> services_;
    QMap<quint64, Handler> listeners_;
    quint64 nextListener_ = 1;
    double reconnectDelay_;
    std::optional<double> signedInAt_; // now_() at the current connection's auth_ok
    int reconnectTimer_ = 0;
    bool closed_ = false;
    bool started_ = false;
    bool authFailed_ = false;
    std::optional<QString> lastError_;
    QHash<QString, HubState> cache_;
    QStringList cacheOrder_;
    bool cacheReady_ = false;
    QMap<quint64, std::shared_ptr<HAWait>> cacheWaiters_;
    quint64 nextWaiter_ = 1;
    // Owns the deferred work (listener removal), so none runs after the adapter has gone.
    std::unique_ptr<QObject> guard_ = std::make_unique<QObject>();
};

} // namespace vetra
