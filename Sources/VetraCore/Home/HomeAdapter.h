#pragma once

#include "VetraCore/Home/HomeTypes.h"

#include <QObject>

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

namespace vetra {

// The cancel token of an adapter subscription. Unlike the store's Subscription it cancels only
// when cancel() is called: dropping it leaves the listener registered. cancel() runs the action
// at most once.
class HomeSubscription {
public:
    HomeSubscription() = default;
    explicit HomeSubscription(std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {}
    HomeSubscription(HomeSubscription&& other) noexcept : onCancel_(std::exchange(other.onCancel_, {})) {}
    HomeSubscription& operator=(HomeSubscription&& other) noexcept {
        onCancel_ = std::exchange(other.onCancel_, {});
        return *this;
    }
    HomeSubscription(const HomeSubscription&) = delete;
    HomeSubscription& operator=(const HomeSubscription&) = delete;

    void cancel() {
        auto action = std::exchange(onCancel_, {});
        if (action) action();
    }
    bool active() const { return bool(onCancel_); }

private:
    std::function<void()> onCancel_;
};

// One home backend: a Home Assistant hub, the demo home or nothing. Everything runs on the main
// thread and handlers are called there. Failures are Plain errors whose message the user reads
// unchanged. An event an adapter raises in answer to subscribe() arrives in a later turn of the
// loop, after the caller has stored its token.
class HomeAdapter {
public:
    using Handler = std::function<void(const DeviceEvent&)>;

    virtual ~HomeAdapter() = default;

    virtual QCoro::Task<QList<Device>> listDevices() = 0;
    // None when the backend has no device with that id.
    virtual QCoro::Task<std::optional<Device>> getState(QString id) = 0;
    // The device as it is after the command.
    virtual QCoro::Task<Device> execute(Command command) = 0;
    virtual HomeSubscription subscribe(Handler handler) = 0;
    // None: this home cannot list scenes.
    virtual QCoro::Task<std::optional<QList<SceneSummary>>> listScenes();
    virtual QCoro::Task<void> activateScene(QString id);
    // Whether callRaw can reach a hub.
    virtual bool takesRawCalls() const { return false; }
    virtual QCoro::Task<void> callRaw(ServiceCall call);

    static inline const QString noHubScenes = QStringLiteral("This home cannot activate hub scenes");
    static inline const QString noHub = QStringLiteral("This home has no hub to send that to.");
};

// The adapter of a home with no hub configured: it lists nothing, knows no device and refuses
// every change with a sentence that sends the user to Setup.
class NotConnectedAdapter : public HomeAdapter {
public:
    QCoro::Task<QList<Device>> listDevices() override;
    QCoro::Task<std::optional<Device>> getState(QString id) override;
    QCoro::Task<Device> execute(Command command) override;
    // Tells the handler once, in a later turn, that the home is "not_connected".
    HomeSubscription subscribe(Handler handler) override;

    static QString refusal(const QString& deviceId);

private:
    // Owns the deferred calls, so none comes after the adapter has gone.
    QObject guard_;
};

} // namespace vetra
