// The call on the pill's live line, clicked: the call card shows as an ask on the notch, its
// "Hide pill" turns meeting mode on, and the call's end turns it off again. A stand-in
// island, a hand-driven clock, and a call card over a call the test holds.
#include "VetraNative/Calls/CallPeek.h"
#include "VetraNative/Notch/NotchCallHost.h"
#include "VetraNative/Notch/NotchController.h"

#include "VetraCore/Calls/CallModel.h"
#include "VetraCore/Panel/TileContext.h"

#include "Support/FakeNotch.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

struct CallRig {
    TileContext ctx;
    FakeKeys keys;
    FakeTimers* timers = nullptr;
    FakeIsland island;
    std::optional<CallState> call;
    QList<PeekAsk> cards; // every card the call card handed to the notch
    std::unique_ptr<NotchController> c;
    std::unique_ptr<NotchCallHost> host;
    std::unique_ptr<CallPeek> peek;

    CallRig() {
        CallPeek::Deps p;
        p.state = [this] { return call; };
        p.now = [this] { return timers->now * 1000; };
        p.ask = [this](const PeekAsk& ask) {
            cards << ask;
            return ctx.peekAsk(ask);
        };
        peek = std::make_unique<CallPeek>(std::move(p));

        NotchController::Deps d;
        d.ctx = &ctx;
        d.keys = &keys;
        auto t = std::make_unique<FakeTimers>();
        timers = t.get();
        d.timers = std::move(t);
        d.now = [this] { return timers->now * 1000; };
        d.showCall = [this] {
            if (host) peek->show(*host);
        };
        c = std::make_unique<NotchController>(std::move(d));
        host = std::make_unique<NotchCallHost>(*c);
        c->setIsland(&island);
        c->wireContext();
        timers->now = 1'000'000;
        island.live = WingIcons::LiveRef{IslandLive::Kind::call, std::nullopt};
    }
    void clickCall() { c->wingClick(IslandHover::over(WingIcon::live())); }
};

} // namespace

TEST(NotchCall, AClickOnTheCallShowsItsCardOnTheNotch) {
    CallRig r;
    r.clickCall();
    EXPECT_FALSE(r.c->asking()) << "no call, no card";
    EXPECT_TRUE(r.island.peeks.isEmpty());

    r.call = CallState{*Calls::app("zoom"), true, false, r.timers->now * 1000 - 180000};
    r.clickCall();
    ASSERT_TRUE(r.c->asking());
    EXPECT_EQ(r.c->asking()->id, QStringLiteral("call"));
    EXPECT_EQ(r.island.mode_, IslandMode::peek);
    ASSERT_FALSE(r.island.peeks.isEmpty());
    EXPECT_EQ(r.island.peeks.last().title, QStringLiteral("Zoom call"));
    EXPECT_TRUE(r.c->asking()->more.has_value()) << "the pill is in place: Hide pill is offered";
}

TEST(NotchCall, HidePillTucksThePillUntilTheCallEnds) {
    CallRig r;
    r.call = CallState{*Calls::app("zoom"), true, false, r.timers->now * 1000};
    r.clickCall();
    ASSERT_TRUE(r.c->asking() && r.c->asking()->more);
    r.c->asking()->more->second();
    EXPECT_TRUE(r.c->away().meetingByHand);
    EXPECT_TRUE(r.island.tucked);
    EXPECT_EQ(r.host->awayReason(), CallPeekHost::Away::meeting);

    // The call ends after its card: meeting mode goes, and the pill says it is back.
    r.timers->advance(9);
    r.call.reset();
    r.peek->ended(*r.host);
    EXPECT_FALSE(r.c->away().meetingByHand);
    EXPECT_FALSE(r.island.tucked);
    EXPECT_EQ(r.island.peeks.last().title, QStringLiteral("Meeting mode off"));
}

TEST(NotchCall, TheHostGivesTheReasonThePillIsOutOfTheWay) {
    struct Case {
        bool meeting;
        bool fullscreen;
        std::optional<CallPeekHost::Away> reason;
    };
    const Case cases[] = {
        {false, false, std::nullopt},
        {false, true, CallPeekHost::Away::fullscreen},
        {true, false, CallPeekHost::Away::meeting},
        {true, true, CallPeekHost::Away::meeting}, // meeting mode comes first
    };
    for (const Case& k : cases) {
        CallRig r;
        if (k.meeting) r.c->toggleMeeting();
        r.c->setFullscreen(k.fullscreen);
        EXPECT_EQ(r.host->awayReason(), k.reason) << k.meeting << k.fullscreen;
        // Out of the way already: the card offers no Hide pill.
        r.call = CallState{*Calls::app("zoom"), false, false, r.timers->now * 1000};
        r.peek->show(*r.host);
        ASSERT_EQ(r.cards.size(), 1);
        EXPECT_EQ(r.cards[0].more.has_value(), !k.reason.has_value()) << k.meeting << k.fullscreen;
        if (!k.reason) {
            ASSERT_TRUE(r.c->asking());
            EXPECT_EQ(r.c->asking()->id, QStringLiteral("call"));
        }
    }
}

TEST(NotchCall, AnEndWithoutTheCardsHidePillLeavesMeetingModeAlone) {
    CallRig r;
    r.c->toggleMeeting(); // by the user, not by the card
    r.peek->ended(*r.host);
    EXPECT_TRUE(r.c->away().meetingByHand);
}
