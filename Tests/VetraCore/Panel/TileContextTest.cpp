#include "VetraCore/Panel/TileContext.h"

#include "Support/ContextStandIns.h"

#include <gmock/gmock.h>
#include <QCoreApplication>
#include <QElapsedTimer>

using namespace vetra;

namespace {

// Runs the event loop for about the given milliseconds.
void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class CountingTile : public Tile {
public:
    explicit CountingTile(QString id) : spec_{std::move(id), {}, {}, 300, {}, 0, true} {}
    const TileSpec& spec() const override { return spec_; }
    QWidget* body(TileContext&) override { return nullptr; }
    void panelOpened(TileContext&) override { ++opened; }
    void panelClosed(TileContext&) override { ++closed; }
    int opened = 0;
    int closed = 0;

private:
    TileSpec spec_;
};

struct ContextFixture : ::testing::Test {
    TileContext ctx;
    CountingTile a{QStringLiteral("today")};
    CountingTile b{QStringLiteral("weather")};
    test::FixedTiles visible{ctx, {&a, &b}};
    int showing = 0;
    void SetUp() override {
        ctx.onShowing.add([this] { ++showing; }).detach();
    }
};

TEST_F(ContextFixture, OpeningTwiceTellsTilesAndListenersOnce) {
    int spy = 0;
    QObject::connect(&ctx, &TileContext::panelOpenChanged, [&] { ++spy; });
    ctx.setPanelOpen(true);
    ctx.setPanelOpen(true);
    EXPECT_EQ(a.opened, 1);
    EXPECT_EQ(b.opened, 1);
    EXPECT_EQ(showing, 1);
    EXPECT_EQ(spy, 1);
    ctx.setPanelOpen(false);
    EXPECT_EQ(a.closed, 1);
    EXPECT_EQ(showing, 2);
}

// A panel marked open is open for whoever asks at once; its tiles and listeners hear it once
// told, once however it is told, and a close before that is as unheard as the open was.
TEST_F(ContextFixture, APanelMarkedOpenIsHeardOnlyOnceTold) {
    struct Case {
        const char* name;
        std::function<void(TileContext&)> then;
        int opened, closed, heard;
        bool open;
    };
    const Case cases[] = {
        {"told", [](TileContext& c) { c.tellPanelOpen(); }, 1, 0, 1, true},
        {"told twice", [](TileContext& c) { c.tellPanelOpen(); c.tellPanelOpen(); }, 1, 0, 1, true},
        {"opened outright", [](TileContext& c) { c.setPanelOpen(true); }, 1, 0, 1, true},
        {"told, then closed", [](TileContext& c) { c.tellPanelOpen(); c.setPanelOpen(false); }, 1, 1, 2, false},
        {"closed untold", [](TileContext& c) { c.setPanelOpen(false); c.tellPanelOpen(); }, 0, 0, 0, false},
        {"marked again", [](TileContext& c) { c.markPanelOpen(); c.tellPanelOpen(); }, 1, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileContext context;
        CountingTile tile{QStringLiteral("today")};
        test::FixedTiles visible{context, {&tile}};
        int heard = 0;
        QObject::connect(&context, &TileContext::panelOpenChanged, [&] { ++heard; });
        context.markPanelOpen();
        EXPECT_TRUE(context.panelOpen());
        EXPECT_EQ(tile.opened, 0);
        EXPECT_EQ(heard, 0);
        c.then(context);
        EXPECT_EQ(tile.opened, c.opened);
        EXPECT_EQ(tile.closed, c.closed);
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(context.panelOpen(), c.open);
    }
}

TEST_F(ContextFixture, ClosingThePanelHidesTheToastAndCancelsItsClearing) {
    ctx.setPanelOpen(true);
    ctx.toast(QStringLiteral("hello"), 0.05);
    EXPECT_EQ(ctx.toastText(), QStringLiteral("hello"));
    ctx.setPanelOpen(false);
    EXPECT_FALSE(ctx.toastText().has_value());
    ctx.toast(QStringLiteral("later"), 10);
    spin(100); // the first toast's clearing must not fire and clear the new one
    EXPECT_EQ(ctx.toastText(), QStringLiteral("later"));
}

TEST_F(ContextFixture, ANewerToastGetsItsFullTime) {
    ctx.toast(QStringLiteral("a"), 0.06);
    spin(30);
    ctx.toast(QStringLiteral("b"), 0.2);
    spin(80); // past the first toast's end
    EXPECT_EQ(ctx.toastText(), QStringLiteral("b"));
    spin(250);
    EXPECT_FALSE(ctx.toastText().has_value());
}

TEST_F(ContextFixture, FocusModeSetIsToldEvenWithoutAChange) {
    int told = 0;
    QObject::connect(&ctx, &TileContext::focusModeSet, [&] { ++told; });
    int spy = 0;
    QObject::connect(&ctx, &TileContext::focusModeChanged, [&] { ++spy; });
    ctx.setFocusMode(false);
    ctx.setFocusMode(true);
    EXPECT_EQ(told, 2);
    EXPECT_EQ(spy, 1);
}

TEST_F(ContextFixture, HidingBotsLeavesTheBotsScreenAndStoresTheSetting) {
    std::vector<bool> saved, asks;
    // The app stores the setting, and starts or stops the bot asks, on the same signal.
    QObject::connect(&ctx, &TileContext::showBotsChanged, &ctx, [&](bool on) { saved.push_back(on); });
    QObject::connect(&ctx, &TileContext::showBotsChanged, &ctx, [&](bool on) { asks.push_back(on); });
    const int& rearranged = visible.rearranged;
    ctx.setScreen({PanelScreen::bots, std::nullopt});
    ASSERT_EQ(ctx.screen().screen, PanelScreen::bots);
    ctx.setShowBots(false);
    EXPECT_EQ(ctx.screen(), PanelScreens::launchState());
    EXPECT_EQ(saved, std::vector<bool>{false});
    EXPECT_EQ(asks, std::vector<bool>{false});
    EXPECT_EQ(rearranged, 1);
    ctx.setShowBots(false);
    EXPECT_EQ(rearranged, 1);
    // While bots are hidden the bots screen settles to the workspace.
    ctx.setScreen({PanelScreen::bots, std::nullopt});
    EXPECT_EQ(ctx.screen().screen, PanelScreen::workspace);
}

TEST_F(ContextFixture, SettingAnEqualScreenCallsNoListener) {
    ctx.setScreen({PanelScreen::agents, QStringLiteral("s1")});
    EXPECT_EQ(showing, 1);
    ctx.setScreen({PanelScreen::agents, QStringLiteral("s1")});
    EXPECT_EQ(showing, 1);
    ctx.setScreen({PanelScreen::agents, std::nullopt});
    EXPECT_EQ(showing, 2);
}

TEST(TileContract, DefaultsOfATileThatAnswersOnlySpecAndBody) {
    CountingTile t(QStringLiteral("applemail"));
    TileContext ctx;
    EXPECT_TRUE(t.meta().isEmpty());
    EXPECT_FALSE(t.live());
    EXPECT_EQ(t.foot(ctx), nullptr);
    EXPECT_EQ(t.actions(ctx), nullptr);
    EXPECT_EQ(t.backdrop(ctx), nullptr);
    EXPECT_FALSE(t.night());
    EXPECT_FALSE(t.escape(ctx));
    EXPECT_EQ(t.glyph().kind, TileGlyph::Kind::app);
    EXPECT_EQ(t.glyph().app, AppRef::mail);
}

TEST(TileGlyphTable, StandardGlyphs) {
    struct Case {
        const char* id;
        TileGlyph::Kind kind;
        QString name;
    };
    const Case cases[] = {
        {"mail", TileGlyph::Kind::brand, QStringLiteral("gmail")},
        {"applemail", TileGlyph::Kind::app, QStringLiteral("mail")},
        {"time", TileGlyph::Kind::symbol, QStringLiteral("timer")},
        {"bots", TileGlyph::Kind::app, QStringLiteral("duzaZed")},
        {"Today", TileGlyph::Kind::symbol, QStringLiteral("square.grid.2x2.fill")},
        {"", TileGlyph::Kind::symbol, QStringLiteral("square.grid.2x2.fill")},
    };
    for (const auto& c : cases) {
        const TileGlyph g = TileGlyph::standard(QString::fromUtf8(c.id));
        EXPECT_EQ(g.kind, c.kind) << c.id;
        const QString name = g.kind == TileGlyph::Kind::symbol ? g.symbol
                             : g.kind == TileGlyph::Kind::app  ? rawValue(g.app)
                                                               : rawValue(g.brand);
        EXPECT_EQ(name, c.name) << c.id;
    }
    EXPECT_EQ(parseBrandMarkKind(QStringLiteral("homeassistant")), BrandMark::Kind::homeassistant);
    EXPECT_FALSE(parseBrandMarkKind(QStringLiteral("Homeassistant")));
    EXPECT_FALSE(parseBrandMarkKind(QStringLiteral("home-assistant")));
    EXPECT_EQ(parseAppRef(QStringLiteral("duzaZed")), AppRef::duzaZed);
    EXPECT_FALSE(parseAppRef(QStringLiteral("duzazed")));
}

TEST(PanelScreenRules, SettleAndRawValues) {
    EXPECT_EQ(PanelScreens::settle({PanelScreen::bots, std::nullopt}, false), PanelScreens::launchState());
    const PanelScreenState focused{PanelScreen::agents, QStringLiteral("s1")};
    EXPECT_EQ(PanelScreens::settle(focused, false), focused);
    EXPECT_FALSE(parsePanelScreen(QStringLiteral("Agents")));
    EXPECT_EQ(parsePanelScreen(QStringLiteral("bots")), PanelScreen::bots);
    EXPECT_EQ(parseMood(QStringLiteral("happy")), Mood::happy);
    EXPECT_FALSE(parseMood(QStringLiteral("Happy")));
}

// With no answerer the calls do nothing, say no and find no tiles; an answerer that goes
// takes out only itself, never one installed after it.
TEST(TileContextAnswerers, EachGoesOnlyWhileItIsTheOneInstalled) {
    TileContext ctx;
    PeekAsk ask;
    ask.id = QStringLiteral("a");
    EXPECT_FALSE(ctx.peekAsk(ask)) << "no pill: no";
    EXPECT_TRUE(ctx.visibleTiles().isEmpty());
    ctx.peek(QStringLiteral("t"), QStringLiteral("s"), 1000);
    ctx.selectTab(QStringLiteral("today"), true, true, true);
    ctx.rearrangeTiles();

    CountingTile tile{QStringLiteral("today")};
    test::RecordingPill first(ctx);
    test::RecordingPill second(ctx);
    second.answer = [](const PeekAsk&) { return false; };
    test::RecordingTabs tabs(ctx);
    test::FixedTiles firstTiles(ctx, {});
    test::FixedTiles tiles(ctx, {&tile});
    ctx.dropPill(&first);
    ctx.dropTiles(&firstTiles);
    {
        test::RecordingTabs later(ctx);
        ctx.dropTabs(&tabs);
        EXPECT_EQ(ctx.tabs(), &later) << "a drop of another answerer leaves the one installed";
    }

    EXPECT_FALSE(ctx.peekAsk(ask)) << "the second pill's answer";
    ctx.peek(QStringLiteral("t"), QStringLiteral("s"), 1000);
    ctx.retractAsk(QStringLiteral("a"));
    ctx.flash(Mood::happy, 900);
    ctx.gesture(QStringLiteral("wave"));
    ctx.collapse();
    EXPECT_EQ(second.asks.size(), 1);
    EXPECT_EQ(second.peekLines(QStringLiteral(" | ")), QStringList{"t | s"});
    EXPECT_EQ(second.retracted, QStringList{"a"});
    EXPECT_EQ(second.moods(), QList<Mood>{Mood::happy});
    EXPECT_EQ(second.gestures, QStringList{"wave"});
    EXPECT_EQ(second.collapses, 1);
    EXPECT_TRUE(first.asks.isEmpty() && first.peeks.isEmpty()) << "the pill taken out hears nothing";
    ctx.selectTab(QStringLiteral("weather"), false, true, false);
    ASSERT_EQ(tabs.picks.size(), 1) << "the later picker put back the one it found";
    EXPECT_EQ(tabs.picks[0].id, QStringLiteral("weather"));
    EXPECT_FALSE(tabs.picks[0].stay);
    EXPECT_EQ(ctx.visibleTiles(), QList<Tile*>{&tile});
    ctx.rearrangeTiles();
    EXPECT_EQ(tiles.rearranged, 1);

    ctx.dropPill(&second);
    ctx.dropTiles(&tiles);
    EXPECT_EQ(ctx.pill(), nullptr);
    EXPECT_FALSE(ctx.peekAsk(ask));
    EXPECT_TRUE(ctx.visibleTiles().isEmpty());
}

} // namespace
