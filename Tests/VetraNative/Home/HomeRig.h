#pragma once

// What the home's native tests share: running a task while the loop turns, and a hub adapter
// over the fake hub with clock-driven timers.
#include "../../VetraCore/Connections/FakeHTTP.h"
#include "../../VetraCore/Home/HomeFakes.h"
#include "FakeHub.h"
#include "Support/TempDir.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Home/HomeAssistantAdapter.h"
#include "VetraNative/Home/HomeService.h"
#include "VetraNative/Support/NetworkHTTP.h"

#include <QCoroTask>
#include <QTcpServer>

#include <memory>

namespace vetra::test {

// A task started now whose end the test can wait for while the loop (and fake timers) run.
template <class T> struct Started {
    std::shared_ptr<std::optional<Ran<T>>> result = std::make_shared<std::optional<Ran<T>>>();
    bool done() const { return result->has_value(); }
    const Ran<T>& ran() const { return **result; }
    bool wait(int ms = 15000) const {
        return waitFor([r = result] { return r->has_value(); }, ms);
    }
};
template <class T> Started<T> start(QCoro::Task<T> task) {
    Started<T> s;
    static QObject* context = new QObject; // lives as long as the program: a late end finds it
    QCoro::connect(catching(std::move(task)), context, [r = s.result](Ran<T> out) { *r = std::move(out); });
    return s;
}

// Lets the resumptions a closing adapter queued run.
inline void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A port where nothing listens: a socket to it fails at once.
inline QUrl deadSocket() {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/api/websocket").arg(port));
}

// The real web client, counting the exchanges under way: a rig lets it go only once the reads
// a closed adapter left running have ended. A read cut off by the end of the program instead
// never resumes its caller, and one that ends after its client has gone resumes into it.
class RigHTTP : public HTTPClient {
public:
    QCoro::Task<HTTPResponse> send(HTTPRequest request) override {
        struct Running {
            int& n;
            explicit Running(int& count) : n(count) { ++n; }
            ~Running() { --n; }
        } running(running_);
        const HTTPRequest hop = std::move(request);
        HTTPResponse response = co_await real_.send(hop);
        co_return response;
    }
    // Turns the loop until every exchange has ended, or `ms` have gone by.
    bool drain(int ms = 10000) const {
        return waitFor([this] { return running_ == 0; }, ms);
    }

private:
    NetworkHTTP real_;
    int running_ = 0;
};

struct HubRig {
    FakeHub hub;
    RigHTTP http;
    RecordingTimers* timers = nullptr;
    double now = 1.7e12;
    std::shared_ptr<HomeAssistantAdapter> adapter;
    QList<DeviceEvent> events;
    HomeSubscription sub;

    explicit HubRig(std::optional<QSslConfiguration> tls = std::nullopt) : hub(std::move(tls)) {}
    // Waits that end after the adapter closed resume in later turns: they run while the rig lives.
    ~HubRig() {
        if (adapter) adapter->close();
        adapter.reset();
        settle();
        EXPECT_TRUE(http.drain()) << "a closed adapter's read never ended";
    }

