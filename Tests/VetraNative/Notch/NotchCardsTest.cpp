// The first-launch cards against the real notch controller driving a stand-in island, a
// hand-driven clock and a stand-in card window.
#include "VetraNative/Notch/NotchCards.h"

#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/RailHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Notch/NotchController.h"

#include "Support/FakeNotch.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

using namespace vetra;
using Card = NotchCardModel::Card;
using First = NotchCards::First;

namespace {

struct FakeWindow : NotchCardWindow {
    int* fronts;
    int* outs;
    QPointF* at;
    FakeWindow(int* f, int* o, QPointF* a) : fronts(f), outs(o), at(a) {}
    void orderFront() override { ++*fronts; }
    void orderOut() override { ++*outs; }
    void moveTo(const QPointF& p) override { *at = p; }
};

struct CardsRig {
    TileContext ctx;
    TileRegistry registry{ctx, {}};
    RailHooks rail;
    PanelModel model{ctx, registry, rail};
    test::FakeKeys keys;
    test::FakeTimers clock; // shared by the controller and the cards
    test::FakeIsland island;
    test::TempDir dir;
    VetraStore store{dir.path()};
    AppSettings settings{store};
    int fronts = 0, outs = 0;
    QPointF at;
    QStringList setups;
    std::unique_ptr<NotchController> c;
    std::unique_ptr<NotchCards> cards;

    struct Relay : NotchTimers {
        test::FakeTimers* t;
        explicit Relay(test::FakeTimers* timers) : t(timers) {}
        int after(double s, std::function<void()> a) override { return t->after(s, std::move(a)); }
        void cancel(int id) override { t->cancel(id); }
    };

    explicit CardsRig(NotchCards::Launch launch = {}, bool withWindow = true) {
        NotchController::Deps d;
        d.ctx = &ctx;
        d.keys = &keys;
        d.timers = std::make_unique<Relay>(&clock);
        d.model = &model;
        d.now = [this] { return clock.now * 1000; };
        d.motion = [] { return MotionSettings(); };
        c = std::make_unique<NotchController>(std::move(d));
        c->setIsland(&island);
        c->wireContext();

        NotchCards::Deps k;
        k.timers = std::make_unique<Relay>(&clock);
        k.ctx = &ctx;
        k.settings = &settings;
        if (withWindow)
            k.makeWindow = [this](NotchCardModel&, NotchCards&) {
                return std::make_unique<FakeWindow>(&fronts, &outs, &at);
            };
        k.screen = [] { return std::optional<QRectF>(QRectF(0, 0, 1280, 800)); };
        k.pillHeight = [] { return 37.0; };
        k.openSetup = [this](const QString& focus) { setups << focus; };
        k.decide = [launch](bool) { return launch; };
        cards = std::make_unique<NotchCards>(std::move(k));
    }
    std::optional<Card> card() const { return cards->model().card(); }
    std::optional<QString> asking() const {
        return c->asking() ? std::optional<QString>(c->asking()->id) : std::nullopt;
    }
};

} // namespace

TEST(NotchCards, TheTourOpensThePanelPutsAPracticeAskAndThenTheNextCardFollows) {
    CardsRig r({{First::tour, First::updates}, {}});
    r.cards->firstLaunch(r.c.get(), false);
    r.clock.advance(1.19);
    EXPECT_FALSE(r.card());
    r.clock.advance(0.01);
    ASSERT_EQ(r.card(), Card::tour(0));
    EXPECT_EQ(r.fronts, 1);
    EXPECT_EQ(r.at, QPointF(1280 / 2.0 - 220, 0));
    r.clock.advance(0);
    EXPECT_TRUE(r.cards->model().shown());

    r.cards->next();
    EXPECT_EQ(r.card(), Card::tour(1));
    EXPECT_TRUE(r.model.pinned());
    EXPECT_EQ(r.island.mode_, IslandMode::expanded);

    r.cards->next();
    EXPECT_EQ(r.card(), Card::tour(2));
    EXPECT_FALSE(r.model.pinned());
    EXPECT_EQ(r.island.mode_, IslandMode::collapsed);
    r.clock.advance(0.44);
    EXPECT_FALSE(r.asking());
    r.clock.advance(0.01);
    ASSERT_EQ(r.asking(), NotchCards::practiceId);
    // Worded as a real approval of Claude Code, its folder kept when the title is cut.
    EXPECT_EQ(r.island.peeks.last().title,
              QStringLiteral("Claude Code: allow \u2066\u202DBash\u202C\u2069 in \u2066\u202Dpindle\u202C\u2069?"));
    EXPECT_EQ(r.island.peeks.last().titleEnd, QStringLiteral(" in \u2066\u202Dpindle\u202C\u2069?"));
    EXPECT_EQ(r.island.peeks.last().yes, QStringLiteral("Approve"));
    EXPECT_EQ(r.island.peeks.last().no, QStringLiteral("Deny"));

    r.island.answer(true); // the practice answer moves the tour on half a second later
    r.clock.advance(0.49);
    EXPECT_EQ(r.card(), Card::tour(2));
    r.clock.advance(0.01);
    EXPECT_EQ(r.card(), Card::tour(3));

    r.cards->finish(false);
    EXPECT_TRUE(r.settings.tourSeen());
    const double top = r.cards->model().top();
    r.island.heights[r.island.mode_] = 300;
    r.c->settled(IslandMode::expanded);
    EXPECT_EQ(r.cards->model().top(), top) << "the ended tour no longer follows the island";
    r.clock.advance(0.14);
    EXPECT_EQ(r.outs, 1);
    EXPECT_FALSE(r.card());
    r.clock.advance(0.34);
    EXPECT_FALSE(r.card());
    r.clock.advance(0.01);
    EXPECT_EQ(r.card(), Card::updates());
    EXPECT_TRUE(r.setups.isEmpty());
}

