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

} // namespace vetra
