#include "VetraNative/Panel/Tiles/Music/PosterStage.h"

#include "VetraCore/Notch/NotchMusic.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Notch/AudioLevels.h"
#include "VetraNative/Panel/Tiles/Music/ArtworkCache.h"
#include "VetraNative/Panel/Tiles/Music/MusicBake.h"
#include "VetraNative/System/Visibility.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QPainterPath>
#include <cmath>

namespace vetra {

namespace {
constexpr double kTwoPi = 6.28318530717958647692;
QColor black(double alpha) { return QColor::fromRgbF(0, 0, 0, float(alpha)); }
QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, float(alpha)); }
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}
} // namespace

// ---- the pulse

MusicPulse::MusicPulse(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    tapStop_.setSingleShot(true);
    tapStop_.setInterval(deps_.tapStopMs);
    connect(&tapStop_, &QTimer::timeout, this, [this] {
        if (mode_ == Mode::rest) stopListening();
    });
}

MusicPulse::~MusicPulse() { stopListening(); }

MusicPulse& MusicPulse::shared() {
    static MusicPulse* pulse = [] {
        Deps d;
        d.audio = &AudioLevels::shared();
        d.mayTap = !Env::offscreen();
        d.lowPower = [] { return Visibility::shared().state().lowPower; };
        return new MusicPulse(std::move(d));
    }();
    return *pulse;
}

void MusicPulse::setAudioDenied(std::function<bool()> denied) { deps_.audioDenied = std::move(denied); }

void MusicPulse::join(PosterStage* stage) {
    stages_.removeAll(nullptr);
    if (!stages_.contains(stage)) stages_.append(stage);
}

void MusicPulse::setAll(Mode mode) {
    mode_ = mode;
    stages_.removeAll(nullptr);
    const auto stages = stages_;
    for (const QPointer<PosterStage>& s : stages)
        if (s) s->setMode(mode);
}

void MusicPulse::run(bool on) {
    if (on == (mode_ != Mode::rest)) return;
    if (!on) {
        setAll(Mode::rest);
        tapStop_.start();
        return;
    }
    tapStop_.stop();
    setAll(Mode::breath);
    const bool allowed = deps_.audio && deps_.mayTap && !(deps_.lowPower && deps_.lowPower()) &&
                         !(deps_.audioDenied && deps_.audioDenied());
    if (!allowed || listening_) return;
    listening_ = true;
    QPointer<MusicPulse> self(this);
    deps_.audio->holders().insert(this, [self](const AudioLevels::Levels& levels) {
        if (self) self->heard(levels);
    });
    if (!deps_.audio->start()) VLOG(QStringLiteral("music: the poster breathes; what plays cannot be heard"));
}

void MusicPulse::stopListening() {
    if (!listening_ || !deps_.audio) return;
    listening_ = false;
    deps_.audio->holders().remove(this);
    if (deps_.audio->holders().isEmpty()) deps_.audio->stop();
}

void MusicPulse::heard(const std::optional<std::vector<double>>& levels) {
    if (mode_ == Mode::rest) return;
    if (levels && !levels->empty()) {
        if (mode_ != Mode::heard) setAll(Mode::heard);
        stages_.removeAll(nullptr);
        const auto stages = stages_;
        for (const QPointer<PosterStage>& s : stages)
            if (s) s->beat(levels->front());
        return;
    }
    if (mode_ != Mode::breath) setAll(Mode::breath);
}

// ---- the stage

PosterStage::PosterStage(QWidget* parent, MusicPulse* pulse)
    : LayerHost(parent), pulse_(pulse ? pulse : &MusicPulse::shared()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    reduceMotion = [] { return ThemeController::shared().reduceMotion(); };
    onScreen = [this] { return isVisible(); };
    root_ = Layer::create();
    root_->setMasksToBounds(true);
    root_->setCornerRadius(spec(Theme::skin()).radii.tile);
    root_->setContinuousCorners(true);
    root_->setBorderColor(white(0.1));
    ground_ = Layer::create();
    wash_ = Layer::create();
    wash_->setContentsGravity(ContentsGravity::Resize);
    top_ = GradientLayer::create();
    scrim_ = GradientLayer::create();
    for (const LayerPtr& l : {root_, ground_, wash_, LayerPtr(top_), LayerPtr(scrim_)}) l->setContentsScale(2);
    root_->addSublayer(ground_);
    root_->addSublayer(wash_);
    root_->addSublayer(top_);
    root_->addSublayer(scrim_);
    scene_ = makeScene();
    adopt(scene_);
    setRootLayer(root_);
}

