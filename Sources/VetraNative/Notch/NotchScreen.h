#pragma once

#include "VetraCore/Notch/NotchLayout.h"

class QScreen;

namespace vetra {

// Which screen the notch lives on and how it measures. Linux screens have no camera housing:
// the notch goes to the primary screen, and the menu-bar height is what a top panel reserves.
namespace NotchScreen {

// The primary screen, else the first one, else none.
QScreen* screen();
// The screen's metrics: its width and the depth its top panel reserves (25 when none does).
NotchMetrics metrics(const QScreen& screen);

} // namespace NotchScreen

} // namespace vetra