TEST(NotchCards, PointingAtTheNotchAtStepZeroPinsThePanelAndMovesOn) {
    CardsRig r;
    r.island.heights = {{IslandMode::collapsed, 37}, {IslandMode::expanded, 400}};
    r.cards->tour(r.c.get());
    r.c->expand();
    r.c->settled(IslandMode::expanded);
    EXPECT_EQ(r.card(), Card::tour(1));
    EXPECT_TRUE(r.model.pinned());
    EXPECT_EQ(r.cards->model().top(), 410);
    // At step 1 the same only follows the island.
    r.island.heights[IslandMode::expanded] = 420;
    r.c->settled(IslandMode::expanded);
    EXPECT_EQ(r.card(), Card::tour(1));
    EXPECT_EQ(r.cards->model().top(), 430);
}

TEST(NotchCards, TheCaretHangsTenPointsBelowTheIslandAndNeverAboveThePill) {
    struct Case {
        IslandMode mode;
        double outline;
        double top;
    };
    for (const Case& k : {Case{IslandMode::collapsed, 37, 47}, Case{IslandMode::peek, 80, 90},
                          Case{IslandMode::expanded, 400, 410}, Case{IslandMode::collapsed, 20, 47},
                          Case{IslandMode::peek, 0, 47}}) {
        CardsRig r;
        r.island.mode_ = k.mode;
        r.island.heights = {{k.mode, k.outline}};
        r.cards->tour(r.c.get());
        EXPECT_EQ(r.cards->model().top(), k.top) << int(k.mode) << " " << k.outline;
    }
}

TEST(NotchCards, SkippingUndoesWhatTheStepSetUp) {
    // Skip at step 1 releases the pin and closes the panel.
    {
        CardsRig r;
        r.cards->tour(r.c.get());
        r.cards->next();
        ASSERT_EQ(r.island.mode_, IslandMode::expanded);
        r.cards->finish(false);
        EXPECT_FALSE(r.model.pinned());
        EXPECT_EQ(r.island.mode_, IslandMode::collapsed);
        EXPECT_TRUE(r.settings.tourSeen());
    }
    // Skip at step 2 withdraws the practice ask; answering it afterwards does nothing.
    {
        CardsRig r;
        r.cards->tour(r.c.get());
        r.cards->next();
        r.cards->next();
        r.clock.advance(0.45);
        ASSERT_EQ(r.asking(), NotchCards::practiceId);
        auto answer = r.island.answer;
        r.cards->finish(false);
        r.clock.advance(0);
        EXPECT_FALSE(r.asking());
        answer(true);
        r.clock.advance(2);
        EXPECT_FALSE(r.card());
    }
    // Skip before the practice ask shows: it never appears.
    {
        CardsRig r;
        r.cards->tour(r.c.get());
        r.cards->next();
        r.cards->next();
        r.cards->finish(true);
        r.clock.advance(1);
        EXPECT_FALSE(r.asking());
        EXPECT_EQ(r.setups, QStringList{QString()});
    }
}

TEST(NotchCards, WithoutACardWindowTheQueueStillRunsToItsEnd) {
    CardsRig r({{First::updates, First::whatsNew}, {WhatsNew{"2.1", "Shelf", {"Drop files"}}}}, false);
    r.settings.setPermissionsRecheck(true);
    r.cards->firstLaunch(r.c.get(), true);
    r.clock.advance(1.5);
    ASSERT_EQ(r.card(), Card::updates());
    r.cards->finish(false);
    r.clock.advance(1);
    ASSERT_EQ(r.card(), Card::whatsNew({WhatsNew{"2.1", "Shelf", {"Drop files"}}}));
    r.cards->finish(false);
    r.clock.advance(1);
    EXPECT_FALSE(r.card());
    EXPECT_EQ(r.setups, QStringList{QStringLiteral("permissions")});
}

TEST(NotchCards, AnEmptyLaunchOpensThePermissionsPageOnlyAfterAReset) {
    for (bool recheck : {true, false}) {
        CardsRig r;
        r.settings.setPermissionsRecheck(recheck);
        r.cards->firstLaunch(r.c.get(), true);
        r.clock.advance(1.49);
        EXPECT_TRUE(r.setups.isEmpty());
        r.clock.advance(0.01);
        EXPECT_EQ(r.setups, recheck ? QStringList{QStringLiteral("permissions")} : QStringList{});
        EXPECT_FALSE(r.settings.permissionsRecheck());
        EXPECT_FALSE(r.card());
    }
}

TEST(NotchCards, AReplayedTourReplacesTheCardOnScreenAndTheQueueCarriesOnAfter) {
    CardsRig r({{First::updates, First::whatsNew}, {}});
    r.cards->firstLaunch(r.c.get(), true);
    r.clock.advance(1.5);
    ASSERT_EQ(r.card(), Card::updates());
    r.cards->tour(r.c.get());
    EXPECT_EQ(r.card(), Card::tour(0));
    r.cards->finish(false);
    r.clock.advance(0.49);
    EXPECT_EQ(r.card(), Card::whatsNew({}));
}
