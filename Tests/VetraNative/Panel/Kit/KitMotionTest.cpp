#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Theme/ThemeController.h"

#include "VetraNative/Panel/Kit/Input.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFocusEvent>
#include <QHoverEvent>
#include <QLineEdit>
#include <QPainter>

using namespace vetra;

namespace {

#define S QStringLiteral

// Media time stepped by hand; each step runs one frame of the clock.
struct MotionTest : ::testing::Test {
    double now = 500;
    void SetUp() override {
        Theme::resetForTesting();
        FrameClock::shared().setTimeSource([this] { return now; });
    }
    void TearDown() override {
        FrameClock::shared().setTimeSource({});
        ThemeController::shared().reduceMotionSetting = [] { return false; };
        Theme::resetForTesting();
    }
    void step(double seconds) {
        now += seconds;
        FrameClock::shared().tick();
    }
    static void hover(QWidget* w, bool in) {
        QHoverEvent e(in ? QEvent::HoverEnter : QEvent::HoverLeave, QPointF(4, 4), QPointF(4, 4), QPointF(-1, -1));
        QApplication::sendEvent(w, &e);
    }
};

TEST_F(MotionTest, TheEntranceCurveAndTheGate) {
    const MotionCurve& enter = Motion::enter();
    EXPECT_DOUBLE_EQ(enter.length(), 0.22);
    EXPECT_DOUBLE_EQ(enter.at(0), 0);
    EXPECT_DOUBLE_EQ(enter.at(0.22), 1);
    // Control points (0.23, 1) and (0.32, 1): most of the way there early on.
    EXPECT_GT(enter.at(0.055), 0.7);
    EXPECT_LT(enter.at(0.055), 1);
    // The same movement as the theme's.
    const auto theme = Theme::enter();
    EXPECT_EQ(theme.ms, enter.lengthMs());
    for (double u : {0.1, 0.3, 0.5, 0.8})
        EXPECT_NEAR(enter.at(u * 0.22), theme.curve.valueForProgress(u), 0.01) << u;

    struct Case {
        Skin skin;
        bool reduce;
        const MotionCurve* expected;
    };
    const Case cases[] = {
        {Skin::og, false, &Motion::snappy()},
        {Skin::og, true, &Motion::fade()},
        {Skin::aqua, false, &Motion::snappy()},
        {Skin::eink, false, &Motion::cut()},
        {Skin::eink, true, &Motion::cut()},
    };
    for (const auto& c : cases) {
        Theme::setSkin(c.skin);
        ThemeController::shared().reduceMotionSetting = [reduce = c.reduce] { return reduce; };
        EXPECT_EQ(&kitMotion(Motion::snappy()), c.expected) << rawValue(c.skin).toStdString() << " " << c.reduce;
    }
}

TEST_F(MotionTest, ATweenMovesOnTheFrameClockAndRestsThere) {
    QWidget owner;
    KitTween tween(&owner, 0);
    int frames = 0;
    tween.onFrame = [&] { ++frames; };
    tween.animate(1, Motion::fade());
    EXPECT_TRUE(tween.moving());
    EXPECT_DOUBLE_EQ(tween.value(), 0);
    step(0.09);
    EXPECT_GT(tween.value(), 0.5); // an ease-out is past half way at half time
    EXPECT_LT(tween.value(), 1);
    // The curve's own reading is where a tween on it stands: cubic (0, 0), (0.58, 1) is at
    // 0.69 half way.
    EXPECT_NEAR(Motion::fade().at(0.09), tween.value(), 1e-3);
    EXPECT_NEAR(Motion::fade().at(0.09), 0.688, 0.005);
    step(0.1);
    EXPECT_DOUBLE_EQ(tween.value(), 1);
    EXPECT_FALSE(tween.moving());
    EXPECT_EQ(frames, 2);
    step(0.1);
    EXPECT_EQ(frames, 2); // at rest it hears no more frames

    // A delayed move holds its start until the wait is over; a cut jumps.
    tween.animate(0, Motion::fade(), 0.15);
    step(0.1);
    EXPECT_DOUBLE_EQ(tween.value(), 1);
    step(0.1);
    EXPECT_LT(tween.value(), 1);
    tween.animate(1, Motion::cut());
    EXPECT_DOUBLE_EQ(tween.value(), 1);
    EXPECT_FALSE(tween.moving());
}

TEST_F(MotionTest, ATweenUnderAHiddenPartOfAShownWindowLandsAtItsFirstFrameAndLetsTheClockSleep) {
    // A window on screen with two screens: the one shown and one behind it, hidden.
    QWidget window;
    window.resize(200, 100);
    auto* shown = new QWidget(&window);
    auto* behind = new QWidget(&window);
    auto* onShown = new QWidget(shown);
    auto* onBehind = new QWidget(behind);
    window.show();
    behind->hide();
    // Past what the window's showing booked.
    step(1);
    step(1);
    // A frame an earlier case booked on another clock can still be pending, hours ahead on
    // this one; the hidden move must book none sooner.
    const double bookedBefore = FrameClock::shared().scheduledIn();
    ASSERT_FALSE(FrameClock::shared().isTicking());

    KitTween hidden(onBehind, 0);
    int frames = 0;
    hidden.onFrame = [&] { ++frames; };
    hidden.animate(1, Motion::fade());
    step(1.0 / 60);
    EXPECT_FALSE(hidden.moving());
    EXPECT_DOUBLE_EQ(hidden.value(), 1);
    EXPECT_EQ(frames, 1) << "the owner takes the move's last frame";
    step(1.0 / 60);
    EXPECT_FALSE(FrameClock::shared().isTicking());
    if (bookedBefore < 0) EXPECT_FALSE(FrameClock::shared().isScheduled());
    else EXPECT_GT(FrameClock::shared().scheduledIn(), bookedBefore - 1);
    EXPECT_EQ(frames, 1);

    // A part still hidden when its entrance is asked for, shown before the frame, plays it.
    auto* later = new QWidget(shown);
    later->hide();
    auto* onLater = new QWidget(later);
    KitTween entering(onLater, 0);
    entering.animate(1, Motion::fade());
    later->show();
    step(0.09);
    EXPECT_TRUE(entering.moving());
    EXPECT_LT(entering.value(), 1);
    step(0.2);
    EXPECT_DOUBLE_EQ(entering.value(), 1);

    // The same move in sight plays over the clock's frames.
    KitTween seen(onShown, 0);
    seen.animate(1, Motion::fade());
    EXPECT_TRUE(seen.moving());
    EXPECT_TRUE(FrameClock::shared().isTicking());
    step(0.09);
    EXPECT_LT(seen.value(), 1);
    step(0.2);
    EXPECT_DOUBLE_EQ(seen.value(), 1);
}

TEST_F(MotionTest, HoverLooksMoveWithTheSkinsMotion) {
    struct Case {
        Skin skin;
        bool reduce;
        bool instant;
    };
    for (const Case c : {Case{Skin::og, false, false}, Case{Skin::og, true, false}, Case{Skin::eink, false, true}}) {
        Theme::setSkin(c.skin);
        ThemeController::shared().reduceMotionSetting = [reduce = c.reduce] { return reduce; };
        PindleButton button(S("Go"), {}, PindleButton::Kind::ghost, false, {});
        IconButton icon(S("xmark"), S("Close"), false, 28, std::nullopt, {});
        hover(&button, true);
        hover(&icon, true);
        if (c.instant) {
            EXPECT_DOUBLE_EQ(button.hoverShown(), 1);
            EXPECT_DOUBLE_EQ(icon.hoverShown(), 1);
            continue;
        }
        EXPECT_DOUBLE_EQ(button.hoverShown(), 0);
        step(0.06);
        EXPECT_GT(button.hoverShown(), 0.05);
        EXPECT_LT(button.hoverShown(), 0.95);
        EXPECT_GT(icon.hoverShown(), 0.05);
        step(1.0);
        EXPECT_NEAR(button.hoverShown(), 1, 1e-3);
        hover(&button, false);
        step(0.03);
        EXPECT_LT(button.hoverShown(), 1);
        EXPECT_GT(button.hoverShown(), 0);
    }
}

TEST_F(MotionTest, AnIconButtonTurnsOnOverTime) {
    IconButton icon(S("xmark"), S("Close"), false, 28, std::nullopt, {});
    icon.setOn(true);
    EXPECT_DOUBLE_EQ(icon.onShown(), 0);
    step(0.05);
    EXPECT_GT(icon.onShown(), 0);
    EXPECT_LT(icon.onShown(), 1);
    step(1);
    EXPECT_NEAR(icon.onShown(), 1, 1e-3);
}

TEST_F(MotionTest, RollingDigitsRollOnlyWhenAskedAndWhenTheSkinMoves) {
    BigTime plain(S("12:45"), BigTime::Size::big, S("ink"));
    plain.setText(S("12:46"));
    EXPECT_DOUBLE_EQ(plain.rollShown(), 1);

    RollingNumber n(9, BigTime::Size::big, S("ink"));
    n.resize(200, 60);
    n.setValue(10);
    EXPECT_EQ(n.text(), S("10"));
    EXPECT_DOUBLE_EQ(n.rollShown(), 0);
    step(0.08);
    EXPECT_GT(n.rollShown(), 0);
    EXPECT_LT(n.rollShown(), 1);
    // Part-way, the old digit and the new one are both drawn.
    QImage mid(200, 60, QImage::Format_ARGB32_Premultiplied);
    mid.fill(Qt::white);
    n.render(&mid);
    step(2);
    EXPECT_NEAR(n.rollShown(), 1, 1e-3);
    QImage end(200, 60, QImage::Format_ARGB32_Premultiplied);
    end.fill(Qt::white);
    n.render(&end);
    EXPECT_NE(mid, end);

    Theme::setSkin(Skin::eink);
    n.setValue(11);
    EXPECT_DOUBLE_EQ(n.rollShown(), 1);
}

TEST_F(MotionTest, TheDrawnSwitchSlidesItsKnob) {
    bool on = false;
    PindleToggle toggle(S("Sounds"), [&] { return on; }, [&](bool v) { on = v; });
    toggle.click();
    EXPECT_TRUE(on);
    QImage image(40, 24, QImage::Format_ARGB32_Premultiplied);
    toggle.render(&image); // the paint reads the new value and starts the slide
    EXPECT_DOUBLE_EQ(toggle.knobShown(), 0);
    step(0.1);
    EXPECT_GT(toggle.knobShown(), 0);
    EXPECT_LT(toggle.knobShown(), 1.1);
    step(2);
    EXPECT_NEAR(toggle.knobShown(), 1, 1e-3);
}

TEST_F(MotionTest, ChecksAndChipsChangeOverTime) {
    CheckRow row(S("Buy milk"), std::nullopt, false, {});
    Chip chip(S("Yes"), false);
    row.setDone(true);
    chip.setSelected(true);
    EXPECT_DOUBLE_EQ(row.markShown(), 0);
    EXPECT_DOUBLE_EQ(chip.selectedShown(), 0);
    step(0.05);
    EXPECT_GT(row.markShown(), 0);
    EXPECT_LT(row.markShown(), 1);
    EXPECT_GT(chip.selectedShown(), 0);
    step(2);
    EXPECT_NEAR(row.markShown(), 1, 1e-3);
    EXPECT_NEAR(chip.selectedShown(), 1, 1e-3);
    // Part-way the ring and the growing disc are both drawn: the picture differs from both ends.
    auto draw = [](double t) {
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        paintCheckMark(p, QRectF(0, 0, 20, 20), t, TokenStyle{S("ink")}, ThemeName::light);
        return image;
    };
    EXPECT_NE(draw(0.5), draw(0));
    EXPECT_NE(draw(0.5), draw(1));
    EXPECT_EQ(draw(1), [&] {
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        paintCheckMark(p, QRectF(0, 0, 20, 20), true, TokenStyle{S("ink")}, ThemeName::light);
        return image;
    }());
}

TEST_F(MotionTest, TheFieldsFocusRingComesAndGoes) {
    PindleField field(S("Add a task"), S("plus"));
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(field.input(), &in);
    EXPECT_TRUE(field.focused());
    EXPECT_DOUBLE_EQ(field.focusShown(), 0);
    step(0.05);
    EXPECT_GT(field.focusShown(), 0);
    EXPECT_LT(field.focusShown(), 1);
    step(1);
    EXPECT_NEAR(field.focusShown(), 1, 1e-3);

    // The native style hands over to the platform's bordered field; the text stays.
    field.input()->setText(S("milk"));
    Theme::setSkin(Skin::apple);
    emit ThemeController::shared().styleKeyChanged();
    EXPECT_TRUE(field.nativeForm());
    EXPECT_TRUE(field.input()->hasFrame());
    EXPECT_EQ(field.input()->text(), S("milk"));
    Theme::setSkin(Skin::og);
    emit ThemeController::shared().styleKeyChanged();
    EXPECT_FALSE(field.input()->hasFrame());
}

} // namespace

// Unity batches put the next file right after this one.
#undef S
