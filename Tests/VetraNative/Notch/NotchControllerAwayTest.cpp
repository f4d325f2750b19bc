// The pill out of the way: which reasons tuck it (the window stays and the island draws its
// tucked rest) and which take the window away, and what brings a tucked pill back.
#include "ControllerRig.h"

#include "VetraNative/Platform/WindowServer.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

using Rig = test::ControllerRig;

const IslandHover kPill = IslandHover::of(IslandHover::Kind::panel);

// Moves the rig to an unchosen desktop.
void leaveForAnUnchosenDesktop(Rig& r) {
    r.choice = {DesktopChoice::Mode::only, {{WindowServer::displayId(), "one", 0}}};
    r.displays = Desktops::parse(WindowServer::spaces(2, {"one", "two"}, 1));
    r.c->desktopsChanged();
}

} // namespace

TEST(NotchControllerAway, WhatTucksThePillAndWhatTakesItsWindowAway) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> act;
        bool tucked;
        bool armed;
        bool windowGoes;
        bool hidden; // the pill cannot be seen
        QString reason; // why, as the logs name it
    };
    const QString away = QStringLiteral("the pill is out of the way");
    const QString offDesktop = QStringLiteral("the pill is off this desktop");
    const Case cases[] = {
        {"a full-screen window", [](Rig& r) { r.c->setFullscreen(true); }, true, true, false, true, away},
        {"meeting mode", [](Rig& r) { r.c->toggleMeeting(); }, true, true, false, true, away},
        {"full screen, then shown by hand",
         [](Rig& r) {
             r.c->setFullscreen(true);
             r.c->showByHand();
         },
         false, true, false, false, {}},
        {"an unchosen desktop", [](Rig& r) { leaveForAnUnchosenDesktop(r); }, false, false, true, true, offDesktop},
        // The tuck is named before the desktop, and the screens asleep before both.
        {"full screen on an unchosen desktop",
         [](Rig& r) {
             r.c->setFullscreen(true);
             leaveForAnUnchosenDesktop(r);
         },
         true, true, true, true, away},
        {"full screen on an unchosen desktop with the screens asleep",
         [](Rig& r) {
             r.c->setFullscreen(true);
             leaveForAnUnchosenDesktop(r);
             r.c->setScreensAsleep(true);
         },
         true, true, true, true, QStringLiteral("the screens are asleep")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Rig r;
        QList<bool> shown;
        QObject::connect(r.c.get(), &NotchController::desktopShown, [&shown](bool s) { shown << s; });
        k.act(r);
        EXPECT_EQ(r.island.tucked, k.tucked);
        EXPECT_EQ(r.island.armed, k.armed);
        EXPECT_EQ(shown, k.windowGoes ? QList<bool>{false} : QList<bool>{});
        EXPECT_EQ(r.c->pillHidden(), k.hidden);
        EXPECT_EQ(r.c->hiddenReason().toStdString(), k.reason.toStdString());
    }
}

TEST(NotchControllerAway, PointingAtTheTuckedPillRevealsItUntilHalfASecondAfterThePointerLeft) {
    Rig r;
    r.motion.hoverOpen = MotionSettings::HoverOpen::instant;
    r.c->setFullscreen(true);
    ASSERT_TRUE(r.island.tucked);

    // The hover that reveals the pill does nothing else: the panel stays closed.
    r.c->hover(kPill);
    EXPECT_FALSE(r.island.tucked);
    EXPECT_TRUE(r.island.armed);
    r.timers->advance(2);
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    EXPECT_FALSE(r.island.tucked);

    // Back within half a second: still out. (Opening by click only, so the hovers that follow
    // over the revealed pill open nothing.)
    r.motion.openWith = MotionSettings::OpenWith::click;
    r.c->hover(std::nullopt);
    r.timers->advance(0.4);
    EXPECT_FALSE(r.island.tucked);
    r.c->hover(kPill);
    r.timers->advance(1);
    EXPECT_FALSE(r.island.tucked);

    // Gone for half a second: tucked again.
    r.c->hover(std::nullopt);
    r.timers->advance(0.49);
    EXPECT_FALSE(r.island.tucked);
    r.timers->advance(0.02);
    EXPECT_TRUE(r.island.tucked);

    // Without a reason, the pending tuck is dropped.
    r.c->hover(kPill);
    r.c->hover(std::nullopt);
    r.c->setFullscreen(false);
    r.timers->advance(1);
    EXPECT_FALSE(r.island.tucked);
    EXPECT_FALSE(r.island.armed);
}

