#include "VetraNative/Panel/Kit/KitShadow.h"

#include "VetraCore/Theme/SkinSpec.h"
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

} // namespace

QString themeShadowText(const QString& token, ThemeName scheme) {
    return ThemeTokens::shadows(resolve(Theme::skin(), scheme), Theme::style(), Theme::skin()).value(token);
}

double themeShadowReach(const QString& token, ThemeName scheme) {
    double reach = 0;
    for (const auto& s : parsedShadows(themeShadowText(token, scheme)))
        if (!s.inset) reach = std::max(reach, std::max(std::abs(s.x), std::abs(s.y)) + std::max(s.spread, 0.0) + s.blur);
    return reach;
}

void paintThemeShadow(QPainter& painter, const QPainterPath& shape, const QString& token, ThemeName scheme) {
    const auto& table = ThemeTokens::shadows(resolve(Theme::skin(), scheme), Theme::style(), Theme::skin());
    const auto it = table.constFind(token);
    if (it == table.cend()) return;
    painter.save();
    painter.setPen(Qt::NoPen);
    for (const auto& s : parsedShadows(*it)) {
        if (s.inset) continue;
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
        painter.setBrush(colour);
        for (int i = steps; i >= 1; --i) {
            QPainterPathStroker ring;
            ring.setWidth(s.blur * i / steps);
            ring.setJoinStyle(Qt::RoundJoin);
            painter.drawPath(moved.united(ring.createStroke(moved)));
        }
        painter.drawPath(moved);
    }
    painter.restore();
}

} // namespace vetra
