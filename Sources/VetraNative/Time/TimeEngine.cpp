#include "VetraNative/Time/TimeEngine.h"

#include "VetraCore/Store/AtomicFile.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Time/TimeWords.h"
#include "VetraNative/Platform/TimeChanges.h"
#include "VetraNative/Platform/WallTimer.h"
#include "VetraNative/Support/SaveWatch.h"
#include "VetraNative/System/Visibility.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace vetra {

namespace timeEngineDetail {

// A number as the assistant asked it: whole numbers without a decimal point.
QString askedNumber(double x) {
    if (std::isfinite(x) && std::floor(x) == x && std::fabs(x) < 9.2e18)
        return QString::number(static_cast<qint64>(x));
    return QString::number(x, 'g', 17).contains('e') ? QString::number(x) : QString::number(x, 'g', 15);
}

} // namespace timeEngineDetail

using namespace timeEngineDetail;

TimeEngine::TimeEngine(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.now) deps_.now = [] { return Clock::now(); };
    if (!deps_.cal) deps_.cal = [] { return LocalCal::current(); };
    if (!deps_.write)
        deps_.write = [](const QString& path, const QByteArray& bytes) {
            int error = 0;
            const bool ok = writeFileAtomically(path, bytes, std::nullopt, &error);
            if (!ok) errno = error ? error : EIO; // the engine tells the save watch why
            return ok;
        };
    QDir().mkpath(QFileInfo(deps_.file).absolutePath());
    std::optional<QByteArray> bytes;
    QFile f(deps_.file);
    if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    state_ = TimeTool::load(bytes, now(), cal());
    // The loaded state is not written back: it counts as what the file holds.
    written_ = TimeTool::fileBytes(state_);

    timer_ = new WallTimer(this);
    connect(timer_, &WallTimer::fired, this, [this] { check(); });
    connect(timer_, &WallTimer::clockStepped, this, [this] { wake(); });
    writeTimer_ = new QTimer(this);
    writeTimer_->setSingleShot(true);
    connect(writeTimer_, &QTimer::timeout, this, [this] { writeNow(); });
}

TimeEngine::~TimeEngine() { flush(); }

std::unique_ptr<TimeEngine> TimeEngine::makeForApp() {
    Deps deps;
    deps.file = QDir(VetraStore::defaultDir()).filePath(QStringLiteral("time.json"));
    auto engine = std::make_unique<TimeEngine>(std::move(deps));
    engine->listenTo(&TimeChanges::shared(), &Visibility::shared());
    // An erase of the app's data takes the time state with it; the store tells on its thread,
    // the main one, before the app starts again.
    TimeEngine* made = engine.get();
    engine->storeErased_ = VetraStore::shared().onErase([made] { made->erase(); });
    if (QCoreApplication::instance()) {
        TimeEngine* e = engine.get();
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, e, [e] { e->flush(); });
    }
    return engine;
}

// The machine woke, the clock was set or the zone changed: the wall clock moved under the
// armed alarms, and whatever fell due meanwhile goes off now.
void TimeEngine::listenTo(TimeChanges* changes, Visibility* visibility) {
    if (changes) connect(changes, &TimeChanges::changed, this, [this] { wake(); });
    if (visibility) woke_ = visibility->addWakeListener([this] { wake(); });
}

double TimeEngine::now() const { return deps_.now(); }
LocalCal TimeEngine::cal() const { return deps_.cal(); }

void TimeEngine::setState(const TimeState& next) {
    if (next == state_) return;
    state_ = next;
    emit stateChanged();
}

void TimeEngine::act(const TimeAction& action) { act(QList<TimeAction>{action}); }

void TimeEngine::act(const QList<TimeAction>& actions) {
    const double t = now();
    TimeState next = state_;
    for (const auto& a : actions) next = TimeTool::reduce(std::move(next), a, t, cal());
    setState(next);
    persist();
    arm();
    callChangeListeners();
}

void TimeEngine::check() {
    auto [next, fired] = TimeTool::fireDue(state_, now(), cal());
    const bool changed = !fired.isEmpty() || next.ringing != state_.ringing;
    setState(next);
    if (changed) persist();
    for (const Fired& f : fired) {
        VLOG(QStringLiteral("time: ") + rawValue(f.kind) + QStringLiteral(" fired") +
             (f.late ? QStringLiteral(" (late)") : QString()));
        firedListeners_.call(f);
    }
    arm();
    if (changed) callChangeListeners();
}

void TimeEngine::callChangeListeners() { changeListeners_.call(); }

void TimeEngine::wake() {
    setState(TimeTool::reanchorAlarms(state_, now(), cal()));
    check();
}

// An action that changes nothing writes nothing; a burst of changes writes the first at once
// and the last one gap later, so a spinning wheel costs at most four writes a second.
void TimeEngine::persist() {
    if (TimeTool::fileBytes(state_) == written_) {
        pending_ = false;
        writeTimer_->stop();
        return;
    }
    pending_ = true;
    if (writeTimer_->isActive()) return;
    const qint64 since = sinceWrite_.isValid() ? sinceWrite_.elapsed() : deps_.writeGapMs;
    if (since >= deps_.writeGapMs)
        writeNow();
    else
        writeTimer_->start(static_cast<int>(deps_.writeGapMs - since));
}

