#pragma once

#include "VetraCore/Home/Alexa.h"
#include "VetraCore/Home/SmartHome.h"
#include "VetraNative/Home/HomeAssistantAdapter.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace vetra {

class Connections;
class VetraStore;

// The one stateful owner of the home: which backend is live (the user's Home Assistant hub,
// the demo home when the user turned it on, or nothing), the live adapter with its proposal
// engine, and the published picture (devices, scenes, proposals waiting for approval, why the
// hub is unusable, the Alexa view, a change counter). It folds the adapter's events into the
// picture and rebuilds everything when the hub's settings change. Every physical change is a
// proposal here first and runs only when approved; a proposal runs once, and one left waiting
// past its lifetime expires. Main thread only; `changed` tells the views.
class HomeService : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        bool ok = false;
        QList<Device> devices;
        std::optional<QString> error;
        bool operator==(const Outcome&) const = default;
    };
    struct Deps {
        // A secret by its key (the connections hub's vault).
        std::function<std::optional<QString>(const QString& key)> credential;
        VetraStore* store = nullptr;
        HTTPClient* http = nullptr;
        HomeAssistantAdapter::SocketFactory socket; // none: the adapter's own
        HomeAssistantOptions options;
        // Where delayed work waits (the service's and its hub adapter's); none: Qt timers.
        std::function<std::unique_ptr<NotchTimers>()> timers;
        std::function<double()> now; // ms since 1970; none: the wall clock
        std::function<void(const QString&)> log;
    };

    static inline const QString urlKey = QStringLiteral("HOME_ASSISTANT_URL");
    static inline const QString tokenKey = QStringLiteral("HOME_ASSISTANT_TOKEN");
    static inline const QString demoKey = QStringLiteral("homeDemo");
    static inline const QString demoStateKey = QStringLiteral("homeDemoState");
    static inline const QString reconnecting = QStringLiteral("Reconnecting to Home Assistant.");
    static inline const QString noSuchProposal = QStringLiteral("No such proposal");

    explicit HomeService(Deps deps, QObject* parent = nullptr);
    ~HomeService() override;
    // What the running app builds its home service from: the hub's settings from the
    // vault of `hub` (which outlives the service), the process-wide store and web client.
    static Deps forApp(Connections& hub);

    HomeBackend backend() const { return backend_; }
    const QList<Device>& devices() const { return devices_; }
    const QList<SceneOption>& scenes() const { return scenes_; }
    const QList<Proposal>& pending() const { return pending_; }
    const std::optional<QString>& hubReason() const { return hubReason_; }
    const std::optional<AlexaView>& alexa() const { return alexa_; }
    qint64 revision() const { return revision_; }
    // The hub's address for links into its own pages; none without one.
    std::optional<QString> hubUrl() const;
    bool demoEnabled() const;
    // The service's clock (ms since 1970), the one its views compare its stamps with.
    double now() const;

    // The live proposal engine, building the live backend first when there is none.
    std::shared_ptr<SmartHome> smartHome();
    // Drops the live backend and what came from the hub, builds a fresh one from the current
    // settings and starts a refresh.
    void rebuild();
    // Rebuilds only when the hub's settings (address, token, pin, plain-http answer, demo home)
    // differ from those the live backend was made with.
    void settingsChanged();
    QCoro::Task<void> refresh();
    // Makes a hub adapter reconnect at once, after the computer woke.
    void wake();
    QCoro::Task<AlexaView> alexaView();
    // Records the demo home switch and brings the backend it chooses.
    QCoro::Task<void> setDemoEnabled(bool on);
    // A sample picture for still renders; no backend is touched.
    void stageForRender(const QStringList& asks, const std::optional<AlexaView>& alexa, const QList<Device>& devices);

    QCoro::Task<Proposal> proposeCommand(QString deviceId, CommandAction action, std::optional<JSONObject> params);
    QCoro::Task<Proposal> proposeScene(QString name);
    QCoro::Task<Proposal> proposeAlexa(JSONObject args);
    QCoro::Task<Outcome> approve(QString id);
    // By value: callers pass the id of a waiting proposal, which the denial removes.
    bool deny(QString id);

    // A device's state as the assistant says it.
    static QString formatState(const Device& device);

    // Called with every device that changed by an event or an approval.
    std::function<void(const Device&)> onDevice;

    // The assignments observers hear only when the value differs.
    void setBackend(HomeBackend value);
    void setDevices(const QList<Device>& value);
    void setScenes(const QList<SceneOption>& value);
    void setPending(const QList<Proposal>& value);
    void setHubReason(const std::optional<QString>& value);
    void setAlexa(const std::optional<AlexaView>& value);

signals:
    void changed();
    // Every new proposal, once (the run's home wiring raises the notch ask).
    void pendingGrew(const Proposal& proposal);

private:
    struct Live {
        std::shared_ptr<SmartHome> home;
        HomeBackend backend = HomeBackend::notConnected;
        std::shared_ptr<HomeAdapter> adapter;
        HomeSubscription sub;
    };

    Live& ensure();
    std::pair<std::shared_ptr<HomeAdapter>, HomeBackend> createAdapter();
    std::shared_ptr<HomeAssistantAdapter> hub() const;
    void event(const DeviceEvent& e);
    void pushAlexaSoon();
    QCoro::Task<void> pushAlexa();
    Proposal hold(const Proposal& proposal);
    void bump();
    void armExpiry();
    void expire();
    std::optional<QString> secret(const QString& key) const;
    QString settingsSignature() const;

    Deps deps_;
    std::unique_ptr<NotchTimers> timers_;
    std::optional<Live> live_;
    void dropLive();
    HomeBackend backend_ = HomeBackend::notConnected;
    QList<Device> devices_;
    QList<SceneOption> scenes_;
    QList<Proposal> pending_;
    std::optional<QString> hubReason_;
    std::optional<AlexaView> alexa_;
    qint64 revision_ = 0;
    int alexaPush_ = 0;
    int expiryTimer_ = 0;
    QString builtWith_;
};

} // namespace vetra