// The pointer brings the pill out over a full-screen window, the window closes while the
// pointer is still there, and the pointer leaves: nothing is left holding the pill out, so
// meeting mode later tucks it and holds the cards that come meanwhile.
TEST(NotchControllerAway, APointerThatBroughtThePillOutOverAClosedFullScreenHoldsNothingOut) {
    Rig r;
    r.motion.openWith = MotionSettings::OpenWith::click;
    r.c->wireContext();
    r.c->setFullscreen(true);
    ASSERT_TRUE(r.island.tucked);
    r.c->hover(kPill);
    ASSERT_FALSE(r.island.tucked);
    r.c->setFullscreen(false); // the full-screen window closes under the pointer
    r.c->hover(std::nullopt);  // and the pointer leaves
    r.timers->advance(1);

    r.c->toggleMeeting();
    EXPECT_EQ(r.logs.last(), QStringLiteral("out of the way: meeting"));
    EXPECT_TRUE(r.island.tucked) << "meeting mode left the pill out";
    EXPECT_TRUE(r.c->pillHidden());
    PeekAsk ask;
    ask.id = QStringLiteral("approve-1");
    ask.title = QStringLiteral("Claude Code: allow Bash?");
    ask.yes = QStringLiteral("Approve");
    ask.no = QStringLiteral("Deny");
    ask.ms = 10000;
    EXPECT_TRUE(r.ctx.peekAsk(ask));
    EXPECT_TRUE(r.c->hasHeld()) << "a card came up during the meeting";
    EXPECT_FALSE(r.c->asking());
    EXPECT_EQ(r.mode(), IslandMode::collapsed);

    // Pointing at the tucked pill still brings it out, and leaving tucks it again.
    r.c->hover(kPill);
    EXPECT_FALSE(r.island.tucked);
    r.c->hover(std::nullopt);
    r.timers->advance(0.6);
    EXPECT_TRUE(r.island.tucked);
}

TEST(NotchControllerAway, ThePanelRevealsThePillAndItTucksAgainWhenThePanelCloses) {
    Rig r;
    r.c->toggleMeeting();
    ASSERT_TRUE(r.island.tucked);
    r.c->expand();
    EXPECT_EQ(r.mode(), IslandMode::expanded);
    EXPECT_FALSE(r.island.tucked);
    r.c->collapse();
    EXPECT_FALSE(r.island.tucked) << "tucked before the panel has closed";
    r.c->settled(IslandMode::collapsed); // the island lands
    EXPECT_TRUE(r.island.tucked);
}

TEST(NotchControllerAway, TuckingEndsAPeekAndTheReasonsAreLoggedOncePerChange) {
    Rig r;
    r.c->peekLine(QStringLiteral("t"), QStringLiteral("s"), 5000);
    ASSERT_EQ(r.mode(), IslandMode::peek);
    r.c->setFullscreen(true);
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    EXPECT_FALSE(r.c->peekingId());

    // Shown by hand, then meeting mode tucks it again; ending meeting mode leaves the full
    // screen's reason, and leaving full screen brings the pill back.
    r.c->showByHand();
    EXPECT_FALSE(r.island.tucked);
    r.c->toggleMeeting();
    EXPECT_TRUE(r.island.tucked);
    r.c->toggleMeeting();
    EXPECT_TRUE(r.island.tucked);
    r.c->setFullscreen(false);
    r.c->setFullscreen(false);
    r.c->showByHand(); // nothing to bring back
    EXPECT_FALSE(r.island.tucked);
    EXPECT_EQ(r.logs, (QStringList{"out of the way: fullscreen", "out of the way: meeting", "out of the way: fullscreen",
                                   "out of the way: back"}));
}

TEST(NotchControllerAway, TheHidingSwitchesAreReadAtTheStartAndFollowedWhenChanged) {
    // Stored off: a full-screen window leaves the pill where it is.
    {
        Rig r([](NotchController::Deps& d) { d.hideOverFullscreen = [] { return false; }; });
        r.c->setFullscreen(true);
        EXPECT_FALSE(r.island.tucked);
        EXPECT_FALSE(r.c->pillHidden());
        // Switched on while the window is full screen: the pill tucks at once.
        r.c->awaySettings(true, true);
        EXPECT_TRUE(r.island.tucked);
        EXPECT_TRUE(r.logs.contains(QStringLiteral("out of the way: fullscreen")));
        // Switched off again: it comes back.
        r.c->awaySettings(false, true);
        EXPECT_FALSE(r.island.tucked);
        EXPECT_FALSE(r.c->pillHidden());
    }
    // A pill the user brought back stays back when the switches change.
    {
        Rig r;
        r.c->setFullscreen(true);
        r.c->showByHand();
        r.c->awaySettings(true, false);
        EXPECT_FALSE(r.island.tucked);
        EXPECT_TRUE(r.island.armed);
    }
}
