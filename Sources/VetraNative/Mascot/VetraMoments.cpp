#include "VetraNative/Mascot/VetraMoments.h"

#include "VetraCore/Support/Env.h"
#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Mascot/Atlas.h"
#include "VetraNative/Mascot/MascotMotion.h"
#include "VetraNative/Mascot/MomentKeys.h"
#include "VetraNative/Mascot/DanceRig.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QDateTime>
#include <QHash>
#include <QPainterPath>
#include <cmath>

namespace vetra {

QPointer<VetraMoments> VetraMoments::latest_;

namespace {

double now() { return currentMediaTime(); }

// The moment player's time tracks go on these layers; implicit motion is never used.
LayerPtr cutLayer() {
    auto l = Layer::create();
    l->setContentsGravity(ContentsGravity::Resize);
    l->setSmoothMagnification(true);
    l->setOpacity(0);
    return l;
}

} // namespace

// The eye cut-outs, per set, state and look; a failed search is remembered too.
namespace {
QHash<QString, std::optional<VetraMoments::Cut>>& cuts() {
    static QHash<QString, std::optional<VetraMoments::Cut>> table;
    return table;
}
} // namespace

VetraMoments::VetraMoments(std::shared_ptr<MascotLayer> vetra, LayerPtr stage, std::weak_ptr<DanceRig> rig,
                           std::function<MascotEnergy()> energy)
    : vetra_(std::move(vetra)), stage_(std::move(stage)), rig_(std::move(rig)),
      energy_(energy ? std::move(energy) : [] { return MascotEnergy{}; }), director_(now()),
      blinks_(std::uint64_t(QDateTime::currentMSecsSinceEpoch())) {
    patch_ = cutLayer();
    eyes_ = cutLayer();
    patch_->setName(QStringLiteral("eye-patch"));
    eyes_->setName(QStringLiteral("eyes"));
    vetra_->addSublayer(patch_);
    vetra_->addSublayer(eyes_);

    paw_ = ShapeLayer::create();
    paw_->setName(QStringLiteral("paw"));
    paw_->setOpacity(0);
    paw_->setBounds(QRectF(0, 0, 2.8, 6.2));
    paw_->setAnchorPoint(QPointF(0.5, 0.12));
    QPainterPath p;
    p.addRoundedRect(QRectF(0, 0, 2.8, 6.2), 1.4, 1.4);
    paw_->setPath(p);
    paw_->setFillColor(QColor::fromRgbF(0.96f, 0.965f, 0.985f));
    paw_->setStrokeColor(QColor::fromRgbF(0.84f, 0.85f, 0.9f));
    paw_->setLineWidth(0.3);
    stage_->insertSublayerBelow(paw_, vetra_.get());

    // A wave waits for the first showing.
    director_.on(MomentEvent::hello, now(), false, false);
    latest_ = this;
}

VetraMoments::~VetraMoments() = default;

bool VetraMoments::motionAllowed() const { return MascotMotion::momentsAllowed(); }

bool VetraMoments::vetraLook() const { return ThemeController::shared().mascot() == MascotMode::vetra; }

void VetraMoments::update(bool shown, bool opened, double toward) {
    toward_ = toward;
    const MascotEnergy e = energy_();
    const double t = now();
    if (e.screensOn && offSince_) {
        const double off = t - *offSince_;
        offSince_.reset();
        director_.screensOff(off);
    } else if (!e.screensOn && !offSince_) {
        offSince_ = t;
    }
    if (opened && !opened_) {
        if (director_.panelOpened(t)) director_.on(MomentEvent::hello, t, false, false);
    }
    opened_ = opened;
    const auto rig = rig_.lock();
    const bool wearing = rig && rig->wearing();
    if (wearing != wore_) {
        wore_ = wearing;
        director_.moodChanged(t);
        if (director_.dozing() && live_) {
            if (director_.start(Moment::wake, t, true, false)) play(Moment::wake, 0);
        }
        scheduleDoze();
    }
    const bool mayAnimate = shown && e.screensOn && e.windowVisible && motionAllowed();
    const bool shouldBeLive = mayAnimate && vetraLook();
    if (!shouldBeLive && live_) {
        lowPower_ = e.lowPower;
        live_ = false;
        scheduleBlink();
        scheduleDoze();
        breathe();
        return;
    }
    if (shouldBeLive == live_ && e.lowPower == lowPower_) return;
    const bool becameLive = shouldBeLive && !live_;
    lowPower_ = e.lowPower;
    live_ = shouldBeLive;
    if (becameLive) {
        bool woke = false;
        if (director_.dozing() && director_.start(Moment::wake, t, true, false)) {
            play(Moment::wake, 0.3);
            woke = true;
        }
        if (!woke) {
            if (const std::optional<Moment> m = director_.shown(t, lowPower_)) play(*m, 0.3);
        }
    }
    scheduleBlink();
    scheduleDoze();
    breathe();
}

void VetraMoments::mood(Mood mood) {
    if (mood == wanted_) return;
    wanted_ = mood;
    const double t = now();
    director_.moodChanged(t);
    dropEyes();
    if (director_.dozing()) {
        if (live_ && director_.start(Moment::wake, t, true, false)) {
            play(Moment::wake, 0);
            breathe();
            scheduleBlink();
            scheduleDoze();
            return;
        }
        director_.wakeQuietly();
    }
    vetra_->show(mood, true, 0.14);
    breathe();
    scheduleBlink();
    scheduleDoze();
}

void VetraMoments::event(MomentEvent event) {
    if (!vetraLook() || !motionAllowed()) return;
    if (const std::optional<Moment> m = director_.on(event, now(), live_, lowPower_)) play(*m, 0);
    scheduleDoze();
}

void VetraMoments::agents(const QList<LiveSession>& sessions) {
    QHash<QString, AgentBeat> beats;
    for (const LiveSession& s : sessions) beats.insert(s.id, AgentBeat{s.activity, s.waitingFor});
    if (const std::optional<MomentEvent> e = director_.agentsNow(beats)) event(*e);
}

void VetraMoments::cue(Moment moment) {
    if (latest_) latest_->cueNow(moment);
}

void VetraMoments::cueNow(Moment moment) {
    // A cue obeys the same rules as every other entry: only a live player in the mascot
    // look with motion allowed plays it.
    if (!live_ || !vetraLook() || !motionAllowed()) return;
    if (moment == Moment::doze || moment == Moment::wake) director_.wakeQuietly();
    director_.start(moment, now(), true, false);
    play(moment, 0);
}

void VetraMoments::play(Moment moment, double delay) {
    swapWork_.cancel();
    if (moment == Moment::doze) {
        QPointer<VetraMoments> self(this);
        swapWork_.arm(delay + *facts(Moment::doze).swapAt, [self] {
            if (self) self->vetra_->show(Mood::sleepy, true, 0.3);
        });
    } else if (moment == Moment::wake) {
        dropEyes();
        vetra_->show(wanted_, false, 0.2);
    }
    run(moment, delay);
    breathe();
}

bool VetraMoments::run(Moment moment, double delay) {
    const MomentFacts& f = facts(moment);
    const bool cutOk = f.eyes && cutEyes();
    if (moment == Moment::blink && !cutOk) return false;
    const QList<MomentPose> samples = MomentCurves::samples(moment, 120, toward_);
    VLOG(QStringLiteral("vetra: ") + rawValue(moment) + (cutOk ? QStringLiteral(" (eyes)") : QString()));
    ++serial_;
    const QString tag = QStringLiteral("moment-") + QString::number(serial_);
    double unit = stage_->sublayerTransform().scaleX;
    if (unit == 0) unit = 1;
    MomentKeys::body(samples, f.duration, delay, tag, *stage_, *stage_, *stage_, unit);
    if (cutOk) {
        // A blink moves a few pixel rows of the eyes for under a fifth of a second: held steps,
        // one of them round the shut peak, draw the same closing and opening in half the
        // frames of the display's rate. The other moments glide.
        const bool stepped = moment == Moment::blink;
        QList<double> shut, look, open, times;
        const auto add = [&](const MomentPose& p) {
            shut << -0.88 * p.shut;
            look << 0.6 * p.look;
            open << p.eyes;
        };
        if (stepped) {
            // Step j shows the pose at j steps in, from half a step before it to half a step
            // after; the last one holds to the end.
            for (int j = 0; j * blinkStep + blinkStep / 2 <= f.duration; ++j) {
                add(MomentCurves::pose(moment, j * blinkStep, toward_));
                times << std::max(0.0, j * blinkStep - blinkStep / 2) / f.duration;
            }
        } else {
            for (const MomentPose& p : samples)
                add(p);
        }
        const auto eyeTrack = [&](Layer& layer, const QString& key, const QList<double>& values, bool additive) {
            if (stepped) MomentKeys::steps(layer, key, values, times, f.duration, delay, tag, additive);
            else MomentKeys::track(layer, key, values, f.duration, delay, tag, additive);
        };
        eyeTrack(*eyes_, QStringLiteral("transform.scale.y"), shut, true);
        eyeTrack(*eyes_, QStringLiteral("transform.translation.x"), look, true);
        eyeTrack(*eyes_, QStringLiteral("opacity"), open, false);
        eyeTrack(*patch_, QStringLiteral("opacity"), open, false);
    }
    if (moment == Moment::wave) wave(samples, tag, 1.6, delay);
    if (moment == Moment::cheer && stage_->superlayer()) {
        const QPointF at(stage_->position().x(),
                         stage_->position().y() + unit * (stage_->anchorPoint().y() * -34 + 25));
        MomentArt::sparkles(*stage_->superlayer(), at, unit, delay + 0.32);
    }
    return true;
}

bool VetraMoments::cutEyes() {
    if (vetra_->animation(MascotLayer::framesKey)) return false;
    const std::optional<Mood> m = vetra_->mood();
    if (!m || *m == Mood::focused || *m == Mood::sleepy) return false;
    const std::optional<AtlasSet> set = vetra_->atlas().set(vetra_->setName());
    if (!set) return false;
    QString state = rawValue(*m);
    if (!set->states.contains(state)) state = set->states.isEmpty() ? QStringLiteral("idle") : set->states.first();
    const QString key = vetra_->setName() + QLatin1Char('|') + state + QLatin1Char('|') +
                        (Atlas::monochrome() ? QStringLiteral("true") : QStringLiteral("false"));
    auto it = cuts().find(key);
    if (it == cuts().end()) it = cuts().insert(key, cut(*set, state));
    if (!*it) return false;
    const Cut& c = **it;
    const double u = vetra_->bounds().width() / c.cell;
    const double H = vetra_->bounds().height();
    const QRectF frame(u * c.box.x0, H - u * (c.box.y1 + 1), u * c.box.width(), u * c.box.height());
    Transaction::Scope scope;
    patch_->setContents(c.patch);
    eyes_->setContents(c.eyes);
    patch_->setFrame(frame);
    eyes_->setFrame(frame);
    return true;
}

std::optional<VetraMoments::Cut> VetraMoments::cut(const AtlasSet& set, const QString& state) {
    const qsizetype row = set.states.indexOf(state);
    if (row < 0 || set.cell <= 0) return std::nullopt;
    const QRect crop(set.cell * set.rest, int(row) * set.cell, set.cell, set.cell);
    if (!set.image.rect().contains(crop)) return std::nullopt;
    const QImage cell = set.image.copy(crop).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (cell.isNull()) return std::nullopt;
    const int n = set.cell;
    std::vector<std::uint8_t> bytes(std::size_t(n) * std::size_t(n) * 4);
    for (int y = 0; y < n; ++y)
        std::memcpy(bytes.data() + std::size_t(y) * std::size_t(n) * 4, cell.constScanLine(y), std::size_t(n) * 4);
    const std::optional<EyeFinder::Eyes> e = EyeFinder::eyes(bytes, n, n);
    if (!e) return std::nullopt;
    const EyeFinder::Box box = e->left.united(e->right).inset(std::max(1, n / 34), n, n);
    const std::vector<std::uint8_t> patched = EyeFinder::patch(bytes, n, n, box);
    QImage patchedImage(n, n, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < n; ++y)
        std::memcpy(patchedImage.scanLine(y), patched.data() + std::size_t(y) * std::size_t(n) * 4, std::size_t(n) * 4);
    const QRect boxRect(box.x0, box.y0, box.width(), box.height());
    return Cut{patchedImage.copy(boxRect), cell.copy(boxRect), box, n};
}

void VetraMoments::wave(const QList<MomentPose>& samples, const QString& tag, double duration, double delay) {
    const double s = toward_ >= 0 ? 1 : -1;
    {
        Transaction::Scope scope;
        paw_->setPosition(QPointF(s * 6.6 + 17, stage_->anchorPoint().y() * 34 + 7.2));
        paw_->setTransform(Transform::rotation(s * -75 * M_PI / 180));
    }
    QList<double> shown, angle;
    for (const MomentPose& p : samples) {
        shown << p.paw;
        angle << s * p.pawAngle * M_PI / 180;
    }
    MomentKeys::track(*paw_, QStringLiteral("opacity"), shown, duration, delay, tag, false);
    MomentKeys::track(*paw_, QStringLiteral("transform.rotation.z"), angle, duration, delay, tag, true);
}

void VetraMoments::dropEyes() {
    eyes_->removeAllAnimations();
    patch_->removeAllAnimations();
}

void VetraMoments::scheduleBlink() {
    blinkWork_.cancel();
    if (!live_ || lowPower_ || wanted_ == Mood::focused || wanted_ == Mood::sleepy || director_.dozing()) return;
    const BlinkClock::Next next = blinks_.next();
    QPointer<VetraMoments> self(this);
    const bool twice = next.twice;
    blinkWork_.arm(next.delay, [self, twice] {
        if (!self) return;
        if (self->director_.start(Moment::blink, now(), self->live_, self->lowPower_) && self->run(Moment::blink, 0) &&
            twice)
            self->run(Moment::blink, BlinkClock::doubleGap);
        self->scheduleBlink();
    });
}

void VetraMoments::scheduleDoze() {
    dozeWork_.cancel();
    if (!live_ || director_.dozing() || wanted_ != Mood::idle || wore_) return;
    const double wait = std::max(0.0, director_.lastActivity() + MomentDirector::dozeAfter - now()) + 0.05;
    QPointer<VetraMoments> self(this);
    dozeWork_.arm(wait, [self] {
        if (!self) return;
        if (self->director_.start(Moment::doze, now(), self->live_, false)) self->play(Moment::doze, 0);
        self->scheduleBlink();
    });
}

void VetraMoments::breathe() {
    const bool on = live_ && wanted_ == Mood::focused && !lowPower_ && !director_.dozing();
    if (on && !focusAt_) {
        focusAt_ = stage_->currentTime();
        for (const Loop& track : FocusBreath::tracks()) {
            KeyframeAnimation a(track.keyPath);
            for (double v : track.values) a.values.append(v);
            a.keyTimes = track.keyTimes;
            a.timingFunctions =
                QList<MediaTimingFunction>(track.values.size() - 1, MediaTimingFunction::easeInEaseOut());
            a.duration = track.duration;
            a.repeatCount = Animation::repeatForever;
            a.additive = true;
            stage_->addAnimation(a, QStringLiteral("focus-") + track.keyPath);
        }
    } else if (!on && focusAt_) {
        const double a = *focusAt_;
        focusAt_.reset();
        const double b = stage_->currentTime();
        for (const Loop& track : FocusBreath::tracks()) {
            stage_->removeAnimation(QStringLiteral("focus-") + track.keyPath);
            if (!live_) continue;
            BasicAnimation home(track.keyPath, track.value(b - a), 0.0, 0.45);
            home.timingFunction = MediaTimingFunction::easeOut();
            home.additive = true;
            stage_->addAnimation(home, QStringLiteral("focus-home-") + track.keyPath);
        }
    }
}

} // namespace vetra
