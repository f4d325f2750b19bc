// The notch controller's wing: icon and music peeks under the pointer, the music card's
// buttons, and what clicks on wing icons and bubbles open. A stand-in island and a
// hand-driven clock.
#include "ControllerRig.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

using Rig = test::ControllerRig;
const QString kTitle = QStringLiteral("Sample Track");

IslandView::PeekLine lineFor(const QString& title) {
    IslandView::PeekLine l;
    l.title = title;
    l.lines = 1;
    return l;
}

} // namespace

// ---- icon peeks

TEST(NotchControllerWing, AHoveredIconShowsItsLineAndEndsAfterTheCloseDelay) {
    Rig r;
    r.island.iconLines[QStringLiteral("s1")] = lineFor(QStringLiteral("Claude: Running a command"));
    r.hoverIcon(WingIcon::agent(QStringLiteral("s1")));
    EXPECT_EQ(r.mode(), IslandMode::peek);
    EXPECT_EQ(r.c->peekingId(), QStringLiteral("icon"));
    ASSERT_EQ(r.island.peeks.size(), 1);
    EXPECT_EQ(r.island.peeks.last().title, QStringLiteral("Claude: Running a command"));

    r.leave();
    r.timers->advance(0.6);
    EXPECT_EQ(r.c->peekingId(), QStringLiteral("icon")) << "ends only after 0.7 s";
    // The pointer coming back keeps it.
    r.hoverIcon(WingIcon::agent(QStringLiteral("s1")));
    r.timers->advance(1.0);
    EXPECT_EQ(r.c->peekingId(), QStringLiteral("icon"));
    r.leave();
    r.timers->advance(0.7);
    EXPECT_FALSE(r.c->peekingId());
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
}

TEST(NotchControllerWing, AnIconWithoutALineShowsNothing) {
    Rig r;
    r.hoverIcon(WingIcon::agent(QStringLiteral("gone")));
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    EXPECT_FALSE(r.c->peekingId());
    EXPECT_TRUE(r.island.peeks.isEmpty());
}

TEST(NotchControllerWing, WithABubbleBesideThePillTheIconPeekWaitsForThePointerToStay) {
    Rig r;
    r.island.bubbleKind = PillFit::Bubble::agents;
    r.island.iconLines[QString()] = lineFor(QStringLiteral("Timer 4:59"));
    r.hoverIcon(WingIcon::live());
    r.timers->advance(0.17);
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    r.timers->advance(0.01);
    EXPECT_EQ(r.c->peekingId(), QStringLiteral("icon"));

    // Passing on before 0.18 s shows nothing.
    Rig q;
    q.island.bubbleKind = PillFit::Bubble::agents;
    q.island.iconLines[QString()] = lineFor(QStringLiteral("Timer 4:59"));
    q.hoverIcon(WingIcon::live());
    q.timers->advance(0.1);
    q.c->hover(IslandHover::of(IslandHover::Kind::bubble));
    q.timers->advance(1.0);
    EXPECT_FALSE(q.c->peekingId());
    EXPECT_TRUE(q.island.peeks.isEmpty());
}

TEST(NotchControllerWing, ANoticeReplacesAnIconPeekWhosePendingEndThenDoesNothing) {
    Rig r;
    r.island.iconLines[QStringLiteral("s1")] = lineFor(QStringLiteral("Claude"));
    r.hoverIcon(WingIcon::agent(QStringLiteral("s1")));
    r.leave(); // the icon's end is pending for 0.7 s
    Notice n;
    n.kind = Notice::Kind::finished;
    n.id = QStringLiteral("s2");
    n.title = QStringLiteral("pindle");
    n.sub = QStringLiteral("Finished");
    EXPECT_EQ(r.c->peek(n).kind, NoticeQueue::ShowResult::Kind::shown);
    r.timers->advance(0.7);
    EXPECT_EQ(r.c->peekingId(), QStringLiteral("s2"));
    EXPECT_EQ(r.mode(), IslandMode::peek);
}

// ---- music peek

