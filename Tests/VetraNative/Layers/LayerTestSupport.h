#pragma once

#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/Layer.h"

#include <gtest/gtest.h>

namespace vetra::test {

// Every layer test runs on a stepped media clock: `now` is the time, step() moves it and
// runs one frame (completions included).
class LayerTest : public ::testing::Test {
protected:
    double now = 1000.0;

    void SetUp() override {
        FrameClock::shared().setTimeSource([this] { return now; });
        FrameClock::shared().flush();
    }
    void TearDown() override {
        FrameClock::shared().flush();
        FrameClock::shared().setTimeSource({});
    }
    void step(double seconds) {
        now += seconds;
        FrameClock::shared().tick();
    }

public:
    void advance(double seconds);

protected:
    static double number(const Layer& layer, const QString& keyPath) {
        return layervalue::toDouble(layer.presentationValue(keyPath));
    }
};

} // namespace vetra::test
