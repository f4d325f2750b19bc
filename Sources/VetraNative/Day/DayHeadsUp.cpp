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

void DayService::armHeadsUp() {
    headsUp_.stop();
    headsUpDue_.reset();
    const double t = now();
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
            const std::function<void()> shown = [this, alive, key, start] {
                if (!*alive || announced_.contains(key)) return;
                headsUpRetryAt_ = 0;
                given({key}, start);
                armHeadsUp();
            };
            emit soon(e, lead, shown);
            // Not on the pill yet: offered again a little later while the lead lasts (the
            // notch may still show it meanwhile, which gives it).
            if (*alive && !announced_.contains(key)) {
                headsUpRetryAt_ = now() + deps_.headsUpRetryMs;
                armHeadsUp();
            }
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
