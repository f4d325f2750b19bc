#pragma once

class QWidget;

namespace vetra {

// The ring round the control the keyboard moved to. One for the whole app, so every control
// that takes Tab shows where Space or Return will act (a button, a segment, a chip, a
// scroller), drawn in the ink of the tile it sits in, a little outside the control's own
// shape. It shows only while the focus came by the keys (Tab, Backtab, a shortcut): a click
// gives the focus without a ring, and a press on the ringed control takes the ring away.
// Text inputs show their own focus and get none.
namespace FocusRing {
// Starts following the application's focus; later calls do nothing. The app's start calls
// it, and so does each of the kit's buttons and pickers as it is made. Main thread only.
void follow();
// The corner radius of the control's shape, for its ring; a control that names none is taken
// as a capsule when it is of a row's height (a round button is one too), else as a rounded
// rectangle.
void setRadius(QWidget* control, double radius);
// The control ringed now, if any.
QWidget* ringed();
// How far outside the control's edge the ring's outer edge lies.
inline constexpr int reach = 5;
} // namespace FocusRing

} // namespace vetra
