// The mascot's moments: curves at chosen times, the director's choices and the blink clock.
#include "VetraCore/Notch/Loop.h"
#include "VetraCore/Notch/Moments.h"

#include <gtest/gtest.h>

namespace vetra {
namespace {

TEST(MomentTest, RawValuesRoundTripAndSampleCountsFollowTheDurations) {
    const int counts[] = {23, 145, 193, 139, 181, 265, 193, 97};
    for (std::size_t i = 0; i < allMoments.size(); ++i) {
        const Moment m = allMoments[i];
        EXPECT_EQ(parseMoment(rawValue(m)), m);
        const QList<MomentPose> s = MomentCurves::samples(m, 120, 1);
        EXPECT_EQ(s.size(), counts[i]) << qPrintable(rawValue(m));
        EXPECT_EQ(s.first(), MomentPose::rest());
        EXPECT_EQ(s.last(), MomentPose::rest());
    }
    EXPECT_FALSE(parseMoment(QStringLiteral("Blink")));
}

TEST(MomentTest, PosesAtChosenTimes) {
    using MomentCurves::pose;
    EXPECT_DOUBLE_EQ(pose(Moment::blink, 0.07, 1).shut, 1);
    EXPECT_DOUBLE_EQ(pose(Moment::blink, 0.07, 1).eyes, 1);
    EXPECT_EQ(pose(Moment::blink, 0, 1), MomentPose::rest());
    EXPECT_EQ(pose(Moment::blink, 0.18, 1), MomentPose::rest());
    EXPECT_EQ(pose(Moment::cheer, std::nan(""), 1), MomentPose::rest());
    for (double t : {0.14, 0.5, 0.82}) {
        EXPECT_DOUBLE_EQ(pose(Moment::glance, t, 1).look, 1) << t;
        EXPECT_DOUBLE_EQ(pose(Moment::glance, t, -1).look, -1) << t;
    }
    // The cheer rises about 4.6 units at its top and tilts toward the facing side.
    EXPECT_NEAR(pose(Moment::cheer, 0.4, 1).dy, 4.6, 1e-9);
    EXPECT_NEAR(pose(Moment::cheer, 0.4, -1).tilt, -3, 1e-9);
    // The squash's spring reaches exactly its peak factor at its first swing.
    const double u = std::atan(std::sqrt(1 - 0.09) / 0.3) / (2 * M_PI * 3.4 * std::sqrt(1 - 0.09));
    EXPECT_NEAR(pose(Moment::squash, u, 1).sx, 0.11, 1e-9);
    // The doze's eyes are gone after 1.85 s.
    EXPECT_DOUBLE_EQ(pose(Moment::doze, 1.9, 1).eyes, 0);
    EXPECT_FALSE(MomentCurves::sparkle(0.32));
    EXPECT_FALSE(MomentCurves::sparkle(1.05));
    EXPECT_NEAR(*MomentCurves::sparkle(0.685), 0.5, 1e-12);
}

TEST(MomentTest, BlinkClockReproducesTheGeneratorForASeed) {
    MomentRandom zero(0);
    EXPECT_EQ(zero.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(zero.next(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(zero.next(), 0x06C45D188009454FULL);

    // Reference values from an independent implementation of the same draws.
    struct Row {
        double delay;
        bool twice;
    };
    const Row seed42[] = {{5.966259515087294, false}, {4.114404521020555, false}, {3.152120674160985, true},
                          {3.8736207748487375, false}};
    BlinkClock clock(42);
    for (const Row& r : seed42) {
        const BlinkClock::Next n = clock.next();
        EXPECT_DOUBLE_EQ(n.delay, r.delay);
        EXPECT_EQ(n.twice, r.twice);
    }
    BlinkClock a(1734445200000ULL), b(1734445200000ULL);
    for (int i = 0; i < 50; ++i) {
        const auto x = a.next(), y = b.next();
        EXPECT_EQ(x.delay, y.delay);
        EXPECT_EQ(x.twice, y.twice);
        EXPECT_GE(x.delay, 3);
        EXPECT_LE(x.delay, 7);
    }
}

TEST(MomentDirectorTest, CooldownsPrioritiesAndLowPower) {
    MomentDirector d(0);
    EXPECT_EQ(d.start(Moment::glance, 100, true, false), Moment::glance);
    EXPECT_FALSE(d.start(Moment::glance, 103.9, true, false));
    EXPECT_EQ(d.start(Moment::glance, 104, true, false), Moment::glance);

    MomentDirector p(0);
    EXPECT_EQ(p.start(Moment::cheer, 10, true, false), Moment::cheer);
    EXPECT_FALSE(p.start(Moment::glance, 10.5, true, false));
    EXPECT_EQ(p.start(Moment::alert, 10.6, true, false), Moment::alert);
    EXPECT_EQ(p.busy()->priority, 5);
    EXPECT_NEAR(p.busy()->until, 12.1, 1e-12);

    MomentDirector low(0);
    EXPECT_FALSE(low.start(Moment::blink, 1, true, true));
    EXPECT_FALSE(low.start(Moment::glance, 1, true, true));
    EXPECT_EQ(low.start(Moment::squash, 1, true, true), Moment::squash);
}

// Only a lower priority waits: a moment of the same priority interrupts the one that plays.
TEST(MomentDirectorTest, AnEqualPriorityMomentInterrupts) {
    ASSERT_EQ(facts(Moment::doze).priority, facts(Moment::wave).priority);
    MomentDirector d(0);
    EXPECT_EQ(d.start(Moment::doze, 700, true, false), Moment::doze);
    ASSERT_LT(700.5, d.busy()->until);
    EXPECT_EQ(d.start(Moment::wave, 700.5, true, false), Moment::wave);
    EXPECT_NEAR(d.busy()->until, 700.5 + facts(Moment::wave).duration, 1e-12);
    MomentDirector e(0);
    EXPECT_EQ(e.start(Moment::wave, 10, true, false), Moment::wave);
    EXPECT_EQ(e.start(Moment::doze, 10.2, true, false), Moment::doze);
    EXPECT_EQ(e.start(Moment::glance, 10.3, true, false), std::nullopt) << "a lower one still waits";
}

TEST(MomentDirectorTest, HeldMomentsPlayWhenShown) {
    MomentDirector d(0);
    EXPECT_FALSE(d.on(MomentEvent::agentDone, 50, false, false));
    EXPECT_EQ(d.held()->moment, Moment::cheer);
    EXPECT_EQ(d.shown(59.9, false), Moment::cheer);

    MomentDirector late(0);
    late.on(MomentEvent::agentDone, 50, false, false);
    EXPECT_FALSE(late.shown(60.5, false));
    EXPECT_FALSE(late.held());

    MomentDirector wave(0);
    wave.on(MomentEvent::hello, 0, false, false);
    EXPECT_EQ(wave.shown(3600, false), Moment::wave);

    // A held alert is not replaced by a cheer; a held cheer is by an alert.
    MomentDirector order(0);
    order.on(MomentEvent::agentAsks, 1, false, false);
    order.on(MomentEvent::agentDone, 2, false, false);
    EXPECT_EQ(order.held()->moment, Moment::alert);
    MomentDirector order2(0);
    order2.on(MomentEvent::agentDone, 1, false, false);
    order2.on(MomentEvent::agentAsks, 2, false, false);
    EXPECT_EQ(order2.held()->moment, Moment::alert);
}

TEST(MomentDirectorTest, DozingWakesOnEventsButDropsStillSquash) {
    MomentDirector d(0);
    EXPECT_EQ(d.start(Moment::doze, 700, true, false), Moment::doze);
    EXPECT_TRUE(d.dozing());
    EXPECT_EQ(d.on(MomentEvent::dropped, 710, true, false), Moment::squash);
    EXPECT_EQ(d.on(MomentEvent::agentAsks, 720, true, false), Moment::wake);
    EXPECT_FALSE(d.dozing());

    MomentDirector z(100);
    EXPECT_EQ(z.dozeIn(800, true), 0);
    EXPECT_EQ(z.dozeIn(200, true), 500);
    EXPECT_FALSE(z.dozeIn(200, false));
    EXPECT_FALSE(z.screensOff(119));
    EXPECT_FALSE(z.dozing());
    EXPECT_TRUE(z.screensOff(120));
    EXPECT_TRUE(z.dozing());

    MomentDirector o(0);
    EXPECT_TRUE(o.panelOpened(10));
    EXPECT_FALSE(o.panelOpened(1809));
    EXPECT_TRUE(o.panelOpened(3609));
}

TEST(MomentDirectorTest, AgentActivityBecomesEvents) {
    using A = LiveActivity;
    using W = WaitReason;
    auto beats = [](std::initializer_list<std::pair<const char*, AgentBeat>> list) {
        QHash<QString, AgentBeat> out;
        for (const auto& [id, b] : list) out.insert(QString::fromLatin1(id), b);
        return out;
    };
    const AgentBeat thinking{A::thinking, {}}, finished{A::finished, {}};
    const AgentBeat approval{A::waiting, W::approval}, answer{A::waiting, W::answer}, reply{A::waiting, W::reply};
    struct Row {
        const char* name;
        QHash<QString, AgentBeat> before, after;
        std::optional<MomentEvent> event;
    };
    const Row rows[] = {
        {"new agent asks", beats({{"a", thinking}}), beats({{"a", thinking}, {"b", approval}}), MomentEvent::agentAsks},
        {"thinking to finished", beats({{"a", thinking}}), beats({{"a", finished}}), MomentEvent::agentDone},
        {"question changes", beats({{"a", approval}}), beats({{"a", answer}}), MomentEvent::agentChanged},
        {"reply to approval", beats({{"a", reply}}), beats({{"a", approval}}), MomentEvent::agentAsks},
        {"asks beats done", beats({{"a", thinking}, {"b", thinking}}), beats({{"a", approval}, {"b", finished}}),
         MomentEvent::agentAsks},
        {"agent leaves", beats({{"a", thinking}, {"b", thinking}}), beats({{"a", thinking}}), MomentEvent::agentChanged},
        {"new agent already done", beats({}), beats({{"a", finished}}), MomentEvent::agentChanged},
        {"same list", beats({{"a", approval}}), beats({{"a", approval}}), std::nullopt},
    };
    for (const Row& r : rows) {
        MomentDirector d(0);
        EXPECT_FALSE(d.agentsNow(r.before)) << r.name; // the first list only seeds
        EXPECT_EQ(d.agentsNow(r.after), r.event) << r.name;
    }
    MomentDirector first(0);
    EXPECT_FALSE(first.agentsNow(beats({{"a", approval}})));
}

TEST(LoopTest, SamplesWrapAndEase) {
    const Loop l(QStringLiteral("opacity"), {0, 1, 0}, {0, 0.5, 1}, 2, false);
    EXPECT_DOUBLE_EQ(l.value(0), 0);
    EXPECT_DOUBLE_EQ(l.value(0.5), 0.5);
    EXPECT_DOUBLE_EQ(l.value(2), 0);            // a whole period is the first value again
    EXPECT_DOUBLE_EQ(l.value(-0.5), l.value(1.5)); // −¼ period is phase ¾
    const Loop eased(QStringLiteral("x"), {0, 1}, {0, 1}, 1, true);
    EXPECT_DOUBLE_EQ(eased.value(0.25), 0.15625);
    const Loop late(QStringLiteral("x"), {5, 7}, {0.5, 1}, 1, false);
    EXPECT_DOUBLE_EQ(late.value(0.2), 7); // before the first key time: the last value
    EXPECT_THROW(Loop(QStringLiteral("x"), {1}, {0}, 1, false), std::invalid_argument);
    EXPECT_NEAR(FocusBreath::tracks().at(0).value(2.6), 0.024, 1e-12);
}

} // namespace
} // namespace vetra
