#include "VetraCore/Notch/WingIcons.h"

#include <gtest/gtest.h>

using namespace vetra;
using H = WingIcons::Hover;
using C = WingIcons::Click;
using HK = IslandHover::Kind;

namespace {
const WingIcon kAgent = WingIcon::agent("s1");

LiveSession session(LiveActivity a) {
    LiveSession s;
    s.agent = AgentKind::codex;
    s.folder = "api";
    s.activity = a;
    return s;
}
} // namespace

TEST(WingIcons, Hover) {
    struct Case {
        std::optional<IslandHover> part;
        bool free, shown, opensOnHover;
        H want;
    };
    const Case cases[] = {
        {IslandHover::over(kAgent), false, false, true, {}},
        {IslandHover::over(kAgent), true, false, true, {H::Kind::show, kAgent}},
        {IslandHover::over(kAgent), true, true, true, {H::Kind::show, kAgent}},
        {IslandHover::of(HK::panel), true, true, true, {H::Kind::keep, {}}},
        {IslandHover::of(HK::panel), true, true, false, {H::Kind::close, {}}},
        {IslandHover::of(HK::bubble), true, true, true, {H::Kind::close, {}}},
        {IslandHover::of(HK::shelf), true, true, true, {H::Kind::close, {}}},
        {std::nullopt, true, true, true, {H::Kind::close, {}}},
        {IslandHover::of(HK::music), true, true, true, {}},
        {IslandHover::of(HK::panel), true, false, true, {}},
        {std::nullopt, true, false, true, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WingIcons::hover(c.part, c.free, c.shown, c.opensOnHover), c.want);
}

TEST(WingIcons, Click) {
    using K = IslandLive::Kind;
    const auto live = IslandHover::over(WingIcon::live());
    struct Case {
        std::optional<IslandHover> part;
        std::optional<WingIcons::LiveRef> live;
        bool today;
        C want;
    };
    const Case cases[] = {
        {std::nullopt, {}, true, {}},
        {IslandHover::of(HK::shelf), {}, true, {}},
        {IslandHover::of(HK::music), {}, true, {C::Kind::music, {}, {}}},
        {IslandHover::over(WingIcon::music()), {}, true, {C::Kind::music, {}, {}}},
        {IslandHover::over(kAgent), {}, true, {C::Kind::agent, "s1", {}}},
        {live, std::nullopt, true, {}},
        {live, WingIcons::LiveRef{K::call, "zoom"}, true, {C::Kind::call, {}, {}}},
        {live, WingIcons::LiveRef{K::meeting, std::nullopt}, true, {}},
        {live, WingIcons::LiveRef{K::meeting, "e1"}, true, {C::Kind::meeting, "e1", "today"}},
        {live, WingIcons::LiveRef{K::meeting, "e1"}, false, {C::Kind::meeting, "e1", "summary"}},
        {live, WingIcons::LiveRef{K::ringing, std::nullopt}, true, {C::Kind::time, {}, {}}},
        {live, WingIcons::LiveRef{K::stopwatch, std::nullopt}, true, {C::Kind::time, {}, {}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WingIcons::click(c.part, c.live, c.today), c.want);
}

TEST(WingIcons, IconsButtonsAndLabels) {
    EXPECT_EQ(WingIcons::icon(PillFit::Bubble::agents, std::nullopt), std::nullopt);
    EXPECT_EQ(WingIcons::icon(PillFit::Bubble::agents, QString("a")), WingIcon::agent("a"));
    EXPECT_EQ(WingIcons::icon(PillFit::Bubble::timer, std::nullopt), WingIcon::live());
    EXPECT_EQ(WingIcons::buttonWord(WingIcon::live(), IslandLive::Kind::meeting), "Open");
    EXPECT_EQ(WingIcons::buttonWord(WingIcon::live(), IslandLive::Kind::call), "Details");
    EXPECT_EQ(WingIcons::buttonWord(kAgent, IslandLive::Kind::meeting), "Details");
    EXPECT_EQ(WingIcons::label(16, 200, 0, 100, 180), (WingIcons::Label{180, 18, 116}));
    EXPECT_EQ(WingIcons::label(16, 40, 30, 100, 300), (WingIcons::Label{148, 18, 40}));
    EXPECT_EQ(WingIcons::label(16, 10, 0, 120, 300), (WingIcons::Label{120, 41, 10}));
    EXPECT_EQ(WingIcons::label(16, 50, 0, 10, 40).text, 0);
}

TEST(WingIcons, AgentWords) {
    const double now = 10'000'000;
    struct Case {
        LiveActivity activity;
        std::optional<WaitReason> wait;
        std::optional<QString> tool;
        QString detail;
        double lastActivityAt;
        const char* want;
    };
    const Case cases[] = {
        {LiveActivity::thinking, {}, {}, {}, 0, "Thinking"},
        {LiveActivity::tool, {}, QString("Bash"), "Bash ls -la", 0, "Running a command"},
        // The argument after the tool's name reaches the words; a detail that does not start
        // with the name gives none.
        {LiveActivity::tool, {}, QString("Read"), "Read src/app/main.cpp", 0, "Reading main.cpp"},
        {LiveActivity::tool, {}, QString("Read"), "Looking at main.cpp", 0, "Reading a file"},
        {LiveActivity::waiting, WaitReason::approval, QString("Edit"), "Edit /srv/api/x.py", 0,
         "Needs your yes to edit x.py"},
        {LiveActivity::waiting, WaitReason::approval, QString("Bash"), "Running rm", 0,
         "Needs your yes to run a command"},
        {LiveActivity::waiting, WaitReason::approval, {}, {}, 0, "Needs your yes"},
        {LiveActivity::waiting, WaitReason::answer, {}, {}, 0, "Has a question for you"},
        {LiveActivity::waiting, WaitReason::plan, {}, {}, 0, "Has a plan for you"},
        {LiveActivity::waiting, {}, {}, {}, 0, "Waiting for you"},
        {LiveActivity::finished, {}, {}, {}, now - 59 * 60000, "Done 59 min ago"},
        {LiveActivity::finished, {}, {}, {}, now - 60 * 60000, "Done 1 h ago"},
        {LiveActivity::finished, {}, {}, {}, now - 125 * 60000, "Done 2 h ago"},
        {LiveActivity::finished, {}, {}, {}, now - 30000, "Done just now"},
        {LiveActivity::finished, {}, {}, {}, 0, "Done just now"},
        {LiveActivity::asleep, {}, {}, {}, 0, "Idle"},
    };
    for (const Case& c : cases) {
        LiveSession s = session(c.activity);
        s.waitingFor = c.wait;
        s.tool = c.tool;
        s.detail = c.detail;
        s.lastActivityAt = c.lastActivityAt;
        EXPECT_EQ(WingIcons::agentState(s, now), c.want);
    }
    EXPECT_EQ(WingIcons::agentWords(session(LiveActivity::idle), now).first,
              "Codex \u00B7 api");
    LiveSession bare = session(LiveActivity::idle);
    bare.folder.clear();
    bare.agent = AgentKind::opencode;
    EXPECT_EQ(WingIcons::agentWords(bare, now).first, "OpenCode");
}

TEST(WingIcons, LiveWords) {
    using K = IslandLive::Kind;
    struct Case {
        K kind;
        const char* text;
        std::optional<QString> title;
        const char* wantTitle;
        const char* wantSub;
    };
    const Case cases[] = {
        {K::ringing, "", {}, "Time", "Ringing"},
        {K::ringing, "Alarm", {}, "Alarm", "Ringing"},
        {K::call, "", {}, "Call", "On a call"},
        {K::call, "3 min", {}, "Call", "3 min"},
        {K::meeting, "in 4 min", {}, "Meeting", "Starts in 4 min"},
        {K::meeting, "now", QString("Standup"), "Standup", "Starting now"},
        {K::meeting, "now", QString(""), "Meeting", "Starting now"},
        {K::focus, "12:00", {}, "Focus", "12:00 left"},
        {K::break_, "4:00", {}, "Break", "4:00 left"},
        {K::timer, "0:30", {}, "Timer", "0:30 left"},
        {K::stopwatch, "1:05", {}, "Stopwatch", "1:05"},
    };
    for (const Case& c : cases) {
        const auto [t, s] = WingIcons::liveWords(c.kind, c.text, c.title);
        EXPECT_EQ(t, c.wantTitle);
        EXPECT_EQ(s, c.wantSub);
    }
}
