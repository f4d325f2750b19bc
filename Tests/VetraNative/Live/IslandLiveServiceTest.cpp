#include "VetraNative/Live/IslandLiveService.h"

#include "VetraNative/Calls/CallIcons.h"
#include "VetraCore/Support/Clock.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <QCoreApplication>

using namespace vetra;

namespace {

class IslandLiveServiceTest : public ::testing::Test {
public:
    void SetUp() override {
        CallIcons::appIcon() = [this](const QString& id) { return icons.value(id); };
        attach(service);
    }

    // The fixture's facts, as the time engine, the day, the call and the screens tell them.
    IslandLiveService::Sources sources() {
        IslandLiveService::Sources s;
        s.time = [this] { return engine; };
        s.events = [this] { return events; };
        s.callShow = [this] { return show; };
        s.call = [this] { return call; };
        s.visible = [this] { return visible; };
        s.now = [this] { return now; };
        s.watchTime = [this](std::function<void()> f) {
            timeListener = std::move(f);
            return Subscription([this] { timeListener = nullptr; });
        };
        s.watchVisibility = [this](std::function<void()> f) {
            visibilityListener = std::move(f);
            return Subscription();
        };
        s.focusAct = [this](bool pause) { acts.append(pause); };
        return s;
    }

    // The fixture's island and control bar, drawn on by `line`.
    void attach(IslandLiveService& line) {
        line.setIsland({[this](const std::optional<LiveLine>& l) { real = l; },
                        [this] { return previewing; },
                        [this](const std::optional<LiveLine>& l) {
                            shown = l;
                            ++shows;
                        }});
        QObject::connect(&line, &IslandLiveService::barFocus, [this](const BarFocus& b) { bars.append(b); });
    }

    QImage square(QColor c) {
        QImage i(8, 8, QImage::Format_ARGB32);
        i.fill(c);
        return i;
    }

    IslandLiveService service{sources()};
    std::optional<TimeState> engine = TimeState{};
    QList<DayEvent> events;
    CallShow show;
    std::optional<CallState> call;
    bool visible = true;
    bool previewing = false;
    double now = 1'700'000'000'000;
    std::optional<LiveLine> real, shown;
    int shows = 0;
    QList<BarFocus> bars;
    QList<bool> acts;
    QHash<QString, QImage> icons;
    std::function<void()> timeListener, visibilityListener;
};

CallState zoomCall(double since) { return {*Calls::app("zoom"), true, false, since}; }

} // namespace

// A line with no time engine, or one whose engine has nothing yet, still takes calls to the pill.
TEST_F(IslandLiveServiceTest, WithoutATimeEngineCallsStillShow) {
    struct Case {
        const char* name;
        bool timeSource; // a source that has nothing, or none at all
    };
    for (const Case c : {Case{"no time source", false}, Case{"a time source with nothing yet", true}}) {
        SCOPED_TRACE(c.name);
        IslandLiveService::Sources s;
        if (c.timeSource) s.time = [] { return std::optional<TimeState>(); };
        s.callShow = [this] { return show; };
        s.call = [this] { return call; };
        s.now = [this] { return now; };
        IslandLiveService line(std::move(s));
        attach(line);
        call.reset();
        line.refresh();
        EXPECT_EQ(shown, std::nullopt) << "nothing to show without a call";
        call = zoomCall(now - 90000);
        line.refresh();
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown->kind, IslandLive::Kind::call);
        EXPECT_EQ(real, shown);
        EXPECT_TRUE(line.armedMs().has_value()) << "the call's clock moves on by itself";
        EXPECT_TRUE(bars.isEmpty()) << "no focus clock without a time engine";
    }
}

