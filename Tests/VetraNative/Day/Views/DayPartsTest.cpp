// The day tiles' kit, offscreen with the frame clock stepped by hand: the rated ring on the
// layer engine, the ring's still arc, clock texts, skeleton rows, the wheel input's typing,
// scrolling and dragging, and the pop that brings views in and takes them out.
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/LayerValue.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/KitPresence.h"
#include "VetraNative/Panel/Kit/PaintCache.h"
#include "VetraNative/Day/Views/TimeTile.h"
#include "VetraNative/Time/TimeEngine.h"
#include "VetraNative/Day/Views/DayParts.h"
#include "VetraNative/Day/Views/DayWheelInput.h"
#include "VetraNative/Theme/ThemeController.h"

#include "VetraNative/Panel/Kit/Input.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QVBoxLayout>

using namespace vetra;

namespace {

// Media time stepped by hand; each step runs one frame.
struct DayPartsClock : ::testing::Test {
    double now = 1000;
    void SetUp() override { FrameClock::shared().setTimeSource([this] { return now; }); }
    void TearDown() override {
        FrameClock::shared().setTimeSource({});
        ThemeController::shared().reduceMotionSetting = [] { return false; };
    }
    void step(double seconds) {
        now += seconds;
        FrameClock::shared().tick();
    }
    static double shownEnd(const RingView& ring) {
        return layervalue::toDouble(ring.arc()->presentationValue(QStringLiteral("strokeEnd")));
    }
};

} // namespace

TEST_F(DayPartsClock, ARatedRingMovesByItselfAndKeepsItsAnimationWhileOnTrack) {
    RingView ring;
    ring.resize(104, 104);
    // Running up a turn a minute from a quarter: it wraps from full to empty.
    ring.set(0.25, 1.0 / 60, 8, Qt::black);
    EXPECT_NEAR(shownEnd(ring), 0.25, 1e-6);
    step(15);
    EXPECT_NEAR(shownEnd(ring), 0.5, 1e-6);
    step(33);
    EXPECT_NEAR(shownEnd(ring), 0.05, 1e-6) << "past full it starts again from empty";
    const double startedAt = ring.run()->at;
    // A setting where the arc already is keeps the running animation; one that differs by
    // 0.004 or more starts it again from there, as does a new rate.
    ring.set(0.05 + 0.003, 1.0 / 60, 8, Qt::black);
    EXPECT_EQ(ring.run()->at, startedAt);
    ring.set(0.05 + 0.0045, 1.0 / 60, 8, Qt::black);
    EXPECT_NE(ring.run()->at, startedAt);
    EXPECT_NEAR(shownEnd(ring), 0.0545, 1e-6);
    const double restarted = ring.run()->at;
    step(1);
    ring.set(0.5, -0.1, 8, Qt::black);
    EXPECT_NE(ring.run()->at, restarted) << "a change of rate always starts again";

    // Running down it empties to a dot in progress / -rate seconds and holds there.
    step(4);
    EXPECT_NEAR(shownEnd(ring), 0.5 - 0.499 * 0.8, 1e-6);
    step(10);
    EXPECT_NEAR(shownEnd(ring), 0.001, 1e-9);
    EXPECT_TRUE(ring.arc()->animation(RingView::runKey)) << "a finished run-down holds its end";
    // Nothing left to run down: the shortest run, 0.05 s.
    ring.set(0, -0.1, 8, Qt::black);
    step(0.025);
    EXPECT_NEAR(shownEnd(ring), 0.001, 1e-9);
}

TEST_F(DayPartsClock, AStillRingSpringsItsArcAndARateHandsItToTheLayerEngine) {
    QWidget host;
    auto* ring = new DayRing(&host);
    host.show();
    // An empty ring still shows a dot; one past full is full.
    ring->set(0);
    EXPECT_DOUBLE_EQ(ring->shownProgress(), 0.001);
    ring->set(1.5);
    step(2);
    EXPECT_DOUBLE_EQ(ring->shownProgress(), 1);
    ring->set(0.5);
    step(0.05);
    EXPECT_GT(ring->shownProgress(), 0.5) << "springing down, not there yet";
    step(3);
    EXPECT_NEAR(ring->shownProgress(), 0.5, 1e-3);
    // A rate of 0 is no rate: the ring draws its arc itself.
    ring->set(0.5, 0.0);
    EXPECT_FALSE(ring->layerArc());
    ring->set(0.5, -0.01);
    ASSERT_TRUE(ring->layerArc());
    ring->set(0.4);
    EXPECT_FALSE(ring->layerArc()) << "a ring that stops draws its own arc again";
    EXPECT_DOUBLE_EQ(ring->shownProgress(), 0.4);
}

