#pragma once

// A desktop that remembers which window it was asked to activate and answers which window
// is active as the test sets it.
#include "VetraNative/Platform/KeyboardFocus.h"

#include <QList>
#include <optional>

namespace vetra::test {

class FakeKeyboardFocus : public KeyboardFocus {
public:
    std::optional<quint32> active;
    QList<quint32> activated;
    QList<unsigned long> times;
    // Whether an activation moves `active` at once (as a window manager does a moment later).
    bool follows = true;

    std::optional<quint32> activeWindow() override { return active; }
    void activate(quint32 window, unsigned long userTime) override {
        activated << window;
        times << userTime;
        if (follows) active = window;
    }
};

} // namespace vetra::test
