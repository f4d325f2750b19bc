#include "VetraNative/Panel/Agents/AgentMascot.h"

#include "VetraCore/Notch/Look.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/ShapeLayer.h"
#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Mascot/MomentKeys.h"
#include "VetraNative/Panel/PlainFaces.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Face.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <cmath>

namespace vetra {

namespace {

// How high a waiting figure hops, in its square's sides: its stage keeps that much room above.
constexpr double hopHeight = 0.07;

std::shared_ptr<Animation> looping(std::shared_ptr<Animation> a, double duration, double offset) {
    a->duration = duration;
    a->repeatCount = Animation::repeatForever;
    a->timeOffset = offset;
    return a;
}

// Scale across by 1 − 0.35 d and upward by 1 + d, there and back over `duration`.
void breathe(const LayerPtr& layer, double depth, double duration, double phase) {
    for (const auto& [path, to] : {std::pair{QStringLiteral("transform.scale.x"), 1 - 0.35 * depth},
                                   std::pair{QStringLiteral("transform.scale.y"), 1 + depth}}) {
        auto a = std::make_shared<BasicAnimation>(path, LayerValue(1.0), LayerValue(to));
        a->autoreverses = true;
        a->timingFunction = MediaTimingFunction::easeInEaseOut();
        layer->addAnimation(*looping(a, duration / 2, duration * phase), QStringLiteral("breath-") + path);
    }
}

std::shared_ptr<KeyframeAnimation> keyframes(const QString& path, QList<double> values, QList<double> times,
                                             QList<MediaTimingFunction> timing) {
    auto a = std::make_shared<KeyframeAnimation>(path);
    for (double v : values)
        a->values.append(LayerValue(v));
    a->keyTimes = std::move(times);
    a->timingFunctions = std::move(timing);
    return a;
}

std::shared_ptr<BasicAnimation> basic(const QString& path, double from, double to) {
    return std::make_shared<BasicAnimation>(path, LayerValue(from), LayerValue(to));
}

// Members take the group's duration; the group repeats forever.
std::shared_ptr<AnimationGroup> group(QList<std::shared_ptr<Animation>> members, double duration) {
    auto g = std::make_shared<AnimationGroup>();
    for (auto& m : members)
        m->duration = duration;
    g->animations = std::move(members);
    g->duration = duration;
    g->repeatCount = Animation::repeatForever;
    return g;
}

// A bubble swells and brightens once every 1.8 s, `delay` later than the first.
std::shared_ptr<AnimationGroup> pulse(double delay) {
    auto g = group({keyframes(QStringLiteral("opacity"), {0.35, 1, 0.35}, {}, {}),
                    keyframes(QStringLiteral("transform.scale"), {0.82, 1.12, 0.82}, {}, {})},
                   1.8);
    g->timeOffset = 1.8 - delay;
    return g;
}

// A letter rises, drifts aside, grows and fades over 3.4 s, `delay` later than the first.
std::shared_ptr<AnimationGroup> drift(double z, double delay) {
    auto g = group({basic(QStringLiteral("transform.translation.y"), 0, 0.08 * z),
                    basic(QStringLiteral("transform.translation.x"), 0, 0.03 * z),
                    keyframes(QStringLiteral("opacity"), {0, 1, 1, 0}, {0, 0.2, 0.65, 1}, {}),
                    basic(QStringLiteral("transform.scale"), 0.85, 1.12)},
                   3.4);
    g->timingFunction = MediaTimingFunction::easeOut();
    g->timeOffset = 3.4 - std::fmod(delay, 3.4);
    return g;
}

bool working(const QString& state) { return state == QLatin1String("working") || state == QLatin1String("tool"); }

} // namespace

MascotStage::MascotStage(QWidget* parent)
    : LayerHost(parent), phase_(QRandomGenerator::global()->generateDouble()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFlipped(false);
    // The loops are small and slow (a breath, a rock, the typing), like the sprite sheets'
    // ten frames a second: ten pictures a second show them as the sheets move, at a sixth of
    // the frames of eight stages drawn at the screen's rate. One-shot moments (the alert, the
    // cheer) and fades still take every frame.
    setLoopRate(loopRate);
    // A step repaints the stage alone, over the card and the panel beneath as they stood.
    setPaintsFramesAlone(true);
    root_ = Layer::create();
    lift_ = Layer::create();
    tilt_ = Layer::create();
    figure_ = Layer::create();
    for (const LayerPtr& l : {lift_, tilt_, figure_}) {
        l->setContentsGravity(ContentsGravity::Resize);
        l->setSmoothMagnification(true);
    }
    root_->addSublayer(lift_);
    lift_->addSublayer(tilt_);
    tilt_->addSublayer(figure_);
    setRootLayer(root_);
}

void MascotStage::show(const QString& set, const QString& state, double size) {
    const QString key = set + QLatin1Char('|') + state + QLatin1Char('|') + QString::number(size);
    if (key == key_) return;
    const QString old = key_;
    key_ = key;
    state_ = state;
    size_ = size;
    const std::optional<StageArt::Cut> art = StageArt::art(set, state);
    {
        Transaction::Scope scope;
        // Model changes never animate on the layer engine: only the loops below move.
        // The fade takes a picture of the whole stage: only one in sight is worth it.
        if (!old.isEmpty() && !ThemeController::shared().reduceMotion() && inSight(this)) {
            FadeTransition blend(0.22, true);
            root_->addAnimation(blend, QStringLiteral("blend"));
        }
        lift_->setFrame(QRectF(0, 0, size, size));
        for (const LayerPtr& l : {tilt_, figure_}) {
            l->setBounds(QRectF(0, 0, size, size));
            l->setAnchorPoint(QPointF(0.5, 0.08));
            l->setPosition(QPointF(0.5 * size, 0.08 * size));
        }
        figure_->setContents(art ? art->body : QImage());
        for (const LayerPtr& prop : props_)
            prop->removeFromSuperlayer();
        props_.clear();
        if (art)
            for (const StageArt::Prop& prop : art->props) {
                auto layer = Layer::create();
                layer->setContents(prop.image);
                layer->setContentsGravity(ContentsGravity::Resize);
                layer->setSmoothMagnification(true);
                // The art's origin is its top left; the stage's is its bottom left.
                const double k = size / prop.cell;
                layer->setFrame(QRectF(k * prop.rect.left(), size - k * prop.rect.bottom(), k * prop.rect.width(),
                                       k * prop.rect.height()));
                lift_->addSublayer(layer);
                props_.push_back(layer);
            }
        buildScreen(art ? art->screen : std::nullopt);
    }
    if (live_) {
        stop();
        start();
    }
    markDirty();
}

double MascotStage::hopRoom(double size) { return std::ceil(hopHeight * size) + 1; }

void MascotStage::buildScreen(const std::optional<StageArt::Screen>& screen) {
    for (const LayerPtr& l : screen_)
        l->removeFromSuperlayer();
    screen_.clear();
    lineLayers_.clear();
    glow_.reset();
    lines_.reset();
    if (!screen || !working(state_)) return;
    const double z = size_;
    // The screen's corners in the 112-unit art square, origin top left.
    auto at = [z](double x, double y) { return QPointF(x * z / 112, z - y * z / 112); };
    QPainterPath outline;
    outline.moveTo(at(13.8568, 71.8));
    outline.lineTo(at(29.4232, 65.82));
    outline.lineTo(at(31.7968, 78.7));
    outline.lineTo(at(17.9232, 84.68));
    outline.closeSubpath();
    auto ground = ShapeLayer::create();
    ground->setFrame(QRectF(0, 0, z, z));
    ground->setPath(outline);
    ground->setFillColor(screen->ground);
    glow_ = ShapeLayer::create();
    glow_->setFrame(QRectF(0, 0, z, z));
    glow_->setPath(outline);
    glow_->setFillColor(Qt::white);
    glow_->setOpacity(0);
    lines_ = Layer::create();
    lines_->setFrame(QRectF(0, 0, z, z));
    lines_->setOpacity(1);
    auto mix = [](QPointF a, QPointF b, double v) { return a + (b - a) * v; };
    for (std::size_t i = 0; i < WorkLoop::lineLengths.size(); ++i) {
        const double v = 0.24 + 0.17 * double(i);
        const double t = WorkLoop::lineLengths[i] + 0.16;
        QPainterPath line;
        line.moveTo(mix(at(15.72, 70.46), at(19.9, 84.46), v));
        line.lineTo(mix(at(13 + 17 * t, 71.5 - 6.5 * t), at(17.5 + 15 * t, 85.5 - 6.5 * t), v));
        auto stroke = ShapeLayer::create();
        stroke->setFrame(QRectF(0, 0, z, z));
        stroke->setPath(line);
        stroke->setFillColor(Qt::transparent);
        stroke->setStrokeColor(screen->code);
        stroke->setLineWidth(1.3 * z / 112);
        stroke->setLineCap(LineCap::Round);
        stroke->setStrokeEnd(1);
        lines_->addSublayer(stroke);
        lineLayers_.push_back(stroke);
    }
    for (const LayerPtr& l : {LayerPtr(ground), lines_, LayerPtr(glow_)}) {
        figure_->addSublayer(l);
        screen_.push_back(l);
    }
}

void MascotStage::setLive(bool live) {
    if (live == live_) return;
    live_ = live;
    if (live_)
        start();
    else
        stop();
}

void MascotStage::start() {
    if (size_ <= 0) return;
    const auto ease = MediaTimingFunction::easeInEaseOut();
    if (working(state_)) {
        startWork();
        return;
    }
    const bool sleepy = state_ == QLatin1String("sleepy");
    const bool error = state_ == QLatin1String("error");
    const double breath = sleepy ? 3.6 : error ? 2.6 : 2.0;
    breathe(figure_, sleepy ? 0.032 : 0.02, breath, phase_);
    // A figure that only breathes (idle, done, an error) shows the same twenty-odd pictures
    // every breath: they are kept and copied. The rock, the bubbles, the hop and the letters
    // run to periods of their own, whose pictures would take minutes to repeat.
    const bool breathesOnly = state_ != QLatin1String("thinking") && state_ != QLatin1String("waiting") && !sleepy;
    setLoopPeriod(breathesOnly ? breath : 0);
    if (state_ == QLatin1String("thinking")) {
        auto a = keyframes(QStringLiteral("transform.rotation.z"), {0, 0.05, 0.05, -0.035, -0.035, 0},
                           {0, 0.18, 0.42, 0.6, 0.84, 1}, {ease, ease, ease, ease, ease});
        tilt_->addAnimation(*looping(a, 6.4, 6.4 * phase_), QStringLiteral("tilt"));
        for (std::size_t i = 0; i < props_.size(); ++i)
            props_[i]->addAnimation(*pulse(0.28 * double(i)), QStringLiteral("pulse"));
    } else if (state_ == QLatin1String("waiting")) {
        const double z = size_;
        auto a = keyframes(QStringLiteral("transform.translation.y"), {0, 0, hopHeight * z, 0, 0.021 * z, 0},
                           {0, 0.72, 0.81, 0.9, 0.95, 1},
                           {ease, MediaTimingFunction::easeOut(), MediaTimingFunction::easeIn(),
                            MediaTimingFunction::easeOut(), MediaTimingFunction::easeIn()});
        looping(a, 3.2, 3.2 * phase_);
        if (!leaned_) {
            // The first time, one alert, and the hop only after it.
            leaned_ = true;
            play(Moment::alert, 0.15);
            a->beginTime = lift_->convertTime(currentMediaTime(), nullptr) + 0.15 + 1.5;
        }
        lift_->addAnimation(*a, QStringLiteral("hop"));
    } else if (state_ == QLatin1String("done")) {
        if (!bounced_) {
            bounced_ = true;
            play(Moment::cheer, 0.2);
        }
    } else if (sleepy) {
        const std::size_t n = props_.size();
        for (std::size_t i = 0; i < n; ++i)
            props_[i]->addAnimation(*drift(size_, double(n - 1 - i) * 1.7), QStringLiteral("drift"));
    }
}

void MascotStage::startWork() {
    const auto ease = MediaTimingFunction::easeInEaseOut();
    for (const auto& [part, loop] : WorkLoop::tracks(size_)) {
        std::vector<LayerPtr> targets;
        switch (part.kind) {
        case WorkLoop::Part::Kind::figure: targets = {figure_}; break;
        case WorkLoop::Part::Kind::tilt: targets = {tilt_}; break;
        case WorkLoop::Part::Kind::lift: targets = {lift_}; break;
        case WorkLoop::Part::Kind::glow:
            if (!screen_.empty()) targets = {glow_};
            break;
        case WorkLoop::Part::Kind::lines:
            if (!screen_.empty()) targets = {lines_};
            break;
        case WorkLoop::Part::Kind::line:
            if (part.line >= 0 && std::size_t(part.line) < lineLayers_.size()) targets = {lineLayers_[part.line]};
            break;
        }
        QList<MediaTimingFunction> timing;
        if (loop.eased)
            for (qsizetype i = 1; i < loop.values.size(); ++i)
                timing.append(ease);
        auto a = keyframes(loop.keyPath, loop.values, loop.keyTimes, timing);
        looping(a, loop.duration, loop.duration * phase_);
        for (const LayerPtr& target : targets)
            target->addAnimation(*a, QStringLiteral("work-") + loop.keyPath);
    }
}

void MascotStage::play(Moment moment, double delay) {
    const double unit = size_ / 34;
    MomentKeys::body(MomentCurves::samples(moment, 120, 1), facts(moment).duration, delay, QStringLiteral("moment"),
                     *lift_, *tilt_, *figure_, unit);
    if (moment == Moment::cheer) MomentArt::sparkles(*root_, QPointF(0.5 * size_, 0.66 * size_), unit, delay + 0.32);
}

void MascotStage::stop() {
    // A figure standing still has no steps to keep.
    setLoopPeriod(0);
    for (const LayerPtr& l : {lift_, tilt_, figure_})
        l->removeAllAnimations();
    for (const auto& list : {&props_, &screen_})
        for (const LayerPtr& l : *list)
            l->removeAllAnimations();
    for (const auto& l : lineLayers_)
        l->removeAllAnimations();
    markDirty();
}

// --- live face ---

LiveFace::LiveFace(const QString& set, const QString& state, double size, TileContext& ctx, QWidget* parent,
                   double headroom)
    : QWidget(parent), set_(set), state_(state), size_(size), headroom_(headroom), ctx_(ctx) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&ThemeController::shared(), &ThemeController::mascotChanged, this, &LiveFace::refresh);
    connect(&ThemeController::shared(), &ThemeController::styleKeyChanged, this, [this] {
        if (stage_) {
            // A new look may turn the sprites grey: show the art again.
            delete stage_;
            stage_ = nullptr;
        }
        refresh();
    });
    connect(&ctx_, &TileContext::panelOpenChanged, this, &LiveFace::refresh);
    connect(&ctx_, &TileContext::screenChanged, this, &LiveFace::refresh);
    new SightWatch(this, [this] { refreshLive(); });
    refresh();
}

