#include "VetraNative/Panel/Kit/AquaProgress.h"

#include "VetraNative/Panel/Kit/SkinLooks.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <cmath>

namespace vetra {

namespace {

constexpr double kTileDpr = 2; // tiles are drawn at twice their point size and stay sharp

QImage blankTile(double w, double h) {
    QImage img(int(std::ceil(w * kTileDpr)), int(std::ceil(h * kTileDpr)), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(kTileDpr);
    img.fill(Qt::transparent);
    return img;
}

// Random grey noise, desaturated, with contrast and brightness applied, streaked
// horizontally by a box blur: the look of brushed metal.
QImage metalNoise(int width, int height) {
    QRandomGenerator random(0x5EED);
    std::vector<double> grey(size_t(width) * size_t(height));
    for (auto& g : grey) {
        const double r = random.generateDouble(), gg = random.generateDouble(), b = random.generateDouble();
        double v = 0.2126 * r + 0.7152 * gg + 0.0722 * b; // saturation 0
        v = (v - 0.5) * 0.35 + 0.5 + 0.05;                 // contrast 0.35, brightness 0.05
        g = std::clamp(v, 0.0, 1.0);
    }
    const int radius = 40;
    QImage out(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const double* row = grey.data() + size_t(y) * size_t(width);
        double sum = 0;
        int count = 0;
        for (int x = 0; x < std::min(radius, width); ++x) sum += row[x], ++count;
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (x + radius < width) sum += row[x + radius], ++count;
            if (x - radius - 1 >= 0) sum -= row[x - radius - 1], --count;
            const int v = int(std::lround(sum / count * 255));
            line[x] = qRgb(v, v, v);
        }
    }
    return out;
}

} // namespace

namespace AquaArt {

QImage pinstripe(double alpha) {
    static QHash<double, QImage> pins;
    if (auto it = pins.constFind(alpha); it != pins.constEnd()) return *it;
    QImage img = blankTile(4, 4);
    {
        QPainter p(&img);
        p.fillRect(QRectF(0, 0, 4, 4), QColor::fromRgbF(1, 1, 1, float(alpha)));
        p.fillRect(QRectF(0, 2, 4, 2), QColor::fromRgbF(0.925f, 0.925f, 0.937f, float(alpha)));
    }
    pins.insert(alpha, img);
    return img;
}

QImage stripes(double height) {
    static QHash<double, QImage> stripeCache;
    if (auto it = stripeCache.constFind(height); it != stripeCache.constEnd()) return *it;
    QImage img = blankTile(16, std::max(height, 0.5));
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath bands;
        const double h = height;
        for (double x : {-16.0, 0.0, 16.0}) {
            QPolygonF band;
            band << QPointF(x, h) << QPointF(x + 8, h) << QPointF(x + 8 + h, 0) << QPointF(x + h, 0);
            bands.addPolygon(band);
            bands.closeSubpath();
        }
        p.fillPath(bands, QColor::fromRgbF(1, 1, 1, 0.32f));
    }
    stripeCache.insert(height, img);
    return img;
}

QImage brushedMetal() {
    static const QImage metal = [] {
        const QImage noise = metalNoise(512, 128);
        if (noise.isNull()) return blankTile(4, 4);
        QImage img = blankTile(256, 64);
        QPainter p(&img);
        p.fillRect(QRectF(0, 0, 256, 64), QColor::fromRgbF(0.76f, 0.76f, 0.76f));
        p.setOpacity(0.22);
        p.setCompositionMode(QPainter::CompositionMode_Overlay);
        p.drawImage(QRectF(0, 0, 256, 64), noise);
        return img;
    }();
    return metal;
}

qint64 identity(const QImage& image) { return image.cacheKey(); }

} // namespace AquaArt

bool stripesRoll(const RollInputs& in) { return !in.reduceMotion && in.panelOpen && in.screensOn && in.windowVisible; }

AquaProgress::AquaProgress(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Progress"));
    setFixedHeight(int(std::ceil(height_)));
    refresh();
}

void AquaProgress::setFraction(double fraction) {
    fraction_ = fraction;
    refresh();
}

void AquaProgress::setBarHeight(double height) {
    height_ = height;
    setFixedHeight(int(std::ceil(height_)));
    refresh();
}

void AquaProgress::setRollInputs(const RollInputs& inputs) {
    inputs_ = inputs;
    refresh();
}

double AquaProgress::fillWidth(double fraction, double width, double height) {
    if (!(fraction > 0)) return 0;
    return std::min(std::max(height, std::clamp(fraction, 0.0, 1.0) * width), std::max(width, height));
}

