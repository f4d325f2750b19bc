// The notch controller's rules against a stand-in island, a hand-driven clock and a
// stand-in key registry.
#include "ControllerRig.h"
#include "VetraNative/Panel/Kit/Popover.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMenu>

using namespace vetra;
using test::FakeIsland;
using test::FakeKeys;
using test::FakeTimers;

namespace {

// The controller's own rules: the context wired as the app wires it, the standard close delay.
struct WideRig : test::ControllerRig {
    WideRig() {
        motion.closeAfter = MotionSettings::CloseAfter::standard;
        c->wireContext();
    }
};

struct AskLog {
    QStringList events;
    PeekAsk make(const QString& id, double ms = 10000) {
        PeekAsk a;
        a.id = id;
        a.title = QStringLiteral("Allow Bash?");
        a.sub = QStringLiteral("npm test");
        a.yes = QStringLiteral("Approve");
        a.no = QStringLiteral("Deny");
        a.ms = ms;
        a.tone = NoticeGlow::Tone::needsYou();
        a.approve = [this, id] { events << id + QStringLiteral(":approve"); };
        a.deny = [this, id] { events << id + QStringLiteral(":deny"); };
        a.other = [this, id] { events << id + QStringLiteral(":other"); };
        a.dropped = [this, id] { events << id + QStringLiteral(":dropped"); };
        return a;
    }
    // A card that tells when it was seen, and one that must be seen as well.
    PeekAsk watched(const QString& id, double ms) {
        PeekAsk a = make(id, ms);
        a.seen = [this, id] { events << id + QStringLiteral(":seen"); };
        return a;
    }
    PeekAsk waiting(const QString& id, double ms) {
        PeekAsk a = watched(id, ms);
        a.waits = true;
        return a;
    }
};

Notice notice(Notice::Kind kind, const QString& id, std::optional<WaitReason> wait = std::nullopt) {
    Notice n;
    n.kind = kind;
    n.id = id;
    n.title = QStringLiteral("pindle");
    n.sub = QStringLiteral("Finished");
    n.waitingFor = wait;
    return n;
}

} // namespace

// ---- modes, hover and clicks

TEST(NotchControllerHover, OpensAfterTheChosenDelayUnlessThePointerLeavesFirst) {
    struct Case {
        MotionSettings::HoverOpen setting;
        double delay;
    };
    for (const Case& k : {Case{MotionSettings::HoverOpen::instant, 0}, Case{MotionSettings::HoverOpen::tenth, 0.1},
                          Case{MotionSettings::HoverOpen::fifth, 0.2}, Case{MotionSettings::HoverOpen::longer, 0.35}}) {
        SCOPED_TRACE(k.delay);
        WideRig r;
        r.motion.hoverOpen = k.setting;
        r.hoverPanel();
        if (k.delay == 0) {
            EXPECT_EQ(r.mode(), IslandMode::expanded); // at once, no timer
            continue;
        }
        r.timers->advance(k.delay - 0.01);
        EXPECT_EQ(r.mode(), IslandMode::collapsed);
        r.timers->advance(0.02);
        EXPECT_EQ(r.mode(), IslandMode::expanded);

        WideRig early;
        early.motion.hoverOpen = k.setting;
        early.hoverPanel();
        early.timers->advance(k.delay / 2);
        early.leave();
        early.timers->advance(1);
        EXPECT_EQ(early.mode(), IslandMode::collapsed);
    }
}

TEST(NotchControllerHover, WithOpenByClickOnlyAClickOpens) {
    WideRig r;
    r.motion.openWith = MotionSettings::OpenWith::click;
    r.hoverPanel();
    r.timers->advance(2);
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    r.c->pillClick();
    EXPECT_EQ(r.mode(), IslandMode::expanded);
}

TEST(NotchControllerHover, TheProfessionalBarePillWaitsEvenWhenInstantIsChosen) {
    WideRig r;
    r.professional = true;
    r.island.bare = true;
    r.hoverPanel();
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    r.timers->advance(0.34);
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    r.timers->advance(0.02);
    EXPECT_EQ(r.mode(), IslandMode::expanded);
}

TEST(NotchControllerHover, LeavingClosesAfterTheCloseDelayUnlessThePointerComesBack) {
    WideRig r;
    r.motion.closeAfter = MotionSettings::CloseAfter::slow;
    r.c->expand();
    r.leave();
    r.timers->advance(0.5);
    r.hoverPanel(); // back in time
    r.timers->advance(2);
    EXPECT_EQ(r.mode(), IslandMode::expanded);
    r.leave();
    r.timers->advance(0.69);
    EXPECT_EQ(r.mode(), IslandMode::expanded);
    r.timers->advance(0.02);
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
}

// A popover of the panel (the important tag's field, the privacy note) floats outside the
// panel: the pointer going to it does not close the panel under it.
TEST(NotchControllerHover, AnOpenPopoverKeepsThePanel) {
    WideRig r;
    r.c->expand();
    const QUuid card = QUuid::createUuid();
    PanelPopovers::shared().opened(card);
    r.leave();
    r.timers->advance(5);
    EXPECT_EQ(r.mode(), IslandMode::expanded);
    PanelPopovers::shared().closed(card);
    r.leave();
    r.timers->advance(5);
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
}

// A tile's menu is one of the panel's popups too.
TEST(NotchControllerHover, AnOpenMenuKeepsThePanel) {
    WideRig r;
    r.c->expand();
    QMenu menu;
    menu.addAction(QStringLiteral("Remove"));
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QApplication::activePopupWidget());
    r.leave();
    r.timers->advance(5);
    EXPECT_EQ(r.mode(), IslandMode::expanded);
    menu.close();
    r.leave();
    r.timers->advance(5);
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
}

