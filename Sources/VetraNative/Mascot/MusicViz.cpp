#include "VetraNative/Mascot/MusicViz.h"

#include "VetraCore/Support/Env.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Mascot/Atlas.h"
#include "VetraNative/Mascot/MascotMotion.h"
#include "VetraNative/Support/CoverPixels.h"
#include "VetraNative/Mascot/DanceRig.h"
#include "VetraNative/Theme/Theme.h"

#include <QPainter>
#include <cmath>

namespace vetra {

MusicViz::MusicViz(AudioLevels* audio, std::optional<bool> mayTap)
    : audio_(audio ? audio : &AudioLevels::shared()), mayTap_(mayTap ? *mayTap : !Env::offscreen()) {
    layer_ = Layer::create();
    layer_->setName(QStringLiteral("music-bars"));
    layer_->setBounds(QRectF(0, 0, width, height));
    for (int i = 0; i < bars; ++i) {
        auto bar = GradientLayer::create();
        bar->setContinuousCorners(true);
        bar->setStartPoint(QPointF(0.5, 1));
        bar->setEndPoint(QPointF(0.5, 0));
        bar->setPosition(QPointF(1.5 + 5.5 * i, 8));
        layer_->addSublayer(bar);
        bars_.push_back(bar);
    }
    restyle();
    set(rest);
    // Following a change of output device is the tap's own job (its PulseAudio monitor
    // follows the default sink), so nothing is watched here.
}

MusicViz::~MusicViz() { teardown(); }

std::optional<double> MusicViz::barsTick() const { return spec(Theme::skin()).motion.barsTick; }

void MusicViz::set(const std::array<double, 5>& levels) {
    Transaction::Scope scope;
    for (int i = 0; i < bars; ++i) bars_[std::size_t(i)]->setBounds(QRectF(0, 0, barWidth, barHeight(levels[std::size_t(i)])));
}

void MusicViz::releaseTap() {
    audio_->holders().remove(this);
    if (audio_->holders().isEmpty()) audio_->stop();
}

void MusicViz::run(Energy::Bars mode) {
    if (mode == mode_) return;
    mode_ = mode;
    if (mode == Energy::Bars::live) {
        tapStop_.cancel();
        if (!breathing_) breathe(true);
        if (!mayTap_) return;
        audio_->holders().insert(this, [this](const AudioLevels::Levels& levels) { heard(levels); });
        if (!audio_->start()) releaseTap();
        return;
    }
    tapStop_.arm(1.0, [this] {
        if (mode_ != Energy::Bars::live) releaseTap();
    });
    beats_ = BeatTracker();
    if (const auto d = dancer_.lock(); d && d->dancing()) d->idle();
    shown_ = rest;
    if (mode == Energy::Bars::off) {
        breathing_ = false;
        for (const auto& bar : bars_) {
            bar->removeAnimation(QStringLiteral("breath"));
            bar->removeAnimation(QStringLiteral("level"));
        }
        set(rest);
    } else if (!breathing_) {
        breathe(true);
    }
}

void MusicViz::heard(const AudioLevels::Levels& levels) {
    if (mode_ != Energy::Bars::live) return;
    const auto dancer = dancer_.lock();
    if (!levels || int(levels->size()) < bars) {
        if (!breathing_) breathe(true);
        if (dancer && dancer->dancing()) dancer->idle();
        return;
    }
    const double now = currentMediaTime();
    const std::optional<double> tick = barsTick();
    if (tick && now - lastTick_ < *tick) return;
    lastTick_ = now;
    const double dt = std::clamp(now - lastHeard_, 0.0, 0.25);
    lastHeard_ = now;
    if (breathing_) {
        for (int i = 0; i < bars; ++i) {
            const LayerValue h = bars_[std::size_t(i)]->presentationValue(QStringLiteral("bounds.size.height"));
            shown_[std::size_t(i)] = (layervalue::toDouble(h) - 3) / 13;
        }
        breathing_ = false;
        for (const auto& bar : bars_) bar->removeAnimation(QStringLiteral("breath"));
    }
    {
        Transaction::Scope scope;
        for (int g = 0; g < bars; ++g) {
            const int band = Spectrum::order[std::size_t(g)];
            const double target = Spectrum::target((*levels)[std::size_t(band)], g, now);
            const double before = barHeight(shown_[std::size_t(g)]);
            shown_[std::size_t(g)] = Spectrum::follow(shown_[std::size_t(g)], target, dt, band);
            const double after = barHeight(shown_[std::size_t(g)]);
            auto& bar = bars_[std::size_t(g)];
            bar->setBounds(QRectF(0, 0, barWidth, after));
            if (!tick) {
                const bool grows = after > before;
                BasicAnimation level(QStringLiteral("bounds.size.height"), before, after, grows ? 0.05 : 23.0 / 240);
                level.timingFunction = grows ? MediaTimingFunction::easeOut() : MediaTimingFunction::linear();
                bar->addAnimation(level, QStringLiteral("level"));
            }
        }
    }
    const bool onset = beats_.feed((*levels)[0], now);
    if (dancer && dancer->dancing()) {
        const DanceCue::Cue cue = dancer->cue().frame(onset, now);
        if (cue.kind == DanceCue::Kind::idle) dancer->idle();
        else if (cue.kind == DanceCue::Kind::step) dancer->step(cue.step, beats_.beat);
    }
}

void MusicViz::breathe(bool on) {
    breathing_ = on;
    for (const auto& bar : bars_) bar->removeAnimation(QStringLiteral("breath"));
    if (!on) return;
    for (const auto& bar : bars_) bar->removeAnimation(QStringLiteral("level"));
    set(rest);
    if (MascotMotion::systemReduces()) return;
    const std::optional<double> tick = barsTick();
    const double fps = tick ? 1 / *tick : 30;
    const int frames = int(4 * fps);
    std::vector<std::vector<double>> samples;
    samples.reserve(std::size_t(frames) + 1);
    for (int k = 0; k <= frames; ++k) samples.push_back(SyntheticBars::levels(k / fps, bars));
    for (int p = 0; p < bars; ++p) {
        KeyframeAnimation a(QStringLiteral("bounds.size.height"));
        for (const auto& s : samples) a.values.append(barHeight(s[std::size_t(Spectrum::order[std::size_t(p)])]));
        a.duration = 4;
        a.repeatCount = Animation::repeatForever;
        a.calculationMode = tick ? CalculationMode::Discrete : CalculationMode::Cubic;
        a.beginTime = bars_[std::size_t(p)]->convertTime(currentMediaTime(), nullptr);
        a.removedOnCompletion = false;
        bars_[std::size_t(p)]->addAnimation(a, QStringLiteral("breath"));
    }
}

void MusicViz::paint(const QColor& top, const QColor& bottom) {
    Transaction::Scope scope;
    for (const auto& bar : bars_) bar->setColors({top, bottom});
}

void MusicViz::paint(const QColor& colour) {
    QColor c = colour.toRgb();
    if (!c.isValid()) c = visor();
    float h = 0, s = 0, b = 0, a = 0;
    c.getHsvF(&h, &s, &b, &a);
    if (h < 0) h = 0;
    const QColor pale = QColor::fromHsvF(h, std::min(s, 0.55f) * 0.45f, 1, 1);
    const QColor vivid = QColor::fromHsvF(h, std::min(std::max(s, 0.35f), 0.7f), std::max(b, 0.82f), 0.92f);
    paint(pale, vivid);
}

void MusicViz::tint(const QImage& art) {
    lastArt_ = art;
    if (Theme::skin() == Skin::eink) {
        const QColor ink = Theme::ns(QStringLiteral("pill-ink"), ThemeName::light);
        paint(ink, ink);
        return;
    }
    if (Atlas::monochrome()) {
        QColor grey = QColor::fromRgbF(0.68f, 0.68f, 0.68f, 0.92f);
        paint(Qt::white, grey);
        return;
    }
    if (const auto d = CoverPixels::dominant(art)) return paint(*d);
    paint(visor());
}

void MusicViz::restyle() {
    const double radius = Theme::skin() == Skin::eink ? 0 : 1.5;
    for (const auto& bar : bars_) bar->setCornerRadius(radius);
    tint(lastArt_);
    if (breathing_) breathe(true);
}

void MusicViz::teardown() {
    run(Energy::Bars::off);
    tapStop_.cancel();
    releaseTap();
}

} // namespace vetra
