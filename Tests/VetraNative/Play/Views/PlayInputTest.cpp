#include "PlayRig.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

using namespace vetra;
using vetra::test::PlayRig;
using Phase = PlayTile::Phase;

namespace {

JSONObject game2048() { return JSONObject{{QStringLiteral("playGame"), JSONValue("2048")}}; }

bool keyDown(PlayRig& rig, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier,
             bool repeat = false) {
    QKeyEvent e(QEvent::KeyPress, key, mods, text, repeat);
    return rig.tile->input().handle(&e);
}

bool wheel(PlayRig& rig, QPoint pixels, QPoint angle, ulong ms, Qt::ScrollPhase phase = Qt::NoScrollPhase,
           bool inverted = false) {
    QWheelEvent e(QPointF(10, 10), QPointF(10, 10), pixels, angle, Qt::NoButton, Qt::NoModifier, phase, inverted);
    e.setTimestamp(ms);
    return rig.tile->input().scrolled(&e);
}

TEST(PlayInput, KeysBelongToTheGameOnlyOnItsTab) {
    PlayRig rig;
    rig.tile->setHovering(true);
    EXPECT_FALSE(keyDown(rig, Qt::Key_Space)); // the panel is closed
    rig.open(QStringLiteral("today"));
    EXPECT_FALSE(keyDown(rig, Qt::Key_Space));
    rig.ctx.setActiveTab(QStringLiteral("play"));
    EXPECT_TRUE(keyDown(rig, Qt::Key_Space));
    EXPECT_EQ(rig.tile->phase(), Phase::playing);
}

TEST(PlayInput, AnIdleGameTakesKeysOnlyUnderThePointer) {
    PlayRig rig;
    rig.open();
    EXPECT_FALSE(keyDown(rig, Qt::Key_Left));
    EXPECT_EQ(rig.tile->phase(), Phase::ready);
    rig.tile->setHovering(true);
    EXPECT_TRUE(keyDown(rig, Qt::Key_Up));
    EXPECT_EQ(rig.tile->phase(), Phase::playing);
    // Playing, the keys are the game's wherever the pointer is.
    rig.tile->setHovering(false);
    EXPECT_TRUE(keyDown(rig, Qt::Key_A, QStringLiteral("a")));
    EXPECT_TRUE(keyDown(rig, Qt::Key_P, QStringLiteral("p")));
    EXPECT_EQ(rig.tile->phase(), Phase::paused);
    EXPECT_TRUE(keyDown(rig, Qt::Key_Space)); // paused still listens
    EXPECT_EQ(rig.tile->phase(), Phase::playing);
}

TEST(PlayInput, ShortcutsAndOtherKeysPassOn) {
    PlayRig rig;
    rig.open();
    rig.tile->setHovering(true);
    EXPECT_FALSE(keyDown(rig, Qt::Key_Left, {}, Qt::ControlModifier));
    EXPECT_FALSE(keyDown(rig, Qt::Key_W, QStringLiteral("w"), Qt::AltModifier));
    EXPECT_FALSE(keyDown(rig, Qt::Key_Space, {}, Qt::MetaModifier));
    EXPECT_FALSE(keyDown(rig, Qt::Key_Escape, QStringLiteral("\x1b")));
    EXPECT_FALSE(keyDown(rig, Qt::Key_X, QStringLiteral("x")));
    EXPECT_EQ(rig.tile->phase(), Phase::ready);
    EXPECT_TRUE(keyDown(rig, Qt::Key_D, QStringLiteral("D"), Qt::ShiftModifier)); // Shift does not matter
    EXPECT_EQ(rig.tile->phase(), Phase::playing);
}

TEST(PlayInput, AFieldWithTheKeysWinsUntilTheGamePlays) {
    PlayRig rig;
    rig.open();
    QWidget window;
    auto* field = new QLineEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    rig.tile->setHovering(true);
    EXPECT_FALSE(keyDown(rig, Qt::Key_Space));
    EXPECT_EQ(rig.tile->phase(), Phase::ready);
    rig.tile->go();
    rig.press(GameMove::pause);
    field->setFocus();
    ASSERT_EQ(rig.tile->phase(), Phase::paused);
    EXPECT_FALSE(keyDown(rig, Qt::Key_Space));
    EXPECT_FALSE(keyDown(rig, Qt::Key_W, QStringLiteral("w")));
    rig.tile->go();
    field->setFocus();
    ASSERT_EQ(rig.tile->phase(), Phase::playing);
    EXPECT_TRUE(keyDown(rig, Qt::Key_W, QStringLiteral("w")));
    EXPECT_FALSE(keyDown(rig, Qt::Key_X, QStringLiteral("x")));
}

TEST(PlayInput, ASwipeIsOneMoveAndItsGlideIsSwallowed) {
    PlayRig rig(game2048());
    rig.open();
    rig.tile->setHovering(true);
    EXPECT_TRUE(wheel(rig, QPoint(-10, 0), {}, 1000, Qt::ScrollBegin));
    EXPECT_EQ(rig.tile->phase(), Phase::ready);
    EXPECT_TRUE(wheel(rig, QPoint(-10, 0), {}, 1050, Qt::ScrollUpdate));
    EXPECT_TRUE(wheel(rig, QPoint(-10, 0), {}, 1100, Qt::ScrollUpdate));
    // Fingers to the right (deltas the other way without natural scrolling): one move.
    EXPECT_EQ(rig.tile->phase(), Phase::playing);
    EXPECT_TRUE(rig.tile->touched());
    EXPECT_DOUBLE_EQ(rig.tile->input().swipe().lastSlide, 1.1);
    EXPECT_TRUE(wheel(rig, QPoint(-60, 0), {}, 1150, Qt::ScrollUpdate));
    EXPECT_TRUE(wheel(rig, QPoint(-60, 0), {}, 1500, Qt::ScrollMomentum));
    EXPECT_DOUBLE_EQ(rig.tile->input().swipe().lastSlide, 1.1);
    EXPECT_EQ(rig.keyboard, std::vector<bool>{true});
}

TEST(PlayInput, AWheelNotchIsAMoveOnItsOwn) {
    PlayRig rig(game2048());
    rig.tile->input().linesPerNotch = [] { return 3; };
    rig.open();
    rig.tile->setHovering(true);
    EXPECT_TRUE(wheel(rig, {}, QPoint(0, -120), 5000));
    EXPECT_EQ(rig.tile->phase(), Phase::playing);
    EXPECT_TRUE(rig.tile->input().swipe().spent);
    EXPECT_GT(rig.tile->input().swipe().dy, 0); // the wheel towards the user: down
}

TEST(PlayInput, ScrollsOverOtherBoardsOrBesideTheBoardPassOn) {
    {
        PlayRig rig;
        rig.open();
        rig.tile->setHovering(true);
        EXPECT_FALSE(wheel(rig, QPoint(0, 40), {}, 1000));
    }
    PlayRig rig(game2048());
    rig.open();
    EXPECT_FALSE(wheel(rig, QPoint(0, 40), {}, 1000)); // not over the board
    rig.ctx.setActiveTab(QStringLiteral("today"));
    rig.tile->setHovering(true);
    EXPECT_FALSE(wheel(rig, QPoint(0, 40), {}, 1000));
}

} // namespace