TEST_F(IslandLiveServiceTest, TimerChoicesFollowTheNextChange) {
    struct Case {
        const char* what;
        std::function<void(IslandLiveServiceTest&)> arrange;
        std::optional<int> want;
    };
    const Case cases[] = {
        {"nothing live", [](auto&) {}, std::nullopt},
        {"a running timer",
         [](auto& t) {
             t.engine->timer = {600000, t.now + 61500, 61500};
         },
         502},
        {"a call with its minutes", [](auto& t) { t.call = zoomCall(t.now - 90000); }, 30002},
        {"a call showing the clock",
         [](auto& t) {
             t.call = zoomCall(t.now - 90000);
             t.show.pill = CallPill::clock;
         },
         std::nullopt},
        {"calls off the notch",
         [](auto& t) {
             t.call = zoomCall(t.now - 90000);
             t.show.notch = false;
         },
         std::nullopt},
        {"a ring one minute in",
         [](auto& t) {
             t.engine->ringing = Ringing{Ringing::Kind::alarm, t.now - 60000, {}};
         },
         240000},
        {"a ring past its five minutes",
         [](auto& t) {
             t.engine->ringing = Ringing{Ringing::Kind::alarm, t.now - 6 * 60000, {}};
         },
         std::nullopt},
        {"a meeting a month ahead",
         [](auto& t) {
             DayEvent far;
             far.id = QStringLiteral("far");
             far.title = QStringLiteral("Review");
             far.start = JSDate::iso(t.now + 30 * 86400000.0);
             t.events = {far};
         },
         std::numeric_limits<int>::max()},
        {"hidden window",
         [](auto& t) {
             t.engine->timer = {600000, t.now + 61500, 61500};
             t.visible = false;
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        engine = TimeState{};
        events.clear();
        call.reset();
        show = CallShow{};
        visible = true;
        c.arrange(*this);
        service.refresh();
        EXPECT_EQ(service.armedMs(), c.want) << c.what;
    }
}

TEST_F(IslandLiveServiceTest, SteppedClockFollowsTheCountdown) {
    engine->timer = {600000, now + 3000, 3000};
    service.refresh();
    EXPECT_EQ(service.armedMs(), 1002);
    EXPECT_EQ(shown->text, "0:03");
    now += 1002;
    service.refresh();
    EXPECT_EQ(shown->text, "0:02");
    EXPECT_EQ(service.armedMs(), 1000);
    EXPECT_NEAR(shown->progress, 1998.0 / 600000, 1e-12);
    EXPECT_NEAR(shown->rate, -1000.0 / 600000, 1e-12);
}

TEST_F(IslandLiveServiceTest, CallLineByPillSetting) {
    call = zoomCall(now - 3 * 60000 - 10);
    icons["zoom"] = square(Qt::blue);
    struct Case {
        CallPill pill;
        const char* text;
        bool clockBeside;
    };
    for (const Case& c : {Case{CallPill::time, "3 min", false}, Case{CallPill::clock, "", true},
                          Case{CallPill::icon, "", false}}) {
        show.pill = c.pill;
        service.refresh();
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown->kind, IslandLive::Kind::call);
        EXPECT_EQ(shown->text, c.text);
        EXPECT_EQ(shown->clockBeside, c.clockBeside);
        EXPECT_TRUE(shown->mic);
        EXPECT_EQ(shown->id, "zoom");
        ASSERT_TRUE(shown->icon);
        EXPECT_EQ(shown->icon->pixelColor(0, 0), QColor(Qt::blue));
    }
    show.notch = false;
    service.refresh();
    EXPECT_FALSE(shown.has_value());
}

TEST_F(IslandLiveServiceTest, PreviewKeepsTheRealLineWithoutShowingIt) {
    engine->timer = {600000, now + 3000, 3000};
    previewing = true;
    service.refresh();
    EXPECT_EQ(shows, 0);
    ASSERT_TRUE(real.has_value());
    EXPECT_EQ(real->text, "0:03");
}

TEST_F(IslandLiveServiceTest, OpenPanelPaintsTheFocusClockEachSecond) {
    engine->focus.endsAt = now + 90500;
    service.setPaused(true);
    service.refresh();
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars[0], (BarFocus{"1:31", "0:00", true, 2}));
    EXPECT_EQ(service.armedMs(), 500);
    service.refresh(); // nothing changed: nothing written
    EXPECT_EQ(bars.size(), 1);
    now += 500;
    service.refresh();
    EXPECT_EQ(bars.last().focusClock, "1:30");
    EXPECT_EQ(service.armedMs(), 1000);
    service.setPaused(false);
    service.refresh();
    EXPECT_EQ(service.armedMs(), 1002); // back to the live line's schedule
    // A paused focus arms nothing while the panel is open.
    engine->focus.endsAt.reset();
    engine->focus.leftMs = 30000;
    service.setPaused(true);
    service.refresh();
    EXPECT_EQ(bars.last(), (BarFocus{"0:30", "0:00", false, 0}));
    EXPECT_FALSE(service.armedMs().has_value());
}

