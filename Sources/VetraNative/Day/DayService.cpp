#include "VetraNative/Day/DayService.h"

#include "VetraCore/Support/Failures.h"
#include "VetraCore/Day/DayRules.h"
#include "VetraCore/Day/EdsEventMap.h"
#include "VetraCore/Day/Meeting.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/NextSignal.h"
#include "VetraNative/Day/DayDeadline.h"
#include "VetraNative/Day/EdsEventReader.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <qcoro/qcorotask.h>

namespace vetra {

namespace {
int dayTimerMs(double ms) {
    return static_cast<int>(std::clamp(std::ceil(ms), 0.0, static_cast<double>(std::numeric_limits<int>::max())));
}
} // namespace

DayService::DayService(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.now) deps_.now = Clock::now;
    if (!deps_.cal) deps_.cal = LocalCal::current;
    if (!deps_.timeZone) deps_.timeZone = Gcal::systemTimeZone;
    if (deps_.store) announced_ = deps_.store->decode<QMap<QString, double>>(nudgesKey).value_or(QMap<QString, double>());
    vaultQueue_ = std::make_unique<SerialQueue>(QStringLiteral("app.pindle.vault"), QThread::LowPriority);
    mapQueue_ = std::make_unique<SerialQueue>(QStringLiteral("app.pindle.day"));

    first_.setSingleShot(true);
    openTimer_.setSingleShot(true);
    // Heads-ups and the day's turn are due at a wall-clock minute, not "about then".
    headsUp_.setSingleShot(true);
    headsUp_.setTimerType(Qt::PreciseTimer);
    midnight_.setSingleShot(true);
    midnight_.setTimerType(Qt::PreciseTimer);
    connect(&first_, &QTimer::timeout, this, [this] { kick(); });
    connect(&openTimer_, &QTimer::timeout, this, [this] {
        if (!deps_.panelOpen || !deps_.panelOpen()) return;
        kick();
        armOpenRefresh();
    });
    connect(&midnight_, &QTimer::timeout, this, [this] {
        // A new day (or a timer cut short by its cap): the day is gathered anew so today's
        // events are never yesterday's.
        const LocalCal cal = deps_.cal();
        if (now() + 1000 < cal.addDays(cal.startOfDay(midnightFrom_), 1)) return armMidnight();
        kick();
        armMidnight();
    });
    connect(&headsUp_, &QTimer::timeout, this, [this] {
        if (!headsUpDue_) return;
        if (now() + 500 < headsUpDue_->at) return armHeadsUp(); // the cap of a long wait
        const auto due = *headsUpDue_;
        headsUpDue_.reset();
        fireHeadsUp(due.key, due.lead);
    });
}

DayService::~DayService() { *alive_ = false; }

void DayService::log(const QString& line) const {
    if (deps_.log) deps_.log(line);
}

void DayService::setView(const DayView& v) {
    if (v == view_) return;
    // A source that newly fails is a line of the diagnostics log, once until it recovers.
    for (const DaySourceStatus& source : v.sources) {
        if (source.state != DaySourceState::error) continue;
        const auto before = view_.source(source.id);
        if (before && before->state == DaySourceState::error && before->detail == source.detail) continue;
        Failures::report(QStringLiteral("day: ") + rawValue(source.id) + QStringLiteral(" failed: ") + source.detail);
    }
    view_ = v;
    emit viewChanged();
}

void DayService::setGathering(bool on) {
    if (on == gathering_) return;
    gathering_ = on;
    emit gatheringChanged();
}

void DayService::kick() {
    [](DayService* self, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
        if (!*alive) co_return;
        co_await self->refresh(true);
    }(this, alive_);
}

void DayService::start() {
    if (started_) return;
    started_ = true;
    if (deps_.reader) subs_ << deps_.reader->onChange([this] { kick(); });
    if (deps_.watchWake)
        subs_ << deps_.watchWake([this] {
            // Waking re-arms the timers from the wall clock; it does not gather.
            armHeadsUp();
            armMidnight();
        });
    if (deps_.watchClock)
        subs_ << deps_.watchClock([this] {
            // A new zone or a set clock can make another day today.
            kick();
            armMidnight();
        });
    if (deps_.watchConnections) {
        // A change the hub tells on another thread reaches this one later, when the day may
        // have gone with its run.
        QPointer<DayService> self(this);
        subs_ << deps_.watchConnections([self](const QList<ConnectionId>& ids) {
            if (!self) return;
            if (!ids.contains(ConnectionId::gmail) && !ids.contains(ConnectionId::github) &&
                !ids.contains(ConnectionId::obsidian))
                return;
            self->calendarList_.reset();
            // The connections the app loads as it starts are read by the first gathering,
            // which is still due: gathering for them now would open the desktop's calendar
            // service while the pill is still coming up.
            if (self->first_.isActive() && !self->asked_) return;
            self->kick();
        });
    }
    first_.start(deps_.firstRefreshMs);
    armMidnight();
    // The day's fixed patterns compile on first use; that happens off the GUI thread, not in
    // the middle of the first gathering.
    mapQueue_->async([] {
        Meeting::kindOf(QString());
        EdsEventMap::reminderEstimate(QString());
        VaultBoxes::parse(QStringLiteral("- [ ] a"));
        GitHubDay::repoOf(QString());
    });
}

