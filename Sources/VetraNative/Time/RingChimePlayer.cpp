#include "VetraNative/Time/RingChimePlayer.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/StillRuns.h"
#include "VetraNative/Platform/EventSound.h"

#include <cmath>
#include <QTimer>

namespace vetra {

namespace ringChimeDetail {
// The chime's loudness, 0.55 of full scale, in decibels.
const double kChimeVolumeDb = 20 * std::log10(0.55);
} // namespace ringChimeDetail

RingChimePlayer::RingChimePlayer(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.sound) deps_.sound = [] { return EventSound::makeCanberra(); };
    if (!deps_.now) deps_.now = [] { return Clock::now(); };
    // Off-screen, no-notify and still-picture runs make no sound.
    if (!deps_.silent) deps_.silent = [] { return Env::offscreen() || Env::noNotify() || RenderHarness::dir().has_value(); };
}

RingChimePlayer::~RingChimePlayer() { stop(); }

qsizetype RingChimePlayer::pendingStrikes() const {
    qsizetype n = 0;
    for (auto* t : strikes_) n += t->isActive() ? 1 : 0;
    return n;
}

void RingChimePlayer::start() {
    stop();
    ringing_ = true;
    if (deps_.silent()) return;
    plan_.start(deps_.now());
    sound_ = deps_.sound();
    for (double offset : ChimePlan::strikes()) {
        auto* t = new QTimer(this);
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
        connect(t, &QTimer::timeout, this, [this] { strike(); });
        t->start(static_cast<int>(offset));
        strikes_.append(t);
    }
}

void RingChimePlayer::stop() {
    ringing_ = false;
    plan_.stop();
    for (auto* t : strikes_) delete t;
    strikes_.clear();
    if (sound_) sound_->stop();
    sound_.reset();
}

void RingChimePlayer::strike() {
    if (!plan_.playing(deps_.now()) || !sound_) return;
    ++struck_;
    sound_->play(QStringLiteral("complete"), ringChimeDetail::kChimeVolumeDb);
}

} // namespace vetra
