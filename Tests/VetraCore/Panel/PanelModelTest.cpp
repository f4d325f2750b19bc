#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/RailHooks.h"
#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"

#include <gmock/gmock.h>
#include <QSet>
#include <vector>

using namespace vetra;

namespace {

class FakeTile : public Tile {
public:
    explicit FakeTile(TileSpec spec) : spec_(std::move(spec)) {}
    const TileSpec& spec() const override { return spec_; }
    QWidget* body(TileContext&) override { return nullptr; }
    void panelOpened(TileContext&) override { ++opened; }
    void panelClosed(TileContext&) override { ++closed; }
    void selected(TileContext&) override { ++selectedCalls; }
    int opened = 0, closed = 0, selectedCalls = 0;

private:
    TileSpec spec_;
};

// The built-in specs as fake tiles, registered in the order the launch registers them.
struct RegistryFixture : ::testing::Test {
    TileContext ctx{true};
    std::unique_ptr<TileRegistry> registry;
    QMap<QString, std::shared_ptr<FakeTile>> byId;

    void build(TileLayout layout = {}) {
        registry = std::make_unique<TileRegistry>(ctx, std::move(layout));
        const char* launchOrder[] = {"today", "reminders", "time",  "clocks", "wellbeing", "notes", "mail",
                                     "applemail", "vetra", "music", "home", "play", "shelf", "clipboard",
                                     "sites", "mac", "downloads", "weather", "github", "claude-usage",
                                     "summary", "settings", "bots"};
        ASSERT_EQ(std::size(launchOrder), size_t(TileCatalog::builtInSpecs().size()));
        for (const char* id : launchOrder) {
            const TileSpec s = *TileCatalog::builtInSpec(QString::fromLatin1(id));
            auto t = std::make_shared<FakeTile>(s);
            byId[s.id] = t;
            registry->registerTile(t);
        }
    }
    QStringList ids(const QList<Tile*>& tiles) const {
        QStringList out;
        for (auto* t : tiles)
            out.append(t->spec().id);
        return out;
    }
    // The built-in ids by order, written out: a catalog that drifts from them fails here.
    QStringList catalogIds(bool withBots, bool withVetra) const {
        const QStringList byOrder{"summary", "sites",        "today",     "time",      "music",
                                  "play",    "weather",      "reminders", "shelf",     "wellbeing",
                                  "github",  "claude-usage", "notes",     "clocks",    "clipboard",
                                  "mail",    "applemail",    "bots",      "downloads", "home",
                                  "mac",     "vetra",        "settings"};
        QStringList out;
        for (const QString& id : byOrder) {
            if ((!withBots && id == QLatin1String("bots")) || (!withVetra && id == QLatin1String("vetra")))
                continue;
            out.append(id);
        }
        return out;
    }
};

// Every built-in spec against the fixed table of the tiles: order, id, label, title, width,
// tone and whether it is a tab.
TEST(TileCatalog, BuiltInSpecsAreTheFixedTable) {
    const TileSpec expected[] = {
        {"summary", "Summary", "Summary", 368, "tone-lilac", 2, true},
        {"sites", "Sites", "", 148, "tone-mist", 5, true},
        {"today", "Today", "Today", 320, "tone-mint", 10, true},
        {"time", "Time", "Time", 384, "tone-violet", 20, true},
        {"music", "Music", "", 360, "tone-mauve", 30, true},
        {"play", "Play", "Play", 372, "tone-blossom", 40, true},
        {"weather", "Weather", "Weather", 300, "tone-butter", 50, true},
        {"reminders", "Reminders", "Reminders", 296, "tone-sky", 60, true},
        {"shelf", "Shelf", "Shelf", 300, "tone-sand", 70, true},
        {"wellbeing", "Wellbeing", "Wellbeing", 320, "tone-mist", 80, true},
        {"github", "GitHub", "GitHub", 360, "tone-mint", 85, true},
        {"claude-usage", "Usage", "Usage", 336, "tone-sky", 87, true},
        {"notes", "Notes", "Notes", 296, "tone-butter", 90, true},
        {"clocks", "Clocks", "World clocks", 304, "tone-mist", 100, true},
        {"clipboard", "Clipboard", "Clipboard", 300, "tone-lilac", 110, true},
        {"mail", "Mail", "Mail", 330, "tone-apricot", 130, true},
        {"applemail", "Local mail", "Local mail", 304, "tone-sky", 140, true},
        {"bots", "Bots", "Bots", 288, "tone-lilac", 150, true},
        {"downloads", "Downloads", "Downloads", 300, "tone-mint", 160, true},
        {"home", "Home", "Home", 392, "tone-mist", 170, true},
        {"mac", "System", "System", 288, "tone-sky", 180, true},
        {"vetra", "Pindle", "", 200, "surface", 190, false},
        {"settings", "Setup", "Setup", 304, "tone-lilac", 200, true},
    };
    const QList<TileSpec>& specs = TileCatalog::builtInSpecs();
    ASSERT_EQ(specs.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < specs.size(); ++i) {
        EXPECT_EQ(specs[i], expected[i]) << expected[i].id.toStdString();
        EXPECT_EQ(TileCatalog::builtInSpec(expected[i].id), expected[i]) << expected[i].id.toStdString();
    }
    EXPECT_EQ(TileCatalog::builtInSpec(QStringLiteral("nothing")), std::nullopt);
}

// The catalog registers exactly what the makers it is handed make: a maker left empty, or one
// that makes nothing, leaves its tiles out, and the family makers are asked over the context
// the catalog is given.
TEST(TileCatalog, RegistersWhatItsMakersMake) {
    const auto tile = [](const char* id) -> std::shared_ptr<Tile> {
        return std::make_shared<FakeTile>(*TileCatalog::builtInSpec(QString::fromLatin1(id)));
    };
    const auto one = [&](const char* id) -> TileMakers::One { return [=] { return tile(id); }; };
    TileContext ctx{true};
    QList<TileContext*> askedOver;
    const auto some = [&](std::initializer_list<const char*> list) -> TileMakers::Some {
        const QList<const char*> ids(list);
        return [=, &askedOver](TileContext& over) {
            askedOver << &over;
            TileList made;
            for (const char* id : ids) made << tile(id);
            return made;
        };
    };
    TileMakers every;
    every.today = one("today");
    every.reminders = one("reminders");
    every.time = one("time");
    every.clocks = one("clocks");
    every.notes = one("notes");
    every.mail = one("mail");
    every.localMail = one("applemail");
    every.vetra = one("vetra");
    every.music = one("music");
    every.home = one("home");
    every.play = one("play");
    every.shelf = some({"shelf", "clipboard", "sites"});
    every.status = some({"mac", "downloads", "wellbeing"});
    every.weather = one("weather");
    every.gitHub = one("github");
    every.claudeUsage = one("claude-usage");
    every.summary = one("summary");
    every.bots = one("bots");
    QStringList everyId;
    for (const TileSpec& s : TileCatalog::builtInSpecs())
        if (s.id != QLatin1String("settings")) everyId << s.id;

    TileMakers some_ = every;
    some_.weather = nullptr;
    some_.status = nullptr;
    some_.gitHub = [] { return std::shared_ptr<Tile>(); };
    QStringList someIds = everyId;
    for (const char* gone : {"weather", "mac", "downloads", "wellbeing", "github"}) someIds.removeAll(QLatin1String(gone));

    struct Case {
        const char* name;
        TileMakers makers;
        QStringList ids;
        int familiesAsked;
    } cases[] = {
        {"every maker", every, everyId, 2},
        {"some empty, one making nothing", some_, someIds, 1},
        {"none", TileMakers{}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        askedOver.clear();
        TileRegistry registry(ctx, TileLayout{});
        TileCatalog::registerAll(registry, ctx, c.makers);
        QStringList registered;
        for (const Tile* t : registry.all()) registered << t->spec().id;
        EXPECT_EQ(registered, c.ids);
        EXPECT_EQ(std::vector<TileContext*>(askedOver.begin(), askedOver.end()),
                  std::vector<TileContext*>(size_t(c.familiesAsked), &ctx));
    }
}

TEST_F(RegistryFixture, OrdersTheTableAndListsTabs) {
    build();
    EXPECT_EQ(ids(registry->tiles()), catalogIds(true, true));
    EXPECT_EQ(ids(registry->tabs()), catalogIds(true, false));
    ctx.setShowBots(false);
    EXPECT_EQ(ids(registry->tiles()), catalogIds(false, true));
    EXPECT_EQ(ids(registry->tabs()), catalogIds(false, false));
    EXPECT_NE(registry->tile(QStringLiteral("vetra")), nullptr);
}

TEST_F(RegistryFixture, SecondTileWithAnIdIsDropped) {
    build();
    const auto before = registry->all();
    registry->registerTile(std::make_shared<FakeTile>(TileSpec{QStringLiteral("today"), {}, {}, 1, {}, 0, true}));
    EXPECT_EQ(registry->all(), before);
}

TEST_F(RegistryFixture, HiddenActiveTabMovesToTheFirstVisibleTabDuringRegistration) {
    build(TileLayout{{}, {QStringLiteral("today")}});
    EXPECT_EQ(ctx.activeTab(), "reminders");
    EXPECT_EQ(registry->tile(QStringLiteral("today")), nullptr);
    EXPECT_EQ(byId["reminders"]->selectedCalls, 1);
}

// A build without the day service has no "today" tile, the context's first active tab: the
// first tab that is registered is selected instead, so the strip always has a chip on.
TEST_F(RegistryFixture, AnActiveTabThatDoesNotExistFallsBackToTheFirstTab) {
    registry = std::make_unique<TileRegistry>(ctx, TileLayout{});
    ASSERT_EQ(ctx.activeTab(), "today");
    for (const char* id : {"vetra", "claude-usage", "settings"}) {
        auto t = std::make_shared<FakeTile>(*TileCatalog::builtInSpec(QString::fromLatin1(id)));
        byId[t->spec().id] = t;
        registry->registerTile(t);
    }
    EXPECT_EQ(ctx.activeTab(), "claude-usage") << "the first tab, never the mascot's own tile";
    EXPECT_EQ(byId["claude-usage"]->selectedCalls, 1);
}

TEST_F(RegistryFixture, RearrangeTellsOnlyTilesThatCameOrWentWhileOpen) {
    build();
    registry->setLayout(TileLayout{{}, {QStringLiteral("mail")}});
    registry->rearrange(); // closed: nobody is told
    EXPECT_EQ(byId["mail"]->closed, 0);
    ctx.setPanelOpen(true);
    const int weatherOpened = byId["weather"]->opened;
    registry->setLayout(TileLayout{{}, {QStringLiteral("weather")}});
    registry->rearrange();
    EXPECT_EQ(byId["mail"]->opened, 1); // hidden when the panel opened, told when it came back
    EXPECT_EQ(byId["weather"]->closed, 1);
    EXPECT_EQ(byId["weather"]->opened, weatherOpened);
    EXPECT_EQ(byId["today"]->opened, 1);
    EXPECT_EQ(byId["today"]->closed, 0);
}

struct ModelFixture : RegistryFixture {
    RailHooks rail;
    std::unique_ptr<PanelModel> model;
    QStringList revealed;
    int collapses = 0;
    void SetUp() override {
        build();
        model = std::make_unique<PanelModel>(ctx, *registry, rail);
        rail.revealChip = [this](const QString& id) { revealed << "chip:" + id; };
        rail.revealTile = [this](const QString& id) { revealed << "tile:" + id; };
        QObject::connect(model.get(), &PanelModel::collapseAsked, [this] { ++collapses; });
        ctx.setPanelOpen(true);
    }
    void openSession(const QString& id) {
        const auto from = model->place();
        model->request(PanelEntry::pet, std::nullopt, id);
        model->jump(from, PanelPlace::session(id));
    }
};

TEST_F(ModelFixture, FreshModelDefaults) {
    PanelModel fresh(ctx, *registry, rail);
    EXPECT_EQ(fresh.cutoutWidth(), 200);
    EXPECT_EQ(fresh.wingWidth(), 60);
    EXPECT_EQ(fresh.barHeight(), 38);
    EXPECT_EQ(fresh.panelWidth(), 880);
    EXPECT_FALSE(fresh.pinned());
    EXPECT_FALSE(fresh.selected());
    EXPECT_TRUE(fresh.origins().stack.isEmpty());
}

TEST_F(ModelFixture, TogglePinShowsItsToast) {
    model->togglePin();
    EXPECT_TRUE(model->pinned());
    EXPECT_EQ(ctx.toastText(), QStringLiteral("Staying open"));
    model->togglePin();
    EXPECT_FALSE(model->pinned());
    EXPECT_EQ(ctx.toastText(), QStringLiteral("Closes when you leave"));
}

TEST_F(ModelFixture, PetHandsTheFocusOverOnce) {
    model->request(PanelEntry::pet, std::nullopt, QStringLiteral("a"));
    EXPECT_EQ(ctx.screen().screen, PanelScreen::agents);
    EXPECT_EQ(model->selected(), QStringLiteral("a"));
    model->request(PanelEntry::pet, std::nullopt, QStringLiteral("b"));
    EXPECT_EQ(model->selected(), QStringLiteral("b"));
    EXPECT_FALSE(ctx.screen().focus);
    model->request(PanelEntry::toggle, PanelScreen::workspace);
    EXPECT_EQ(ctx.screen().screen, PanelScreen::workspace);
    EXPECT_FALSE(model->selected());
}

TEST_F(ModelFixture, BackButtonReturnsToTheTabWithoutEmptyingTheStackOnTheWay) {
    ctx.setActiveTab(QStringLiteral("mail"));
    openSession(QStringLiteral("a"));
    auto button = model->backButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->place, PanelPlace::tab(QStringLiteral("mail")));
    EXPECT_EQ(button->label, "Mail");
    ctx.setActiveTab(QStringLiteral("today"));
    EXPECT_TRUE(model->back(true));
    EXPECT_EQ(ctx.screen().screen, PanelScreen::workspace);
    EXPECT_EQ(ctx.activeTab(), "mail");
    EXPECT_EQ(revealed, (QStringList{"chip:mail", "tile:mail"}));
    EXPECT_FALSE(model->selected());
    EXPECT_FALSE(model->back(true)); // the stack was used up, not emptied early
}

TEST_F(ModelFixture, BackLabelIsTheTabsChipLabelNotItsTitle) {
    // "clocks" is titled "World clocks" on its card; the back button names it as its chip does.
    ctx.setActiveTab(QStringLiteral("clocks"));
    openSession(QStringLiteral("a"));
    auto button = model->backButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->label, "Clocks");
}

