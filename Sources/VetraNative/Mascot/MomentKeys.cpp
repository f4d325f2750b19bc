#include "VetraNative/Mascot/MomentKeys.h"

#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/ShapeLayer.h"

#include <QPainterPath>
#include <algorithm>
#include <QPointer>
#include <QTimer>
#include <cmath>

namespace vetra {

namespace {

bool addTrack(Layer& target, const QString& keyPath, const QList<double>& values, const QList<double>& keyTimes,
              double duration, double delay, const QString& tag, bool additive) {
    if (values.isEmpty()) return false;
    if (additive && std::none_of(values.begin(), values.end(), [](double v) { return std::abs(v) > 0.00001; }))
        return false;
    const bool held = !keyTimes.isEmpty();
    KeyframeAnimation a(keyPath);
    if (held) {
        for (qsizetype i = 0; i < values.size() && i < keyTimes.size(); ++i) {
            if (i > 0 && std::abs(values[i] - values[i - 1]) < 0.00001) continue;
            a.values.append(values[i]);
            a.keyTimes.append(keyTimes[i]);
        }
        a.calculationMode = CalculationMode::Discrete;
    } else {
        for (double v : values) a.values.append(v);
        a.calculationMode = CalculationMode::Linear;
    }
    a.duration = duration;
    a.additive = additive;
    a.beginTime = target.convertTime(currentMediaTime(), nullptr) + delay;
    // A plain track that begins from the layer's own value shows that value while it waits
    // anyway; holding it would cover what runs below meanwhile (the eyes of the first closing
    // of a double blink while the second waits).
    const LayerValue own = target.value(keyPath);
    const bool fromOwn = !additive && std::holds_alternative<double>(own) && std::get<double>(own) == values.first();
    a.fillMode = fromOwn ? FillMode::Removed : FillMode::Backwards;
    a.removedOnCompletion = true;
    target.addAnimation(a, tag + QLatin1Char('-') + keyPath);
    return true;
}

} // namespace

bool MomentKeys::track(Layer& target, const QString& keyPath, const QList<double>& values, double duration,
                       double delay, const QString& tag, bool additive) {
    return addTrack(target, keyPath, values, {}, duration, delay, tag, additive);
}

bool MomentKeys::steps(Layer& target, const QString& keyPath, const QList<double>& values,
                       const QList<double>& keyTimes, double duration, double delay, const QString& tag,
                       bool additive) {
    if (keyTimes.isEmpty()) return false;
    return addTrack(target, keyPath, values, keyTimes, duration, delay, tag, additive);
}

void MomentKeys::body(const QList<MomentPose>& samples, double duration, double delay, const QString& tag,
                      Layer& move, Layer& turn, Layer& squash, double unit) {
    if (samples.isEmpty()) return;
    QList<double> dx, dy, tilt, sx, sy;
    for (const MomentPose& p : samples) {
        dx << p.dx * unit;
        dy << p.dy * unit;
        tilt << p.tilt * M_PI / 180.0;
        sx << p.sx;
        sy << p.sy;
    }
    track(move, QStringLiteral("transform.translation.x"), dx, duration, delay, tag, true);
    track(move, QStringLiteral("transform.translation.y"), dy, duration, delay, tag, true);
    track(turn, QStringLiteral("transform.rotation.z"), tilt, duration, delay, tag, true);
    track(squash, QStringLiteral("transform.scale.x"), sx, duration, delay, tag, true);
    track(squash, QStringLiteral("transform.scale.y"), sy, duration, delay, tag, true);
}

void MomentArt::sparkles(Layer& layer, QPointF centre, double unit, double begin) {
    struct Star {
        double angle, distance, size, delay;
    };
    static const Star stars[] = {{140, 9.5, 1.9, 0}, {60, 10.5, 1.5, 0.05}, {20, 8, 1.1, 0.1}, {165, 7, 1.2, 0.08}};
    const QColor lightBlue = QColor::fromRgbF(0.55f, 0.8f, 1.0f);
    const QColor white = QColor::fromRgbF(0.97f, 0.97f, 0.97f);
    for (int i = 0; i < 4; ++i) {
        const Star& s = stars[i];
        const double g = s.size * unit, c = 0.28 * g;
        QPainterPath star;
        star.moveTo(0, g);
        star.quadTo(c, c, g, 0);
        star.quadTo(c, -c, 0, -g);
        star.quadTo(-c, -c, -g, 0);
        star.quadTo(-c, c, 0, g);
        auto shape = ShapeLayer::create();
        shape->setPath(star);
        shape->setFillColor(i % 2 ? white : lightBlue);
        shape->setPosition(centre);
        shape->setOpacity(0);

        const double a = s.angle * M_PI / 180.0;
        auto flight = std::make_shared<KeyframeAnimation>(QStringLiteral("position"));
        for (double k : {0.0, 0.7, 0.92, 1.0})
            flight->values.append(centre + QPointF(std::cos(a), std::sin(a)) * (s.distance * unit * k));
        flight->keyTimes = {0, 0.35, 0.65, 1};
        flight->timingFunctions = QList<MediaTimingFunction>(3, MediaTimingFunction(0.2, 0.8, 0.3, 1.0));
        auto size = std::make_shared<KeyframeAnimation>(QStringLiteral("transform.scale"));
        size->values = {0.2, 1.15, 0.8, 0.3};
        size->keyTimes = {0, 0.3, 0.7, 1};
        auto turn = std::make_shared<BasicAnimation>(QStringLiteral("transform.rotation.z"), 0.0,
                                                     (i % 2 ? -1 : 1) * M_PI / 3);
        auto fade = std::make_shared<KeyframeAnimation>(QStringLiteral("opacity"));
        fade->values = {0.0, 1.0, 1.0, 0.0};
        fade->keyTimes = {0, 0.15, 0.6, 1};
        AnimationGroup group;
        for (const std::shared_ptr<Animation>& part :
             std::initializer_list<std::shared_ptr<Animation>>{flight, size, turn, fade}) {
            part->duration = 0.72;
            group.animations.append(part);
        }
        group.duration = 0.72;
        group.beginTime = layer.currentTime() + begin + s.delay;
        group.fillMode = FillMode::Backwards;
        layer.addSublayer(shape);
        shape->addAnimation(group, QStringLiteral("spark"));
        const int ms = int(std::lround(((s.delay + begin + 0.72) * 4 + 1) * 1000));
        QTimer::singleShot(ms, [shape] { shape->removeFromSuperlayer(); });
    }
}

} // namespace vetra