PosterStage::~PosterStage() = default;

PosterStage::Scene PosterStage::makeScene() {
    Scene s{Layer::create(), Layer::create(), Layer::create(), Layer::create(), Layer::create(), Layer::create(),
            Layer::create(), nullptr, nullptr};
    s.art->setContentsGravity(ContentsGravity::ResizeAspectFill);
    s.art->setMasksToBounds(true);
    s.label->setContentsGravity(ContentsGravity::ResizeAspectFill);
    s.label->setMasksToBounds(true);
    for (const LayerPtr& l : {s.root, s.art, s.disc, s.record, s.label, s.sheen, s.sleeve}) l->setContentsScale(2);
    s.root->addSublayer(s.art);
    s.root->addSublayer(s.disc);
    s.root->addSublayer(s.sleeve);
    s.disc->addSublayer(s.record);
    s.disc->addSublayer(s.sheen);
    s.record->addSublayer(s.label);
    return s;
}

void PosterStage::adopt(const Scene& s) {
    // A new scene lands above one that is still leaving.
    root_->insertSublayerBelow(s.root, top_.get());
}

int PosterStage::scenesShown() const { return int(root_->sublayers().size()) - 4; }

bool PosterStage::reduced() const { return reduceMotion && reduceMotion(); }
bool PosterStage::shown() const { return onScreen && onScreen(); }

void PosterStage::configure(const Config& next) {
    if (config_ && *config_ == next) return;
    const std::optional<Config> before = config_;
    config_ = next;
    pulse_->join(this);
    setMode(pulse_->mode());
    if (!before) {
        layOut();
    } else if (next.key != before->key && shown() && !reduced() && next.look != Look::ground) {
        swap();
    } else if (next.look == before->look && next.art.cacheKey() == before->art.cacheKey()) {
        if (next.dark == before->dark && next.key == before->key && QSizeF(size()) == laidOut_) {
            if (next.playing != before->playing) play(true);
        } else {
            layOut();
        }
    } else {
        if (!reduced()) root_->addAnimation(FadeTransition(0.32, true), QStringLiteral("look"));
        layOut();
    }
    // A freshly built scene picks up the breathing.
    setMode(pulse_->mode());
}

void PosterStage::layOut() {
    laidOut_ = QSizeF(size());
    if (laidOut_.width() > 0 && laidOut_.height() > 0) {
        dress(laidOut_);
        lay(scene_, laidOut_);
    }
    play(false);
}

void PosterStage::resizeEvent(QResizeEvent* event) {
    LayerHost::resizeEvent(event);
    if (!config_ || QSizeF(size()) == laidOut_) return;
    layOut();
}

void PosterStage::dress(const QSizeF& size) {
    const Config& c = *config_;
    const double w = size.width(), h = size.height();
    const QRectF full(0, 0, w, h);
    const QColor deep = MusicBake::deep(c.art, c.dark);
    ground_->setFrame(full);
    ground_->setBackgroundColor(deep);
    wash_->setFrame(full);
    wash_->setHidden(c.look == Look::cover);
    if (washFor_ != double(c.art.cacheKey())) {
        washFor_ = double(c.art.cacheKey());
        wash_->setContents(c.art.isNull() ? QImage() : ArtBackdrop::blurred(c.art));
    }
    wash_->setOpacity(c.dark ? 0.5 : 0.62);
    top_->setFrame(full);
    top_->setStartPoint(QPointF(0.5, 1));
    top_->setEndPoint(QPointF(0.5, 0.72));
    top_->setColors({black(c.look == Look::cover ? 0.32 : 0.12), black(0)});
    scrim_->setFrame(full);
    scrim_->setStartPoint(QPointF(0.5, 0));
    scrim_->setEndPoint(QPointF(0.5, 1));
    scrim_->setColors({withAlpha(deep, 0.96), withAlpha(deep, 0.86), withAlpha(deep, 0.5), withAlpha(deep, 0)});
    scrim_->setLocations(c.look == Look::cover ? QList<double>{0, 0.22, 0.42, 0.64} : QList<double>{0, 0.24, 0.42, 0.58});
    root_->setCornerRadius(spec(Theme::skin()).radii.tile);
    root_->setBorderWidth(c.dark ? 0.75 : 0);
}

double PosterStage::discTarget() const {
    const double w = laidOut_.width(), h = laidOut_.height();
    const double side = std::min(0.42 * w, 0.47 * h);
    return 16 + side / 2 + (config_ && config_->playing ? 0.5 : 0.2) * side;
}

