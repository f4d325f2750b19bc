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


} // namespace

TEST(ShellActions, OpensTheSetupWindowWhenThereIsOne) {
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
// model, registry and rail: what a run answers the shell's ask for a tile with.
TEST(ShellActions, FallsBackToTheSettingsTileOnce) {
    TileContext ctx;
    TileRegistry tiles(ctx, TileLayout{});
    RailHooks rail;
    PanelModel panel(ctx, tiles, rail);
    int expands = 0;
    int workspaces = 0;
    QStringList revealed;
    QObject run;
    QObject::connect(&ShellRequests::shared(), &ShellRequests::tileWanted, &run, [&](const QString& id) {
        ++expands;
        ShellActions::selectTile(ctx, id);
    });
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

// The tour and the previews reach the notch that answers while it is there, and nothing
// after it has gone.
TEST(ShellActions, TheTourAndThePreviewsReachOnlyANotchThatIsThere) {
    ShellActions::replayTour();
    ShellActions::preview(PillPreview::Setting::clock);
    int tours = 0;
    QList<PillPreview::Setting> previews;
    {
        QObject notch;
        QObject::connect(&ShellRequests::shared(), &ShellRequests::tourWanted, &notch, [&] { ++tours; });
        QObject::connect(&ShellRequests::shared(), &ShellRequests::previewWanted, &notch,
                         [&](PillPreview::Setting s) { previews << s; });
        ShellActions::replayTour();
        ShellActions::preview(PillPreview::Setting::theme);
    }
    ShellActions::replayTour();
    ShellActions::preview(PillPreview::Setting::mono);
    EXPECT_EQ(tours, 1);
    EXPECT_EQ(previews, QList<PillPreview::Setting>{PillPreview::Setting::theme});
}
