#include "VetraCore/Bots/BotsLive.h"

#include "VetraCore/Support/NextSignal.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <qcoro/qcorotask.h>

namespace vetra {

BotsLive::BotsLive(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

BotsLive::~BotsLive() {
    // Watchers and timers hold this object weakly; they are stopped so nothing fires later.
    for (auto& w : watchers_)
        if (w.stop) w.stop();
    if (settle_) settle_();
    if (expiryTimer_) expiryTimer_();
}

BotsLive::Cancel BotsLive::schedule(double ms, std::function<void()> fn) {
    if (deps_.schedule) return deps_.schedule(ms, std::move(fn));
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [timer, fn = std::move(fn)] {
        timer->deleteLater();
        fn();
    });
    timer->start(int(std::clamp(ms, 0.0, double(INT_MAX))));
    QPointer<QTimer> held(timer);
    return [held] {
        if (!held) return;
        held->stop();
        held->deleteLater();
    };
}

void BotsLive::want(BotsLiveTarget* target, bool on) {
    if (!target) return;
    if (on) {
        targets_.insert(target, target);
        if (watchers_.empty()) start();
        // A new or returning target gets a full send, even when nothing changed.
        lastSent_.reset();
        kick(0);
        return;
    }
    targets_.remove(target);
    if (targets_.isEmpty()) stop();
}

void BotsLive::start() {
    if (!deps_.folders || !deps_.watch) return;
    const QList<BotsWatchedFolder> folders = deps_.folders();
    QPointer<BotsLive> self(this);
    for (const BotsWatchedFolder& folder : folders) {
        const int id = nextWatcherId_++;
        auto matters = folder.matters;
        auto onChange = [self, matters](const std::optional<QString>& name) {
            if (!self) return;
            if (name && matters && !matters(*name)) return;
            self->kick(settleMs);
        };
        auto onGone = [self, id] {
            if (self) self->dropWatcher(id);
        };
        if (auto stopper = deps_.watch(folder.dir, std::move(onChange), std::move(onGone)))
            watchers_.push_back(Watcher{id, std::move(*stopper)});
    }
}

void BotsLive::dropWatcher(int id) {
    const auto it =
        std::find_if(watchers_.begin(), watchers_.end(), [id](const Watcher& w) { return w.id == id; });
    if (it == watchers_.end()) return;
    Cancel stopper = std::move(it->stop);
    watchers_.erase(it);
    if (stopper) stopper();
}

void BotsLive::stop() {
    std::vector<Watcher> gone;
    gone.swap(watchers_);
    for (auto& w : gone)
        if (w.stop) w.stop();
    if (settle_) std::exchange(settle_, {})();
    if (expiryTimer_) std::exchange(expiryTimer_, {})();
    again_ = false;
    lastSent_.reset();
}

void BotsLive::kick(double ms) {
    if (targets_.isEmpty()) return;
    if (running_) {
        again_ = true;
        return;
    }
    // An earlier timer stands, even when this delay is shorter.
    if (settle_) return;
    QPointer<BotsLive> self(this);
    settle_ = schedule(ms, [self] {
        if (!self) return;
        self->settle_ = {};
        self->flush();
    });
}

QCoro::Task<> BotsLive::flush() {
    if (targets_.isEmpty()) {
        emit refreshed();
        co_return;
    }
    running_ = true;
    ++reads_;
    QPointer<BotsLive> self(this);
    std::optional<BotsSnapshot> snapshot;
    if (deps_.snapshot) {
        // The task is a named local: it must live across the await.
        auto pending = deps_.snapshot();
        snapshot = co_await std::move(pending);
        if (!self) co_return;
    }
    if (snapshot && !targets_.isEmpty()) {
        if (!lastSent_ || !snapshot->sameForViewer(*lastSent_)) {
            lastSent_ = *snapshot;
            const QList<BotsLiveTarget*> current = targets_.values();
            for (BotsLiveTarget* target : current) {
                if (!targets_.contains(target)) continue;
                if (target->isDestroyed()) {
                    targets_.remove(target);
                    continue;
                }
                target->send(*snapshot);
                if (!self) co_return;
            }
        }
        armExpiry();
    }
    running_ = false;
    if (targets_.isEmpty())
        stop();
    else if (again_) {
        again_ = false;
        kick(settleMs);
    }
    emit refreshed();
}

void BotsLive::armExpiry() {
    if (expiryTimer_) std::exchange(expiryTimer_, {})();
    const double e = deps_.expiry ? deps_.expiry() : INFINITY;
    if (!std::isfinite(e)) return;
    const double now = deps_.now ? deps_.now() : 0;
    QPointer<BotsLive> self(this);
    expiryTimer_ = schedule(std::max(e - now + 250, 1000.0), [self] {
        if (!self) return;
        self->expiryTimer_ = {};
        self->kick(0);
    });
}

QCoro::Task<> BotsLive::settled() {
    QPointer<BotsLive> self(this);
    while (self && self->busy())
        co_await nextSignal(self.data(), &BotsLive::refreshed);
}

} // namespace vetra