TEST(DayParts, ClockTextsSplitAtTheFirstSpace) {
    const std::pair<const char*, std::pair<const char*, const char*>> cases[] = {
        {"7:05 AM", {"7:05", "AM"}},
        {"12:30", {"12:30", ""}},
        {"  9:00 PM", {"9:00", "PM"}},
        {"a b c", {"a", "b c"}},
        {"7:05 ", {"7:05 ", ""}},
    };
    for (const auto& [text, want] : cases) {
        const auto [digits, suffix] = dayClockParts(QString::fromLatin1(text));
        EXPECT_EQ(digits, QString::fromLatin1(want.first)) << text;
        EXPECT_EQ(suffix, QString::fromLatin1(want.second)) << text;
    }
    // Row 3 has the widths of row 0; no rows keep the margin and the label.
    EXPECT_EQ(DaySkeleton::widths(3), DaySkeleton::widths(0));
    EXPECT_EQ(DaySkeleton::widths(1), (std::pair<double, double>{118, 64}));
    DaySkeleton none(0, true);
    EXPECT_EQ(none.sizeHint().height(), 4);
    EXPECT_EQ(none.accessibleName(), "Loading");
}

TEST(DayWheelInput, TypedDigitsMakeANumberWithinTheRange) {
    struct Case {
        int low, high;
        const char* keys;
        QList<int> sets;
    };
    const Case cases[] = {
        {1, 12, "12", {1, 12}},
        {1, 12, "125", {1, 12, 5}},
        {1, 12, "09", {9}},       // 0 alone sets nothing; 09 reads 9
        {0, 59, "75", {7, 5}},    // 75 is out of range: 5 starts over
        {0, 59, "053", {0, 5, 3}}, // two digits typed: a third starts over, though 53 would fit
        {5, 180, "45", {45}},     // 4 alone is below the range
        {5, 180, "1805", {18, 180, 5}},
    };
    for (const Case& c : cases) {
        QString typed;
        QList<int> sets;
        for (const char k : std::string(c.keys)) {
            const auto t = DayWheelInput::type(typed, QChar::fromLatin1(k), c.low, c.high);
            ASSERT_TRUE(t);
            typed = t->typed;
            if (t->set) sets << *t->set;
        }
        EXPECT_EQ(sets, c.sets) << c.keys;
    }
    EXPECT_FALSE(DayWheelInput::type(QString(), QLatin1Char('x'), 1, 12));
}

TEST(DayWheelInput, ScrollsAndDragsStep) {
    // A trackpad's 25 points give two steps and keep 5 for the next event; a notch is a step.
    double pixels = 0, angle = 0;
    EXPECT_EQ(DayWheelInput::wheelSteps(pixels, angle, 25, 0, false), (QList<int>{1, 1}));
    EXPECT_DOUBLE_EQ(pixels, 5);
    EXPECT_EQ(DayWheelInput::wheelSteps(pixels, angle, 5, 0, false), (QList<int>{1}));
    EXPECT_EQ(DayWheelInput::wheelSteps(pixels, angle, 0, -120, false), (QList<int>{-1}));
    EXPECT_EQ(DayWheelInput::wheelSteps(pixels, angle, 0, 60, true), QList<int>{}) << "half a notch waits";
    EXPECT_EQ(DayWheelInput::wheelSteps(pixels, angle, 0, 60, true), (QList<int>{-1})) << "inverted: the same gesture";

    QList<int> steps;
    TileContext ctx;
    QWidget host;
    auto* input =
        new DayWheelInput(new QWidget, QStringLiteral("Hour"), 1, 12, [&](int n) { steps << n; }, {}, 4, ctx, &host);
    input->resize(60, 58);
    host.show();
    input::press(input, QPoint(30, 40));
    input::move(input, QPoint(30, 27)); // 13 points up: nothing yet
    EXPECT_TRUE(steps.isEmpty());
    input::move(input, QPoint(30, 26)); // 14: one step up
    input::move(input, QPoint(30, 12)); // 28: another
    input::move(input, QPoint(30, 40)); // back to the start: both undone
    input::release(input, QPoint(30, 40));
    EXPECT_EQ(steps, (QList<int>{1, 1, -2}));
    input::key(input, Qt::Key_Up);
    input::key(input, Qt::Key_Down);
    EXPECT_EQ(steps, (QList<int>{1, 1, -2, 1, -1}));
}

