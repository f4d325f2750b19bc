#include "VetraCore/Calls/CallModel.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {
CallApp appFor(const char* id) { return *Calls::app(QString::fromLatin1(id)); }
} // namespace

TEST(Calls, ResolvingLinuxIdentifiers) {
    struct Case {
        const char* id;
        const char* want; // empty: none
        CallApp::Kind kind;
    };
    const Case cases[] = {
        {"zoom", "zoom", CallApp::Kind::app},
        {"us.zoom.Zoom.desktop", "zoom", CallApp::Kind::app},
        {"ZoomLauncher", "zoom", CallApp::Kind::app},
        {"teams-for-linux", "teams-for-linux", CallApp::Kind::app},
        {"com.slack.Slack", "slack", CallApp::Kind::app},
        {"CiscoCollabHost", "webex", CallApp::Kind::app},
        {"chrome", "google-chrome", CallApp::Kind::browser},
        {"google-chrome.helper.renderer", "google-chrome", CallApp::Kind::browser},
        {"Google-Chrome.HELPER", "google-chrome", CallApp::Kind::browser},
        {"firefox-esr", "firefox", CallApp::Kind::browser},
        {"org.mozilla.firefox.desktop", "firefox", CallApp::Kind::browser},
        {"gedit", "", CallApp::Kind::app},
        {"", "", CallApp::Kind::app},
    };
    for (const Case& c : cases) {
        const auto a = Calls::app(QString::fromLatin1(c.id));
        if (!*c.want) {
            EXPECT_FALSE(a.has_value()) << c.id;
            continue;
        }
        ASSERT_TRUE(a.has_value()) << c.id;
        EXPECT_EQ(a->bundleId, c.want) << c.id;
        EXPECT_EQ(a->kind, c.kind) << c.id;
        EXPECT_FALSE(a->site.has_value());
    }
    EXPECT_EQ(appFor("firefox").name, "Firefox");
    EXPECT_EQ(appFor("firefox").mute, std::nullopt);
    EXPECT_EQ(appFor("zoom").mute, CallShortcut::altA);
    EXPECT_EQ(appFor("teams").leave, CallShortcut::ctrlShiftH);
    EXPECT_EQ(appFor("slack").leave, std::nullopt);
}

TEST(Calls, SitesInWindowTitles) {
    struct Case {
        const char* title;
        const char* site; // empty: none
    };
    const Case cases[] = {
        {"Meet - abc-defg-hij - Google Chrome", "Meet"},
        {"Meet \u2013 abc", "Meet"},
        {"https://meet.google.com/abc", "Meet"},
        {"Zoom Meeting", "Zoom"},
        {"Launch Meeting - Zoom.us/wc/123", "Zoom"},
        {"Chat | Microsoft Teams", "Teams"},
        {"Huddle with Ana", "Slack"},
        {"Standup | Around", "Around"},
        {"MEET.JIT.SI/room", "Jitsi"},
        {"Office | Gather", "Gather"},
        {"Inbox - Mail", ""},
        {"meeting notes", ""},
    };
    for (const Case& c : cases) {
        const auto s = CallSite::named(QString::fromUtf8(c.title));
        if (!*c.site) {
            EXPECT_FALSE(s.has_value()) << c.title;
            continue;
        }
        ASSERT_TRUE(s.has_value()) << c.title;
        EXPECT_EQ(s->name, c.site) << c.title;
    }
    EXPECT_EQ(CallSite::named("Zoom Meeting")->appBundle, "zoom");
    EXPECT_EQ(*CallSite::named("meet - x"), CallSite::meet);
}