TEST_F(ModelFixture, EscapeFromANotificationCollapsesAndClosingForgetsTheStack) {
    ctx.setPanelOpen(false);
    EXPECT_EQ(model->place(), PanelPlace::pill());
    openSession(QStringLiteral("a"));
    ctx.setPanelOpen(true);
    EXPECT_TRUE(model->back(false));
    EXPECT_EQ(collapses, 1);

    openSession(QStringLiteral("b"));
    model->jump(PanelPlace::tab(QStringLiteral("x")), PanelPlace::bots());
    ASSERT_FALSE(model->origins().stack.isEmpty());
    ctx.setPanelOpen(false);
    EXPECT_TRUE(model->origins().stack.isEmpty());
    ctx.setPanelOpen(true);
    model->setSelected(std::nullopt);
    EXPECT_FALSE(model->backButton());
}

TEST_F(ModelFixture, ASwipeBackLeavesAnOpenSessionOnlyOnTheAgentsScreen) {
    const struct {
        const char* name;
        bool session;        // a session opened from the mail tab
        bool thenWorkspace;  // then the workspace screen brought forward
        bool unselect;       // then the selection cleared
        bool went;
    } cases[] = {
        {"open session on the agents screen", true, false, false, true},
        {"nothing selected", false, false, false, false},
        {"selection cleared on the agents screen", true, false, true, false},
        {"workspace showing", true, true, false, false},
    };
    for (const auto& c : cases) {
        model->request(PanelEntry::toggle, PanelScreen::workspace);
        ctx.setActiveTab(QStringLiteral("mail"));
        if (c.session) openSession(QStringLiteral("a"));
        if (c.thenWorkspace) ctx.setScreen({PanelScreen::workspace, std::nullopt});
        if (c.unselect) model->setSelected(std::nullopt);
        const auto screen = ctx.screen().screen;
        EXPECT_EQ(model->swipeBack(), c.went) << c.name;
        if (c.went) {
            EXPECT_EQ(ctx.screen().screen, PanelScreen::workspace) << c.name;
            EXPECT_EQ(ctx.activeTab(), "mail") << c.name;
            EXPECT_FALSE(model->selected()) << c.name;
        } else {
            EXPECT_EQ(ctx.screen().screen, screen) << c.name << ": nothing moved";
        }
    }
}