    void make(HomeAssistantOptions options = {}, HubSecurity security = {}, HomeAssistantAdapter::SocketFactory socket = {}) {
        auto t = std::make_unique<RecordingTimers>();
        timers = t.get();
        adapter = std::make_shared<HomeAssistantAdapter>(hub.base(), hub.token, http, std::move(socket), options,
                                                         std::move(security), std::move(t), [this] { return now; });
    }
    void listen() {
        sub = adapter->subscribe([this](const DeviceEvent& e) { events.append(e); });
    }
    int count(DeviceEvent::Kind kind) const {
        int n = 0;
        for (const DeviceEvent& e : events)
            if (e.kind == kind) ++n;
        return n;
    }
    bool waitConnected(int times = 1) {
        return waitFor([&] { return count(DeviceEvent::Kind::connected) >= times; });
    }
    bool waitDisconnected(int times = 1) {
        return waitFor([&] { return count(DeviceEvent::Kind::disconnected) >= times; });
    }
    std::optional<QString> lastReason() const {
        for (qsizetype i = events.size() - 1; i >= 0; --i)
            if (events[i].kind == DeviceEvent::Kind::disconnected) return events[i].reason;
        return std::nullopt;
    }
};

// One clock for every timer set the service makes (its own and each adapter's).
class TimersProxy : public NotchTimers {
public:
    explicit TimersProxy(FakeTimers& timers) : timers_(timers) {}
    int after(double seconds, std::function<void()> action) override { return timers_.after(seconds, std::move(action)); }
    void cancel(int id) override { timers_.cancel(id); }

private:
    FakeTimers& timers_;
};

// A hub with one Echo through Alexa Devices (both voices, a routine and its restart button), one
// through Alexa Media Player, a light, a cover and a temperature sensor.
inline void alexaHomeOf(FakeHub& hub) {
    hub.states = {FakeHub::state("light.desk", "off", {{"friendly_name", "Desk Lamp"}}),
                  FakeHub::state("cover.gate", "open", {{"friendly_name", "Gate"}}),
                  FakeHub::state("sensor.temp", "24.5", {{"friendly_name", "Hall temperature"}, {"unit_of_measurement", "°C"}}),
                  FakeHub::state("media_player.kitchen", "idle", {{"friendly_name", "Kitchen"}, {"volume_level", 0.43}}),
                  FakeHub::state("notify.kitchen_speak", "unknown"),
                  FakeHub::state("notify.kitchen_announce", "unknown"),
                  FakeHub::state("button.kitchen_good_morning", "unknown", {{"friendly_name", "Good morning"}}),
                  FakeHub::state("button.kitchen_restart", "unknown"),
                  FakeHub::state("media_player.den", "playing", {{"friendly_name", "Den"}, {"media_title", "Song"}})};
    const auto row = [](const char* id, const char* platform, const char* device, const char* key = nullptr) {
        JSONObject r{{"entity_id", id}, {"platform", platform}, {"device_id", device}};
        if (key) r.insert("translation_key", key);
        return JSONValue(r);
    };
    hub.entities = {row("media_player.kitchen", "alexa_devices", "echo1"),
                    row("notify.kitchen_speak", "alexa_devices", "echo1", "speak"),
                    row("notify.kitchen_announce", "alexa_devices", "echo1", "announce"),
                    row("button.kitchen_good_morning", "alexa_devices", "echo1"),
                    row("button.kitchen_restart", "alexa_devices", "echo1", "restart"),
                    row("media_player.den", "alexa_media", "echo2"),
                    row("light.desk", "hue", "lamp1")};
    hub.devices = {JSONValue::object({{"id", "echo1"}, {"area_id", "kitchen"}})};
    hub.areas = {JSONValue::object({{"area_id", "kitchen"}, {"name", "Kitchen"}})};
    hub.services = {{"notify", JSONValue::object({{"alexa_media", JSONObject{}}, {"send_message", JSONObject{}}})}};
}

// The home service over a temporary store, given secrets, the fake hub's web client and one
// test-driven clock for every timer.
struct ServiceRig {
    TempDir dir;
    VetraStore store{dir.path()};
    QMap<QString, QString> secrets;
    RigHTTP http;
    RecordingTimers timers;
    double now = 1.7e12;
    std::unique_ptr<HomeService> service;
    QList<Proposal> grew;

    ~ServiceRig() {
        service.reset();
        settle();
        EXPECT_TRUE(http.drain()) << "a read of a hub the service let go never ended";
    }

    void make(HomeAssistantAdapter::SocketFactory socket = {}) {
        HomeService::Deps d;
        d.credential = [this](const QString& key) -> std::optional<QString> {
            if (!secrets.contains(key)) return std::nullopt;
            return secrets.value(key);
        };
        d.store = &store;
        d.http = &http;
        d.socket = std::move(socket);
        d.timers = [this] { return std::make_unique<TimersProxy>(timers); };
        d.now = [this] { return now; };
        service = std::make_unique<HomeService>(std::move(d));
        QObject::connect(service.get(), &HomeService::pendingGrew,
                         [this](const Proposal& p) { grew.append(p); });
    }
    void hub(const FakeHub& h) {
        secrets.insert(HomeService::urlKey, h.base());
        secrets.insert(HomeService::tokenKey, h.token);
    }
    void refresh() { QCoro::waitFor(service->refresh()); } // never throws
    // The service over a hub, signed in and listed.
    void over(const FakeHub& h) {
        hub(h);
        make();
        refresh();
    }
};

} // namespace vetra::test
