#include "VetraCore/Support/Clock.h"
#include "VetraCore/Voice/AssistantTileRules.h"

#include <gtest/gtest.h>

using namespace vetra;
namespace Rules = AssistantTileRules;

namespace {

const LocalCal tileCal(QByteArray("UTC"));
const double tileNow = tileCal.make(2025, 2, 3, 10, 0, 0);

DayEvent tileEvent(const char* title, int startMinutes, int endMinutes, bool allDay = false) {
    DayEvent e;
    e.title = title;
    e.start = JSDate::iso(tileNow + startMinutes * 60000.0);
    e.end = JSDate::iso(tileNow + endMinutes * 60000.0);
    e.allDay = allDay;
    return e;
}

} // namespace

TEST(AssistantTileRules, GreetingFaceAndStatus) {
    for (const auto& [hour, text] : std::vector<std::pair<int, const char*>>{
             {4, "Up late"}, {5, "Good morning"}, {11, "Good morning"}, {12, "Good afternoon"}, {17, "Good afternoon"},
             {18, "Good evening"}})
        EXPECT_EQ(Rules::greeting(hour), text) << hour;
    EXPECT_EQ(Rules::faceState(true, Mood::happy), "waiting");
    EXPECT_EQ(Rules::faceState(false, std::nullopt), "idle");
    EXPECT_EQ(Rules::faceState(false, Mood::tool), "focused");
    EXPECT_EQ(Rules::faceState(false, Mood::sleepy), "idle");
    struct Case {
        Rules::Bar bar;
        const char* word;
        const char* status;
    };
    for (const Case& c : {Case{{true, 0, true, "Song", 2}, "Ready", "Focusing, under a minute to go"},
                          Case{{true, 25, false, std::nullopt, 0}, "Ready", "Focusing, 25 min to go"},
                          Case{{false, 0, true, std::nullopt, 0}, "Ready", "Ask me anything"},
                          Case{{false, 0, true, "Blue in Green", 3}, "Ready", "Playing Blue in Green"},
                          Case{{false, 0, false, std::nullopt, 1}, "Ready", "A bot is waiting"},
                          Case{{false, 0, false, std::nullopt, 3}, "Ready", "3 bots are waiting"},
                          Case{{false, 0, false, std::nullopt, 0}, "Thinking", "Thinking"}})
        EXPECT_EQ(Rules::status(c.bar, c.word), c.status);
}

TEST(AssistantTileRules, TheFirstRowIsTheNextEventThenAReminderThenTheCalendarToConnect) {
    Rules::GlanceInput in;
    in.events = {tileEvent("All day", -600, 800, true), tileEvent("Ended", -30, -1), tileEvent("Later", 120, 150),
                 tileEvent("Sooner", 30, 60)};
    auto rows = Rules::glance(in, tileNow, tileCal);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].text, "Sooner");
    EXPECT_EQ(rows[0].value, "10:30 am");
    in.events = {tileEvent("Standup", -5, 10)};
    EXPECT_EQ(Rules::glance(in, tileNow, tileCal)[0].value, "Now");

    in.events = {tileEvent("All day", -600, 800, true)};
    in.overdue = QStringList{"Pay rent"};
    in.dueToday = {"Call mum", "Buy milk"};
    rows = Rules::glance(in, tileNow, tileCal);
    EXPECT_EQ(rows[0], (Rules::GlanceRow{"checklist", "tint-blue", "ink-blue", "Pay rent", "Due", std::nullopt,
                                          std::nullopt, Rules::GlanceRow::Target::reminders}));
    in.overdue = QStringList{};
    EXPECT_EQ(Rules::glance(in, tileNow, tileCal)[0].text, "Call mum");

    in.overdue.reset();
    in.dueToday.clear();
    in.calendar = DaySourceState::error;
    rows = Rules::glance(in, tileNow, tileCal);
    EXPECT_EQ(rows[0].text, "Your day");
    EXPECT_EQ(rows[0].value, "Connect");
    EXPECT_EQ(rows[0].help, "Your meetings, in Today");
    in.calendar = DaySourceState::ok;
    EXPECT_EQ(Rules::glance(in, tileNow, tileCal).size(), 2) << "no first row";
    in.calendar.reset();
    EXPECT_EQ(Rules::glance(in, tileNow, tileCal).size(), 2);
}

TEST(AssistantTileRules, AgentsAndWaterRows) {
    Rules::GlanceInput in;
    in.goal = 8;
    auto rows = Rules::glance(in, tileNow, tileCal);
    EXPECT_EQ(rows[0].symbol, "sparkles");
    EXPECT_EQ(rows[0].value, "Quiet");
    EXPECT_EQ(rows[1].value, "0/8");
    EXPECT_EQ(rows[1].progress, 0);
    in.agentsNeed = 2;
    in.goal = 0;
    in.glasses = 3;
    rows = Rules::glance(in, tileNow, tileCal);
    EXPECT_EQ(rows[0].symbol, "hand.raised.fill");
    EXPECT_EQ(rows[0].value, "2 waiting");
    EXPECT_EQ(rows[0].help, "See who needs you");
    EXPECT_EQ(rows[1].value, "3/1");
    EXPECT_GE(*rows[1].progress, 1);
    // A session at work is not quiet; one waiting on the user still comes first.
    in.agentsWorking = 1;
    EXPECT_EQ(Rules::glance(in, tileNow, tileCal)[0].value, "2 waiting");
    in.agentsNeed = 0;
    EXPECT_EQ(Rules::glance(in, tileNow, tileCal)[0].value, "1 working");
}
