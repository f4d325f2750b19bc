#pragma once

#include "VetraCore/Theme/ThemeName.h"
#include "VetraNative/Theme/Theme.h"

#include <QImage>
#include <QPainterPath>
#include <QWidget>

class QBoxLayout;
class QPainter;

namespace vetra {

// Looks that change with the skin and that many views share. Each reads the current skin's
// spec when it draws.
namespace SkinLooks {

// The skin's outline along the inside of `shape` in the token "ink": only where the skin
// has an outline (e-ink), nothing otherwise.
void paintOutline(QPainter& painter, const QPainterPath& shape, ThemeName scheme);
// Strokes `shape` along the inside of its border at `width`.
void strokeInside(QPainter& painter, const QPainterPath& shape, const QColor& colour, double width);

// Whether a view shows the system glass material: never on a desktop without one, so
// every glass surface and glass group shows its content plainly.
bool glassed(bool on);
// Whether a row of glass surfaces is grouped (tiles or controls).
bool glassRowGroups(bool tiles);

// A meter's track and fill (capsules filling `rect`): plain capsules in most skins, a
// surface with an outline and an ink hatch in the outline family.
void paintMeterTrack(QPainter& painter, const QRectF& rect, ThemeName scheme);
void paintMeterFill(QPainter& painter, const QRectF& rect, const TokenStyle& ink, ThemeName scheme);

// Lines from (x, bottom) to (x + h, top) for x from left − h, stepping by `gap` while left
// of the right edge. `gap` must be above 0 (callers pass constants).
QPainterPath hatch(const QRectF& rect, double gap);
// `count` ticks around the rectangle's inscribed circle, clockwise from 3 o'clock; every
// fifth is `length` long, the others 0.55 × `length`.
QPainterPath ticks(const QRectF& rect, int count, double length);

// A capsule filling `rect`: its ends are half circles of the shorter side.
QPainterPath capsule(const QRectF& rect);
// Whether the skin's controls are of the gel or the native family.
bool gelControls();
bool nativeControls();

// Pictures in a monochrome skin are shown fully desaturated.
QImage pagePicture(const QImage& picture);

} // namespace SkinLooks

// A row of controls or tile surfaces. Glass would group them; without glass it is a plain
// row with the given spacing.
class GlassRow : public QWidget {
    Q_OBJECT
public:
    GlassRow(double spacing, bool tiles, QWidget* parent = nullptr);
    QBoxLayout* row() const { return row_; }
    bool tiles() const { return tiles_; }
    bool grouped() const { return SkinLooks::glassRowGroups(tiles_); }

private:
    QBoxLayout* row_;
    bool tiles_;
};

// The icons of the panel's control bar and the symbols they draw.
struct PanelIcon {
    enum class Kind { mic, focus, workspace, agents, bots, play, pause, setup, pin, close, theme };
    static QString symbol(Kind kind);
};

} // namespace vetra
