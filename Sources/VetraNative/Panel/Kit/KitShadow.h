#pragma once

#include "VetraCore/Theme/ThemeName.h"

#include <QPainterPath>
#include <QString>

class QPainter;

namespace vetra {

// Draws the outer shadows of a shadow token ("sh-near", "sh-2", ...) behind `shape`: each
// shadow of the token's list is the shape moved by its offset, grown by its spread and
// softened over its blur with a few widening strokes. Inset shadows are left out.
void paintThemeShadow(QPainter& painter, const QPainterPath& shape, const QString& token, ThemeName scheme);

// The token's shadow list as the current style and skin give it for `scheme` (empty when
// the token is unknown), and how far its outer shadows reach past the shape in points.
QString themeShadowText(const QString& token, ThemeName scheme);
double themeShadowReach(const QString& token, ThemeName scheme);

} // namespace vetra
