#include "VetraNative/Panel/Kit/KitShadow.h"

#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Panel/Kit/PaintCache.h"
#include "VetraNative/Theme/Theme.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <QPainter>
#include <QPainterPathStroker>

namespace vetra {

namespace {

// Shadow lists are a handful of texts; read each once.
const QList<ThemeShadow>& parsedShadows(const QString& text) {
    static QHash<QString, QList<ThemeShadow>> parsed;
    auto found = parsed.constFind(text);
    if (found == parsed.cend()) found = parsed.insert(text, ThemeShadow::parse(text));
    return *found;
}

// A shadow whose negative spread takes more than half the shape's narrow side shrinks it to
// nothing and casts nothing (the outline subtraction would instead leave the middle of the
// shape, a large soft blot under a small button).
bool castsNothing(const ThemeShadow& s, const QSizeF& shape) {
    return s.spread < 0 && 2 * -s.spread >= std::min(shape.width(), shape.height());
}

} // namespace

QString themeShadowText(const QString& token, ThemeName scheme) {
    return ThemeTokens::shadows(resolve(Theme::skin(), scheme), Theme::style(), Theme::skin()).value(token);
}

double themeShadowReach(const QString& token, ThemeName scheme, const QSizeF& shape) {
    double reach = 0;
    for (const auto& s : parsedShadows(themeShadowText(token, scheme)))
        if (!s.inset && !(shape.isValid() && castsNothing(s, shape)))
            reach = std::max(reach, std::max(std::abs(s.x), std::abs(s.y)) + std::max(s.spread, 0.0) + s.blur);
    return reach;
}

void paintThemeShadow(QPainter& painter, const QPainterPath& shape, const QString& token, ThemeName scheme) {
    const QString text = themeShadowText(token, scheme);
    if (text.isEmpty()) return;
    // The rings are unions of outlines, dear to make: a shadow that repeats frame after frame
    // comes from the cache, keyed by its shadows, its colours' scheme and every point of the shape.
    QString key = QStringLiteral("shadow|") + text + u'|' + QString::number(int(scheme)) + u'|' +
                  QString::number(int(Theme::style())) + u'|' + QString::number(int(Theme::skin()));
    key.reserve(key.size() + shape.elementCount() * 12);
    for (int i = 0; i < shape.elementCount(); ++i) {
        const QPainterPath::Element e = shape.elementAt(i);
        key += u'|' + QString::number(int(e.type)) + u',' + QString::number(e.x, 'g', 6) + u',' + QString::number(e.y, 'g', 6);
    }
    const QSizeF size = shape.boundingRect().size();
    const double reach = themeShadowReach(token, scheme, size) + 1;
    const QRectF bounds = shape.boundingRect().adjusted(-reach, -reach, reach, reach);
    PaintCache::paint(painter, bounds, key, [&shape, &text, scheme, size](QPainter& p) {
        p.setPen(Qt::NoPen);
        for (const auto& s : parsedShadows(text)) {
            if (s.inset || castsNothing(s, size)) continue;
            const RGBA c = Theme::rgba(s.color, scheme);
            QPainterPath moved = shape.translated(s.x, s.y);
            if (s.spread != 0) {
                QPainterPathStroker grow;
                grow.setWidth(std::abs(s.spread) * 2);
                moved = s.spread > 0 ? moved.united(grow.createStroke(moved)) : moved.subtracted(grow.createStroke(moved));
            }
            // Soften: concentric rings, each fainter, out to the blur radius.
            const int steps = std::clamp(int(s.blur / 2), 1, 6);
            const QColor colour = QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a / (steps + 1)));
            p.setBrush(colour);
            for (int i = steps; i >= 1; --i) {
                QPainterPathStroker ring;
                ring.setWidth(s.blur * i / steps);
                ring.setJoinStyle(Qt::RoundJoin);
                p.drawPath(moved.united(ring.createStroke(moved)));
            }
            p.drawPath(moved);
        }
    });
}

ShadowOutside::ShadowOutside(QStringList tokens, std::function<void(QPainter&)> paint,
                             std::function<void(QPainter&)> face, QObject* parent)
    : QGraphicsEffect(parent), tokens_(std::move(tokens)), paint_(std::move(paint)), face_(std::move(face)) {}

QRectF ShadowOutside::boundingRectFor(const QRectF& rect) const {
    // The room is asked for every update of the widget; the style or skin can change what
    // the tokens reach, so it is read each time (a handful of parsed lists).
    double reach = 0;
    for (const QString& token : tokens_)
        for (const ThemeName scheme : {ThemeName::light, ThemeName::dark})
            reach = std::max(reach, themeShadowReach(token, scheme, rect.size()));
    const double room = std::ceil(reach) + 1;
    return rect.adjusted(-room, -room, room, room);
}

void ShadowOutside::draw(QPainter* painter) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (paint_) paint_(*painter);
    painter->restore();
    if (!face_) {
        drawSource(painter);
        return;
    }
    painter->save();
    face_(*painter);
    painter->restore();
}

} // namespace vetra