TEST(NotchControllerWing, HoveringTheBarsShowsTheCardWhileMusicPlays) {
    Rig r;
    r.hoverMusic();
    EXPECT_EQ(r.mode(), IslandMode::collapsed) << "no card: nothing shows";
    EXPECT_FALSE(r.c->peekingId());

    r.playing();
    r.hoverMusic();
    EXPECT_EQ(r.mode(), IslandMode::peek);
    EXPECT_EQ(r.c->peekingId(), QStringLiteral("music"));
    ASSERT_EQ(r.island.musicCards.size(), 1);
    EXPECT_EQ(r.island.musicCards.last().title, kTitle);

    // Leaving ends it 0.2 s later; coming back first keeps it.
    r.leave();
    r.timers->advance(0.1);
    r.hoverMusic();
    r.timers->advance(1);
    EXPECT_EQ(r.c->peekingId(), QStringLiteral("music"));
    r.leave();
    r.timers->advance(0.2);
    EXPECT_FALSE(r.c->peekingId());
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
}

TEST(NotchControllerWing, TheCardFollowsWhatPlaysAndEndsWhenPlaybackStops) {
    Rig r;
    r.playing();
    r.hoverMusic();
    r.card->title = QStringLiteral("Next Track");
    r.c->refreshMusicPeek();
    ASSERT_EQ(r.island.musicCards.size(), 2);
    EXPECT_EQ(r.island.musicCards.last().title, QStringLiteral("Next Track"));
    r.card.reset();
    r.c->refreshMusicPeek();
    EXPECT_FALSE(r.c->peekingId());
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    // Without a music peek a refresh changes nothing.
    r.playing();
    r.c->refreshMusicPeek();
    EXPECT_EQ(r.island.musicCards.size(), 2);
}

TEST(NotchControllerWing, TheCardsButtonsReachThePlayerAndTheCardCatchesUp) {
    using Kind = MusicPeek::Hit::Kind;
    struct Case {
        MusicPeek::Hit hit;
        QStringList acts;
        IslandMode mode;
        int cards; // cards set after 0.25 s
    };
    const Case cases[] = {
        {{Kind::seek, 0.25}, {QStringLiteral("seek 50")}, IslandMode::peek, 2},
        {{Kind::toggle, 0}, {QStringLiteral("toggle")}, IslandMode::peek, 2},
        {{Kind::next, 0}, {QStringLiteral("next")}, IslandMode::peek, 2},
        {{Kind::open, 0}, {}, IslandMode::expanded, 1},
        {{Kind::none, 0}, {}, IslandMode::peek, 1},
    };
    for (const Case& k : cases) {
        Rig r;
        r.playing();
        r.hoverMusic();
        r.c->music(k.hit);
        EXPECT_EQ(r.acts, k.acts) << int(k.hit.kind);
        EXPECT_EQ(r.mode(), k.mode) << int(k.hit.kind);
        r.timers->advance(0.24);
        EXPECT_EQ(r.island.musicCards.size(), 1) << int(k.hit.kind);
        r.timers->advance(0.01);
        EXPECT_EQ(r.island.musicCards.size(), k.cards) << int(k.hit.kind);
        if (k.hit.kind == Kind::none) {
            EXPECT_EQ(r.timers->pending(), 0);
        }
    }
}

// ---- clicks

TEST(NotchControllerWing, AWingClickOpensWhatTheIconStandsFor) {
    struct Case {
        const char* name;
        std::optional<IslandHover> part;
        std::optional<WingIcons::LiveRef> live;
        bool today;
        IslandMode mode;
        QStringList tabs;
        QStringList acts; // after 0.35 s
    };
    const auto live = IslandHover::over(WingIcon::live());
    const Case cases[] = {
        {"music icon", IslandHover::over(WingIcon::music()), {}, false, IslandMode::expanded, {"music"}, {}},
        {"music zone", IslandHover::of(IslandHover::Kind::music), {}, false, IslandMode::expanded, {"music"}, {}},
        {"timer", live, WingIcons::LiveRef{IslandLive::Kind::timer, {}}, false, IslandMode::expanded, {"time"}, {}},
        {"meeting, today shown", live, WingIcons::LiveRef{IslandLive::Kind::meeting, QStringLiteral("m1")}, true,
         IslandMode::expanded, {"today"}, {"light m1"}},
        {"meeting", live, WingIcons::LiveRef{IslandLive::Kind::meeting, QStringLiteral("m1")}, false,
         IslandMode::expanded, {"summary"}, {"light m1"}},
        {"call", live, WingIcons::LiveRef{IslandLive::Kind::call, {}}, false, IslandMode::collapsed, {}, {"call"}},
        {"panel", IslandHover::of(IslandHover::Kind::panel), {}, false, IslandMode::expanded, {}, {}},
    };
    for (const Case& k : cases) {
        Rig r;
        r.island.live = k.live;
        r.today = k.today;
        r.c->wingClick(k.part);
        EXPECT_EQ(r.mode(), k.mode) << k.name;
        EXPECT_EQ(r.tabs(), k.tabs) << k.name;
        r.timers->advance(0.34);
        if (!k.acts.contains(QStringLiteral("call"))) {
            EXPECT_TRUE(r.acts.isEmpty()) << k.name;
        }
        r.timers->advance(0.01);
        EXPECT_EQ(r.acts, k.acts) << k.name;
    }
}