TEST(Calls, Detecting) {
    const QHash<QString, QStringList> meetTitle{{"google-chrome", {"Inbox", "Meet - xyz-abcd-efg"}}};
    struct Case {
        const char* what;
        QStringList mic;
        bool camera;
        std::optional<QString> front;
        QStringList running;
        QHash<QString, QStringList> titles;
        bool browsers;
        std::optional<CallApp> current;
        const char* want; // empty: none
        const char* site;
    };
    CallApp chromeWithSite = appFor("chrome");
    chromeWithSite.site = CallSite{"Zoom", "zoom"};
    const Case cases[] = {
        {"zoom and teams, teams in front",
         {"zoom", "teams-for-linux"},
         false,
         "teams-for-linux",
         {},
         {},
         true,
         {},
         "teams-for-linux",
         ""},
        {"zoom and teams, neither in front",
         {"zoom", "teams-for-linux"},
         false,
         "firefox",
         {},
         {},
         true,
         {},
         "zoom",
         ""},
        {"browser with a meet title",
         {"chrome"},
         false,
         std::nullopt,
         {},
         meetTitle,
         true,
         {},
         "google-chrome",
         "Meet"},
        {"browser, no title, no camera", {"chrome"}, false, std::nullopt, {}, {}, true, {}, "", ""},
        {"browser, no title, camera", {"chrome"}, true, std::nullopt, {}, {}, true, {}, "google-chrome", ""},
        {"browsers off", {"chrome"}, true, std::nullopt, {}, meetTitle, false, {}, "", ""},
        {"call app beats a browser site",
         {"chrome", "slack"},
         false,
         "chrome",
         {},
         meetTitle,
         true,
         {},
         "slack",
         ""},
        {"camera with zoom running", {}, true, std::nullopt, {"bash", "zoom"}, {}, true, {}, "zoom", ""},
        {"camera off with zoom running", {}, false, std::nullopt, {"zoom"}, {}, true, {}, "", ""},
        {"camera picks the running app in front",
         {},
         true,
         "slack",
         {"zoom", "com.slack.Slack"},
         {},
         true,
         {},
         "slack",
         ""},
        {"the current browser call keeps its site",
         {"google-chrome"},
         false,
         std::nullopt,
         {},
         {},
         true,
         chromeWithSite,
         "google-chrome",
         "Zoom"},
        {"unknown apps", {"arecord", "gedit"}, true, std::nullopt, {"arecord"}, {}, true, {}, "", ""},
    };
    for (const Case& c : cases) {
        const auto a = Calls::detect(c.mic, c.camera, c.front, c.running, c.titles, c.browsers, c.current);
        if (!*c.want) {
            EXPECT_FALSE(a.has_value()) << c.what;
            continue;
        }
        ASSERT_TRUE(a.has_value()) << c.what;
        EXPECT_EQ(a->bundleId, c.want) << c.what;
        EXPECT_EQ(a->site ? a->site->name : QString(), c.site) << c.what;
    }
    EXPECT_EQ(Calls::browsersHolding({"zoom", "firefox-esr", "chrome", "firefox", "google-chrome"}),
              (QStringList{"firefox", "google-chrome"}));
}

