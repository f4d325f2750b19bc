#include "VetraCore/Calls/CallCard.h"

#include <gtest/gtest.h>

using namespace vetra;

TEST(CallCard, WordsAndButtons) {
    const double now = 10'000'000;
    CallApp meet = *Calls::app("chrome");
    meet.site = CallSite::meet;
    struct Case {
        const char* what;
        CallState state;
        bool trusted, away;
        CallCard want;
    };
    const Case cases[] = {
        {"zoom, mic, 3 min",
         {*Calls::app("zoom"), true, false, now - 180000},
         true,
         false,
         {"Zoom call", "Mic on \u00B7 3 min", "Mute", "Leave", CallShortcut::altA, CallShortcut::altQ, true}},
        {"teams",
         {*Calls::app("teams"), true, false, now},
         true,
         false,
         {"Teams call", "Mic on", "Mute", "Leave", CallShortcut::ctrlShiftM, CallShortcut::ctrlShiftH, true}},
        {"slack huddle",
         {*Calls::app("slack"), true, false, now},
         true,
         false,
         {"Slack call", "Mic on", "Mute", "Later", CallShortcut::ctrlShiftSpace, std::nullopt, true}},
        {"meet in chrome, camera only, 30 s",
         {meet, false, true, now - 30000},
         true,
         false,
         {"Meet in Chrome", "Camera on", "Show", "Later", std::nullopt, std::nullopt, true}},
        {"firefox without a site",
         {*Calls::app("firefox"), false, false, now},
         true,
         true,
         {"Call in Firefox", "On a call", "Show", "Later", std::nullopt, std::nullopt, false}},
        {"zoom without keystrokes",
         {*Calls::app("zoom"), true, false, now},
         false,
         false,
         {"Zoom call", "Mic on", "Show", "Later", std::nullopt, std::nullopt, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallCard::make(c.state, now, c.trusted, c.away), c.want) << c.what;
}
