#include "VetraNative/Shell/ShellActions.h"

#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Panel/TileContext.h"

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
        ShellActions::openSetupWindow = nullptr;
        ShellActions::tileLookup = nullptr;
        ShellActions::revealTile = nullptr;
        ShellActions::expandNotch = nullptr;
        TileContext::shared().setActiveTab(QStringLiteral("today"));
    }
};

} // namespace

TEST(ShellActions, OpensTheSetupWindowWhenThereIsOne) {
    HookReset reset;
    QStringList focuses;
    ShellActions::openSetupWindow = [&](const QString& f) { focuses << f; };
    ShellActions::openSetup(QString());
    ShellActions::openSetup(QStringLiteral("shortcuts"));
    EXPECT_EQ(focuses, (QStringList{QString(), QStringLiteral("shortcuts")}));
}

TEST(ShellActions, FallsBackToTheSettingsTileOnce) {
    HookReset reset;
    SettingsTile tile;
    int expands = 0;
    QStringList revealed;
    ShellActions::expandNotch = [&] { ++expands; };
    ShellActions::revealTile = [&](const QString& id) { revealed << id; };

    // No settings tile registered: the panel opens and nothing else happens.
    ShellActions::openSetup(QStringLiteral("ignored"));
    EXPECT_EQ(expands, 1);
    EXPECT_TRUE(revealed.isEmpty());

    ShellActions::tileLookup = [&](const QString& id) -> Tile* {
        return id == QLatin1String("settings") ? &tile : nullptr;
    };
    ShellActions::openSetup(QStringLiteral("ignored"));
    ShellActions::openSetup(QStringLiteral("ignored"));
    EXPECT_EQ(TileContext::shared().activeTab(), QStringLiteral("settings"));
    EXPECT_EQ(tile.selections, 1);
    EXPECT_EQ(revealed, (QStringList{"settings", "settings"}));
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
