#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Notch/NoticeGlow.h"
#include "VetraNative/Theme/Theme.h"

#include <gtest/gtest.h>

namespace vetra {
namespace {

class NoticeGlowTest : public ::testing::Test {
protected:
    double now = 500;
    NoticeGlow::Glow glow;

    void SetUp() override {
        FrameClock::shared().setTimeSource([this] { return now; });
        glow.layout({0, 0, 300, 100});
    }
    void TearDown() override {
        FrameClock::shared().flush();
        FrameClock::shared().setTimeSource({});
    }
    static double opacity(const LayerPtr& layer) {
        return layervalue::toDouble(layer->presentationValue("opacity"));
    }
};

TEST_F(NoticeGlowTest, FlaresOnShowRecoloursAndFlaresFromWhereItIsAndFadesOnce) {
    glow.hide();
    EXPECT_FALSE(glow.bloom()->hasAnimations()) << "hiding a hidden glow does nothing";

    glow.show(NoticeGlow::Tone::needsYou());
    EXPECT_EQ(glow.bloom()->shadowColor(), Theme::ns("pink", ThemeName::dark));
    EXPECT_EQ(glow.rim()->strokeColor(), Theme::ns("pink", ThemeName::dark));
    EXPECT_DOUBLE_EQ(opacity(glow.bloom()), 0) << "the first flare starts from nothing";
    EXPECT_DOUBLE_EQ(glow.bloom()->opacity(), 0.3);
    EXPECT_DOUBLE_EQ(glow.rim()->opacity(), 0.45);
    now += 0.528; // the peak of the flare (0.22 of 2.4 s)
    EXPECT_NEAR(opacity(glow.bloom()), 1, 1e-6);

    now += 0.2;
    const double mid = opacity(glow.bloom());
    glow.show(NoticeGlow::Tone::done());
    EXPECT_EQ(glow.bloom()->shadowColor(), Theme::ns("ink-green", ThemeName::dark));
    EXPECT_NEAR(opacity(glow.bloom()), mid, 1e-6) << "a second show flares from the current opacity";

    glow.hide();
    const auto out = glow.bloom()->animation("out");
    ASSERT_TRUE(out);
    glow.hide();
    EXPECT_EQ(glow.bloom()->animation("out"), out) << "hiding twice fades once";
    EXPECT_FALSE(glow.tone());
    now += 0.3;
    EXPECT_DOUBLE_EQ(opacity(glow.bloom()), 0);
}

TEST_F(NoticeGlowTest, ReducedMotionShowsTheRimAtOnceAndNoBloom) {
    glow.systemReducesMotion = [] { return true; };
    glow.show(NoticeGlow::Tone::info());
    EXPECT_FALSE(glow.bloom()->hasAnimations());
    EXPECT_FALSE(glow.rim()->hasAnimations());
    EXPECT_DOUBLE_EQ(opacity(glow.bloom()), 0);
    EXPECT_DOUBLE_EQ(opacity(glow.rim()), 0.45);
}

TEST_F(NoticeGlowTest, MonoStyleGlowsInGreys) {
    const ThemeStyle was = Theme::style();
    Theme::setStyle(ThemeStyle::mono);
    struct Case {
        NoticeGlow::Tone tone;
        double white;
    };
    for (const Case& c : {Case{NoticeGlow::Tone::done(), 0.74}, Case{NoticeGlow::Tone::info(), 0.5},
                         Case{NoticeGlow::Tone::clock("timer"), 1}}) {
        const QColor colour = NoticeGlow::color(c.tone);
        EXPECT_NEAR(colour.redF(), c.white, 0.01);
        EXPECT_NEAR(colour.blueF(), c.white, 0.01);
    }
    glow.show(NoticeGlow::Tone::done());
    EXPECT_DOUBLE_EQ(glow.bloom()->shadowOpacity(), 0.6);
    Theme::setStyle(was);
}

TEST_F(NoticeGlowTest, OutlineHasASquareTopAndRoundLowerCorners) {
    // y up: the top edge of the rectangle is its greatest y.
    const QRectF box(0, 0, 100, 40);
    const QPainterPath round = NoticeGlow::outline(box, 10);
    EXPECT_TRUE(round.contains(QPointF(0.5, 39.5))) << "square top corner";
    EXPECT_FALSE(round.contains(QPointF(0.5, 0.5))) << "round lower corner";
    const QPainterPath capped = NoticeGlow::outline(box, 500); // at most half the height
    EXPECT_FALSE(capped.contains(QPointF(3, 3)));
    EXPECT_TRUE(capped.contains(QPointF(20, 20)));
    const QPainterPath square = NoticeGlow::outline(box, -4);
    EXPECT_TRUE(square.contains(QPointF(0.5, 0.5)));
    EXPECT_EQ(square.elementCount(), round.elementCount()) << "one structure for every radius";
    // The bloom's shadow reaches 7 points beyond the outline.
    const QRectF shadow = NoticeGlow::shadowPath(round).boundingRect();
    EXPECT_NEAR(shadow.left(), -7, 0.5);
    EXPECT_NEAR(shadow.bottom(), 47, 0.5);
}

TEST_F(NoticeGlowTest, FollowsAMorphOnlyWhileShown) {
    const QList<QPainterPath> paths{NoticeGlow::outline({100, 76, 100, 24}, 9),
                                    NoticeGlow::outline({50, 0, 200, 100}, 20)};
    glow.follow(paths, {0, 1}, 0.4);
    EXPECT_FALSE(glow.bloom()->animation("shadowPath"));
    glow.show(NoticeGlow::Tone::info());
    glow.follow({}, {}, 0.4);
    EXPECT_FALSE(glow.bloom()->animation("shadowPath"));
    glow.follow(paths, {0, 1}, 0.4);
    EXPECT_TRUE(glow.bloom()->animation("shadowPath"));
    EXPECT_TRUE(glow.rim()->animation("path"));
    EXPECT_EQ(glow.rim()->path(), paths.last());
    now += 0.2;
    const auto mid = std::get<QPainterPath>(glow.rim()->presentationValue("path"));
    EXPECT_NEAR(mid.boundingRect().width(), 150, 0.5) << "outlines of one structure blend";
}

} // namespace
} // namespace vetra
