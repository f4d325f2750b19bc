#pragma once

#include "VetraCore/Home/Alexa.h"
#include "VetraCore/Home/HomeTypes.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vetra {

class HomeService;
class VetraStore;

// The state behind the Home tile: the chosen view and Echo, the switch a device shows while its
// proposal waits (at once, before the home changes), an Echo's asked-for volume likewise, and
// how often each device was switched (kept in the store, it orders the cells). It carries out
// approve and deny, from the tile or from the notch. It never changes a device itself: every
// change goes to the home service as a proposal. Main thread only; `changed` tells the views.
class HomeCardModel : public QObject {
    Q_OBJECT
public:
    enum class View { devices, scenes, alexa };
    struct Shown {
        QString target; // "on" or "off"
        QString was;
        std::optional<QString> proposalId;
        bool operator==(const Shown&) const = default;
    };
    struct Volume {
        double level = 0;
        std::optional<QString> proposalId;
        bool operator==(const Volume&) const = default;
    };

    static inline const QString usageKey = QStringLiteral("homeUsage");
    static inline const QString viewKey = QStringLiteral("vetra.home.view");
    static QString rawValue(View view);
    // "scenes" and "alexa" as themselves; anything else the devices.
    static View viewFrom(const std::optional<QString>& raw);

    HomeCardModel(HomeService& service, VetraStore& store, View view, QObject* parent = nullptr);

    // The card over a home service and the store, starting on the view the user left it on.
    static std::unique_ptr<HomeCardModel> make(HomeService& service, VetraStore& store);

    HomeService& service() const { return service_; }
    VetraStore& store() const { return store_; }
    View view() const { return view_; }
    void setView(View view);
    const std::optional<QString>& selectedEcho() const { return selectedEcho_; }
    void setSelectedEcho(const std::optional<QString>& id);
    const QMap<QString, Shown>& optimistic() const { return optimistic_; }
    const QMap<QString, Volume>& volumeShown() const { return volumeShown_; }
    const QHash<QString, int>& usage() const { return usage_; }

    // The devices that get a cell, in card order.
    QList<Device> cells() const;
    bool isOnShown(const Device& device) const;
    bool isWaiting(const Device& device) const;
    std::optional<double> volume(const EchoDevice& echo) const;

    QCoro::Task<void> toggle(Device device);
    QCoro::Task<void> nudgeVolume(EchoDevice echo, double step);
    // One Alexa proposal at a time; false when refused or busy.
    QCoro::Task<bool> propose(JSONObject params, std::optional<QString> volumeFor);
    QCoro::Task<void> proposeScene(SceneOption scene);
    QCoro::Task<void> approve(Proposal proposal);
    // By value, as approve: the proposal shown is often the service's own, which the denial
    // takes away.
    void deny(Proposal proposal);
    // The newest pending proposal when one appeared since the last call.
    std::optional<Proposal> pendingChanged();
    // Drops asked-for volumes the hub now reports.
    void alexaChanged();

signals:
    void changed();
    // A line for the panel's toast (a switch the hub refused, a scene that ran).
    void toastAsked(const QString& text);
    // A change went through: the mascot may look pleased.
    void happy();

private:
    void settle(const Proposal& proposal, bool ok, const std::optional<QString>& why);
    // Drops what is shown for proposals no longer pending; gives the pending ids.
    QSet<QString> reconcile();
    void bump(const QString& deviceId);
    void say(const QString& text);

    HomeService& service_;
    VetraStore& store_;
    View view_;
    std::optional<QString> selectedEcho_;
    QMap<QString, Shown> optimistic_;
    QMap<QString, Volume> volumeShown_;
    QHash<QString, int> usage_;
    bool alexaBusy_ = false;
    QSet<QString> knownPending_;
    QSet<QString> approving_; // proposals this card is approving, until the outcome is in
    std::optional<AlexaView> seenAlexa_;
};

} // namespace vetra
