#pragma once

#include "VetraCore/Theme/ThemeName.h"
#include "VetraCore/Theme/ThemeTokens.h"

#include <optional>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

namespace vetra {

// The shape a theme shadow is drawn around.
struct ShadowShape {
    enum class Kind { roundedRect, capsule, circle };
    Kind kind = Kind::roundedRect;
    double radius = 0; // rounded rectangles only

    static ShadowShape rounded(double r) { return {Kind::roundedRect, r}; }
    static ShadowShape capsule() { return {Kind::capsule, 0}; }
    static ShadowShape circle() { return {Kind::circle, 0}; }
    QPainterPath path(const QRectF& rect) const;
};

// Theme shadows drawn from small pre-blurred pictures: each outer layer of a token is
// rendered once per shape, corner radius, capped size, layer and drawn colour, and drawn
// as a nine-part stretched image, so cards of one radius share one small bitmap per
// layer. Inset layers are drawn as strokes or bands over the content. Caches are
// process-wide and main-thread only; a new look makes new keys.
namespace ShadowImage {

struct Slice {
    QImage image;
    double scale = 1; // pixels per point
    double pad = 0;   // points the image reaches beyond the shape on every side
    double cap = 0;   // points of each edge that do not stretch
};

// The layers of a token for a theme name under the current style and skin.
const QList<ThemeShadow>& layers(const QString& token, ThemeName theme);
// A layer's colour as drawn: grey under the mono style or a monochrome skin.
QColor drawnColour(const ThemeShadow& layer, ThemeName theme);
// The stretchable picture of one outer layer around a shape of `size` points.
std::optional<Slice> slice(const ThemeShadow& layer, const ShadowShape& shape, QSizeF size, ThemeName theme);
// The key a slice is cached under (exposed so sharing can be checked).
QString sliceKey(const ThemeShadow& layer, const ShadowShape& shape, QSizeF size, ThemeName theme);
// A blurred filled circle of `diameter` points with `sigma` points of blur (a soft light).
std::optional<QImage> light(const QColor& colour, double diameter, double sigma);
// How many slices and lights have been rendered so far (for checks of the caches).
int renders();
// "12.0", "-1.0", "0.5": numbers in cache keys.
QString number(double v);
// The whole shadows of opaque cards, composed once per card size (each the size of a card
// and its reach, of which only the ring the card leaves uncovered is kept): how many are
// held, their bytes, and letting them go while no panel draws them. The slices they are made
// of stay; the next frame composes them again.
int composedHeld();
qsizetype composedBytes();
void clearComposed();

} // namespace ShadowImage

// Draws the token's outer layers behind a shape at `rect` (call before the content). With
// `opaque` the caller promises to cover the shape with an opaque fill, so the shadow under
// its interior is not drawn.
void paintShadowBehind(QPainter& painter, const QRectF& rect, const ShadowShape& shape, const QString& token,
                       ThemeName theme, bool opaque = false);
// Draws the token's inset layers over the shape (call after the content).
void paintShadowOver(QPainter& painter, const QRectF& rect, const ShadowShape& shape, const QString& token,
                     ThemeName theme);

} // namespace vetra
