#include "VetraCore/Notch/PillFit.h"

#include <gtest/gtest.h>

using namespace vetra;
using B = PillFit::Bubble;
using Side = PillPlacement::Side;

namespace {
const PillPlacement kStandard = PillPlacement::standard();

PillFit fitOf(const PillLive& live, double wing = 52, double ends = 11, double more = 0,
              std::optional<QList<B>> order = std::nullopt, std::optional<B> front = std::nullopt,
              std::optional<Side> slot = std::nullopt) {
    return PillFit::fit(live, wing, kStandard, more, ends, order, front, 20, slot);
}
} // namespace

TEST(PillFit, FacesAndTheMoreLabel) {
    struct Case {
        int agents;
        double room, more;
        int faces, moreCount, bubbleAgents;
        bool rest;
    };
    const Case cases[] = {
        {3, 44, 0, 2, 1, 0, false},  // 2 faces fit, one counted
        {3, 41, 0, 1, 2, 0, false},  // 2 × 20 + 4 > 41
        {2, 44, 0, 2, 0, 0, false},  // all fit
        {1, 15, 0, 1, 0, 0, true},   // not even one face: it stays, rest in the bubble
        {4, 44, 18, 1, 3, 0, false}, // 20 + 22 ≤ 44
        {4, 40, 18, 1, 0, 3, true},  // 20 + 22 > 40
    };
    for (const Case& c : cases) {
        const PillFit f =
            fitOf(PillLive::make(c.agents, false, false, {}, false, false, {}), c.room, 0, c.more);
        EXPECT_EQ(f.agents, Side::right);
        EXPECT_EQ(f.faces, c.faces) << c.agents << " in " << c.room;
        EXPECT_EQ(f.more, c.moreCount) << c.agents << " in " << c.room;
        EXPECT_EQ(f.bubbleAgents, c.bubbleAgents);
        EXPECT_EQ(f.restInBubble, c.rest);
        EXPECT_EQ(f.stack.contains(B::agents), c.rest);
        EXPECT_EQ(f.agentsShown(), c.faces + c.moreCount + c.bubbleAgents);
    }
}

TEST(PillFit, ContestedWingFollowsTheOrder) {
    const PillFit calm = fitOf(PillLive::make(3, false, true, {}, false, false, {}));
    EXPECT_EQ(calm.music, Side::right);
    EXPECT_EQ(calm.agents, std::nullopt);
    EXPECT_EQ(calm.stack, (QList<B>{B::agents}));
    EXPECT_EQ(calm.faces, 1);
    EXPECT_EQ(calm.bubbleAgents, 3);
    EXPECT_EQ(calm.bubble, B::agents);
    EXPECT_EQ(calm.bubbleSide, Side::right);
    EXPECT_TRUE(calm.vetra);

    const PillFit asking = fitOf(PillLive::make(2, true, true, {}, false, false, {}));
    EXPECT_EQ(asking.agents, Side::right);
    EXPECT_EQ(asking.music, std::nullopt);
    EXPECT_EQ(asking.stack, (QList<B>{B::music}));
    EXPECT_EQ(asking.bubble, B::music);
    EXPECT_EQ(asking.bubbleTab(), "music");
}

TEST(PillFit, TimerSpanRingAndBubble) {
    const PillFit span = fitOf(PillLive::make(0, false, false, 30.0, false, true, 20.0), 51, 11);
    EXPECT_EQ(span.timer, PillFit::Timer::span);
    EXPECT_FALSE(span.vetra);
    EXPECT_FALSE(span.shelf);
    EXPECT_FALSE(span.clock);

    const PillFit squeezed = fitOf(PillLive::make(2, true, false, 30.0, false, false, {}), 51, 11);
    EXPECT_EQ(squeezed.agents, Side::right);
    EXPECT_EQ(squeezed.stack, (QList<B>{B::timer}));
    EXPECT_EQ(squeezed.bubble, B::timer);
    EXPECT_EQ(squeezed.timer, PillFit::Timer::bubble);
    EXPECT_EQ(squeezed.bubbleSide, Side::left);
    EXPECT_EQ(squeezed.bubbleTab(), "time");

    const PillFit ring = fitOf(PillLive::make(0, false, false, 30.0, true, false, {}), 52, 11);
    EXPECT_EQ(ring.timer, PillFit::Timer::ring);
    EXPECT_EQ(ring.ringSide, Side::left);
    EXPECT_FALSE(ring.vetra);
    // A timer pinned into the right wing rings there.
    const PillFit pinned = fitOf(PillLive::make(0, false, false, 30.0, false, false, {}), 52, 11, 0,
                                 PillFit::order(false, B::timer), std::nullopt, Side::right);
    EXPECT_EQ(pinned.timer, PillFit::Timer::ring);
    EXPECT_EQ(pinned.ringSide, Side::right);
    EXPECT_TRUE(pinned.vetra);
    // Too little room for a ring.
    EXPECT_EQ(fitOf(PillLive::make(0, false, false, 30.0, true, false, {}), 20, 11).timer,
              PillFit::Timer::bubble);
}

