#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace vetra {

// Symbol names (the names views use for their glyphs, like "play.fill" or "xmark") drawn
// with the bundled icon set. The table lives in Resources/Icons/symbols.txt; add a row
// there and run scripts/update-icons.sh to bring in a new icon. An unknown name draws
// nothing and is logged once. Main thread only.
namespace SymbolIcons {

// True when the table has the name.
bool has(const QString& name);
// The resource path of the icon drawn for a name, or empty.
QString resourcePath(const QString& symbol);
// The icon tinted with `colour`, `size` points square at `dpr` pixels per point; a null
// image for an unknown name. Cached by name, size, colour and scale.
QImage image(const QString& symbol, double size, const QColor& colour, double dpr = 1);
// Draws the icon centred in `rect` (as large as fits); draws nothing for an unknown name.
void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& colour);
// The cache key of a tinted icon (exposed for tests).
QString cacheKey(const QString& symbol, double size, const QColor& colour, double dpr);
// How many distinct unknown names have been logged.
int unknownLogged();

} // namespace SymbolIcons

} // namespace vetra