TEST(NotchControllerHover, APinnedPanelStaysWhenThePointerLeavesOrAClickLandsElsewhere) {
    WideRig r;
    r.c->expand();
    r.model.setPinned(true);
    r.leave();
    r.timers->advance(5);
    ASSERT_TRUE(r.clickAway);
    r.clickAway();
    EXPECT_EQ(r.mode(), IslandMode::expanded);
    r.model.setPinned(false);
    r.clickAway();
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
}

TEST(NotchControllerHover, HoverOverAnAskCardDoesNothing) {
    WideRig r;
    AskLog log;
    r.c->peekAsk(log.make(QStringLiteral("a")));
    r.hoverPanel();
    r.timers->advance(1);
    EXPECT_EQ(r.mode(), IslandMode::peek);
}

TEST(NotchControllerHover, AnotherAppsMenuKeepsTheCollapsedPillShut) {
    WideRig r;
    bool menu = true;
    NotchController::Deps d;
    d.ctx = &r.ctx;
    d.keys = &r.keys;
    d.timers = std::make_unique<FakeTimers>();
    d.otherMenuOpen = [&] { return menu; };
    NotchController c(std::move(d));
    FakeIsland island;
    c.setIsland(&island);
    c.hover(IslandHover::of(IslandHover::Kind::panel));
    EXPECT_EQ(island.mode_, IslandMode::collapsed);
    menu = false;
    c.hover(IslandHover::of(IslandHover::Kind::panel));
    EXPECT_EQ(island.mode_, IslandMode::expanded);
}

TEST(NotchControllerKeys, EscapeAndClickAwayAreHeldExactlyWhileThePanelIsOpen) {
    WideRig r;
    EXPECT_FALSE(r.keys.held.count(QStringLiteral("Escape")));
    r.c->expand();
    EXPECT_TRUE(r.keys.held.count(QStringLiteral("Escape")));
    EXPECT_EQ(r.clickWatches, 1);
    r.c->expand(); // already open: nothing doubles
    EXPECT_EQ(r.clickWatches, 1);
    // Escape with nowhere to go back to closes the panel and lets both go.
    ASSERT_TRUE(r.keys.press(QStringLiteral("Escape")));
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    EXPECT_FALSE(r.keys.held.count(QStringLiteral("Escape")));
    EXPECT_EQ(r.clickStops, 1);
    EXPECT_FALSE(r.c->clickAwayWatched());
}

TEST(NotchControllerKeys, OpeningThePanelBringsTheClocksUpToDate) {
    WideRig r;
    r.c->expand();
    EXPECT_EQ(r.clockTicks, 1);
    r.c->expand(); // already open
    EXPECT_EQ(r.clockTicks, 1);
}

TEST(NotchControllerKeys, AnEscapeHeldBySomeoneElseIsLeftAlone) {
    WideRig r;
    r.keys.takenByOthers << QStringLiteral("Escape");
    r.c->expand();
    EXPECT_FALSE(r.c->escapeHeld());
    r.c->collapse();
    EXPECT_TRUE(r.keys.takenByOthers.contains(QStringLiteral("Escape")));
    r.keys.takenByOthers.clear();
    r.c->expand(); // a later opening finds it free
    EXPECT_TRUE(r.c->escapeHeld());
}

TEST(NotchControllerKeys, EscapeFirstGoesToWhateverTakesIt) {
    WideRig r;
    int taken = 1;
    NotchController::Deps d;
    d.ctx = &r.ctx;
    d.keys = &r.keys;
    d.timers = std::make_unique<FakeTimers>();
    d.escapeTaken = [&] { return taken-- > 0; };
    NotchController c(std::move(d));
    FakeIsland island;
    c.setIsland(&island);
    c.expand();
    c.pressEscape(); // a popover took it
    EXPECT_EQ(island.mode_, IslandMode::expanded);
    c.pressEscape();
    EXPECT_EQ(island.mode_, IslandMode::collapsed);
}

