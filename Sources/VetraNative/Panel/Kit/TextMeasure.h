#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace vetra {

// Text measured once per font and text: a card that paints again after a change of one
// figure measures only that figure, not every label it shows. The answers are
// QFontMetricsF's for the font (the font's key names it); a few thousand are kept, the
// oldest let go all at once. Main thread only.
namespace TextMeasure {
double advance(const QFont& font, const QString& text);
QString elided(const QFont& font, const QString& text, Qt::TextElideMode mode, double width);
// Up to `lines` lines of `text` wrapped at `width`, the last one ending in "…" when cut.
QStringList wrapped(const QFont& font, const QString& text, double width, int lines);
} // namespace TextMeasure

} // namespace vetra
