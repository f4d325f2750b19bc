#pragma once

class QWidget;

namespace vetra {

// Keeps a widget that only decorates (a glow, an initials disc beside the name it stands
// for) out of what assistive technology reads: it reports the widget as invisible, so a
// screen reader passes over it while it still paints. Call it in the widget's constructor,
// before anything about the widget is told to assistive technology.
void markDecorative(QWidget* widget);
bool isDecorative(const QWidget* widget);

} // namespace vetra