void PosterStage::lay(Scene& s, const QSizeF& size) {
    const Config& c = *config_;
    const double w = size.width(), h = size.height();
    const QImage picture = c.art.isNull() ? MusicBake::placeholder(320, c.dark) : c.art;
    const QRectF crop = c.art.isNull() ? QRectF(0, 0, 1, 1) : MusicBake::square(c.art);
    s.root->setFrame(QRectF(0, 0, w, h));
    s.root->setTransform(Transform::identity());
    s.root->setOpacity(1);
    s.art->setHidden(c.look != Look::cover);
    s.disc->setHidden(c.look != Look::vinyl);
    s.sleeve->setHidden(c.look != Look::vinyl);
    s.art->setBounds(QRectF(0, 0, w, h));
    s.art->setPosition(QPointF(w / 2, h / 2));
    s.art->setContents(picture);
    s.art->setContentsRect(crop);
    if (c.look != Look::vinyl) return;

    const double side = std::min(0.42 * w, 0.47 * h);
    const QRectF sleeve(16, h - 16 - side, side, side);
    s.sleeve->setFrame(sleeve);
    s.sleeve->setCornerRadius(3);
    s.sleeve->setBorderWidth(0.5);
    s.sleeve->setBorderColor(white(0.14));
    s.sleeve->setShadowColor(Qt::black);
    s.sleeve->setShadowOpacity(0.45);
    s.sleeve->setShadowRadius(14);
    s.sleeve->setShadowOffset(QPointF(6, -8));
    QPainterPath sleevePath;
    sleevePath.addRect(QRectF(0, 0, side, side));
    s.sleeve->setShadowPath(sleevePath);
    if (!s.cover) {
        s.cover = Layer::create();
        s.cover->setContentsGravity(ContentsGravity::ResizeAspectFill);
        s.cover->setMasksToBounds(true);
        s.cover->setContentsScale(2);
        s.sleeve->addSublayer(s.cover);
    }
    s.cover->setFrame(QRectF(0, 0, side, side));
    s.cover->setCornerRadius(3);
    s.cover->setContents(picture);
    s.cover->setContentsRect(crop);

    const double d = 0.95 * side;
    s.disc->setBounds(QRectF(0, 0, d, d));
    s.disc->setPosition(QPointF(discTarget(), sleeve.center().y()));
    s.disc->setCornerRadius(d / 2);
    s.disc->setShadowColor(Qt::black);
    s.disc->setShadowOpacity(0.4);
    s.disc->setShadowRadius(10);
    s.disc->setShadowOffset(QPointF(4, -6));
    QPainterPath discPath;
    discPath.addEllipse(QRectF(0, 0, d, d));
    s.disc->setShadowPath(discPath);
    s.record->setFrame(QRectF(0, 0, d, d));
    s.record->setContents(MusicBake::record(d));
    s.label->setBounds(QRectF(0, 0, 0.34 * d, 0.34 * d));
    s.label->setPosition(QPointF(d / 2, d / 2));
    s.label->setCornerRadius(0.17 * d);
    s.label->setContents(picture);
    s.label->setContentsRect(crop);
    s.sheen->setFrame(QRectF(0, 0, d, d));
    s.sheen->setContents(MusicBake::sheen(d));
    if (!s.hole) {
        s.hole = Layer::create();
        s.label->addSublayer(s.hole);
    }
    const double hole = std::max(0.03 * d, 3.0), labelSide = 0.34 * d;
    s.hole->setFrame(QRectF((labelSide - hole) / 2, (labelSide - hole) / 2, hole, hole));
    s.hole->setCornerRadius(hole / 2);
    s.hole->setBackgroundColor(MusicBake::deep(c.art, true));
}

namespace {
// Turning forever, clockwise; a paused layer keeps the angle it stopped at.
void spin(Layer& layer, bool running) {
    const auto pause = [&layer] {
        const double t = layer.convertTime(currentMediaTime(), nullptr);
        layer.setSpeed(0);
        layer.setTimeOffset(t);
    };
    if (!layer.animation(QStringLiteral("spin"))) {
        BasicAnimation turn(QStringLiteral("transform.rotation.z"), 0.0, -kTwoPi, 1.8);
        turn.repeatCount = Animation::repeatForever;
        turn.removedOnCompletion = false;
        layer.addAnimation(turn, QStringLiteral("spin"));
        if (!running && layer.speed() != 0) pause();
        return;
    }
    if (running && layer.speed() == 0) {
        const double paused = layer.timeOffset();
        layer.setSpeed(1);
        layer.setTimeOffset(0);
        layer.setLayerBeginTime(0);
        layer.setLayerBeginTime(layer.convertTime(currentMediaTime(), nullptr) - paused);
    } else if (!running && layer.speed() != 0) {
        pause();
    }
}
} // namespace