TEST(CallTracker, SettleAndHoldWithASteppedClock) {
    const CallApp zoom = appFor("zoom");
    const CallApp slack = appFor("slack");
    const double t = 1'000'000;
    {
        CallTracker tr;
        EXPECT_EQ(tr.observe(zoom, true, false, t), 3000);
        EXPECT_EQ(tr.observe(zoom, true, false, t + 2999), 1);
        EXPECT_FALSE(tr.state().has_value());
        EXPECT_EQ(tr.observe(zoom, true, false, t + 3000), std::nullopt);
        ASSERT_TRUE(tr.state().has_value());
        EXPECT_EQ(tr.state()->since, t);
        // Lost: held for 5 s, then cleared.
        EXPECT_EQ(tr.observe(std::nullopt, false, false, t + 10000), 5000);
        EXPECT_EQ(tr.observe(std::nullopt, false, false, t + 14999), 1);
        EXPECT_TRUE(tr.state().has_value());
        EXPECT_EQ(tr.observe(std::nullopt, false, false, t + 15000), std::nullopt);
        EXPECT_FALSE(tr.state().has_value());
        EXPECT_EQ(tr.observe(std::nullopt, false, false, t + 16000), std::nullopt);
    }
    {
        // A different app restarts the settle; a gap clears the pending app.
        CallTracker tr;
        tr.observe(zoom, true, false, t);
        EXPECT_EQ(tr.observe(slack, true, false, t + 1000), 3000);
        EXPECT_EQ(tr.observe(slack, true, false, t + 3999), 1);
        tr.observe(std::nullopt, false, false, t + 4500);
        EXPECT_EQ(tr.observe(slack, true, false, t + 5000), 3000);
    }
    {
        // A returning app keeps the call and its start; another app settles while the call stays.
        CallTracker tr;
        tr.observe(zoom, true, false, t);
        tr.observe(zoom, true, false, t + 3000);
        EXPECT_EQ(tr.observe(std::nullopt, false, false, t + 5000), 5000);
        EXPECT_EQ(tr.observe(zoom, false, true, t + 7000), std::nullopt);
        EXPECT_EQ(tr.state()->since, t);
        EXPECT_FALSE(tr.state()->mic);
        EXPECT_TRUE(tr.state()->camera);
        EXPECT_EQ(tr.observe(std::nullopt, false, false, t + 8000), 5000); // a fresh loss
        EXPECT_EQ(tr.observe(slack, true, false, t + 9000), 3000);
        EXPECT_EQ(tr.state()->app.bundleId, "zoom");
        EXPECT_EQ(tr.observe(slack, true, false, t + 12000), std::nullopt);
        EXPECT_EQ(tr.state()->app.bundleId, "slack");
        EXPECT_EQ(tr.state()->since, t + 9000);
    }
}

TEST(CallTracker, AClockSetBackNeverStretchesTheSettleOrTheHold) {
    const CallApp zoom = appFor("zoom");
    const double t = 1'000'000'000;
    const double back = 3'600'000; // an hour taken back
    {
        // Lost at t, the clock goes back an hour: the hold counts from then, 5 s at most.
        CallTracker tr;
        tr.observe(zoom, true, false, t - 3000);
        tr.observe(zoom, true, false, t);
        ASSERT_TRUE(tr.state().has_value());
        EXPECT_EQ(tr.observe(std::nullopt, false, false, t), 5000);
        EXPECT_EQ(tr.observe(std::nullopt, false, false, t + 5050 - back), 5000);
        EXPECT_EQ(tr.observe(std::nullopt, false, false, t + 10050 - back), std::nullopt);
        EXPECT_FALSE(tr.state().has_value());
    }
    {
        // First seen at t, the clock goes back: it settles 3 s from the step back.
        CallTracker tr;
        EXPECT_EQ(tr.observe(zoom, true, false, t), 3000);
        EXPECT_EQ(tr.observe(zoom, true, false, t + 1000 - back), 3000);
        EXPECT_EQ(tr.observe(zoom, true, false, t + 4000 - back), std::nullopt);
        ASSERT_TRUE(tr.state().has_value());
        EXPECT_EQ(tr.state()->since, t + 1000 - back);
    }
}

TEST(Calls, TextAndNextChange) {
    const CallState s{appFor("zoom"), true, false, 100000};
    EXPECT_EQ(Calls::text(s, 100000 + 59999), "Call");
    EXPECT_EQ(Calls::text(s, 100000 + 60000), "1 min");
    EXPECT_EQ(Calls::text(s, 100000 + 3 * 60000 + 5), "3 min");
    EXPECT_EQ(Calls::text(s, 50000), "Call");
    EXPECT_EQ(Calls::nextChange(s, 100000 + 60000), 60002);
    EXPECT_EQ(Calls::nextChange(s, 100000 + 59999), 3);
    EXPECT_EQ(Calls::nextChange(s, 0), 60002);
}
