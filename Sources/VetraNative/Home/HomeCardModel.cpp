#include "VetraNative/Home/HomeCardModel.h"

#include "VetraCore/Home/HomeCardRules.h"
#include "VetraCore/Mail/MailErrors.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Home/HomeService.h"

#include <QPointer>

#include <cmath>
#include <limits>

namespace vetra {

QString HomeCardModel::rawValue(View view) {
    switch (view) {
    case View::scenes: return QStringLiteral("scenes");
    case View::alexa: return QStringLiteral("alexa");
    case View::devices: break;
    }
    return QStringLiteral("devices");
}

HomeCardModel::View HomeCardModel::viewFrom(const std::optional<QString>& raw) {
    if (raw == QStringLiteral("scenes")) return View::scenes;
    if (raw == QStringLiteral("alexa")) return View::alexa;
    return View::devices;
}

HomeCardModel::HomeCardModel(HomeService& service, VetraStore& store, View view, QObject* parent)
    : QObject(parent), service_(service), store_(store), view_(view) {
    // Counts are whole numbers; a count no 64-bit integer holds (or not finite) reads as none.
    const auto stored = store_.value(usageKey);
    if (stored && stored->kind() == JSONValue::Kind::Object)
        for (auto it = stored->members().cbegin(); it != stored->members().cend(); ++it) {
            const auto n = it.value().number();
            if (!n || !std::isfinite(*n)) continue;
            const double whole = std::trunc(*n);
            if (std::fabs(whole) > double(std::numeric_limits<int>::max())) continue;
            usage_.insert(it.key(), int(whole));
        }
    seenAlexa_ = service_.alexa();
    connect(&service_, &HomeService::changed, this, [this] {
        // A proposal that left the list (approved or denied elsewhere, expired, dropped by a
        // rebuild) takes its waiting switch or volume with it, whichever way it left.
        reconcile();
        if (service_.alexa() != seenAlexa_) {
            seenAlexa_ = service_.alexa();
            alexaChanged();
        }
        emit changed();
    });
}

void HomeCardModel::setView(View view) {
    if (view_ == view) return;
    view_ = view;
    emit changed();
}

void HomeCardModel::setSelectedEcho(const std::optional<QString>& id) {
    if (selectedEcho_ == id) return;
    selectedEcho_ = id;
    emit changed();
}

void HomeCardModel::say(const QString& text) { emit toastAsked(text); }

QList<Device> HomeCardModel::cells() const {
    QSet<QString> echoes;
    if (const auto& alexa = service_.alexa())
        for (const EchoDevice& e : alexa->devices)
            echoes.insert(e.id);
    return HomeCardRules::ordered(service_.devices(), echoes, usage_);
}

bool HomeCardModel::isOnShown(const Device& device) const {
    const auto it = optimistic_.constFind(device.id);
    return it != optimistic_.constEnd() ? it->target == QLatin1String("on") : HomeCardRules::isOn(device);
}

bool HomeCardModel::isWaiting(const Device& device) const { return optimistic_.contains(device.id); }

std::optional<double> HomeCardModel::volume(const EchoDevice& echo) const {
    const auto it = volumeShown_.constFind(echo.id);
    return it != volumeShown_.constEnd() ? std::optional<double>(it->level) : echo.volume;
}

QCoro::Task<void> HomeCardModel::toggle(Device device) {
    if (optimistic_.contains(device.id)) co_return; // waiting: further taps are ignored
    const QPointer<HomeCardModel> self(this);
    const bool on = HomeCardRules::isOn(device);
    const CommandAction action = device.kind == DeviceKind::cover ? (on ? CommandAction::close : CommandAction::open)
                                                                  : (on ? CommandAction::turnOff : CommandAction::turnOn);
    optimistic_.insert(device.id, Shown{on ? QStringLiteral("off") : QStringLiteral("on"), device.state, std::nullopt});
    emit changed();
    std::optional<Proposal> made;
    QString failure;
    try {
        made = co_await service_.proposeCommand(device.id, action, std::nullopt);
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (!self) co_return;
    if (made) {
        const auto it = optimistic_.find(device.id);
        if (it != optimistic_.end()) it->proposalId = made->proposalId;
    } else {
        optimistic_.remove(device.id);
        say(failure);
    }
    emit changed();
}

QCoro::Task<void> HomeCardModel::nudgeVolume(EchoDevice echo, double step) {
    const auto shown = volumeShown_.constFind(echo.id);
    const double base = shown != volumeShown_.constEnd() ? shown->level : echo.volume.value_or(0);
    const double level = HomeCardRules::nudged(base, step);
    volumeShown_.insert(echo.id, Volume{level, std::nullopt});
    emit changed();
    const QPointer<HomeCardModel> self(this);
    const JSONObject params{{QStringLiteral("kind"), "volume"}, {QStringLiteral("deviceId"), echo.id},
                            {QStringLiteral("level"), level}};
    const std::optional<QString> volumeFor = echo.id;
    const bool made = co_await propose(params, volumeFor);
    if (!self || made) co_return;
    volumeShown_.remove(echo.id);
    emit changed();
}

QCoro::Task<bool> HomeCardModel::propose(JSONObject params, std::optional<QString> volumeFor) {
    if (alexaBusy_) co_return false;
    alexaBusy_ = true;
    const QPointer<HomeCardModel> self(this);
    std::optional<Proposal> made;
    QString failure;
    try {
        made = co_await service_.proposeAlexa(params);
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (!self) co_return bool(made);
    alexaBusy_ = false;
    if (!made) {
        say(failure);
        co_return false;
    }
    if (volumeFor) {
        const auto it = volumeShown_.find(*volumeFor);
        if (it != volumeShown_.end()) it->proposalId = made->proposalId;
    }
    emit changed();
    co_return true;
}

QCoro::Task<void> HomeCardModel::proposeScene(SceneOption scene) {
    const QPointer<HomeCardModel> self(this);
    bool made = false;
    QString failure;
    try {
        co_await service_.proposeScene(scene.id);
        made = true;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (!self) co_return;
    say(made ? scene.name + QStringLiteral(" is waiting for you") : failure);
}

QCoro::Task<void> HomeCardModel::approve(Proposal proposal) {
    const QPointer<HomeCardModel> self(this);
    // The approval takes the proposal off the pending list before it answers; what it shows
    // is settled by its outcome, not by that.
    approving_.insert(proposal.proposalId);
    const HomeService::Outcome outcome = co_await service_.approve(proposal.proposalId);
    if (!self) co_return;
    approving_.remove(proposal.proposalId);
    if (outcome.ok) {
        emit happy();
        settle(proposal, true, std::nullopt);
    } else {
        settle(proposal, false, outcome.error.value_or(QStringLiteral("That did not go through.")));
    }
}

void HomeCardModel::deny(Proposal proposal) {
    service_.deny(proposal.proposalId);
    settle(proposal, false, std::nullopt);
}

void HomeCardModel::settle(const Proposal& proposal, bool ok, const std::optional<QString>& why) {
    const QString& id = proposal.proposalId;
    bool told = false;
    const auto tell = [&] {
        if (why && !told) say(*why);
        told = true;
    };
    for (auto it = optimistic_.begin(); it != optimistic_.end();) {
        if (it->proposalId != id) {
            ++it;
            continue;
        }
        const QString device = it.key();
        it = optimistic_.erase(it);
        if (ok)
            bump(device);
        else
            tell();
    }
    for (auto it = volumeShown_.begin(); it != volumeShown_.end();) {
        if (it->proposalId != id || ok) {
            ++it;
            continue;
        }
        it = volumeShown_.erase(it);
        tell();
    }
    // An approval that failed with nothing shown for it still says why.
    if (!ok && why && !told) say(*why);
    emit changed();
}

void HomeCardModel::bump(const QString& deviceId) {
    usage_[deviceId] += 1;
    JSONObject counts;
    for (auto it = usage_.cbegin(); it != usage_.cend(); ++it)
        counts.insert(it.key(), it.value());
    store_.write(JSONObject{{usageKey, counts}});
}

QSet<QString> HomeCardModel::reconcile() {
    QSet<QString> ids;
    for (const Proposal& p : service_.pending())
        ids.insert(p.proposalId);
    const auto gone = [&](const std::optional<QString>& id) { return id && !ids.contains(*id) && !approving_.contains(*id); };
    for (auto it = optimistic_.begin(); it != optimistic_.end();)
        it = gone(it->proposalId) ? optimistic_.erase(it) : std::next(it);
    for (auto it = volumeShown_.begin(); it != volumeShown_.end();)
        it = gone(it->proposalId) ? volumeShown_.erase(it) : std::next(it);
    return ids;
}

std::optional<Proposal> HomeCardModel::pendingChanged() {
    const QSet<QString> ids = reconcile();
    const bool grew = !(ids - knownPending_).isEmpty();
    knownPending_ = ids;
    emit changed();
    if (!grew || service_.pending().isEmpty()) return std::nullopt;
    return service_.pending().last();
}

void HomeCardModel::alexaChanged() {
    const auto& alexa = service_.alexa();
    if (!alexa) return;
    bool dropped = false;
    for (const EchoDevice& e : alexa->devices) {
        const auto it = volumeShown_.find(e.id);
        if (it == volumeShown_.end() || !it->proposalId || !e.volume) continue;
        if (std::fabs(*e.volume - it->level) < 0.01) {
            volumeShown_.erase(it);
            dropped = true;
        }
    }
    if (dropped) emit changed();
}

} // namespace vetra
