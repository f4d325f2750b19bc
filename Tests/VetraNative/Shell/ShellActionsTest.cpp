#include "VetraNative/Shell/ShellActions.h"

#include "Support/TempDir.h"
#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/RailHooks.h"
#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Panel/Kit/Input.h"
#include "VetraNative/Panel/Kit/SetupKit.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupNotchPage.h"
#include "VetraNative/Setup/SetupPanelTile.h"
#include "VetraNative/Theme/Theme.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <memory>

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
    ShellRequests shell;
    QStringList focuses;
    {
        QObject window;
        QObject::connect(&shell, &ShellRequests::setupWanted, &window, [&](const QString& f) { focuses << f; });
        ShellActions::openSetup(&shell, QString());
        ShellActions::openSetup(&shell, QStringLiteral("shortcuts"));
    }
    EXPECT_EQ(focuses, (QStringList{QString(), QStringLiteral("shortcuts")}));
    // The answer went with the object it was connected for.
    EXPECT_FALSE(shell.answered());
    EXPECT_FALSE(shell.askSetup(QStringLiteral("shortcuts")));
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
    ShellRequests shell;
    QObject run;
    QObject::connect(&shell, &ShellRequests::tileWanted, &run, [&](const QString& id) {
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
    ShellActions::openSetup(&shell, QStringLiteral("ignored"));
    EXPECT_EQ(expands, 1);
    EXPECT_EQ(workspaces, 0);
    EXPECT_TRUE(revealed.isEmpty());

    auto tile = std::make_shared<SettingsTile>();
    tiles.registerTile(tile);
    ShellActions::openSetup(&shell, QStringLiteral("ignored"));
    ShellActions::openSetup(&shell, QStringLiteral("ignored"));
    EXPECT_EQ(expands, 3);
    EXPECT_EQ(workspaces, 2);
    EXPECT_EQ(ctx.activeTab(), QStringLiteral("settings"));
    EXPECT_EQ(tile->selections, 1);
    EXPECT_EQ(revealed, (QStringList{"chip settings", "tile settings", "chip settings", "tile settings"}));
}

// The tour and the previews reach the notch that answers while it is there, and nothing
// after it has gone.
TEST(ShellActions, TheTourAndThePreviewsReachOnlyANotchThatIsThere) {
    ShellRequests shell;
    ShellActions::replayTour(&shell);
    ShellActions::preview(&shell, PillPreview::Setting::clock);
    int tours = 0;
    QList<PillPreview::Setting> previews;
    {
        QObject notch;
        QObject::connect(&shell, &ShellRequests::tourWanted, &notch, [&] { ++tours; });
        QObject::connect(&shell, &ShellRequests::previewWanted, &notch, [&](PillPreview::Setting s) { previews << s; });
        ShellActions::replayTour(&shell);
        ShellActions::preview(&shell, PillPreview::Setting::theme);
    }
    ShellActions::replayTour(&shell);
    ShellActions::preview(&shell, PillPreview::Setting::mono);
    EXPECT_EQ(tours, 1);
    EXPECT_EQ(previews, QList<PillPreview::Setting>{PillPreview::Setting::theme});
}

// Each ask reaches the requests object a view was built with and no other: the settings
// tile's "Open setup" through the panel's context, the notch page's "Preview" chip through
// the setup model. A view built with none asks nobody.
TEST(ShellActions, AViewAsksOnlyTheRequestsItWasBuiltWith) {
    Theme::registerFonts();
    struct Heard {
        QStringList setups;
        QList<PillPreview::Setting> previews;
    };
    ShellRequests a;
    ShellRequests b;
    Heard byA;
    Heard byB;
    for (auto [shell, heard] : {std::pair{&a, &byA}, std::pair{&b, &byB}}) {
        QObject::connect(shell, &ShellRequests::setupWanted, shell, [h = heard](const QString& f) { h->setups << f; });
        QObject::connect(shell, &ShellRequests::previewWanted, shell,
                         [h = heard](PillPreview::Setting s) { h->previews << s; });
    }
    test::TempDir dir;
    VetraStore store(dir.path());
    SetupPanelTile tile(&store);
    SetupModel setup;
    const auto askThroughBoth = [&] {
        TileContext ctx;
        ctx.shell = setup.shell;
        std::unique_ptr<QWidget> foot(tile.foot(ctx));
        auto* open = qobject_cast<QAbstractButton*>(foot.get());
        ASSERT_NE(open, nullptr);
        open->click();
        NotchPage page(setup);
        auto* chip = page.findChild<SetupChip*>(QStringLiteral("widthPreview"));
        ASSERT_NE(chip, nullptr);
        chip->resize(chip->sizeHint());
        input::click(chip);
    };

    setup.shell = &a;
    askThroughBoth();
    EXPECT_EQ(byA.setups, QStringList{QString()});
    EXPECT_EQ(byA.previews, QList<PillPreview::Setting>{PillPreview::Setting::bubble});
    EXPECT_TRUE(byB.setups.isEmpty());
    EXPECT_TRUE(byB.previews.isEmpty());

    setup.shell = nullptr;
    askThroughBoth();
    EXPECT_EQ(byA.setups.size(), 1);
    EXPECT_EQ(byA.previews.size(), 1);
    EXPECT_TRUE(byB.setups.isEmpty());
    EXPECT_TRUE(byB.previews.isEmpty());
}
