#include "VetraNative/Panel/Agents/AgentMascot.h"

#include "VetraCore/Notch/Look.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Mascot/PlainFaces.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Face.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QPainter>
#include <QRandomGenerator>
#include <cmath>

namespace vetra {

namespace {

std::shared_ptr<Animation> looping(std::shared_ptr<PropertyAnimation> a, double duration, double offset) {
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

} // namespace

MascotStage::MascotStage(QWidget* parent)
    : LayerHost(parent), phase_(QRandomGenerator::global()->generateDouble()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFlipped(false);
    auto root = Layer::create();
    lift_ = Layer::create();
    tilt_ = Layer::create();
    figure_ = Layer::create();
    figure_->setContentsGravity(ContentsGravity::Resize);
    root->addSublayer(lift_);
    lift_->addSublayer(tilt_);
    tilt_->addSublayer(figure_);
    setRootLayer(root);
}

void MascotStage::show(const QString& set, const QString& state, double size) {
    const QString key = set + QLatin1Char('|') + state + QLatin1Char('|') + QString::number(size);
    if (key == key_) return;
    key_ = key;
    state_ = state;
    size_ = size;
    const QImage still = mascotStill(set, state);
    {
        // Model changes never animate on the layer engine: only the loops below move.
        lift_->setFrame(QRectF(0, 0, size, size));
        for (const LayerPtr& l : {tilt_, figure_}) {
            l->setBounds(QRectF(0, 0, size, size));
            l->setAnchorPoint(QPointF(0.5, 0.08));
            l->setPosition(QPointF(0.5 * size, 0.08 * size));
        }
        figure_->setContents(still);
    }
    if (live_) {
        stop();
        start();
    }
    markDirty();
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
    if (state_ == QLatin1String("working") || state_ == QLatin1String("tool")) {
        for (const auto& [part, loop] : WorkLoop::tracks(size_)) {
            LayerPtr target;
            switch (part.kind) {
            case WorkLoop::Part::Kind::figure: target = figure_; break;
            case WorkLoop::Part::Kind::tilt: target = tilt_; break;
            case WorkLoop::Part::Kind::lift: target = lift_; break;
            default: break; // no drawn screen on this stage
            }
            if (!target) continue;
            QList<MediaTimingFunction> timing;
            if (loop.eased)
                for (qsizetype i = 1; i < loop.values.size(); ++i)
                    timing.append(ease);
            auto a = keyframes(loop.keyPath, loop.values, loop.keyTimes, timing);
            target->addAnimation(*looping(a, loop.duration, loop.duration * phase_),
                                 QStringLiteral("work-") + loop.keyPath);
        }
        return;
    }
    const bool sleepy = state_ == QLatin1String("sleepy");
    const bool error = state_ == QLatin1String("error");
    breathe(figure_, sleepy ? 0.032 : 0.02, sleepy ? 3.6 : error ? 2.6 : 2.0, phase_);
    if (state_ == QLatin1String("thinking")) {
        auto a = keyframes(QStringLiteral("transform.rotation.z"), {0, 0.05, 0.05, -0.035, -0.035, 0},
                           {0, 0.18, 0.42, 0.6, 0.84, 1}, {ease, ease, ease, ease, ease});
        tilt_->addAnimation(*looping(a, 6.4, 6.4 * phase_), QStringLiteral("tilt"));
    } else if (state_ == QLatin1String("waiting")) {
        const double z = size_;
        auto a = keyframes(QStringLiteral("transform.translation.y"), {0, 0, 0.07 * z, 0, 0.021 * z, 0},
                           {0, 0.72, 0.81, 0.9, 0.95, 1},
                           {ease, MediaTimingFunction::easeOut(), MediaTimingFunction::easeIn(),
                            MediaTimingFunction::easeOut(), MediaTimingFunction::easeIn()});
        lift_->addAnimation(*looping(a, 3.2, 3.2 * phase_), QStringLiteral("hop"));
    }
}

void MascotStage::stop() {
    for (const LayerPtr& l : {lift_, tilt_, figure_})
        l->removeAllAnimations();
    markDirty();
}

// --- live face ---

LiveFace::LiveFace(const QString& set, const QString& state, double size, TileContext& ctx, QWidget* parent)
    : QWidget(parent), set_(set), state_(state), size_(size), ctx_(ctx) {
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
    refresh();
}

QSize LiveFace::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

void LiveFace::show(const QString& set, const QString& state) {
    set_ = set;
    state_ = state;
    refresh();
}

void LiveFace::showEvent(QShowEvent*) { refresh(); }
void LiveFace::hideEvent(QHideEvent*) {
    if (stage_) stage_->setLive(false);
}

void LiveFace::refresh() {
    const bool plain = ThemeController::shared().mascot() == MascotMode::professional;
    if (plain || mascotStill(set_, state_).isNull()) {
        // The crown tile, or the raised circle of a set the atlas lacks.
        delete stage_;
        stage_ = nullptr;
        update();
        return;
    }
    if (!stage_) {
        stage_ = new MascotStage(this);
        stage_->setGeometry(rect());
        stage_->QWidget::show();
    }
    stage_->show(set_, state_, size_);
    stage_->setLive(agentsScreenLive(ctx_) && isVisible());
}

void LiveFace::paintEvent(QPaintEvent*) {
    if (stage_) return;
    QPainter p(this);
    Face::paint(p, QRectF(0, 0, size_, size_), set_, state_);
}

} // namespace vetra
