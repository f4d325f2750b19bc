#include "VetraCore/Home/SmartHome.h"

#include "VetraCore/Support/Plain.h"

#include <cmath>

namespace vetra {

namespace {

QString base36(qint64 n) {
    if (n == 0) return QStringLiteral("0");
    const bool negative = n < 0;
    quint64 u = negative ? quint64(-(n + 1)) + 1 : quint64(n);
    QString digits;
    while (u > 0) {
        digits.prepend(QChar(u"0123456789abcdefghijklmnopqrstuvwxyz"[u % 36]));
        u /= 36;
    }
    return negative ? u'-' + digits : digits;
}

// The hub's scenes; a failure or a home that lists none reads as none.
QCoro::Task<QList<SceneSummary>> hubScenesOf(std::shared_ptr<HomeAdapter> adapter) {
    try {
        const std::optional<QList<SceneSummary>> list = co_await adapter->listScenes();
        co_return list.value_or(QList<SceneSummary>{});
    } catch (...) {
        co_return QList<SceneSummary>{};
    }
}

} // namespace

SmartHome::SmartHome(std::shared_ptr<HomeAdapter> adapter, NowFn now)
    : adapter_(std::move(adapter)), now_(std::move(now)) {}

QString SmartHome::makeId() {
    const double t = now_();
    const qint64 whole = std::isfinite(t) ? qint64(std::trunc(t)) : 0;
    return QStringLiteral("prop_") + base36(whole) + u'_' + QString::number(++counter_);
}

QString SmartHome::noPendingSentence(const QString& id) { return QStringLiteral("No pending proposal: ") + id; }

HomeRisk SmartHome::risk(const Device& device) {
    QString text = device.name + u' ';
    const auto cls = device.attributes.constFind(QStringLiteral("device_class"));
    if (cls != device.attributes.constEnd()) text += templateText(*cls);
    const QString normalized = HomeMatch::normalize(text);
    for (const char* word : {"geyser", "water heater", "water_heater", "heater", "immersion rod"})
        if (normalized.contains(HomeMatch::normalize(QString::fromLatin1(word)))) return HomeRisk::medium;
    return HomeRisk::low;
}

QCoro::Task<QList<SceneOption>> SmartHome::listScenes() {
    const QList<SceneSummary> hub = co_await hubScenesOf(adapter_);
    QList<SceneOption> out;
    if (!hub.isEmpty()) {
        for (const SceneSummary& s : hub)
            out.append({s.id, s.name, std::nullopt, SceneOption::Source::hub});
        co_return out;
    }
    for (const HomeMatch::SceneTemplate& t : HomeMatch::scenes())
        out.append({t.id, t.name, int(t.steps.size()), SceneOption::Source::builtIn});
    co_return out;
}

QCoro::Task<Proposal> SmartHome::run(Command command) {
    const std::shared_ptr<HomeAdapter> adapter = adapter_;
    const std::optional<Device> device = co_await adapter->getState(command.deviceId);
    if (!device) throw Plain(QStringLiteral("Unknown device: ") + command.deviceId);
    Proposal p;
    p.proposalId = makeId();
    p.description = HomeMatch::describe(*device, command);
    p.risk = risk(*device);
    p.deviceId = device->id;
    p.command = command;
    p.createdAt = now_();
    pending_.insert(p.proposalId, Parked{command, p.createdAt});
    co_return p;
}

QCoro::Task<Proposal> SmartHome::proposeScene(QString text) {
    const std::shared_ptr<HomeAdapter> adapter = adapter_;
    const QList<SceneSummary> hub = co_await hubScenesOf(adapter);
    if (!hub.isEmpty()) {
        std::optional<SceneSummary> found;
        for (const SceneSummary& s : hub)
            if (s.id == text) {
                found = s;
                break;
            }
        if (!found) found = HomeMatch::hubScene(text, hub);
        if (found) {
            Proposal p;
            p.proposalId = makeId();
            p.description = QStringLiteral("Run scene: ") + found->name;
            p.sceneId = found->id;
            p.sceneName = found->name;
            p.steps = QList<Command>{};
            p.createdAt = now_();
            pending_.insert(p.proposalId, Parked{HubScene{found->id}, p.createdAt});
            co_return p;
        }
    }
    std::optional<HomeMatch::SceneTemplate> chosen;
    for (const HomeMatch::SceneTemplate& t : HomeMatch::scenes())
        if (t.id == text) {
            chosen = t;
            break;
        }
    if (!chosen) chosen = HomeMatch::scene(text);
    if (!chosen) throw Plain(QStringLiteral("Unknown scene: ") + text);
    const QList<Device> devices = co_await adapter->listDevices();
    QList<Command> commands;
    for (const HomeMatch::StepTemplate& step : chosen->steps)
        if (const auto d = HomeMatch::device(step.query, devices)) commands.append({d->id, step.action, step.params});
    if (commands.isEmpty())
        throw Plain(QStringLiteral("No devices in this home match the \"") + chosen->name + QStringLiteral("\" scene"));
    const qsizetype n = commands.size();
    Proposal p;
    p.proposalId = makeId();
    p.description = QStringLiteral("Run scene: ") + chosen->name + QStringLiteral(" (") + QString::number(n) +
                    QStringLiteral(" step") + (n == 1 ? QString() : QStringLiteral("s")) + u')';
    p.sceneId = chosen->id;
    p.sceneName = chosen->name;
    p.steps = commands;
    p.createdAt = now_();
    pending_.insert(p.proposalId, Parked{commands, p.createdAt});
    co_return p;
}

Proposal SmartHome::proposeRaw(const QString& description, const ServiceCall& call,
                               const std::optional<QString>& deviceId) {
    if (!adapter_->takesRawCalls()) throw Plain(HomeAdapter::noHub);
    Proposal p;
    p.proposalId = makeId();
    p.description = description;
    p.deviceId = deviceId;
    p.createdAt = now_();
    pending_.insert(p.proposalId, Parked{call, p.createdAt});
    return p;
}

QCoro::Task<QList<Device>> SmartHome::approve(QString id) {
    // Taken out before anything is awaited, so the same proposal can never run twice.
    const auto it = pending_.find(id);
    if (it == pending_.end()) throw Plain(noPendingSentence(id));
    const Parked parked = *it;
    pending_.erase(it);
    if (now_() - parked.createdAt > lifetimeMs) throw Plain(expiredSentence);
    const std::shared_ptr<HomeAdapter> adapter = adapter_;
    QList<Device> out;
    if (const auto* command = std::get_if<Command>(&parked.work)) {
        out.append(co_await adapter->execute(*command));
    } else if (const auto* steps = std::get_if<QList<Command>>(&parked.work)) {
        for (const Command& c : *steps)
            out.append(co_await adapter->execute(c));
    } else if (const auto* scene = std::get_if<HubScene>(&parked.work)) {
        co_await adapter->activateScene(scene->id);
    } else if (const auto* call = std::get_if<ServiceCall>(&parked.work)) {
        if (!adapter->takesRawCalls()) throw Plain(HomeAdapter::noHub);
        co_await adapter->callRaw(*call);
    }
    co_return out;
}

bool SmartHome::reject(const QString& id) { return pending_.remove(id) > 0; }

QStringList SmartHome::prune() {
    const double now = now_();
    QStringList gone;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (now - it->createdAt > lifetimeMs) {
            gone.append(it.key());
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    return gone;
}

std::optional<double> SmartHome::nextExpiry() const {
    std::optional<double> first;
    for (const Parked& p : pending_)
        if (!first || p.createdAt + lifetimeMs < *first) first = p.createdAt + lifetimeMs;
    return first;
}

} // namespace vetra
