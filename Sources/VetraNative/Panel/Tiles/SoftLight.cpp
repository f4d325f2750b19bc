#include "VetraNative/Panel/Tiles/SoftLight.h"

#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileKitShadow.h"
#include "VetraNative/Theme/Theme.h"

#include <cmath>
#include <QPainter>

namespace vetra {

SoftLight::SoftLight(QString token, double diameter, double blur, QWidget* parent)
    : QWidget(parent), token_(std::move(token)), diameter_(std::max(diameter, 0.0)), blur_(std::max(blur, 0.0)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const int side = int(std::ceil(diameter_ + 2 * spill()));
    setFixedSize(side, side);
}

SoftLight::SoftLight(QColor colour, double diameter, double blur, QWidget* parent)
    : SoftLight(QString(), diameter, blur, parent) {
    colour_ = colour;
}

void SoftLight::placeFrame(QPointF topLeft) {
    move(int(std::lround(topLeft.x() - spill())), int(std::lround(topLeft.y() - spill())));
}

QRectF SoftLight::frame() const {
    const QPointF c = QRectF(geometry()).center();
    return QRectF(c.x() - diameter_ / 2, c.y() - diameter_ / 2, diameter_, diameter_);
}

QColor SoftLight::colour() const {
    return token_.isEmpty() ? colour_ : TokenStyle::resolved(token_, tileScheme(this));
}

void SoftLight::paintEvent(QPaintEvent*) {
    const auto light = ShadowImage::light(colour(), diameter_, blur_);
    if (!light) return; // only the clear frame
    const double side = diameter_ + 2 * spill();
    const QPointF c = QRectF(rect()).center();
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(c.x() - side / 2, c.y() - side / 2, side, side), *light);
}

} // namespace vetra