void TimeEngine::erase() {
    erased_ = true;
    writeTimer_->stop();
    pending_ = false;
    QFile::remove(deps_.file);
    setState(TimeTool::load(std::nullopt, now(), cal()));
    written_ = TimeTool::fileBytes(state_);
    arm();
    callChangeListeners();
}

void TimeEngine::writeNow() {
    // After an erase the run keeps nothing: the next start begins from a first start's state.
    if (!pending_ || erased_) return;
    pending_ = false;
    const QByteArray bytes = TimeTool::fileBytes(state_);
    sinceWrite_.start();
    ++writes_;
    // A failure keeps the old file; the in-memory state stays, the save watch says so once and
    // writes it again until it goes in (the state may not change again for hours: a running
    // Focus timer would be lost with the run).
    errno = 0;
    if (deps_.write(deps_.file, bytes)) {
        written_ = bytes;
        if (saves_) saves_->saved(timersWords());
        return;
    }
    const int error = errno ? errno : EIO;
    if (!saves_) return;
    QPointer<TimeEngine> self(this);
    saves_->failed(timersWords(), error, [self] {
        if (!self || self->erased_) return true;
        self->pending_ = true;
        self->writeNow();
        return TimeTool::fileBytes(self->state_) == self->written_;
    });
}

void TimeEngine::reportSavesTo(SaveWatch* watch) { saves_ = watch; }

void TimeEngine::flush() {
    writeTimer_->stop();
    writeNow();
}

void TimeEngine::arm() {
    timer_->cancel();
    armedAt_.reset();
    const auto deadline = TimeTool::nextDeadline(state_);
    if (!deadline) return;
    const double t = now();
    const double delay = std::trunc(std::clamp(*deadline - t, 0.0, maxArmMs));
    armedAt_ = t + delay;
    timer_->armAt(*armedAt_);
}

QString TimeEngine::focus(const QString& action, double minutes) {
    if (action == QStringLiteral("ultra")) {
        if (ultra)
            ultra(true);
        else
            act({TimeAction::focusPreset(50, FocusState::Phase::focus), TimeAction::plain(TimeAction::Kind::focusStart)});
        return QStringLiteral("Ultra focus started: fifty minutes.");
    }
    if (action == QStringLiteral("start")) {
        if (ultraOn() && ultra) ultra(false);
        const double m = minutes > 0 ? minutes : 25;
        const double n = std::clamp(TimeTool::roundHalfUp(m), 1.0, 120.0);
        act({TimeAction::focusPreset(static_cast<qint64>(n), FocusState::Phase::focus),
             TimeAction::plain(TimeAction::Kind::focusStart)});
        // Worded from what was stored: a length out of bounds is said as clamped.
        return QStringLiteral("Focus timer started for ") + QString::number(state_.focus.focusMin) +
               QStringLiteral(" minutes.");
    }
    if (action == QStringLiteral("pause")) {
        act(TimeAction::plain(TimeAction::Kind::focusPause));
        return QStringLiteral("Timer paused.");
    }
    if (ultraOn() && ultra) ultra(false);
    act(TimeAction::plain(TimeAction::Kind::focusPause));
    return QStringLiteral("Timer stopped.");
}

TimeEngine::FocusReading TimeEngine::focusState() const {
    const double t = now();
    const FocusState& f = state_.focus;
    if (ultraOn()) {
        const double left = f.endsAt ? std::max(*f.endsAt - t, 0.0) : f.leftMs;
        return {FocusMode::ultra, static_cast<qint64>(std::ceil(left / 60000))};
    }
    if (!f.endsAt) return {FocusMode::off, std::nullopt};
    return {FocusMode::timer, static_cast<qint64>(std::ceil(std::max(*f.endsAt - t, 0.0) / 60000))};
}

QString TimeEngine::setTimer(double minutes) {
    const double ms = std::round(minutes * 60000);
    act({TimeAction::plain(TimeAction::Kind::timerReset), TimeAction::timerSet(ms),
         TimeAction::plain(TimeAction::Kind::timerStart), TimeAction::showMode(TimeState::Mode::timer)});
    const double stored = state_.timer.durationMs / 60000;
    return QStringLiteral("Timer set for ") + askedNumber(stored) + QStringLiteral(" minute") +
           (stored == 1 ? QString() : QStringLiteral("s")) + '.';
}

QString TimeEngine::setAlarm(qint64 hour, qint64 minute, const QString& label) {
    const QList<Alarm> before = state_.alarms;
    act(TimeAction::alarmAdd(hour, minute, label, {}));
    if (state_.alarms.size() <= before.size()) return QStringLiteral("There are already twelve alarms.");
    // Worded from the alarm as stored: an hour of 25 was kept as 23 and is said as 11 PM.
    for (const Alarm& a : state_.alarms)
        if (std::none_of(before.begin(), before.end(), [&](const Alarm& b) { return b.id == a.id; }))
            return QStringLiteral("Alarm set for ") + TimeTool::alarmClock(a.hour, a.minute) + '.';
    return QStringLiteral("Alarm set for ") + TimeTool::alarmClock(hour, minute) + '.';
}

} // namespace vetra