TEST_F(DayPartsClock, APopBringsAViewInAndTakesAPictureOfItOut) {
    QWidget host;
    host.resize(200, 200);
    auto* box = new QVBoxLayout(&host);
    auto* row = new QWidget(&host);
    row->setFixedSize(100, 20);
    box->addWidget(row);
    host.show();
    popIn(row);
    ASSERT_TRUE(poppingIn(row));
    auto* effect = qobject_cast<PopEffect*>(row->graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_TRUE(effect->scales());
    EXPECT_NEAR(effect->presence(), 0, 1e-9);
    step(0.1);
    EXPECT_GT(effect->presence(), 0.3);
    step(3);
    EXPECT_FALSE(poppingIn(row)) << "landed, it draws itself again";
    EXPECT_FALSE(row->graphicsEffect());

    popOut(row);
    EXPECT_FALSE(row->parentWidget()) << "out of its layout at once";
    QWidget* ghost = nullptr;
    for (QWidget* child : host.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != row && child->testAttribute(Qt::WA_TransparentForMouseEvents)) ghost = child;
    ASSERT_TRUE(ghost) << "its picture stays where it stood";
    EXPECT_EQ(ghost->geometry().size(), QSize(100, 20));

    // Under reduce motion the pop only fades.
    ThemeController::shared().reduceMotionSetting = [] { return true; };
    auto* other = new QWidget(&host);
    box->addWidget(other);
    other->show();
    popIn(other);
    ASSERT_TRUE(qobject_cast<PopEffect*>(other->graphicsEffect()));
    EXPECT_FALSE(qobject_cast<PopEffect*>(other->graphicsEffect())->scales());
}

namespace {

// Pixels that differ by more than a rounding step in any channel, and where the first is.
std::pair<int, QPoint> dayPartsDiffer(const QImage& a, const QImage& b) {
    int n = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2 ||
                std::abs(qBlue(p) - qBlue(q)) > 2 || std::abs(qAlpha(p) - qAlpha(q)) > 2) {
                if (n++ == 0) first = QPoint(x, y);
            }
        }
    return {n, first};
}

QImage dayPartsRender(QWidget& w, double dpr) {
    QImage image((QSizeF(w.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

// What the day tiles draw through the paint cache (figures, chips, labels, clock texts, the
// kit's shadows) lands exactly as drawn straight, in both schemes and after a change.
TEST_F(DayPartsClock, TheCacheDrawsWhatADirectPaintDraws) {
    struct CacheOn {
        ~CacheOn() {
            PaintCache::setEnabled(true);
            ThemeController::shared().choose(ThemePref::light);
        }
    } restore;
    test::TempDir dir;
    TimeEngine::Deps d;
    d.file = dir.file(QStringLiteral("time.json"));
    TimeEngine engine(std::move(d));
    engine.act({TimeAction::showMode(TimeState::Mode::alarm), TimeAction::alarmAdd(7, 0, QStringLiteral("Wake"), {1, 2})});
    AlarmDraft draft;
    FocusEdit focusEdit;
    draft.begin(engine.state().alarms[0]);
    TileContext ctx;
    QWidget host;
    host.resize(384, 300);
    QWidget* body = makeTimeBody(engine, draft, focusEdit, ctx, &host);
    body->setGeometry(0, 0, 384, 240);
    auto* field = new IconButton(QStringLiteral("calendar.badge.plus"), QStringLiteral("New event"), false, 34, std::nullopt, {}, &host);
    field->setGeometry(300, 250, 34, 34);
    host.show();
    for (ThemePref pref : {ThemePref::light, ThemePref::dark}) {
        ThemeController::shared().choose(pref);
        draft.stepHour(3);
        step(3);
        PaintCache::setEnabled(true);
        dayPartsRender(host, 2);
        const QImage cached = dayPartsRender(host, 2);
        PaintCache::setEnabled(false);
        const QImage direct = dayPartsRender(host, 2);
        const auto [n, at] = dayPartsDiffer(cached, direct);
        EXPECT_EQ(n, 0) << (pref == ThemePref::light ? "light" : "dark") << " first at " << at.x() << "," << at.y();
    }
}