// The active tile answers Escape before anything else and keeps the keys its input holds
// while it takes the key (a field emptied, an edit asking before it throws the text away);
// only the Escape it lets pass gives the keys back, and the panel then goes back or closes.
TEST(NotchControllerKeys, ALeaseOutlivesEveryEscapeTheTileTakesAndEndsWithTheOneItLetsPass) {
    struct Case {
        const char* name;
        QList<bool> taken;      // the tile's answer to each Escape in turn
        QList<bool> heldAfter;  // whether the input still holds the keys after each
        QList<bool> openAfter;  // whether the panel is still open after each
    };
    const QList<Case> cases = {
        {"let pass at once", {false}, {false}, {false}},
        {"taken once, then passed", {true, false}, {true, false}, {true, false}},
        {"armed, thrown away, closed, passed", {true, true, true, false}, {true, true, true, false},
         {true, true, true, false}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        QList<bool> answers = t.taken;
        test::ControllerRig r([&](NotchController::Deps& d) {
            d.escapeTaken = [&] { return !answers.isEmpty() && answers.takeFirst(); };
        });
        r.c->wireContext();
        r.c->expand();
        QObject input;
        KeyboardLease lease = r.c->keyboard().takeKeyboard(&input);
        ASSERT_TRUE(lease.held());
        for (qsizetype i = 0; i < t.taken.size(); ++i) {
            r.c->pressEscape();
            EXPECT_EQ(lease.held(), t.heldAfter[i]) << "after Escape " << i + 1;
            EXPECT_EQ(r.c->keyboard().keyboardHeld(), t.heldAfter[i]) << "after Escape " << i + 1;
            EXPECT_EQ(r.mode() == IslandMode::expanded, t.openAfter[i]) << "after Escape " << i + 1;
        }
    }
}

// A tab switch leaves the inputs of the tile it leaves off screen: their keys go back.
TEST(NotchControllerKeys, ATabSwitchEndsTheLeasesOfTheTileLeft) {
    WideRig r;
    r.c->expand();
    QObject field, form;
    KeyboardLease a = r.c->keyboard().takeKeyboard(&field);
    KeyboardLease b = r.c->keyboard().takeKeyboard(&form);
    ASSERT_TRUE(a.held() && b.held());
    r.ctx.setActiveTab(QStringLiteral("github"));
    EXPECT_FALSE(a.held());
    EXPECT_FALSE(b.held());
    EXPECT_FALSE(r.c->keyboard().keyboardHeld());
    // The same tab again is no switch.
    KeyboardLease kept = r.c->keyboard().takeKeyboard(&field);
    r.ctx.setActiveTab(QStringLiteral("github"));
    EXPECT_TRUE(kept.held());
}

TEST(NotchControllerKeys, SettlingClosedTellsTheTilesAndReleasesTheOpenOnlyHooks) {
    WideRig r;
    r.c->expand();
    EXPECT_TRUE(r.ctx.panelOpen());
    r.island.mode_ = IslandMode::collapsed; // closed by someone else's morph
    r.c->settled(IslandMode::collapsed);
    EXPECT_FALSE(r.ctx.panelOpen());
    EXPECT_FALSE(r.c->escapeHeld());
    EXPECT_FALSE(r.c->clickAwayWatched());
}

// A change of screens rebuilds the window while the panel is open: the old island goes and a
// new, collapsed one comes. Nothing of the open panel may stay held in between, and the new
// island opens again with its own hooks; Escape then closes it in one press.
TEST(NotchControllerKeys, AWindowRebuiltWhileOpenReleasesEverythingAndOpensTheNewIsland) {
    WideRig r;
    r.c->setFullscreen(true); // a reason to tuck, held off only by the open panel
    r.c->expand();
    ASSERT_TRUE(r.c->escapeHeld());
    ASSERT_TRUE(r.c->away().open);

    r.c->setIsland(nullptr);
    EXPECT_FALSE(r.c->escapeHeld()) << "no Escape grab without a panel";
    EXPECT_FALSE(r.c->clickAwayWatched());
    EXPECT_EQ(r.clickStops, 1);
    EXPECT_FALSE(r.ctx.panelOpen());
    EXPECT_FALSE(r.c->away().open);
    EXPECT_TRUE(r.c->away().tucked()) << "the pill tucks over the full-screen window again";

    FakeIsland rebuilt;
    r.c->setIsland(&rebuilt);
    EXPECT_EQ(rebuilt.mode_, IslandMode::expanded) << "the new island opens again";
    EXPECT_TRUE(r.c->escapeHeld());
    EXPECT_TRUE(r.c->clickAwayWatched());
    EXPECT_TRUE(r.ctx.panelOpen());
    EXPECT_TRUE(r.c->away().open);

    r.keys.press(QStringLiteral("Escape"));
    EXPECT_EQ(rebuilt.mode_, IslandMode::collapsed) << "one Escape closes it";
    r.c->settled(IslandMode::collapsed);
    EXPECT_FALSE(r.c->escapeHeld());
    EXPECT_FALSE(r.ctx.panelOpen());
    r.c->setIsland(nullptr); // a closed panel's rebuild opens nothing
    FakeIsland again;
    r.c->setIsland(&again);
    EXPECT_EQ(again.mode_, IslandMode::collapsed);
    r.c->setIsland(&r.island); // the rig's island outlives these
}

TEST(NotchControllerKeys, OffScreenNeverHoldsKeysOrWatchesClicks) {
    WideRig r;
    NotchController::Deps d;
    d.ctx = &r.ctx;
    d.keys = &r.keys;
    d.timers = std::make_unique<FakeTimers>();
    d.offscreen = true;
    int watches = 0;
    d.watchClicks = [&](std::function<void()>) { ++watches; };
    NotchController c(std::move(d));
    FakeIsland island;
    c.setIsland(&island);
    c.expand();
    EXPECT_EQ(island.mode_, IslandMode::expanded);
    EXPECT_TRUE(r.keys.held.empty());
    EXPECT_EQ(watches, 0);
}

TEST(NotchControllerKeys, WithoutAnIslandNothingHappens) {
    WideRig r;
    r.c->setIsland(nullptr);
    r.c->expand();
    r.hoverPanel();
    AskLog log;
    EXPECT_FALSE(r.c->peekAsk(log.make(QStringLiteral("a"))));
    EXPECT_EQ(r.c->peek(notice(Notice::Kind::arrival, QStringLiteral("s"))), NoticeQueue::ShowResult::skip());
    EXPECT_TRUE(r.keys.held.empty());
}

// ---- peeks

TEST(NotchControllerPeeks, ANoticeIsAdmittedOrRefusedByWhatStandsInTheWay) {
    struct Case {
        const char* name;
        std::function<void(WideRig&, AskLog&)> setUp;
        Notice::Kind kind;
        NoticeQueue::ShowResult want;
        QString log;
    };
    const std::vector<Case> cases = {
        {"free", [](WideRig&, AskLog&) {}, Notice::Kind::arrival, NoticeQueue::ShowResult::shown(2600), {}},
        {"panel open", [](WideRig& r, AskLog&) { r.c->expand(); }, Notice::Kind::arrival,
         NoticeQueue::ShowResult::skip(), QStringLiteral("notice arrival pindle dropped: the panel is open")},
        {"ask up",
         [](WideRig& r, AskLog& l) { r.c->peekAsk(l.make(QStringLiteral("a"))); }, Notice::Kind::finished,
         NoticeQueue::ShowResult::busy(), QStringLiteral("notice finished pindle waits: peeking ask")},
        {"line up",
         [](WideRig& r, AskLog&) { r.c->peekLine(QStringLiteral("t"), QStringLiteral("s"), 1000); },
         Notice::Kind::arrival, NoticeQueue::ShowResult::busy(),
         QStringLiteral("notice arrival pindle waits: peeking line")},
        {"asks only, arrival", [](WideRig& r, AskLog&) { r.motion.peeks = MotionSettings::Peeks::asksOnly; },
         Notice::Kind::arrival, NoticeQueue::ShowResult::skip(),
         QStringLiteral("notice arrival pindle dropped: Peeks: Only asks")},
        {"asks only, waiting", [](WideRig& r, AskLog&) { r.motion.peeks = MotionSettings::Peeks::asksOnly; },
         Notice::Kind::waiting, NoticeQueue::ShowResult::shown(2600), {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WideRig r;
        AskLog l;
        k.setUp(r, l);
        r.logs.clear();
        EXPECT_EQ(r.c->peek(notice(k.kind, QStringLiteral("s1"))), k.want);
        EXPECT_EQ(r.logs, k.log.isEmpty() ? QStringList() : QStringList{k.log});
        if (k.want.kind == NoticeQueue::ShowResult::Kind::shown) {
            EXPECT_EQ(r.c->peekingId(), QStringLiteral("s1"));
            EXPECT_EQ(r.mode(), IslandMode::peek);
        }
    }
}

TEST(NotchControllerPeeks, ANoticeStaysForItsLengthThenTheIslandRests) {
    struct Case {
        MotionSettings::PeekLength length;
        std::optional<WaitReason> wait;
        double ms;
    };
    for (const Case& k : {Case{MotionSettings::PeekLength::standard, std::nullopt, 2600},
                          Case{MotionSettings::PeekLength::standard, WaitReason::approval, 4200},
                          Case{MotionSettings::PeekLength::long_, std::nullopt, 4160},
                          Case{MotionSettings::PeekLength::long_, WaitReason::answer, 6720},
                          Case{MotionSettings::PeekLength::short_, std::nullopt, 1690}}) {
        SCOPED_TRACE(k.ms);
        WideRig r;
        r.motion.peekLength = k.length;
        const auto shown = r.c->peek(notice(Notice::Kind::waiting, QStringLiteral("s"), k.wait));
        EXPECT_EQ(shown, NoticeQueue::ShowResult::shown(k.ms));
        r.timers->advance(k.ms / 1000 - 0.01);
        EXPECT_EQ(r.mode(), IslandMode::peek);
        r.timers->advance(0.02);
        EXPECT_EQ(r.mode(), IslandMode::collapsed);
        EXPECT_FALSE(r.c->peekingId());
    }
}

// A notice of a session the store knows leads with its agent's picture (the brand mark of the
// professional look); one of no known session, or an agent with no picture, has none.
TEST(NotchControllerPeeks, ANoticeLeadsWithItsSessionsAgentPicture) {
    QImage codexMark(8, 8, QImage::Format_ARGB32);
    codexMark.fill(Qt::red);
    LiveSession codex;
    codex.id = QStringLiteral("s1");
    codex.agent = AgentKind::codex;
    LiveSession claude;
    claude.id = QStringLiteral("s2");
    claude.agent = AgentKind::claude;
    struct Case {
        const char* session;
        bool lead;
    };
    for (const Case& k : {Case{"s1", true}, Case{"s2", false}, Case{"gone", false}}) {
        SCOPED_TRACE(k.session);
        test::ControllerRig r([&](NotchController::Deps& d) {
            d.leadImage = [&](const QString& agent) -> std::optional<QImage> {
                if (agent == QLatin1String("codex")) return codexMark;
                return std::nullopt;
            };
        });
        r.c->wireContext();
        r.c->sessionsChanged({codex, claude});
        r.island.peeks.clear();
        const auto shown = r.c->peek(notice(Notice::Kind::finished, QString::fromLatin1(k.session)));
        ASSERT_EQ(shown.kind, NoticeQueue::ShowResult::Kind::shown);
        ASSERT_EQ(r.island.peeks.size(), 1);
        EXPECT_EQ(!r.island.peeks.back().image.isNull(), k.lead);
        if (k.lead) {
            EXPECT_EQ(r.island.peeks.back().image, codexMark);
        }
    }
}

// An ask card carries the app its ask names to the card's lead, and its own picture beside it.
TEST(NotchControllerPeeks, AnAskCardCarriesItsAppAndPictureToTheCard) {
    QImage mark(8, 8, QImage::Format_ARGB32);
    mark.fill(Qt::blue);
    struct Case {
        std::optional<AppRef> app;
        bool image;
    };
    for (const Case& k : {Case{AppRef::finder, false}, Case{AppRef::calendar, true}, Case{std::nullopt, false}}) {
        SCOPED_TRACE(k.app ? int(*k.app) : -1);
        WideRig r;
        AskLog log;
        PeekAsk ask = log.make(QStringLiteral("a"));
        ask.app = k.app;
        if (k.image) ask.image = std::make_shared<const QImage>(mark);
        ASSERT_TRUE(r.c->peekAsk(ask));
        ASSERT_FALSE(r.island.peeks.isEmpty());
        EXPECT_EQ(r.island.peeks.back().app, k.app);
        EXPECT_EQ(!r.island.peeks.back().image.isNull(), k.image);
    }
}

TEST(NotchControllerPeeks, OpeningThePanelEndsThePeekAtOnce) {
    WideRig r;
    r.c->peek(notice(Notice::Kind::arrival, QStringLiteral("s")));
    r.c->expand();
    EXPECT_FALSE(r.c->peekingId());
    r.timers->advance(10);
    EXPECT_EQ(r.mode(), IslandMode::expanded); // the old end did not close the panel
    EXPECT_EQ(r.c->peek(notice(Notice::Kind::arrival, QStringLiteral("t"))), NoticeQueue::ShowResult::skip());
}

TEST(NotchControllerPeeks, ALinePeekWaitsForNothingAndShowsOnlyWhenFree) {
    WideRig r;
    r.c->setFullscreen(true); // tucked
    r.c->peekLine(QStringLiteral("t"), QStringLiteral("s"), 1000);
    EXPECT_FALSE(r.c->peekingId());
    r.c->setFullscreen(false);
    r.c->peekLine(QStringLiteral("t"), QStringLiteral("s"), 1000);
    EXPECT_EQ(r.c->peekingId(), QStringLiteral("line"));
    EXPECT_EQ(r.island.peeks.last().color, QStringLiteral("#F27BB5"));
    r.timers->advance(1);
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
}

// ---- ask cards

TEST(NotchControllerAsks, ApprovingCallsApproveThenEndsTheCardLater) {
    WideRig r;
    AskLog l;
    ASSERT_TRUE(r.c->peekAsk(l.make(QStringLiteral("a"))));
    EXPECT_EQ(r.mode(), IslandMode::peek);
    EXPECT_TRUE(r.island.peeks.last().ask);
    r.island.answer(true);
    EXPECT_EQ(l.events, QStringList{QStringLiteral("a:approve")});
    r.island.answer(false); // a second press does nothing
    r.timers->advance(0.59);
    EXPECT_EQ(r.mode(), IslandMode::peek);
    r.timers->advance(0.02);
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    EXPECT_FALSE(r.c->asking());
    EXPECT_EQ(l.events, QStringList{QStringLiteral("a:approve")});
}

// A click on a card that was answered, while it is on its way out, does nothing: no panel
// opens over the pointer and the card's other action does not run as well. Once it has gone,
// a click on the pill opens the panel as ever.
TEST(NotchControllerAsks, AClickOnAnAnsweredCardDoesNothing) {
    struct Case {
        const char* name;
        std::function<void(WideRig&)> answer;
        QStringList events;
        double end;
    };
    const Case cases[] = {
        {"approved", [](WideRig& r) { r.island.answer(true); }, {"a:approve"}, 0.6},
        {"denied", [](WideRig& r) { r.island.answer(false); }, {"a:deny"}, 0.6},
        {"clicked for its terminal", [](WideRig& r) { r.c->pillClick(); }, {"a:other"}, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WideRig r;
        AskLog l;
        ASSERT_TRUE(r.c->peekAsk(l.make(QStringLiteral("a"))));
        c.answer(r);
        r.timers->advance(c.end / 2);
        r.c->pillClick();
        EXPECT_EQ(l.events, c.events);
        EXPECT_NE(r.mode(), IslandMode::expanded) << "the panel opened under the pointer";
        r.timers->advance(c.end);
        EXPECT_EQ(r.mode(), IslandMode::collapsed);
        r.c->pillClick();
        EXPECT_EQ(r.mode(), IslandMode::expanded);
        EXPECT_EQ(l.events, c.events);
    }
}

TEST(NotchControllerAsks, ACardIsToldDroppedOnlyWhenItLeavesUnanswered) {
    // A second card while the first waits: the first is dropped after the second is up.
    {
        WideRig r;
        AskLog l;
        r.c->peekAsk(l.make(QStringLiteral("a")));
        r.c->peekAsk(l.make(QStringLiteral("b"), 3000));
        EXPECT_EQ(l.events, QStringList{QStringLiteral("a:dropped")});
        EXPECT_EQ(r.c->asking()->id, QStringLiteral("b"));
        r.timers->advance(2.99);
        EXPECT_EQ(r.mode(), IslandMode::peek);
        r.timers->advance(0.02);
        EXPECT_EQ(r.mode(), IslandMode::collapsed);
    }
    // An answered card replaced within its closing time is not dropped as well.
    {
        WideRig r;
        AskLog l;
        r.c->peekAsk(l.make(QStringLiteral("a")));
        r.island.answer(false);
        r.timers->advance(0.3);
        r.c->peekAsk(l.make(QStringLiteral("b")));
        EXPECT_EQ(l.events, QStringList{QStringLiteral("a:deny")});
    }
    // Nor is an answered card when the panel opens within its closing time.
    {
        WideRig r;
        AskLog l;
        r.c->peekAsk(l.make(QStringLiteral("a")));
        r.island.answer(true);
        r.c->expand();
        EXPECT_EQ(l.events, QStringList{QStringLiteral("a:approve")});
    }
}

// A card that must be seen waits its turn behind a card that still waits for the user, with
// the time it was handed over with counting. A card is seen once it has stood its time or
// was answered; one replaced, dropped or taken back is not.
TEST(NotchControllerAsks, ACardThatMustBeSeenWaitsItsTurn) {
    struct Case {
        const char* name;
        std::function<void(WideRig&, AskLog&)> act;
        QStringList events;
        std::optional<QString> up; // the card up at the end
        double ms;                 // the time it shows for: what it had left when its turn came
    };
    const Case cases[] = {
        {"the first ends by its time",
         [](WideRig& r, AskLog& l) {
             r.c->peekAsk(l.watched("a", 10000));
             r.c->peekAsk(l.waiting("b", 30000));
             EXPECT_EQ(r.c->asking()->id, QStringLiteral("a")) << "the card that waits took the pill";
             EXPECT_EQ(r.c->waitingTurns(), QStringList{"b"});
             r.timers->advance(10.01);
         },
         {"a:seen"}, "b", 20000},
        {"the first is answered",
         [](WideRig& r, AskLog& l) {
             r.c->peekAsk(l.watched("a", 10000));
             r.c->peekAsk(l.waiting("b", 30000));
             r.timers->advance(2);
             r.island.answer(true);
             r.timers->advance(0.61);
         },
         {"a:seen", "a:approve"}, "b", 27400},
        {"too little time left once its turn comes",
         [](WideRig& r, AskLog& l) {
             r.c->peekAsk(l.watched("a", 10000));
             r.c->peekAsk(l.waiting("b", 5000));
             r.timers->advance(10.01);
         },
         {"a:seen", "b:dropped"}, std::nullopt, 0},
        {"the panel opens",
         [](WideRig& r, AskLog& l) {
             r.c->peekAsk(l.watched("a", 10000));
             r.c->peekAsk(l.waiting("b", 30000));
             r.c->expand();
         },
         {"b:dropped", "a:dropped"}, std::nullopt, 0},
        {"taken back while it waits",
         [](WideRig& r, AskLog& l) {
             r.c->peekAsk(l.watched("a", 10000));
             r.c->peekAsk(l.waiting("b", 30000));
             r.ctx.retractAsk("b");
             r.timers->advance(10.01);
         },
         {"a:seen"}, std::nullopt, 0},
        {"a card that does not wait still takes the place of the first",
         [](WideRig& r, AskLog& l) {
             r.c->peekAsk(l.waiting("a", 10000));
             r.c->peekAsk(l.make("b", 10000));
         },
         {"a:dropped"}, "b", 10000},
        {"a click on a card with nothing else to do opens the panel, and it was seen",
         [](WideRig& r, AskLog& l) {
             PeekAsk a = l.waiting("a", 10000);
             a.other = nullptr;
             r.c->peekAsk(a);
             r.c->pillClick();
             EXPECT_EQ(r.mode(), IslandMode::expanded);
         },
         {"a:seen"}, std::nullopt, 0},
        {"a card seen before its end gives way to the one waiting",
         [](WideRig& r, AskLog& l) {
             PeekAsk a = l.waiting("a", 60000);
             a.seenMs = 20000;
             r.c->peekAsk(a);
             r.c->peekAsk(l.waiting("b", 40000));
             r.timers->advance(19.9);
             EXPECT_EQ(r.c->asking()->id, QStringLiteral("a"));
             r.timers->advance(0.2);
         },
         {"a:seen"}, "b", 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WideRig r;
        AskLog l;
        c.act(r, l);
        EXPECT_EQ(l.events, c.events);
        EXPECT_EQ(r.c->asking() ? std::optional(r.c->asking()->id) : std::nullopt, c.up);
        if (c.up && r.c->asking()) {
            EXPECT_NEAR(r.c->asking()->ms, c.ms, 1);
            EXPECT_EQ(r.mode(), IslandMode::peek);
        }
        EXPECT_TRUE(r.c->waitingTurns().isEmpty());
    }
}

TEST(NotchControllerAsks, ThePanelRefusesPlainAsksAndGivesWayToUrgentOnes) {
    WideRig r;
    AskLog l;
    r.c->expand();
    EXPECT_FALSE(r.c->peekAsk(l.make(QStringLiteral("a"))));
    EXPECT_EQ(r.mode(), IslandMode::expanded);
    PeekAsk urgent = l.make(QStringLiteral("u"));
    urgent.urgent = true;
    EXPECT_TRUE(r.c->peekAsk(urgent));
    EXPECT_EQ(r.mode(), IslandMode::peek);
    EXPECT_FALSE(r.c->escapeHeld());
    EXPECT_FALSE(r.c->clickAwayWatched());
}

TEST(NotchControllerAsks, OpeningThePanelDropsTheCard) {
    WideRig r;
    AskLog l;
    r.c->peekAsk(l.make(QStringLiteral("a")));
    r.c->expand();
    EXPECT_EQ(l.events, QStringList{QStringLiteral("a:dropped")});
    EXPECT_FALSE(r.c->asking());
    EXPECT_FALSE(r.c->peekingId());
}

TEST(NotchControllerAsks, AHeldAskComesBackWithTheTimeItHasLeft) {
    struct Case {
        double awaySeconds;
        bool shows;
        double ms;
    };
    for (const Case& k : {Case{5, true, 5000}, Case{9, false, 0}, Case{8.4, true, 1600}}) {
        SCOPED_TRACE(k.awaySeconds);
        WideRig r;
        AskLog l;
        r.c->setFullscreen(true);
        EXPECT_TRUE(r.island.tucked);
        EXPECT_TRUE(r.c->peekAsk(l.make(QStringLiteral("a"), 10000)));
        EXPECT_TRUE(r.c->hasHeld());
        EXPECT_EQ(r.mode(), IslandMode::collapsed);
        r.timers->advance(k.awaySeconds);
        r.c->setFullscreen(false);
        EXPECT_FALSE(r.island.tucked);
        if (k.shows) {
            ASSERT_TRUE(r.c->asking());
            EXPECT_NEAR(r.c->asking()->ms, k.ms, 0.01);
            EXPECT_TRUE(l.events.isEmpty());
        } else {
            EXPECT_FALSE(r.c->asking());
            EXPECT_EQ(l.events, QStringList{QStringLiteral("a:dropped")});
        }
    }
}

TEST(NotchControllerAsks, TuckingDuringACardHoldsItAgainWithItsFullTime) {
    WideRig r;
    AskLog l;
    r.c->peekAsk(l.make(QStringLiteral("a"), 10000));
    r.timers->advance(4);
    r.c->toggleMeeting();
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    EXPECT_FALSE(r.c->asking());
    EXPECT_TRUE(r.c->hasHeld());
    r.timers->advance(1);
    r.c->toggleMeeting();
    ASSERT_TRUE(r.c->asking());
    EXPECT_NEAR(r.c->asking()->ms, 9000, 0.01);
    EXPECT_TRUE(l.events.isEmpty());
}

TEST(NotchControllerAsks, EscapeAnswersOnlyAnEscapableCardAndNeverTakesThePanelsKey) {
    WideRig r;
    AskLog l;
    r.c->peekAsk(l.make(QStringLiteral("plain")));
    EXPECT_FALSE(r.keys.press(QStringLiteral("Escape")));
    PeekAsk esc = l.make(QStringLiteral("esc"));
    esc.escapable = true;
    r.c->peekAsk(esc);
    ASSERT_TRUE(r.c->askEscapeHeld());
    ASSERT_TRUE(r.keys.press(QStringLiteral("Escape")));
    EXPECT_EQ(l.events, (QStringList{QStringLiteral("plain:dropped"), QStringLiteral("esc:other")}));
    r.timers->advance(0);
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    EXPECT_FALSE(r.keys.held.count(QStringLiteral("Escape")));
}

TEST(NotchControllerAsks, AClickOnTheCardRunsItsOtherAction) {
    WideRig r;
    AskLog l;
    r.c->peekAsk(l.make(QStringLiteral("a")));
    r.c->pillClick();
    EXPECT_EQ(l.events, QStringList{QStringLiteral("a:other")});
    r.timers->advance(0.31);
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    EXPECT_EQ(l.events, QStringList{QStringLiteral("a:other")});
}

TEST(NotchControllerAsks, TakingBackByIdEndsTheCardWithoutCallbacks) {
    WideRig r;
    AskLog l;
    r.c->peekAsk(l.make(QStringLiteral("a")));
    r.ctx.retractAsk(QString());
    EXPECT_TRUE(r.c->asking());
    r.ctx.retractAsk(QStringLiteral("a"));
    r.timers->advance(0);
    EXPECT_FALSE(r.c->asking());
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    r.c->peekAsk(l.make(QStringLiteral("b"))); // nothing of "a" is told
    EXPECT_TRUE(l.events.isEmpty());
}

TEST(NotchControllerAsks, TheContextsHooksReachTheController) {
    WideRig r;
    AskLog l;
    EXPECT_TRUE(r.ctx.peekAsk(l.make(QStringLiteral("a"))));
    EXPECT_EQ(r.c->peekingId(), QStringLiteral("ask"));
    r.ctx.gesture(QStringLiteral("wave"));
    EXPECT_EQ(r.island.mood, Mood::happy);
    r.timers->advance(0.9);
    EXPECT_EQ(r.island.mood, Mood::idle);
    r.ctx.gesture(QStringLiteral("shrug"));
    EXPECT_EQ(r.island.mood, Mood::idle);
}

// A notch that goes takes itself out of the context, and leaves there a notch wired after it.
TEST(NotchControllerAsks, ANotchThatGoesTakesOnlyItsOwnPillOut) {
    WideRig r;
    const TileContext::Pill* first = r.ctx.pill();
    ASSERT_NE(first, nullptr);
    {
        FakeKeys keys;
        NotchController::Deps d;
        d.ctx = &r.ctx;
        d.keys = &keys;
        d.timers = std::make_unique<FakeTimers>();
        NotchController later(std::move(d));
        later.wireContext();
        const TileContext::Pill* second = r.ctx.pill();
        EXPECT_NE(second, first);
        r.c.reset();
        EXPECT_EQ(r.ctx.pill(), second) << "the first notch's going leaves the later one";
    }
    EXPECT_EQ(r.ctx.pill(), nullptr) << "the last notch took itself out";
    AskLog l;
    EXPECT_FALSE(r.ctx.peekAsk(l.make(QStringLiteral("a"))));
}

// ---- file drags

namespace {
struct WideDragRig : WideRig {
    WideDragRig() {
        NotchController::Deps d;
        d.ctx = &ctx;
        d.keys = &keys;
        auto t = std::make_unique<FakeTimers>();
        timers = t.get();
        d.timers = std::move(t);
        d.pillRect = [] { return std::optional<QRectF>(QRectF(540, 0, 200, 32)); };
        c = std::make_unique<NotchController>(std::move(d));
        c->setIsland(&island);
    }
};
} // namespace

TEST(NotchControllerDrags, ADragNearThePillShowsTheShelfAndItsEndPutsItAway) {
    WideDragRig r;
    r.c->dragMoved({100, 700});
    EXPECT_EQ(r.c->dragZone(), DragZone::far);
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    r.c->dragMoved({640, 100});
    EXPECT_EQ(r.c->dragZone(), DragZone::near);
    EXPECT_EQ(r.mode(), IslandMode::peek);
    // While a file drag is near, hover and notices keep away.
    r.hoverPanel();
    EXPECT_EQ(r.mode(), IslandMode::peek);
    EXPECT_EQ(r.c->peek(notice(Notice::Kind::arrival, QStringLiteral("s"))), NoticeQueue::ShowResult::busy());
    r.c->dragEnded();
    r.timers->advance(0.14);
    EXPECT_EQ(r.mode(), IslandMode::peek);
    r.timers->advance(0.02);
    EXPECT_EQ(r.c->dragZone(), DragZone::far);
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
}

TEST(NotchControllerDrags, ANewDragCancelsThePreviousDragsPendingEnd) {
    WideDragRig r;
    r.c->dragMoved({640, 100});
    r.c->dragEnded();
    r.timers->advance(0.05);
    r.c->dragEnded(); // a second drag that never came near
    r.timers->advance(0.05);
    r.c->dragMoved({640, 20}); // a third drag, near the pill at once
    r.timers->advance(1);
    EXPECT_NE(r.c->dragZone(), DragZone::far);
    EXPECT_TRUE(r.c->shelf().dragging());
    EXPECT_EQ(r.mode(), IslandMode::peek);
}

namespace {

// The tiles, the clocks and the rail hear the panel open once the opening's first frame is
// on screen, not before it: what they start then would hold that frame back. Whoever asks
// finds it open at once. A panel closed again before that frame, or a controller gone, is
// never heard opening (nor closing).
TEST(NotchControllerKeys, ThePanelIsHeardOpenOnceItsFirstFrameIsOnScreen) {
    struct Case {
        const char* name;
        std::function<void(test::ControllerRig&)> meanwhile;
        bool heard;
    };
    const Case cases[] = {
        {"the frame comes", [](test::ControllerRig&) {}, true},
        {"closed before the frame", [](test::ControllerRig& r) { r.c->collapse(); }, false},
        {"the island taken away", [](test::ControllerRig& r) { r.c->setIsland(nullptr); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::function<void()>> frames;
        test::ControllerRig r([&](NotchController::Deps& d) {
            d.afterFirstFrame = [&](std::function<void()> work) { frames.push_back(std::move(work)); };
        });
        QList<bool> heard;
        QObject::connect(&r.ctx, &TileContext::panelOpenChanged, [&](bool open) { heard << open; });
        const int ticks = r.clockTicks;
        r.c->expand();
        EXPECT_EQ(r.island.mode_, IslandMode::expanded) << "the island opens at once";
        EXPECT_TRUE(r.ctx.panelOpen()) << "open for whoever asks";
        EXPECT_TRUE(heard.isEmpty()) << "not heard before its first frame";
        EXPECT_EQ(r.clockTicks, ticks);
        ASSERT_EQ(frames.size(), 1u);
        c.meanwhile(r);
        frames.front()();
        if (!c.heard) r.c->settled(IslandMode::collapsed);
        EXPECT_EQ(heard, c.heard ? QList<bool>{true} : QList<bool>{});
        EXPECT_EQ(r.ctx.panelOpen(), c.heard);
        EXPECT_EQ(r.clockTicks, ticks + (c.heard ? 1 : 0));
    }
    // A controller gone before the frame leaves the work harmless.
    std::vector<std::function<void()>> frames;
    test::ControllerRig r([&](NotchController::Deps& d) {
        d.afterFirstFrame = [&](std::function<void()> work) { frames.push_back(std::move(work)); };
    });
    r.c->expand();
    ASSERT_EQ(frames.size(), 1u);
    r.c.reset();
    frames.front()();
}

} // namespace

// What the open panel drew is let go only once it has stayed folded a while: a fold that is
// opened again in time keeps it. A peek's end gives back the heap's free pages alone, at once,
// as the pill comes to rest; a pill that settles without a peek or an open panel before it
// gives nothing back.
TEST(NotchControllerMemory, GivesBackAfterALongFoldAndAtAPeeksEnd) {
    struct Case {
        const char* name;
        // "open", "fold", "peek" (settled on a peek), "rest" (settled closed) or seconds to wait
        QStringList steps;
        int givenBack;
        int trimmed;
    };
    const Case cases[] = {
        {"folded and left", {"open", "fold", "4.9"}, 0, 0},
        {"folded long enough", {"open", "fold", "5.1"}, 1, 0},
        {"opened again in time", {"open", "fold", "3", "open", "3"}, 0, 0},
        {"opened again, then folded for good", {"open", "fold", "3", "open", "fold", "5.1"}, 1, 0},
        {"each long fold", {"open", "fold", "6", "open", "fold", "6"}, 2, 0},
        {"a pill that was never open", {"rest", "10"}, 0, 0},
        {"a peek still showing", {"peek", "10"}, 0, 0},
        {"a peek that ended", {"peek", "rest"}, 0, 1},
        {"two peeks in turn, then rest", {"peek", "peek", "rest", "rest"}, 0, 1},
        {"each peek's end", {"peek", "rest", "peek", "rest"}, 0, 2},
        {"a fold, then a peek of what came meanwhile", {"open", "fold", "6", "peek", "rest"}, 1, 1},
        {"a peek, then the panel opened over it", {"peek", "open", "fold", "5.1"}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int given = 0, trimmed = 0;
        test::ControllerRig r([&given, &trimmed](NotchController::Deps& d) {
            d.giveBack = [&given] { ++given; };
            d.giveBackAfter = 5;
            d.trimHeap = [&trimmed] { ++trimmed; };
        });
        r.c->wireContext();
        for (const QString& step : c.steps) {
            if (step == "open") {
                r.c->expand();
                r.c->settled(IslandMode::expanded);
            } else if (step == "fold" || step == "rest") {
                r.island.mode_ = IslandMode::collapsed;
                r.c->settled(IslandMode::collapsed);
            } else if (step == "peek") {
                r.island.mode_ = IslandMode::peek;
                r.c->settled(IslandMode::peek);
            } else {
                r.timers->advance(step.toDouble());
            }
        }
        EXPECT_EQ(given, c.givenBack);
        EXPECT_EQ(trimmed, c.trimmed);
    }
}
