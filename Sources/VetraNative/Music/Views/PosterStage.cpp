#include "VetraNative/Music/Views/PosterStage.h"

#include "VetraCore/Notch/NotchMusic.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Music/ArtworkCache.h"
#include "VetraNative/Music/Views/MusicBake.h"
#include "VetraNative/System/AudioLevels.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vetra {

namespace {
constexpr double kTwoPi = 6.28318530717958647692;
// The veil's pixels across: its gradients run only down the stage.
constexpr int kVeilColumn = 4;
// The placeholder is a straight ramp from corner to corner, which the layer's smooth scaling
// draws up from a few pixels as it would from full size; baked at the stage's 320 points it
// held 1.6 MiB from the hidden panel's build on.
constexpr double kPlaceholderSide = 64;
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

namespace {
QList<PosterStage*>& posterStagesAlive() {
    static QList<PosterStage*> stages;
    return stages;
}
} // namespace

PosterStage::PosterStage(MusicPulse& pulse, QWidget* parent) : LayerHost(parent), pulse_(&pulse) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    reduceMotion = [] { return ThemeController::shared().reduceMotion(); };
    onScreen = [this] { return isVisible(); };
    // The tile's card clips the backdrop to its rounded shape; a clip of its own here would
    // draw the whole stage into a picture of its own every frame.
    root_ = Layer::create();
    root_->setCornerRadius(spec(Theme::skin()).radii.tile);
    root_->setContinuousCorners(true);
    root_->setBorderColor(white(0.1));
    ground_ = Layer::create();
    wash_ = Layer::create();
    wash_->setContentsGravity(ContentsGravity::Resize);
    veil_ = Layer::create();
    for (const LayerPtr& l : {root_, ground_, wash_, veil_}) l->setContentsScale(2);
    root_->addSublayer(ground_);
    root_->addSublayer(wash_);
    root_->addSublayer(veil_);
    scene_ = makeScene();
    adopt(scene_);
    setRootLayer(root_);
    posterStagesAlive().append(this);
}

PosterStage::~PosterStage() { posterStagesAlive().removeAll(this); }

void PosterStage::letGoHidden() {
    for (PosterStage* stage : posterStagesAlive())
        if (!stage->isVisible()) stage->letGoPictures();
    MusicBake::clear();
}

void PosterStage::letGoPictures() {
    if (laidOut_.isEmpty()) return;
    // Laid out for no size: the next show lays the stage out again and bakes anew.
    laidOut_ = QSizeF();
    washFor_.clear();
    veilFor_.clear();
    for (const LayerPtr& l : {wash_, veil_, scene_.art, scene_.grooves, scene_.label, scene_.sheen, scene_.cover,
                              scene_.sleeveShade, scene_.discShade})
        if (l) l->setContents(QImage());
}

void PosterStage::showEvent(QShowEvent* event) {
    LayerHost::showEvent(event);
    if (config_ && QSizeF(size()) != laidOut_) layOut();
}

PosterStage::Scene PosterStage::makeScene() {
    Scene s{Layer::create(), Layer::create(), Layer::create(), Layer::create(), Layer::create(), Layer::create(),
            Layer::create(), Layer::create(), {}, nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < 9; ++i) s.specks.append(Layer::create());
    s.art->setContentsGravity(ContentsGravity::ResizeAspectFill);
    s.art->setMasksToBounds(true);
    for (const LayerPtr& l : {s.root, s.art, s.disc, s.record, s.label, s.sheen, s.sleeve, s.grooves}) l->setContentsScale(2);
    s.root->addSublayer(s.art);
    s.root->addSublayer(s.disc);
    s.root->addSublayer(s.sleeve);
    s.disc->addSublayer(s.grooves);
    s.disc->addSublayer(s.record);
    s.disc->addSublayer(s.sheen);
    for (const LayerPtr& speck : s.specks) s.record->addSublayer(speck);
    s.record->addSublayer(s.label);
    return s;
}

void PosterStage::adopt(const Scene& s) {
    // A new scene lands above one that is still leaving.
    root_->insertSublayerBelow(s.root, veil_.get());
}

