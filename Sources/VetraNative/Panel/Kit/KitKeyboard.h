#pragma once

#include "VetraCore/Panel/KeyboardLease.h"

class QWidget;

namespace vetra {

// A window that hands out the keyboard to the inputs inside it (the notch's panel window).
class KeyboardHost {
public:
    virtual ~KeyboardHost() = default;
    // Null while nothing serves the window's keyboard (an app off screen).
    virtual KeyboardLeases* keyboardLeases() const = 0;
};

// How the kit's inputs get the keys: a press into one (or a tile putting the caret in one)
// takes a lease from the window it sits in, held by the input until its focus leaves it
// (another control, another window), the lease is ended for everyone, or the input goes.
// Hovering takes nothing.
namespace KitKeyboard {
// The leases of the window `widget` sits in, if that window serves any.
KeyboardLeases* leasesFor(const QWidget* widget);
// Gives the input the keyboard now; `userTime` is the X time of the click or key that asked.
void take(QWidget* input, unsigned long userTime = 0);
// The input takes the keyboard whenever it is pressed.
void watch(QWidget* input);
// Whether the input holds a lease.
bool holds(const QWidget* input);
} // namespace KitKeyboard

} // namespace vetra