QString AquaProgress::accessibleValue(double fraction) {
    const double v = std::isfinite(fraction) ? fraction * 100 : 0;
    return QString::number(std::lround(v)) + QStringLiteral(" percent");
}

void AquaProgress::paint(QPainter& p, const QRectF& rect, double fraction, bool drawStripes) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient track(rect.topLeft(), rect.bottomLeft());
    track.setColorAt(0, QColor::fromRgbF(0.8f, 0.8f, 0.8f));
    track.setColorAt(0.5, QColor::fromRgbF(0.97f, 0.97f, 0.97f));
    track.setColorAt(1, QColor::fromRgbF(1, 1, 1));
    p.fillPath(SkinLooks::capsule(rect), track);
    p.setPen(QPen(QColor::fromRgbF(0.48f, 0.48f, 0.48f), 1));
    p.drawPath(SkinLooks::capsule(rect.adjusted(0.5, 0.5, -0.5, -0.5)));
    const double w = fillWidth(fraction, rect.width(), rect.height());
    if (w > 0 && drawStripes) {
        const QRectF fill(rect.left(), rect.top(), w, rect.height());
        p.setClipPath(SkinLooks::capsule(fill));
        QBrush brush(AquaArt::stripes(rect.height()));
        brush.setTransform(QTransform::fromTranslate(rect.left(), rect.top()));
        p.fillRect(fill, brush);
    }
    p.restore();
}

void AquaProgress::refresh() {
    setAccessibleDescription(accessibleValue(fraction_));
    const double w = fillWidth(fraction_, width(), height_);
    const bool roll = w > 0 && stripesRoll(inputs_);
    if (roll && !rolling_) {
        rolling_ = new LayerHost(this);
        rolling_->setFlipped(true);
        rolling_->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto root = Layer::create();
        root->setMasksToBounds(true);
        stripesLayer_ = Layer::create();
        stripesLayer_->setAnchorPoint(QPointF(0, 0));
        root->addSublayer(stripesLayer_);
        rolling_->setRootLayer(root);
        rolling_->show();
    } else if (!roll && rolling_) {
        delete rolling_;
        rolling_ = nullptr;
        stripesLayer_.reset();
    }
    if (rolling_) {
        const QRectF fill(0, 0, w, height_);
        rolling_->setGeometry(fill.toAlignedRect());
        QPainterPath clip = SkinLooks::capsule(QRectF(0, 0, w, height_));
        rolling_->setMask(QRegion(clip.toFillPolygon().toPolygon()));
        auto root = rolling_->rootLayer();
        root->setBounds(QRectF(0, 0, w, height_));
        root->setPosition(QPointF(w / 2, height_ / 2));
        // The tile repeated across the layer, which moves one period to the right and starts over.
        const QImage tile = AquaArt::stripes(height_);
        const double layerWidth = w + 32;
        QImage strip(int(std::ceil(layerWidth * tile.devicePixelRatio())), tile.height(),
                     QImage::Format_ARGB32_Premultiplied);
        strip.setDevicePixelRatio(tile.devicePixelRatio());
        strip.fill(Qt::transparent);
        {
            QPainter p(&strip);
            p.fillRect(QRectF(0, 0, layerWidth, height_), QBrush(tile));
        }
        stripesLayer_->setFrame(QRectF(-16, 0, layerWidth, std::max<double>(height(), height_)));
        stripesLayer_->setContents(strip);
        if (!stripesLayer_->animation(rollKey)) {
            BasicAnimation roll(QStringLiteral("position.x"), -16.0, 0.0, 0.9);
            roll.repeatCount = Animation::repeatForever;
            stripesLayer_->addAnimation(roll, rollKey);
        }
    }
    update();
}

void AquaProgress::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

void AquaProgress::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(0, 0, width(), height_), fraction_, !rolling_);
}

Pinstripes::Pinstripes(double alpha, QWidget* parent) : QWidget(parent), alpha_(alpha) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Pinstripes::paint(QPainter& p, const QRectF& rect, double alpha) {
    p.fillRect(rect, QBrush(AquaArt::pinstripe(alpha)));
}

void Pinstripes::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, rect(), alpha_);
}

BrushedMetal::BrushedMetal(QWidget* parent) : QWidget(parent) {}

void BrushedMetal::paint(QPainter& p, const QRectF& rect) {
    p.fillRect(rect, QBrush(AquaArt::brushedMetal()));
    QLinearGradient sheen(rect.topLeft(), rect.bottomLeft());
    sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.35f));
    sheen.setColorAt(0.5, QColor(0, 0, 0, 0));
    sheen.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.08f));
    p.fillRect(rect, sheen);
}

void BrushedMetal::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, rect());
}

} // namespace vetra
