#pragma once

#include "VetraCore/Panel/TileGlyph.h"
#include "VetraNative/Theme/Theme.h"

#include <optional>
#include <QImage>
#include <QWidget>

class QPainter;

namespace vetra {

// The shipped brand marks as the kit draws them (the pictures are BrandPictures').
namespace BrandMarks {
// Drawn in one ink colour always.
bool isTemplate(BrandMark::Kind kind);
// Drawn in one ink colour only in the monochrome look.
bool isMonoTemplate(BrandMark::Kind kind);
// Draws the mark fitted into `rect`: in "ink" when it is a template (always, or in the
// monochrome look), desaturated in the monochrome look otherwise. A mark that does not
// load draws the "sparkles" badge.
void paint(QPainter& painter, const QRectF& rect, BrandMark::Kind kind, const TokenStyle& tileInk, ThemeName scheme);
} // namespace BrandMarks

// The icons of the outside apps the panel names, from the desktop's icon theme. Found and
// missing apps are both remembered for the life of the process.
namespace AppIcons {
std::optional<QImage> icon(AppRef app, int pixels = 64);
std::optional<QImage> icon(const std::optional<QString>& desktopId, int pixels = 64);
// The symbol shown for an app that has no icon here.
QString fallbackSymbol(AppRef app);
// How many lookups the icon theme was asked (tests: absences are cached).
int lookups();
} // namespace AppIcons

// A symbol in a small square badge of the tile's ink (drawn and symbols glyph styles), or
// a thin ink ring (line style).
void paintSymbolBadge(QPainter& painter, const QRectF& square, const QString& symbol, const TokenStyle& tileInk,
                      ThemeName scheme);

// Draws a tile glyph into a square; `none` draws nothing.
void paintGlyph(QPainter& painter, const QRectF& square, const TileGlyph& glyph, const TokenStyle& tileInk,
                ThemeName scheme);

// A tile glyph at a size; a glyph of kind none takes no space.
class GlyphView : public QWidget {
    Q_OBJECT
public:
    GlyphView(const TileGlyph& glyph, double size, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TileGlyph glyph_;
    double size_;
};

} // namespace vetra