// Every co_return below names a copy: g++ 12 moves out of anything a co_return names, a
// member or a shared value included.
QCoro::Task<DayView> DayService::readDesktop() {
    const auto alive = alive_;
    if (deps_.reader) {
        const int code = co_await deps_.reader->open();
        Q_UNUSED(code);
        if (!*alive) co_return DayView::empty();
    }
    DayView read = co_await refresh(true);
    co_return read;
}

QCoro::Task<DayView> DayService::refresh(bool force) {
    asked_ = true;
    if (!force && view_.fetchedAt > 0 && now() - view_.fetchedAt < freshMs) co_return DayView(view_);
    if (flight_) {
        const auto flight = flight_;
        const auto result = flightResult_;
        if (!flight->done) co_await nextSignal(flight.get(), &DayDetail::Settle::settled);
        co_return DayView(*result);
    }
    const auto flight = std::make_shared<DayDetail::Settle>();
    const auto result = std::make_shared<DayView>();
    flight_ = flight;
    flightResult_ = result;
    setGathering(true);
    const auto alive = alive_;
    const DayView gathered = co_await gather();
    *result = gathered;
    if (!*alive) {
        // The day has gone meanwhile; whoever waits on this gathering still hears it end,
        // or it would wait (and be kept) for ever.
        flight->finish();
        co_return gathered;
    }
    flight_.reset();
    flightResult_.reset();
    setGathering(false);
    setView(gathered);
    emit this->gathered(gathered);
    armHeadsUp();
    flight->finish();
    co_return gathered;
}

void DayService::panelOpened() {
    if (view_.fetchedAt != 0 && now() - view_.fetchedAt < freshMs) return armOpenRefresh();
    kick();
    armOpenRefresh();
}

void DayService::panelClosed() { openTimer_.stop(); }

void DayService::armOpenRefresh() {
    openTimer_.stop();
    openTimer_.start(openRefreshMs);
}

void DayService::armMidnight() {
    const LocalCal cal = deps_.cal();
    midnightFrom_ = now();
    // A second past midnight, so the new day has begun for every reader of the clock.
    const double next = cal.addDays(cal.startOfDay(midnightFrom_), 1) + 1000;
    midnight_.start(dayTimerMs(next - midnightFrom_));
}

std::optional<int> DayService::headsUpArmedMs() const {
    if (!headsUp_.isActive()) return std::nullopt;
    return headsUp_.remainingTime();
}

std::optional<int> DayService::midnightArmedMs() const {
    if (!midnight_.isActive()) return std::nullopt;
    return midnight_.remainingTime();
}

std::optional<QStringList> DayService::chosenCalendarIds() const {
    if (!deps_.store) return std::nullopt;
    const auto stored = (*deps_.store)[QStringLiteral("googleCalendars")];
    if (!stored || stored->kind() != JSONValue::Kind::Array) return std::nullopt;
    QStringList ids;
    for (const JSONValue& v : stored->items())
        if (const auto text = v.string()) ids << *text;
    return ids;
}

std::optional<DaySourceStatus> DayService::googleReadiness() const {
    const GoogleFacts facts = deps_.google ? deps_.google() : GoogleFacts{};
    if (!facts.configured || !facts.connected)
        return DaySourceStatus(DaySourceId::google, DaySourceState::off, QStringLiteral("Not connected. Connect Google in Setup."),
                               0, false);
    if (facts.grants.calendar) return std::nullopt;
    return DaySourceStatus(DaySourceId::google, DaySourceState::denied,
                           QStringLiteral("Google is connected for mail only. Add Calendar in Setup."), 0, true, true);
}

QCoro::Task<QList<GcalCalendarEntry>> DayService::calendars(const GcalClient& client, bool force) {
    if (!force && calendarList_ && now() - calendarList_->first < calendarListMs) co_return QList<GcalCalendarEntry>(calendarList_->second);
    const auto alive = alive_;
    const QList<GcalCalendarEntry> entries = co_await client.calendars();
    if (!*alive) co_return entries;
    calendarList_ = std::pair{now(), entries};
    co_return entries;
}

QCoro::Task<QString> DayService::whatsOnToday() {
    const DayView v = co_await refresh(false);
    co_return DayRules::whatsOnToday(v, deps_.cal());
}

} // namespace vetra
