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
// A command wrapped at `width` (each of its own lines a paragraph), its first `lines` lines
// kept and the rest folded into the last one, shortened at its start so the command's end
// shows; all its lines when `lines` is 0. Each line stands alone (`Text::standAlone`).
QStringList keptEnd(const QFont& font, const QString& text, double width, int lines);
} // namespace TextMeasure

} // namespace vetra
