#include "VetraNative/Panel/Kit/SkinLooks.h"

#include "VetraCore/Theme/SkinSpec.h"

#include <QBoxLayout>
#include <QPainter>
#include <cmath>
#include <numbers>

namespace vetra {

namespace SkinLooks {

void strokeInside(QPainter& painter, const QPainterPath& shape, const QColor& colour, double width) {
    if (!(width > 0)) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Twice the width, clipped to the shape: the half inside the border stays.
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.setPen(QPen(colour, 2 * width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

void paintOutline(QPainter& painter, const QPainterPath& shape, ThemeName scheme) {
    const double width = Theme::skinSpec().outline;
    if (!(width > 0)) return;
    strokeInside(painter, shape, TokenStyle::resolved(QStringLiteral("ink"), scheme), width);
}

bool glassed(bool on) {
    // No Linux desktop has a glass material to draw with.
    const bool systemHasGlass = false;
    return on && systemHasGlass;
}

bool glassRowGroups(bool tiles) {
    const auto& use = Theme::skinSpec().glass;
    return glassed(Theme::glass() && (tiles ? use.tiles : use.controls));
}

void paintMeterTrack(QPainter& painter, const QRectF& rect, ThemeName scheme) {
    if (rect.isEmpty()) return;
    const QPainterPath shape = capsule(rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (Theme::skinSpec().controls == SkinSpec::Controls::outline) {
        painter.fillPath(shape, TokenStyle::resolved(QStringLiteral("surface"), scheme));
        strokeInside(painter, shape, TokenStyle::resolved(QStringLiteral("ink"), scheme), Theme::skinSpec().outline);
    } else {
        painter.fillPath(shape, TokenStyle::resolved(QStringLiteral("wash-2"), scheme));
    }
    painter.restore();
}

void paintMeterFill(QPainter& painter, const QRectF& rect, const TokenStyle& ink, ThemeName scheme) {
    if (rect.isEmpty()) return;
    const QPainterPath shape = capsule(rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (Theme::skinSpec().controls == SkinSpec::Controls::outline) {
        const QColor inkColour = TokenStyle::resolved(QStringLiteral("ink"), scheme);
        painter.save();
        painter.setClipPath(shape, Qt::IntersectClip);
        painter.setPen(QPen(inkColour, 1.5));
        painter.drawPath(hatch(rect, 4));
        painter.restore();
        strokeInside(painter, shape, inkColour, Theme::skinSpec().outline);
    } else {
        painter.fillPath(shape, ink.resolve(scheme));
    }
    painter.restore();
}

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    const double radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

bool gelControls() { return Theme::skinSpec().controls == SkinSpec::Controls::gel; }
bool nativeControls() { return Theme::skinSpec().controls == SkinSpec::Controls::native; }

QPainterPath hatch(const QRectF& rect, double gap) {
    QPainterPath path;
    if (!(gap > 0)) return path;
    const double h = rect.height();
    for (double x = rect.left() - h; x < rect.right(); x += gap) {
        path.moveTo(x, rect.bottom());
        path.lineTo(x + h, rect.top());
    }
    return path;
}

QPainterPath ticks(const QRectF& rect, int count, double length) {
    QPainterPath path;
    if (count <= 0) return path;
    const QPointF c = rect.center();
    const double R = std::min(rect.width(), rect.height()) / 2;
    for (int i = 0; i < count; ++i) {
        const double theta = 2 * std::numbers::pi * i / count;
        const double L = i % 5 == 0 ? length : 0.55 * length;
        const QPointF dir(std::cos(theta), std::sin(theta));
        path.moveTo(c + R * dir);
        path.lineTo(c + (R - L) * dir);
    }
    return path;
}

QImage pagePicture(const QImage& picture) {
    if (!Theme::skinSpec().monochrome) return picture;
    return Theme::greyImage(picture).value_or(picture);
}

} // namespace SkinLooks

GlassRow::GlassRow(double spacing, bool tiles, QWidget* parent) : QWidget(parent), tiles_(tiles) {
    row_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(int(std::lround(spacing)));
}

QString PanelIcon::symbol(Kind kind) {
    switch (kind) {
    case Kind::mic: return QStringLiteral("mic");
    case Kind::focus: return QStringLiteral("timer");
    case Kind::workspace: return QStringLiteral("square.grid.2x2");
    case Kind::agents: return QStringLiteral("terminal");
    case Kind::bots: return QStringLiteral("bubble.left.and.bubble.right");
    case Kind::play: return QStringLiteral("play.fill");
    case Kind::pause: return QStringLiteral("pause.fill");
    case Kind::setup: return QStringLiteral("gearshape");
    case Kind::pin: return QStringLiteral("pin");
    case Kind::close: return QStringLiteral("xmark");
    case Kind::theme: return QStringLiteral("circle.lefthalf.filled");
    }
    return {};
}

} // namespace vetra
