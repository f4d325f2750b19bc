#include "VetraNative/Shell/ShellActions.h"

#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/RailHooks.h"
#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

class SettingsTile : public Tile {
public:
    const TileSpec& spec() const override { return spec_; }
    QWidget* body(TileContext&) override { return nullptr; }
    void selected(TileContext&) override { ++selections; }
    int selections = 0;

private:
    TileSpec spec_{QStringLiteral("settings"), QStringLiteral("Settings"), {}, 300, {}, 0, true};
};

struct HookReset {
    ~HookReset() {
        ShellActions::expandNotch = nullptr;
        TileContext::shared().setActiveTab(QStringLiteral("today"));
    }
};

} // namespace

TEST(ShellActions, OpensTheSetupWindowWhenThereIsOne) {
    HookReset reset;
    QStringList focuses;
    {
        QObject window;
        QObject::connect(&ShellRequests::shared(), &ShellRequests::setupWanted, &window,
                         [&](const QString& f) { focuses << f; });
        ShellActions::openSetup(QString());
        ShellActions::openSetup(QStringLiteral("shortcuts"));
    }
    EXPECT_EQ(focuses, (QStringList{QString(), QStringLiteral("shortcuts")}));
    // The answer went with the object it was connected for.
    EXPECT_FALSE(ShellRequests::shared().answered());
}

// Without a Setup window the panel opens at its settings tile, through the panel's own
// model, registry and rail.
TEST(ShellActions, FallsBackToTheSettingsTileOnce) {
    HookReset reset;
    TileContext& ctx = TileContext::shared();
    TileRegistry tiles(ctx, TileLayout{});
    RailHooks rail;
    PanelModel panel(ctx, tiles, rail);
    int expands = 0;
    int workspaces = 0;
    QStringList revealed;
    ShellActions::expandNotch = [&] { ++expands; };
    rail.revealChip = [&](const QString& id) { revealed << "chip " + id; };
    rail.revealTile = [&](const QString& id) { revealed << "tile " + id; };
    // The model's own workspace request is kept, and counted.
    rail.requestWorkspace = [&, theModels = rail.requestWorkspace] {
        ++workspaces;
        if (theModels) theModels();
    };

    // No settings tile registered: the panel opens and nothing else happens.
    ShellActions::openSetup(QStringLiteral("ignored"));
    EXPECT_EQ(expands, 1);
    EXPECT_EQ(workspaces, 0);
    EXPECT_TRUE(revealed.isEmpty());

    auto tile = std::make_shared<SettingsTile>();
    tiles.registerTile(tile);
    ShellActions::openSetup(QStringLiteral("ignored"));
    ShellActions::openSetup(QStringLiteral("ignored"));
    EXPECT_EQ(expands, 3);
    EXPECT_EQ(workspaces, 2);
    EXPECT_EQ(ctx.activeTab(), QStringLiteral("settings"));
    EXPECT_EQ(tile->selections, 1);
    EXPECT_EQ(revealed, (QStringList{"chip settings", "tile settings", "chip settings", "tile settings"}));
}

TEST(ShellActions, ReplayTourWithoutANotchDoesNothing) {
    ShellActions::showTour = nullptr;
    ShellActions::replayTour();
    int tours = 0;
    ShellActions::showTour = [&] { ++tours; };
    ShellActions::replayTour();
    EXPECT_EQ(tours, 1);
    ShellActions::showTour = nullptr;
}