TEST_F(ModelFixture, WhichRequestsEmptyTheStack) {
    const struct {
        PanelEntry entry;
        bool empties;
    } cases[] = {{PanelEntry::tray, false}, {PanelEntry::pet, false}, {PanelEntry::card, false},
                 {PanelEntry::tab, true},   {PanelEntry::key, true},  {PanelEntry::bots, true}};
    for (const auto& c : cases) {
        model->jump(PanelPlace::tab(QStringLiteral("x")), PanelPlace::bots());
        model->request(c.entry, std::nullopt, QStringLiteral("s"));
        EXPECT_EQ(model->origins().stack.isEmpty(), c.empties) << int(c.entry);
        model->jump(PanelPlace::pill(), PanelPlace::tab(QStringLiteral("y")));
    }
}

TEST_F(ModelFixture, RailRequestGoesToTheWorkspaceAndSelectTabSkipsHiddenTiles) {
    model->request(PanelEntry::tray);
    ASSERT_TRUE(rail.requestWorkspace);
    rail.requestWorkspace();
    EXPECT_EQ(ctx.screen().screen, PanelScreen::workspace);
    model->request(PanelEntry::tray);
    ctx.selectTab(QStringLiteral("nope"), false, true, true);
    EXPECT_EQ(ctx.screen().screen, PanelScreen::agents);
    EXPECT_TRUE(revealed.isEmpty());
}

// A model that goes takes its answer to the tab selection with it, and leaves alone the answer
// of a model installed after it.
TEST_F(ModelFixture, AModelThatGoesTakesOnlyItsOwnTabAnswerOut) {
    RailHooks secondRail;
    QStringList secondRevealed;
    secondRail.revealTile = [&](const QString& id) { secondRevealed << id; };
    auto second = std::make_unique<PanelModel>(ctx, *registry, secondRail);
    model.reset();
    ASSERT_NE(ctx.tabs(), nullptr) << "the second model's answer survives the first one's going";
    ctx.selectTab(QStringLiteral("today"), true, true, false);
    EXPECT_EQ(ctx.activeTab(), QStringLiteral("today"));
    EXPECT_EQ(secondRevealed, QStringList{"today"}) << "and it is the second model's";
    EXPECT_TRUE(revealed.isEmpty());
    second.reset();
    EXPECT_EQ(ctx.tabs(), nullptr) << "the last model took its own answer with it";
}

} // namespace
