#pragma once

#include "VetraCore/Home/HomeAdapter.h"
#include "VetraCore/Home/HomeMatch.h"

#include <QHash>

#include <functional>
#include <memory>
#include <variant>

namespace vetra {

// The proposal engine: every change to the home (a device command, a scene, a raw hub call)
// is first parked as a Proposal under an id, and only an explicit approval runs it against the
// adapter. Approval is single-shot: the entry leaves before the adapter is called, so a second
// approval, or one after the proposal expired, runs nothing and fails with a sentence saying so.
// Main thread only. Callers keep the engine alive (a shared_ptr) across its awaits.
class SmartHome {
public:
    using NowFn = std::function<double()>;

    // A parked proposal older than this is not run: a change asked for long ago is not what
    // the user means to approve now.
    static constexpr double lifetimeMs = 10 * 60 * 1000;

    SmartHome(std::shared_ptr<HomeAdapter> adapter, NowFn now);

    HomeAdapter& adapter() const { return *adapter_; }
    const std::shared_ptr<HomeAdapter>& sharedAdapter() const { return adapter_; }

    // The hub's scenes and scripts when it lists any, else the built-in scenes; never both.
    QCoro::Task<QList<SceneOption>> listScenes();
    QCoro::Task<Proposal> run(Command command);
    QCoro::Task<Proposal> proposeScene(QString text);
    Proposal proposeRaw(const QString& description, const ServiceCall& call,
                        const std::optional<QString>& deviceId = std::nullopt);
    // The devices the adapter reported back, in order (none for hub scenes and raw calls).
    QCoro::Task<QList<Device>> approve(QString id);
    bool reject(const QString& id);
    bool hasPending(const QString& id) const { return pending_.contains(id); }
    // Drops every parked proposal past its lifetime; gives their ids.
    QStringList prune();
    // When the next parked proposal expires (ms since 1970), or none.
    std::optional<double> nextExpiry() const;

    static HomeRisk risk(const Device& device);
    static QString noPendingSentence(const QString& id);
    static inline const QString expiredSentence =
        QStringLiteral("That proposal expired before it was approved, so nothing was changed. Ask again if you "
                       "still want it.");
    // "prop_" + the time in base 36 + "_" + a process-wide counter.
    QString makeId();

private:
    struct HubScene {
        QString id;
    };
    using Work = std::variant<Command, QList<Command>, HubScene, ServiceCall>;
    struct Parked {
        Work work;
        double createdAt = 0;
    };

    std::shared_ptr<HomeAdapter> adapter_;
    QHash<QString, Parked> pending_;
    NowFn now_;
    static inline qint64 counter_ = 0;
};

} // namespace vetra