void PosterStage::play(bool animated) {
    if (!config_) return;
    if (config_->look != Look::vinyl) {
        scene_.record->removeAnimation(QStringLiteral("spin"));
        return;
    }
    spin(*scene_.record, config_->playing && !reduced());
    const double target = discTarget();
    const LayerValue shownX = scene_.disc->presentationValue(QStringLiteral("position.x"));
    const double current = std::holds_alternative<double>(shownX) ? std::get<double>(shownX) : scene_.disc->position().x();
    scene_.disc->setPosition(QPointF(target, scene_.disc->position().y()));
    if (animated && !reduced() && std::fabs(current - target) > 0.5) {
        SpringAnimation slide(QStringLiteral("position.x"), current, target, 1, 120, 14);
        scene_.disc->addAnimation(slide, QStringLiteral("slide"));
    }
}

void PosterStage::swap() {
    const Scene old = scene_;
    const QSizeF s = laidOut_ = QSizeF(size());
    const double w = s.width();
    scene_ = makeScene();
    adopt(scene_);
    dress(s);
    lay(scene_, s);
    play(false);

    auto away = std::make_shared<BasicAnimation>(QStringLiteral("transform"));
    away->toValue = Transform{-0.35 * w, 0, 0.94, 0.94};
    auto fade = std::make_shared<BasicAnimation>(QStringLiteral("opacity"));
    fade->toValue = 0.0;
    AnimationGroup leave;
    leave.animations = {away, fade};
    leave.duration = 0.36;
    leave.timingFunction = MediaTimingFunction(0.4, 0, 0.8, 0.6);
    leave.fillMode = FillMode::Forwards;
    leave.removedOnCompletion = false;
    Transaction::begin();
    const LayerPtr leaving = old.root;
    Transaction::setCompletion([leaving] { leaving->removeFromSuperlayer(); });
    old.root->addAnimation(leave, QStringLiteral("leave"));
    Transaction::commit();

    SpringAnimation land(QStringLiteral("transform"), Transform{0.3 * w, 0, 1.08, 1.08}, Transform::identity(), 1, 160, 19);
    scene_.root->addAnimation(land, QStringLiteral("land"));
    BasicAnimation appear(QStringLiteral("opacity"), 0.0, 1.0, 0.28);
    scene_.root->addAnimation(appear, QStringLiteral("appear"));
}

LayerPtr PosterStage::pulseTarget() const {
    if (!config_) return nullptr;
    if (config_->look == Look::cover) return scene_.art;
    if (config_->look == Look::vinyl) return scene_.sleeve;
    return nullptr;
}

void PosterStage::setMode(MusicPulse::Mode mode) {
    for (const LayerPtr& l : {scene_.art, scene_.sleeve}) {
        l->removeAnimation(QStringLiteral("breath"));
        l->removeAnimation(QStringLiteral("level"));
        l->setTransform(Transform::identity());
    }
    if (mode != MusicPulse::Mode::breath || !config_ || !config_->playing || reduced()) return;
    const LayerPtr target = pulseTarget();
    if (!target) return;
    KeyframeAnimation breath(QStringLiteral("transform.scale"));
    for (int i = 0; i <= 120; ++i) {
        const double level = SyntheticBars::levels(i / 30.0, 1).front();
        const double v = std::clamp((level - 0.3) / 0.45, 0.0, 1.0);
        breath.values.append(1 + 0.014 * v);
    }
    breath.duration = 4;
    breath.repeatCount = Animation::repeatForever;
    breath.calculationMode = CalculationMode::Cubic;
    breath.removedOnCompletion = false;
    target->addAnimation(breath, QStringLiteral("breath"));
}

void PosterStage::beat(double level) {
    if (!config_ || !config_->playing) return;
    const LayerPtr target = pulseTarget();
    if (!target) return;
    const LayerValue shown = target->presentationValue(QStringLiteral("transform"));
    const Transform current = std::holds_alternative<Transform>(shown) ? std::get<Transform>(shown) : target->transform();
    const double s = 1 + 0.02 * std::clamp(1.6 * level, 0.0, 1.0);
    const Transform to = Transform::scale(s);
    target->setTransform(to);
    BasicAnimation move(QStringLiteral("transform"), current, to, current.scaleX < s ? 0.036 : 0.84);
    move.timingFunction = MediaTimingFunction(0.2, 0.75, 0.35, 1.0);
    target->addAnimation(move, QStringLiteral("level"));
}

} // namespace vetra
