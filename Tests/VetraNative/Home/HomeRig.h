#pragma once

// What the home's native tests share: running a task while the loop turns, and a hub adapter
// over the fake hub with clock-driven timers.
#include "../../VetraCore/Connections/FakeHTTP.h"
#include "../../VetraCore/Home/HomeFakes.h"
#include "FakeHub.h"
#include "VetraNative/Home/HomeAssistantAdapter.h"
#include "VetraNative/Support/URLSessionHTTP.h"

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

// A port where nothing listens: a socket to it fails at once.
inline QUrl deadSocket() {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/api/websocket").arg(port));
}

struct HubRig {
    FakeHub hub;
    URLSessionHTTP http;
    RecordingTimers* timers = nullptr;
    double now = 1.7e12;
    std::shared_ptr<HomeAssistantAdapter> adapter;
    QList<DeviceEvent> events;
    HomeSubscription sub;

    explicit HubRig(std::optional<QSslConfiguration> tls = std::nullopt) : hub(std::move(tls)) {}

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

} // namespace vetra::test
