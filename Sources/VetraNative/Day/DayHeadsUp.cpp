// Meeting heads-ups: one timer for the next lead of the next meeting, each lead given once.
#include "VetraNative/Day/DayService.h"

#include "VetraCore/Day/Agenda.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Day/DayDeadline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <QMetaMethod>
#include <QSet>

namespace vetra {

bool DayService::offerStands(double t) {
    if (offered_ && !(t < offered_->start)) offered_.reset();
    return offered_.has_value();
}

void DayService::armHeadsUp() {
    headsUp_.stop();
    headsUpDue_.reset();
    const double t = now();
    // The next heads-up waits for the outcome of the one on the notch: it is armed again then.
    if (offerStands(t)) return;
    const QList<QString> given = announced_.keys();
    const auto next = Agenda::nextHeadsUp(view_.upcoming(), t, QSet<QString>(given.cbegin(), given.cend()), Agenda::nudgeMins());
    if (!next) return; // nothing due: no timer at all
    headsUpDue_ = HeadsUpDue{Agenda::nudgeKey(next->event, next->lead), next->lead, next->at};
    const double wait = std::max(std::max(next->at, headsUpRetryAt_) - t, 0.0);
    headsUp_.start(static_cast<int>(std::min(std::ceil(wait), static_cast<double>(std::numeric_limits<int>::max()))));
}

QCoro::Task<void> DayService::fireHeadsUp(QString key, int lead) {
    const auto alive = alive_;
    // The day is read again first, so a moved or cancelled meeting is not announced; a source
    // that hangs holds the heads-up no more than a few seconds.
    const auto fresh = co_await DayDetail::within(refresh(true), deps_.headsUpWaitMs);
    if (!*alive) co_return;
    DayView v = view_;
    if (fresh) v = *fresh;
    const double t = now();
    if (offerStands(t)) co_return;
    const QList<DayEvent> upcoming = v.upcoming();
    for (const DayEvent& e : upcoming) {
        if (Agenda::nudgeKey(e, lead) != key) continue;
        const double start = e.startMs();
        if (t < start && start - t <= (lead + 1) * 60000.0) {
            if (!isSignalConnected(QMetaMethod::fromSignal(&DayService::soon))) {
                given({key}, start);
                armHeadsUp();
                co_return;
            }
            offered_ = HeadsUpOffer{key, start};
            const std::function<void()> seen = [this, alive, key, start] {
                if (!*alive) return;
                if (offered_ && offered_->key == key) offered_.reset();
                if (announced_.contains(key)) return;
                headsUpRetryAt_ = 0;
                given({key}, start);
                armHeadsUp();
            };
            const std::function<void()> unseen = [this, alive, key] {
                if (!*alive || !offered_ || offered_->key != key) return;
                offered_.reset();
                // Offered again a little later while the lead lasts (at once when the panel
                // closes).
                headsUpRetryAt_ = now() + deps_.headsUpRetryMs;
                armHeadsUp();
            };
            emit soon(e, lead, seen, unseen);
            // Its outcome is awaited: what the refresh armed meanwhile waits for it.
            if (*alive && offered_) armHeadsUp();
        }
        co_return;
    }
}

void DayService::headsUpMayShow() {
    if (headsUpRetryAt_ <= 0) return;
    headsUpRetryAt_ = 0;
    armHeadsUp();
}

void DayService::given(const QStringList& keys, double start) {
    const double t = now();
    for (auto it = announced_.begin(); it != announced_.end();) {
        if (!(it.value() > t))
            it = announced_.erase(it);
        else
            ++it;
    }
    for (const QString& key : keys) announced_.insert(key, start);
    if (deps_.store) deps_.store->encode(nudgesKey, announced_);
}

} // namespace vetra