TEST(NotchControllerWing, AClickOnAnAgentOpensThePanelOnItsSession) {
    Rig r;
    r.c->wingClick(IslandHover::over(WingIcon::agent(QStringLiteral("s1"))));
    EXPECT_EQ(r.mode(), IslandMode::expanded);
    EXPECT_EQ(r.model.selected(), QStringLiteral("s1"));
    EXPECT_EQ(r.ctx.screen().screen, PanelScreen::agents);
}

TEST(NotchControllerWing, TheAgentsBubbleOpensTheGivenFrontOrFirstSession) {
    struct Case {
        std::optional<QString> agent, front;
        QStringList rank;
        std::optional<QString> opened;
    };
    const Case cases[] = {
        {QStringLiteral("a"), QStringLiteral("b"), {"c"}, QStringLiteral("a")},
        {{}, QStringLiteral("b"), {"c"}, QStringLiteral("b")},
        {{}, {}, {"c", "d"}, QStringLiteral("c")},
        {{}, {}, {}, std::nullopt},
    };
    for (const Case& k : cases) {
        Rig r;
        r.island.bubbleKind = PillFit::Bubble::agents;
        r.island.frontSession = k.front;
        r.island.rank = k.rank;
        r.c->openBubble(std::nullopt, k.agent);
        EXPECT_EQ(r.mode(), IslandMode::expanded);
        EXPECT_EQ(r.model.selected(), k.opened) << k.opened.value_or(QStringLiteral("none")).toStdString();
    }
}

TEST(NotchControllerWing, ABubbleDoesNothingWhileThePanelIsOpenOrWithoutABubble) {
    Rig r;
    r.c->openBubble(std::nullopt, std::nullopt);
    EXPECT_EQ(r.mode(), IslandMode::collapsed) << "no bubble";
    r.c->expand();
    r.c->openBubble(PillFit::Bubble::music, std::nullopt);
    EXPECT_TRUE(r.tabs().isEmpty());

    // The timer bubble: a meeting line goes to the meeting, a call only opens the panel.
    Rig m;
    m.island.live = WingIcons::LiveRef{IslandLive::Kind::call, {}};
    m.c->openBubble(PillFit::Bubble::timer, std::nullopt);
    EXPECT_EQ(m.mode(), IslandMode::expanded);
    EXPECT_TRUE(m.tabs().isEmpty());
}

// ---- the "+N" label and the hide button

TEST(NotchControllerWing, TheMoreFacesLabelOpensTheSummaryTileFromThePill) {
    Rig r;
    r.c->moreFaces();
    EXPECT_EQ(r.tabs(), QStringList{QStringLiteral("summary")});
    EXPECT_EQ(r.mode(), IslandMode::expanded);
    // Back from the summary leads to the pill, so Escape closes the panel.
    EXPECT_EQ(r.model.origins().back(PanelPlace::tab(QStringLiteral("summary"))), PanelPlace::pill());
}

TEST(NotchControllerWing, AHideButtonOnAnIconPeekEndsThePeekThenHidesTheSession) {
    Rig r;
    r.island.iconLines[QStringLiteral("s1")] = lineFor(QStringLiteral("Claude"));
    r.hoverIcon(WingIcon::agent(QStringLiteral("s1")));
    ASSERT_EQ(r.c->peekingId(), QStringLiteral("icon"));

    r.c->hideAgent(QStringLiteral("s1"));
    EXPECT_FALSE(r.c->peekingId());
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    EXPECT_TRUE(r.hidden.isEmpty()) << "the face leaves after its label";
    r.timers->advance(0.12);
    EXPECT_EQ(r.hidden, QStringList{QStringLiteral("s1")});
}