QSize LiveFace::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_ + headroom_))); }

void LiveFace::show(const QString& set, const QString& state) {
    set_ = set;
    state_ = state;
    refresh();
}

void LiveFace::showEvent(QShowEvent*) { refresh(); }
void LiveFace::hideEvent(QHideEvent*) {
    if (stage_) stage_->setLive(false);
}

void LiveFace::refreshLive() {
    if (stage_) stage_->setLive(agentsScreenLive(ctx_) && inSight(this));
}

void LiveFace::refresh() {
    // A face hidden on a screen the panel will not open to leaves its sheet unread until it
    // shows: a panel sheet is a megabyte of pixels, and the screen may not be visited in the
    // run. A face on the screen the panel opens to is ready before the opening.
    if (!isVisible() && ctx_.screen().screen != PanelScreen::agents) return;
    const bool plain = ThemeController::shared().mascot() == MascotMode::professional;
    if (plain || !StageArt::art(set_, state_)) {
        // The crown tile, or the raised circle of a set the atlas lacks.
        delete stage_;
        stage_ = nullptr;
        update();
        return;
    }
    if (!stage_) {
        stage_ = new MascotStage(this);
        // The stage's layers stand on its foot: its square is the face's, the room above.
        stage_->setGeometry(rect());
        stage_->QWidget::show();
    }
    stage_->show(set_, state_, size_);
    refreshLive();
}

void LiveFace::paintEvent(QPaintEvent*) {
    if (stage_) return;
    QPainter p(this);
    Face::paint(p, QRectF(0, headroom_, size_, size_), set_, state_);
}

} // namespace vetra
