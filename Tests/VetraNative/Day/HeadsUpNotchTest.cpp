// A meeting's heads-up over the real notch controller: the day service is wired to the panel's
// context as the app wires it (DayBoot::startDayService), and the notch decides whether it
// can show the card now.
#include "../Notch/ControllerRig.h"
#include "DayRig.h"

#include "VetraCore/Day/Agenda.h"
#include "VetraNative/App/Boot/DayBoot.h"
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
    const QStringList given = day.service->announced().keys();
    ASSERT_EQ(given.size(), 1);
    const auto stored = day.kv.decode<QMap<QString, double>>(DayService::nudgesKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->keys(), given) << "saved as given once it was on the pill";
    spinAWhile(400);
    EXPECT_EQ(askCards(notch.island, "Design review"), 1) << "given once, shown once";
}
