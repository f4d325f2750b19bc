#include "IslandFixture.h"
#include "Support/CaseApart.h"
#include "VetraCore/Notch/Goo.h"
#include "VetraCore/Panel/BarHooks.h"
#include "VetraNative/Layers/TextLayer.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

namespace vetra {
namespace {

class IslandClockTravelTest : public IslandFixture {
protected:
    BarHooks hooks;
    int landed = 0;

    void SetUp() override {
        IslandFixture::SetUp();
        view->setBarHooks(&hooks);
        view->onLand = [this] { ++landed; };
        view->setClock(QStringLiteral("9:41"));
        // The bar's time text, where the control bar reports it (in the panel): 200 points
        // from the island's left edge.
        hooks.clockTimeFrame = QRectF(QPointF(200 - view->geometry().panel.left, 10), QSizeF(40, 16));
    }
    QPointF travellerAt() const { return std::get<QPointF>(view->clock().traveller()->presentationValue("position")); }
    // The plan the island follows for a change, sampled as the island does.
    MorphPlan planFor(IslandMode from, IslandMode to, double closing) const {
        const IslandGeometry& g = view->geometry();
        const double t0 = now * 1000;
        ShapeSpring spring = ShapeSpring::resting(from == IslandMode::collapsed ? g.rest : g.panel, t0);
        spring.retarget(to == IslandMode::collapsed ? g.rest : g.panel, IslandMotion::params(from, to),
                        IslandMotion::tall(from, to), t0);
        return IslandMotion::plan(spring, t0, g, false, closing, closing, to, std::nullopt, 1000.0 / 60);
    }
};

TEST_F(IslandClockTravelTest, AnchorsAreTheTextsLeftEdgesAtTheirMiddles) {
    ASSERT_TRUE(view->pillClockLaidOut());
    const QRectF clock = view->clock().layer()->frame();
    const QPointF pill = view->clock().pillAnchor();
    EXPECT_NEAR(pill.y(), clock.center().y(), 1e-9);
    EXPECT_LT(pill.x(), clock.center().x() - 5) << "shifted left by half the text";
    // 10 points below the view's top edge, 8 more to the middle of the 16-point frame.
    EXPECT_EQ(view->barClockAnchor(), QPointF(200, view->height() - 18));
    hooks.clockTimeFrame.reset();
    const QPointF estimate = view->barClockAnchor();
    EXPECT_GT(estimate.x(), view->geometry().panel.left + 16) << "after the weekday word";
    EXPECT_EQ(estimate.y(), view->height() - 18) << "the middle of a 36-point bar";
}

TEST_F(IslandClockTravelTest, OpeningCarriesTheClockToTheBarAndHandsItOver) {
    const double t0 = now;
    const MorphPlan plan = planFor(IslandMode::collapsed, IslandMode::expanded, 0);
    const QPointF P = view->clock().pillAnchor(), B = view->barClockAnchor();
    view->to(IslandMode::expanded, false);
    ASSERT_TRUE(view->clock().travelling());
    EXPECT_TRUE(hooks.clockHeld()) << "the bar's own text stays clear while the traveller flies";
    EXPECT_FALSE(hooks.dayIn());
    EXPECT_TRUE(view->clock().layer()->hidden());
    EXPECT_FALSE(view->clock().traveller()->hidden());
    EXPECT_EQ(view->clock().travelPill()->string(), "9:41");
    EXPECT_EQ(travellerAt(), P);

    QList<double> heights;
    for (const Shape& s : plan.shapes)
        heights << s.height;
    const QList<double> path =
        ClockMorph::travel(heights, plan.times, view->geometry().pill.height, view->geometry().panel.height, true, 120);
    const qsizetype k = plan.times.size() / 3;
    now = t0 + plan.times[k] / 1000;
    EXPECT_NEAR(travellerAt().x(), P.x() + (B.x() - P.x()) * path[k], 1e-6);
    EXPECT_NEAR(presented(view->clock().travelBar(), "opacity"), ClockMorph::barLook(path[k]), 1e-6);
    EXPECT_NEAR(presented(view->clock().travelPill(), "opacity"), 1 - ClockMorph::barLook(path[k]), 1e-6);

    // Hand-over at the landing time, the traveller gone 30 ms later.
    const double landMs = ClockMorph::landedAt(path, plan.times, 1, 0.015);
    now = t0;
    while (now < t0 + landMs / 1000 - 0.005) {
        EXPECT_TRUE(hooks.clockHeld()) << (now - t0);
        step(1.0 / 240);
    }
    step(0.01);
    EXPECT_FALSE(hooks.clockHeld());
    EXPECT_TRUE(hooks.dayIn());
    EXPECT_EQ(landed, 1);
    EXPECT_FALSE(view->clock().traveller()->hidden());
    step(0.035);
    EXPECT_TRUE(view->clock().traveller()->hidden());
    EXPECT_FALSE(view->clock().travelling());
    land();
    EXPECT_EQ(landed, 1) << "the settle does not hand over twice";
    EXPECT_TRUE(hooks.dayIn());
    EXPECT_FALSE(hooks.clockHeld());
}

TEST_F(IslandClockTravelTest, ClosingCarriesItBackAndThePillClockReturnsAtTheSettle) {
    view->to(IslandMode::expanded, true);
    ASSERT_TRUE(hooks.dayIn());
    const QPointF P = view->clock().pillAnchor(), B = view->barClockAnchor();
    view->to(IslandMode::collapsed, false);
    ASSERT_TRUE(view->clock().travelling());
    EXPECT_FALSE(hooks.dayIn()) << "the weekday hides at once";
    EXPECT_EQ(travellerAt(), B);
    step(0.1);
    EXPECT_EQ(travellerAt(), B) << "the clock holds at the bar for the first 120 ms";
    EXPECT_TRUE(view->clock().layer()->hidden());
    land();
    EXPECT_FALSE(view->clock().travelling());
    EXPECT_TRUE(view->clock().traveller()->hidden());
    EXPECT_FALSE(view->clock().layer()->hidden());
    EXPECT_FALSE(hooks.clockHeld());
    EXPECT_FALSE(hooks.dayIn());
    EXPECT_EQ(view->clock().traveller()->position(), P);
    EXPECT_EQ(landed, 0);
}

TEST_F(IslandClockTravelTest, ReversingMidWayStartsWhereTheClockIs) {
    view->to(IslandMode::expanded, false);
    step(0.12);
    const QPointF there = travellerAt();
    ASSERT_NE(there, view->clock().pillAnchor());
    view->to(IslandMode::collapsed, false);
    EXPECT_EQ(travellerAt(), there);
    EXPECT_EQ(view->clock().traveller()->position(), view->clock().pillAnchor());
    land();
    EXPECT_EQ(landed, 0) << "the stale landing of the opening does nothing";
    EXPECT_FALSE(view->clock().travelling());
}

TEST_F(IslandClockTravelTest, ASettleRightAfterTheLandingHandsOverOnceAndStillEndsTheTrip) {
    view->to(IslandMode::expanded, false);
    while (landed == 0 && view->isMoving())
        step(1.0 / 240);
    ASSERT_EQ(landed, 1);
    ASSERT_FALSE(view->clock().traveller()->hidden());
    view->to(IslandMode::expanded, true);
    EXPECT_EQ(landed, 1);
    step(0.04);
    EXPECT_TRUE(view->clock().traveller()->hidden());
    EXPECT_FALSE(view->clock().travelling());
}

TEST_F(IslandClockTravelTest, AMinuteTurningDuringTheTripShowsAtOnce) {
    view->to(IslandMode::expanded, false);
    step(0.05);
    view->setClock(QStringLiteral("9:42"));
    EXPECT_EQ(view->clock().travelPill()->string(), "9:42");
    EXPECT_EQ(view->clock().travelBar()->string(), "9:42");
}

// The stand-ins hold every digit they draw: the bar's digits sit in cells as wide as the
// widest digit, so a time of narrow ones is wider than the font's own advance of it. Each is
// drawn in its bounds and in a box far wider, and the two pictures are the same.
TEST_F(IslandClockTravelTest, TheTravellingTimeShowsEveryDigit) {
    // The app's own faces, whose digits differ in width (the fallback's do not). Registered,
    // they stay for the process, so the case runs in a program of its own.
    if (!test::caseApart("VETRA_TEST_OWN_FONTS")) return test::runCaseApart("VETRA_TEST_OWN_FONTS");
    Theme::registerFonts();
    const auto drawn = [this](const TextLayer& layer, double width) {
        QImage image(320, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        LayerProperties props = *layer.presented(now);
        props.bounds.setWidth(width);
        RenderContext context;
        context.mediaTime = now;
        layer.drawContent(painter, props, context);
        return image;
    };
    for (const char* time : {"18:11", "11:01", "20:00", "9:41"}) {
        SCOPED_TRACE(time);
        view->to(IslandMode::collapsed, false);
        step(1);
        view->setClock(QString::fromLatin1(time));
        view->to(IslandMode::expanded, false);
        ASSERT_TRUE(view->clock().travelling());
        for (const auto& layer : {view->clock().travelPill(), view->clock().travelBar()}) {
            ASSERT_EQ(layer->string(), QString::fromLatin1(time));
            EXPECT_EQ(drawn(*layer, layer->bounds().width()), drawn(*layer, 300))
                << layer->name().toStdString() << " is cut at " << layer->bounds().width();
        }
    }
}

// Without a clock in the pill, or between the peek and the panel, nothing travels: the
// bar shows its own clock and weekday at once.
TEST_F(IslandClockTravelTest, ChangesThatDoNotCarryTheClockSwitchAtOnce) {
    struct Case {
        const char* name;
        std::function<void(IslandView&)> setUp;
        IslandMode from;
    } cases[] = {
        {"peek to panel", [](IslandView&) {}, IslandMode::peek},
        {"no clock", [](IslandView& v) { v.setClock(std::nullopt); }, IslandMode::collapsed},
        {"tucked", [](IslandView& v) { v.setTucked(true, false); }, IslandMode::collapsed},
        {"faces hold the wing", [](IslandView& v) {
             LiveSession s;
             s.id = "a";
             s.activity = LiveActivity::thinking;
             v.setSessions({s});
         },
         IslandMode::collapsed},
    };
    for (const Case& c : cases) {
        SetUp();
        c.setUp(*view);
        view->to(c.from, true);
        hooks.setDayIn(false);
        view->to(IslandMode::expanded, false);
        EXPECT_FALSE(view->clock().travelling()) << c.name;
        EXPECT_TRUE(view->clock().traveller()->hidden()) << c.name;
        EXPECT_TRUE(hooks.dayIn()) << c.name;
        EXPECT_FALSE(hooks.clockHeld()) << c.name;
        land();
        EXPECT_EQ(landed, 0) << c.name;
        TearDown();
    }
}

} // namespace
} // namespace vetra
