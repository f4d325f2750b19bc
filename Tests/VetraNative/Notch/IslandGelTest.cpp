#include "VetraNative/Notch/IslandGel.h"

#include <gtest/gtest.h>

namespace vetra {
namespace {

int pulses(const LayerPtr& layer) {
    int n = 0;
    for (const LayerPtr& sub : layer->sublayers())
        n += sub->name() == IslandGel::pulseName;
    return n;
}

TEST(IslandGel, ACapsuleOfTheButtonsHeightStretchesOnlyItsMiddle) {
    auto button = Layer::create();
    button->setBackgroundColor(Qt::white);
    IslandGel::dress(button, Gel::white, false, {90, 27.5});
    // h 28, r 14: a 32 by 28 picture at 2x, whose 4-point middle stretches.
    EXPECT_EQ(button->contents().size(), QSize(64, 56));
    EXPECT_EQ(button->contentsScale(), 2);
    EXPECT_EQ(button->contentsCenter(), QRectF(14.0 / 32, 0, 4.0 / 32, 1));
    EXPECT_FALSE(button->backgroundColor().isValid()) << "the gel replaces the plain fill";
    EXPECT_EQ(pulses(button), 0);
}

TEST(IslandGel, DressingAgainKeepsOnePulseAndItsRunningAnimation) {
    auto button = Layer::create();
    auto label = Layer::create();
    button->addSublayer(label);
    IslandGel::dress(button, Gel::blue, true, {120, 27.5});
    ASSERT_EQ(pulses(button), 1);
    const LayerPtr glow = button->sublayers().front();
    EXPECT_EQ(glow->name(), IslandGel::pulseName) << "under the label";
    const auto beat = glow->animation("pulse");
    ASSERT_TRUE(beat);
    EXPECT_EQ(glow->frame(), QRectF(0, 0, 120, 27.5));
    EXPECT_EQ(glow->opacity(), 0);

    IslandGel::dress(button, Gel::blue, true, {130, 27.5});
    EXPECT_EQ(pulses(button), 1);
    EXPECT_EQ(glow->animation("pulse"), beat) << "a re-layout never restarts the pulse";
    EXPECT_EQ(glow->frame(), QRectF(0, 0, 130, 27.5));

    IslandGel::stop(button);
    EXPECT_EQ(pulses(button), 0);
    EXPECT_FALSE(button->contents().isNull()) << "stopping keeps the gel";
    IslandGel::stop(button); // nothing to stop
    EXPECT_EQ(button->sublayers().size(), 1u);
}

TEST(IslandGel, NoGelOrNoSizeStripsTheButton) {
    struct Case {
        const char* name;
        std::optional<Gel> gel;
        QSizeF size;
    } cases[] = {
        {"no gel", std::nullopt, {90, 27.5}},
        {"zero width", Gel::blue, {0, 27.5}},
        {"zero height", Gel::blue, {90, 0}},
    };
    for (const Case& c : cases) {
        auto button = Layer::create();
        IslandGel::dress(button, Gel::blue, true, {90, 27.5});
        IslandGel::dress(button, c.gel, true, c.size);
        EXPECT_TRUE(button->contents().isNull()) << c.name;
        EXPECT_EQ(pulses(button), 0) << c.name;
    }
}

} // namespace
} // namespace vetra