TEST_F(IslandLiveServiceTest, StartSubscribesAndTheFocusToggle) {
    engine->timer = {600000, now + 3000, 3000};
    service.start();
    ASSERT_TRUE(timeListener);
    ASSERT_TRUE(visibilityListener);
    QCoreApplication::processEvents(); // the first refresh runs from the event loop
    EXPECT_EQ(shows, 1);
    visible = false;
    timeListener();
    EXPECT_FALSE(service.armedMs().has_value()); // screens asleep: no timer
    visible = true;
    visibilityListener();
    EXPECT_TRUE(service.armedMs().has_value());
    service.focusToggle();
    engine->focus.endsAt = now + 1000;
    service.focusToggle();
    EXPECT_EQ(acts, (QList<bool>{false, true}));
}

TEST_F(IslandLiveServiceTest, CallIcons) {
    icons["google-chrome"] = square(Qt::green);
    icons["zoom"] = square(Qt::blue);
    // A web call on a site without its own app: the browser's icon alone.
    CallState web{*Calls::app("chrome"), true, false, now};
    web.app.site = CallSite{"Whereby", std::nullopt};
    auto i = CallIcons::forCall(web);
    EXPECT_EQ(i->pixelColor(0, 0), QColor(Qt::green));
    // A Zoom web call: the site's app icon with the browser as a badge in the lower left corner.
    web.app.site = CallSite{"Zoom", QString("zoom")};
    i = CallIcons::forCall(web);
    EXPECT_EQ(i->size(), QSize(128, 128));
    EXPECT_EQ(i->pixelColor(100, 20), QColor(Qt::blue));
    EXPECT_EQ(i->pixelColor(10, 118), QColor(Qt::green));
    // Nothing known: the bundled phone symbol in white, inside the middle 0.62 of the box.
    i = CallIcons::forCall(std::nullopt);
    EXPECT_EQ(i->size(), QSize(32, 32));
    int inked = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QColor c = i->pixelColor(x, y);
            if (c.alpha() == 0) continue;
            inked += 1;
            EXPECT_TRUE(x >= 6 && x < 26 && y >= 6 && y < 26) << x << "," << y;
            if (c.alpha() >= 128) {
                EXPECT_GE(std::min({c.red(), c.green(), c.blue()}), 250) << x << "," << y;
            }
        }
    EXPECT_GT(inked, 60);
}

TEST_F(IslandLiveServiceTest, SampleCall) {
    const auto line = IslandLiveService::demoCall(CallPill::time, now);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->text, "12 min");
    EXPECT_TRUE(line->mic);
    EXPECT_EQ(line->id, "zoom");
    EXPECT_TRUE(IslandLiveService::demoCall(CallPill::clock, now)->clockBeside);
}

// A lent line (the eyes countdown) stands only on a free line: a timer that starts meanwhile
// wins, the lent line comes back when the timer ends, and giving it back frees the line. A
// pill preview keeps it as the real line without showing it.
TEST_F(IslandLiveServiceTest, ALentLineStandsOnlyOnAFreeLine) {
    LiveLine countdown;
    countdown.kind = IslandLive::Kind::break_;
    countdown.text = QStringLiteral("0:20");
    countdown.progress = 1;
    countdown.rate = -0.05;
    EXPECT_FALSE(service.taken());
    service.lend(countdown);
    EXPECT_EQ(shown, countdown);
    EXPECT_EQ(real, countdown);

    engine->timer = {600000, now + 3000, 3000};
    EXPECT_TRUE(service.taken());
    service.refresh();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->kind, IslandLive::Kind::timer);
    engine->timer = {};
    service.refresh();
    EXPECT_EQ(shown, countdown);

    service.lend(std::nullopt);
    EXPECT_EQ(shown, std::nullopt);
    EXPECT_EQ(real, std::nullopt);

    previewing = true;
    const int before = shows;
    service.lend(countdown);
    EXPECT_EQ(shows, before);
    EXPECT_EQ(real, countdown);
}