int PosterStage::scenesShown() const { return int(root_->sublayers().size()) - 3; }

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
    // The small blurred copy laid over the deep colour once, at the stage's own pixels (those
    // of its screen: a blur has no detail a finer picture would keep), so a frame copies it
    // instead of stretching and blending it.
    const double ratio = std::max(1.0, devicePixelRatioF());
    const QString washKey =
        QStringLiteral("%1 %2 %3x%4@%5").arg(c.art.cacheKey()).arg(c.dark).arg(w).arg(h).arg(ratio);
    if (washFor_ != washKey && c.look != Look::cover) {
        washFor_ = washKey;
        const QImage copy = c.art.isNull() ? QImage() : ArtBackdrop::blurred(c.art);
        QImage laid(QSizeF(w * ratio, h * ratio).toSize(), QImage::Format_RGB32);
        laid.fill(deep);
        if (!copy.isNull()) {
            QPainter p(&laid);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setOpacity(c.dark ? 0.5 : 0.62);
            p.drawImage(QRectF(QPointF(0, 0), QSizeF(laid.size())), copy);
        }
        wash_->setContents(laid);
    }
    const QString veilKey = QStringLiteral("%1 %2 %3x%4").arg(deep.rgba()).arg(int(c.look)).arg(w).arg(h);
    if (veilFor_ != veilKey) {
        veilFor_ = veilKey;
        // Both gradients run down the stage alone, so one narrow column of them, stretched
        // across by the layer, shows the same rows as a picture of the whole stage at a
        // fraction of its memory (1.7 MiB for a tile at 2x).
        const QRectF column(0, 0, kVeilColumn / 2.0, h);
        QImage veil(QSizeF(kVeilColumn, h * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
        veil.fill(Qt::transparent);
        QPainter p(&veil);
        p.scale(2, 2);
        // Rows run downwards here: the top shade ends at 28 % of the height, the deep colour
        // rises from the bottom edge.
        QLinearGradient top(QPointF(0, 0), QPointF(0, 0.28 * h));
        top.setColorAt(0, black(c.look == Look::cover ? 0.32 : 0.12));
        top.setColorAt(1, black(0));
        p.fillRect(column, top);
        QLinearGradient scrim(QPointF(0, h), QPointF(0, 0));
        const QList<double> stops = c.look == Look::cover ? QList<double>{0, 0.22, 0.42, 0.64} : QList<double>{0, 0.24, 0.42, 0.58};
        const double alphas[4] = {0.96, 0.86, 0.5, 0};
        for (int i = 0; i < 4; ++i) scrim.setColorAt(stops[i], withAlpha(deep, alphas[i]));
        p.fillRect(column, scrim);
        p.end();
        veil_->setContents(veil);
    }
    veil_->setFrame(full);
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
    const QImage picture = c.art.isNull() ? MusicBake::placeholder(kPlaceholderSide, c.dark) : c.art;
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
    // The shadows are baked pictures under the sleeve's cover and the record (black at 45 %
    // and 40 %, blurred 14 and 10, offset (6, −8) and (4, −6)), and the sleeve's rounded
    // cover and the round label are baked too, so breathing, sliding and spinning move
    // pictures instead of blurring and clipping new ones every frame.
    if (!s.cover) {
        s.sleeveShade = Layer::create();
        s.cover = Layer::create();
        s.cover->setContentsScale(2);
        s.sleeve->addSublayer(s.sleeveShade);
        s.sleeve->addSublayer(s.cover);
    }
    const double sleeveMargin = MusicBake::shadeMargin(14);
    s.sleeveShade->setFrame(QRectF(6 - sleeveMargin, -8 - sleeveMargin, side + 2 * sleeveMargin, side + 2 * sleeveMargin));
    s.sleeveShade->setContents(MusicBake::shade(QSizeF(side, side), false, 14));
    s.sleeveShade->setOpacity(0.45);
    s.cover->setFrame(QRectF(0, 0, side, side));
    s.cover->setCornerRadius(3);
    s.cover->setContents(MusicBake::cut(picture, crop, QSizeF(side, side), 3));

    const double d = 0.95 * side;
    s.disc->setBounds(QRectF(0, 0, d, d));
    s.disc->setPosition(QPointF(discTarget(), sleeve.center().y()));
    s.disc->setCornerRadius(d / 2);
    if (!s.discShade) {
        s.discShade = Layer::create();
        s.disc->insertSublayer(s.discShade, 0);
    }
    const double discMargin = MusicBake::shadeMargin(10);
    s.discShade->setFrame(QRectF(4 - discMargin, -6 - discMargin, d + 2 * discMargin, d + 2 * discMargin));
    s.discShade->setContents(MusicBake::shade(QSizeF(d, d), true, 10));
    s.discShade->setOpacity(0.4);
    // The grooves stand still; the specks and the label turn with `record` over them.
    s.grooves->setFrame(QRectF(0, 0, d, d));
    s.grooves->setContents(MusicBake::record(d));
    s.record->setFrame(QRectF(0, 0, d, d));
    const QList<MusicBake::Speck> specks = MusicBake::specks(d);
    for (qsizetype i = 0; i < specks.size() && i < s.specks.size(); ++i) {
        const MusicBake::Speck& k = specks[i];
        s.specks[i]->setBounds(QRectF(0, 0, k.diameter, k.diameter));
        s.specks[i]->setPosition(k.centre);
        s.specks[i]->setCornerRadius(k.diameter / 2);
        s.specks[i]->setBackgroundColor(white(0.26));
    }
    s.label->setBounds(QRectF(0, 0, 0.34 * d, 0.34 * d));
    s.label->setPosition(QPointF(d / 2, d / 2));
    s.label->setCornerRadius(0.17 * d);
    s.label->setContents(MusicBake::cut(picture, crop, QSizeF(0.34 * d, 0.34 * d), 0.17 * d));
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