TEST(PillFit, AskingAgentsComeToTheFrontOfTheStack) {
    // The faces overflow into the stack while the pins ask for music in front.
    const PillLive live = PillLive::make(4, true, true, {}, false, false, {});
    const PillFit f = fitOf(live, 40, 0, 18, PillFit::order(true, std::nullopt), B::music, std::nullopt);
    EXPECT_EQ(f.agents, Side::right);
    EXPECT_TRUE(f.restInBubble);
    EXPECT_EQ(f.faces, 1);
    EXPECT_EQ(f.bubbleAgents, 3);
    EXPECT_EQ(f.stack, (QList<B>{B::agents, B::music}));
    EXPECT_EQ(f.bubble, B::agents);
    EXPECT_EQ(f.bubbleSide, Side::right);
    // Without an ask the front pin wins.
    const PillFit calm = fitOf(PillLive::make(4, false, true, 30.0, false, false, {}), 52, 11, 0,
                               std::nullopt, B::timer, std::nullopt);
    EXPECT_EQ(calm.stack, (QList<B>{B::timer, B::agents}));
    EXPECT_EQ(calm.bubble, B::timer);
    EXPECT_EQ(calm.bubbleSide, Side::left);
}

TEST(PillFit, ShelfClockAndMascotUseWhatIsLeft) {
    const PillFit f = fitOf(PillLive::make(0, false, false, {}, false, true, 30.0), 52, 11);
    EXPECT_TRUE(f.shelf);
    EXPECT_FALSE(f.clock); // the faces' wing is taken by the badge
    EXPECT_TRUE(f.vetra);
    const PillFit c = fitOf(PillLive::make(0, false, false, {}, false, false, 30.0), 52, 11);
    EXPECT_TRUE(c.clock);
    EXPECT_FALSE(fitOf(PillLive::make(0, false, false, {}, false, false, 45.0), 52, 11).clock);
    EXPECT_EQ(PillLive::make(0, true, false, {}, false, false, {}).asking, false);
    EXPECT_FALSE(PillLive::make(0, false, false, {}, false, false, 20.0).anything());
}

TEST(PillFit, OrderSidesAndVisibility) {
    EXPECT_EQ(PillFit::order(true, std::nullopt), (QList<B>{B::agents, B::music, B::timer}));
    EXPECT_EQ(PillFit::order(false, std::nullopt), (QList<B>{B::music, B::timer, B::agents}));
    EXPECT_EQ(PillFit::order(false, B::agents), (QList<B>{B::agents, B::music, B::timer}));
    EXPECT_EQ(PillFit::side(B::timer, kStandard), Side::left);
    const PillFit f = fitOf(PillLive::make(3, false, true, 30.0, false, false, {}));
    EXPECT_EQ(f.visible(), (QSet<B>{B::agents, B::music, B::timer}));
    EXPECT_EQ(parseBubble("timer"), B::timer);
    EXPECT_EQ(parseBubble("Timer"), std::nullopt);
}

