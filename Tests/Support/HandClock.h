#pragma once

#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <algorithm>
#include <QApplication>

namespace vetra::test {

// Media time moved by hand, so a motion is caught midway however slowly the machine runs.
// The frame clock's source, the skin and the motion setting go back however the case ends: a
// motion still running after an early failure would read the case's stack through the clock,
// and the next case would draw in its skin.
class HandClock {
public:
    explicit HandClock(double start = 1000) : now_(start) {
        FrameClock::shared().setTimeSource([this] { return now_; });
    }
    ~HandClock() {
        FrameClock::shared().setTimeSource({});
        Theme::setSkin(Skin::og);
        ThemeController::shared().reduceMotionSetting = [] { return false; };
    }
    HandClock(const HandClock&) = delete;
    HandClock& operator=(const HandClock&) = delete;

    double now() const { return now_; }

    // Moves time on and runs one frame.
    void jump(double seconds) {
        now_ += seconds;
        FrameClock::shared().tick();
    }

    // Moves time on in frames of 1/60 s, as a display gives them, then turns the loop once.
    void frames(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) {
            now_ += std::min(1.0 / 60, seconds - t);
            FrameClock::shared().tick();
        }
        QApplication::processEvents();
    }

private:
    double now_;
};

} // namespace vetra::test
