#pragma once

#include "VetraCore/Theme/ThemeName.h"

#include <QPalette>
#include <QString>

class QWidget;

namespace vetra {

// The theme's colours for the few plain Qt widgets the app shows outside its own kit (the
// tray and pill menus, the approval hook's question), in place of the platform style's greys.
namespace WidgetLook {

// Window and buttons on "surface" and "raised", text in "ink", the chosen item in the blue
// tint, disabled text "muted".
QPalette palette(ThemeName scheme);
// The style sheet of a menu in that palette: a hairline edge, roomy items, the blue tint
// under the pointer.
QString menuSheet(ThemeName scheme);
// Gives a menu or a dialog the current theme's look, and again at every change of theme
// while it lives. Main thread only.
void follow(QWidget* widget);
// Gives every tooltip of the app the current theme's look, now and at each change of theme.
void followToolTips();

} // namespace WidgetLook

} // namespace vetra