TEST(PillPins, KeepScrollDrawnAndCoins) {
    PillPins p = PillPins::make(B::music, B::timer, Side::left);
    p.keep({B::timer});
    EXPECT_EQ(p, (PillPins{std::nullopt, B::timer, std::nullopt}));
    EXPECT_EQ(PillPins::make(std::nullopt, B::music, Side::left).slot, std::nullopt);

    const QList<B> shown{B::agents, B::music, B::timer};
    p.scroll(shown, B::timer, 1);
    EXPECT_EQ(p.front, B::agents);
    p.scroll(shown, B::agents, -1);
    EXPECT_EQ(p.front, B::timer);
    p.scroll(shown, std::nullopt, 4);
    EXPECT_EQ(p.front, B::music);
    p.scroll({B::music}, B::music, 1);
    EXPECT_EQ(p.front, B::music);

    PillFit f;
    f.stack = {B::music, B::agents};
    f.bubble = B::agents;
    f.bubbleAgents = 3;
    EXPECT_EQ(PillPins::drawn(f), (QList<B>{B::agents, B::music}));
    EXPECT_EQ(PillPins::coins(f),
              (QList<PillFit::Coin>{{B::agents, 0}, {B::agents, 1}, {B::agents, 2}, {B::music, 0}}));
    PillFit old;
    old.stack = {B::music};
    EXPECT_EQ(PillPins::displaced(old, f), B::agents);
    EXPECT_EQ(PillPins::displaced(f, old), std::nullopt);
    p.swapIn(B::timer, Side::right, B::music);
    EXPECT_EQ(p, (PillPins{B::timer, B::music, Side::right}));
}

TEST(BubbleDrop, TargetsAndPins) {
    const Shape pill{100, 200, 30};
    EXPECT_EQ(BubbleDrop::target(150, 10, pill, 20).wing, Side::right); // the exact middle
    EXPECT_EQ(BubbleDrop::target(149, 10, pill, 20).wing, Side::left);
    EXPECT_EQ(BubbleDrop::target(150, -10.5, pill, 20).wing, std::nullopt);
    EXPECT_EQ(BubbleDrop::target(95, 39, pill, 20).wing, Side::left);
    EXPECT_EQ(BubbleDrop::target(211, 10, pill, 20).wing, std::nullopt);

    // Music pushed agents out; dropping the agents bubble on the right wing pins them there.
    const PillLive live = PillLive::make(2, false, true, {}, false, false, {});
    const auto refit = [&](const PillPins& pins) {
        return fitOf(live, 52, 11, 0, PillFit::order(live.asking, pins.pinned), pins.front, pins.slot);
    };
    const PillFit before = refit(PillPins{});
    ASSERT_TRUE(before.stack.contains(B::agents));
    const PillPins current{std::nullopt, B::agents, std::nullopt};
    const auto after = BubbleDrop::pins({Side::right}, B::agents, current, before, refit);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(*after, (PillPins{B::agents, B::music, Side::right}));
    EXPECT_EQ(BubbleDrop::pins({}, B::agents, current, before, refit), current);
    EXPECT_EQ(BubbleDrop::pins({Side::right}, B::timer, current, before, refit), current);
    // A refit that cannot place the item refuses the drop.
    const auto refuse = [&](const PillPins&) { return before; };
    EXPECT_EQ(BubbleDrop::pins({Side::left}, B::agents, current, before, refuse), std::nullopt);
}

TEST(BubbleStack, RimsScatterAndTheDragGate) {
    EXPECT_TRUE(BubbleStack::rimsFor(1, 10, 10, 1).isEmpty());
    const auto rims = BubbleStack::rimsFor(5, 10, 10, -1);
    ASSERT_EQ(rims.size(), 2);
    EXPECT_EQ(rims[0].x, 6.5);
    EXPECT_DOUBLE_EQ(rims[0].r, 9.4);
    EXPECT_DOUBLE_EQ(rims[1].r, 8.8);
    EXPECT_EQ(BubbleStack::scatter(3, 10, 20, 1), (QList<double>{10, 36, 62}));
    EXPECT_TRUE(BubbleStack::scatter(0, 10, 20, 1).isEmpty());

    BubbleDragGate g;
    EXPECT_TRUE(g.allows(IslandHover::of(IslandHover::Kind::panel)));
    g.press();
    EXPECT_TRUE(g.busy());
    EXPECT_FALSE(g.allows(std::nullopt));
    g.settled(true);
    EXPECT_FALSE(g.allows(IslandHover::of(IslandHover::Kind::panel)));
    EXPECT_TRUE(g.allows(IslandHover::of(IslandHover::Kind::bubble)));
    EXPECT_EQ(g.state, BubbleDragGate::State::open);
    g.press();
    g.settled(false);
    EXPECT_EQ(g.state, BubbleDragGate::State::open);
}
