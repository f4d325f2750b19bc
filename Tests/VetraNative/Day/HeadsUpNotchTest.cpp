// A meeting's heads-up over the real notch controller: the day service is wired to the panel's
// context as the app wires it (DayBoot::startDayService), and the notch decides whether it
// can show the card now.
#include "../Notch/ControllerRig.h"
#include "DayRig.h"

#include "VetraCore/Day/Agenda.h"
#include "VetraNative/App/Boot/DayBoot.h"
#include "VetraNative/Day/HeadsUpCard.h"
#include "VetraNative/Live/IslandLiveService.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

void spinAWhile(int ms) {
    waitFor([] { return false; }, ms);
}

qsizetype askCards(const FakeIsland& island, const QString& title) {
    qsizetype n = 0;
    for (const IslandView::PeekLine& line : island.peeks)
        if (line.ask && line.title == title) ++n;
    return n;
}

} // namespace

TEST(HeadsUpOnTheNotch, AHeadsUpDueWhileThePanelIsOpenComesWhenItClosesAndIsGivenOnlyThen) {
    ControllerRig notch;
    notch.c->wireContext(); // the notch takes the context's cards, as in the app
    // A refused card is offered again by itself only after an hour, far past every wait
    // below: only the panel's close can bring it in time.
    DayRig day([](DayService::Deps& d) { d.headsUpRetryMs = 3600000; });
    IslandLiveService live{IslandLiveService::Sources{}};
    DayBoot::startDayService(*day.service, live, notch.ctx);
    const double meeting = day.clock + 10 * 60000;
    day.store.storedEvents = {DayRig::rawEvent("m", meeting, 30, "Design review")};

    notch.c->expand();
    ASSERT_TRUE(notch.ctx.panelOpen());
    day.refresh();   // the 10-minute lead is due now
    spinAWhile(600); // offered, refused by the open panel
    EXPECT_EQ(askCards(notch.island, "Design review"), 0)
        << "the open panel takes no card that is not urgent";
    EXPECT_TRUE(day.service->announced().isEmpty()) << "a heads-up not shown is not given";
    const auto none = day.kv.decode<QMap<QString, double>>(DayService::nudgesKey);
    EXPECT_TRUE(!none || none->isEmpty()) << "nothing saved as given";
    EXPECT_TRUE(day.service->headsUpArmedMs()) << "it waits to be offered again";

    day.clock += 60000; // a minute later, still within its lead, the panel closes
    notch.c->collapse();
    notch.c->settled(IslandMode::collapsed); // the island's morph lands
    ASSERT_FALSE(notch.ctx.panelOpen());
    ASSERT_TRUE(waitFor([&] { return askCards(notch.island, "Design review") == 1; }, 3000));
    EXPECT_TRUE(day.service->announced().isEmpty()) << "given before it had stood its time";
    notch.timers->advance(HeadsUpCard::showMs / 1000); // the card stands its time on the pill
    const QStringList given = day.service->announced().keys();
    ASSERT_EQ(given.size(), 1);
    const auto stored = day.kv.decode<QMap<QString, double>>(DayService::nudgesKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->keys(), given) << "saved as given once it was seen";
    spinAWhile(400);
    EXPECT_EQ(askCards(notch.island, "Design review"), 1) << "given once, shown once";
}

// Two meetings at one start: the heads-up of the second waits while the first's card stands
// on the pill, and comes when that one has had its time. Each is given only once it was seen,
// and neither is lost. Nothing offers a card again by itself in the time this takes: only its
// turn brings the second.
TEST(HeadsUpOnTheNotch, TwoMeetingsAtOneStartGetTheirHeadsUpsInTurn) {
    ControllerRig notch;
    notch.c->wireContext();
    DayRig day([](DayService::Deps& d) { d.headsUpRetryMs = 3600000; });
    IslandLiveService live{IslandLiveService::Sources{}};
    DayBoot::startDayService(*day.service, live, notch.ctx);
    const double meeting = day.clock + 10 * 60000;
    day.store.storedEvents = {DayRig::rawEvent("a", meeting, 30, "Design review"),
                              DayRig::rawEvent("b", meeting, 30, "Budget call")};
    const QStringList titles{"Design review", "Budget call"};
    const auto up = [&]() -> QString { return notch.c->asking() ? notch.c->asking()->title : QString(); };

    day.refresh(); // both 10-minute leads are due now
    ASSERT_TRUE(waitFor([&] { return titles.contains(up()); }, 3000)) << "no heads-up came";
    const QString first = up();
    const QString second = titles.at(1 - titles.indexOf(first));
    spinAWhile(600);
    EXPECT_EQ(up(), first) << "the second heads-up took the first one's place at once";
    EXPECT_EQ(askCards(notch.island, second), 0);
    EXPECT_TRUE(day.service->announced().isEmpty()) << "given before it was seen";

    notch.timers->advance(HeadsUpCard::showMs / 1000); // the first has its time
    EXPECT_EQ(day.service->announced().size(), 1);
    ASSERT_TRUE(waitFor([&] { return up() == second; }, 3000)) << "the second heads-up never came";
    notch.timers->advance(HeadsUpCard::showMs / 1000);
    EXPECT_EQ(day.service->announced().size(), 2) << "a heads-up seen was not given";
    const auto stored = day.kv.decode<QMap<QString, double>>(DayService::nudgesKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 2);
    spinAWhile(400);
    EXPECT_EQ(askCards(notch.island, first), 1);
    EXPECT_EQ(askCards(notch.island, second), 1);
}

// A meeting's heads-up is a notice, not something that went off: on the real notch it glows
// as information and leaves the mascot's finished-timer moment to the rings of alarms, timers
// and focus phases.
TEST(HeadsUpOnTheNotch, AHeadsUpIsNoFinishedTimerForTheMascot) {
    ControllerRig notch;
    notch.c->wireContext();
    DayRig day;
    IslandLiveService live{IslandLiveService::Sources{}};
    DayBoot::startDayService(*day.service, live, notch.ctx);
    day.store.storedEvents = {DayRig::rawEvent("m", day.clock + 10 * 60000, 30, "Design review")};
    notch.island.moments.clear();

    day.refresh(); // the 10-minute lead is due now
    ASSERT_TRUE(waitFor([&] { return askCards(notch.island, "Design review") == 1; }, 3000)) << "no heads-up came";
    ASSERT_TRUE(notch.c->asking());
    EXPECT_EQ(notch.c->asking()->tone, NoticeGlow::Tone::info());
    const QString timerDone = QStringLiteral("event %1").arg(int(MomentEvent::timerDone));
    EXPECT_FALSE(notch.island.moments.contains(timerDone)) << notch.island.moments.join(" | ").toStdString();
}
