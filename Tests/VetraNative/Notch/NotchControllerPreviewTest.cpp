// A setting's preview played by the notch controller on its island: the notch comes onto
// this desktop, an open panel folds away and comes back, the samples show and go.
#include "ControllerRig.h"

#include "VetraNative/Notch/PillPreviewPlayer.h"
#include "VetraNative/Platform/WindowServer.h"

#include <gtest/gtest.h>

using namespace vetra;
using PillPreview::Demo;
using PillPreview::Setting;

namespace {

using PreviewRig = test::ControllerRig;

// Moves the rig's clock to the preview's next step and plays it; false when none is pending.
bool playNextStep(PreviewRig& r) {
    PillPreviewPlayer* player = r.c->previewPlayer();
    if (!player || !player->pendingMs()) return false;
    r.timers->now += *player->pendingMs() / 1000.0;
    player->stepPreview();
    return true;
}

void playToTheEnd(PreviewRig& r) {
    for (int i = 0; i < 10 && playNextStep(r); ++i) {
    }
}

// The notch's display shows desktops "one" and "two", the user chose only "one", and the
// current desktop is "two".
void standOnAnUnchosenDesktop(PreviewRig& r) {
    r.choice = {DesktopChoice::Mode::only, {{WindowServer::displayId(), "one", 0}}};
    r.displays = Desktops::parse(WindowServer::spaces(2, {"one", "two"}, 1));
    r.c->desktopsChanged();
}

Demo musicAnd(int agents) {
    Demo d;
    d.music = true;
    d.agents = agents;
    return d;
}

} // namespace

TEST(NotchControllerPreview, NothingPlaysWithoutAnIsland) {
    PreviewRig r;
    r.c->setIsland(nullptr);
    r.c->preview(Setting::width);
    EXPECT_EQ(r.c->previewPlayer(), nullptr);
    EXPECT_FALSE(r.island.demo.has_value());
}

TEST(NotchControllerPreview, TheNotchComesOntoThisDesktopForThePreviewAndLeavesAfterIt) {
    PreviewRig r;
    QList<bool> shown;
    QObject::connect(r.c.get(), &NotchController::desktopShown, [&shown](bool s) { shown << s; });
    standOnAnUnchosenDesktop(r);
    ASSERT_TRUE(r.c->offDesktop());

    r.c->preview(Setting::width);
    EXPECT_FALSE(r.c->offDesktop());
    EXPECT_EQ(r.island.demo, musicAnd(0));
    ASSERT_TRUE(playNextStep(r));
    EXPECT_EQ(r.island.demo, musicAnd(1)) << "a second live thing bubbles in at 0.7 s";
    playToTheEnd(r);
    EXPECT_FALSE(r.island.demo.has_value()) << "the real contents again";
    EXPECT_TRUE(r.c->offDesktop()) << "the desktop the user left out hides the notch again";
    EXPECT_EQ(shown, (QList<bool>{false, true, false}));
}

TEST(NotchControllerPreview, AnOpenPanelFoldsAwayForThePreviewAndOpensAgainAfterIt) {
    struct Case {
        const char* name;
        Setting setting;
        QList<IslandMode> modes; // at each step of the script
    };
    const Case cases[] = {
        {"a contents preview", Setting::bubble, {IslandMode::collapsed, IslandMode::collapsed, IslandMode::collapsed}},
        // The script opens the panel at its start; the user's panel then stays open through the
        // script's closing, as it will be open at the end.
        {"a preview that opens the panel itself", Setting::motion,
         {IslandMode::expanded, IslandMode::expanded, IslandMode::expanded}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PreviewRig r;
        r.c->expand();
        ASSERT_EQ(r.mode(), IslandMode::expanded);
        r.c->preview(k.setting);
        QList<IslandMode> modes{r.mode()};
        while (modes.size() < k.modes.size() && playNextStep(r)) modes << r.mode();
        EXPECT_EQ(modes, k.modes);
        EXPECT_TRUE(r.island.demo.has_value());
        playToTheEnd(r);
        EXPECT_FALSE(r.island.demo.has_value());
        EXPECT_EQ(r.mode(), IslandMode::expanded);
        EXPECT_TRUE(r.c->escapeHeld()) << "the panel is open as the controller opens it";
    }
}

TEST(NotchControllerPreview, TheMotionPreviewOpensAndClosesThePanelAndPeeksWithTheSampleHeadphones) {
    PreviewRig r;
    r.c->preview(Setting::motion);
    EXPECT_EQ(r.mode(), IslandMode::expanded);
    ASSERT_TRUE(playNextStep(r)); // 1.3 s: the panel closes
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    EXPECT_FALSE(r.c->escapeHeld());
    ASSERT_TRUE(playNextStep(r)); // 1.9 s: the sample peek
    EXPECT_EQ(r.mode(), IslandMode::peek);
    ASSERT_FALSE(r.island.peeks.isEmpty());
    const IslandView::PeekLine& line = r.island.peeks.last();
    EXPECT_EQ(line.title, "AirPods Pro");
    EXPECT_EQ(line.sub, "Connected \u00b7 L 90% \u00b7 R 85% \u00b7 Case 40%");
    EXPECT_EQ(line.lines, 1);
    EXPECT_EQ(line.color, "#8CCBFF");
    EXPECT_FALSE(line.ask);
    EXPECT_EQ(line.symbol, std::optional<QString>("airpodspro"));
    EXPECT_FALSE(r.c->peekingId().has_value()) << "a sample, not a real peek";
    playToTheEnd(r);
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    EXPECT_FALSE(r.island.demo.has_value());
}

TEST(NotchControllerPreview, TheHidingPreviewTucksThePillWhileNothingIsFullScreen) {
    PreviewRig r;
    r.c->preview(Setting::hideFullscreen);
    EXPECT_FALSE(r.island.tucked);
    ASSERT_TRUE(playNextStep(r)); // 0.5 s
    EXPECT_TRUE(r.island.tucked);
    EXPECT_FALSE(r.island.armed) << "no real reason holds";
    ASSERT_TRUE(playNextStep(r)); // 1.8 s
    EXPECT_FALSE(r.island.tucked);
    playToTheEnd(r);
    EXPECT_FALSE(r.island.tucked);

    // Over a real full-screen window the pill stays tucked after the preview.
    r.c->setFullscreen(true);
    ASSERT_TRUE(r.island.tucked);
    r.c->preview(Setting::hideFullscreen);
    playToTheEnd(r);
    EXPECT_TRUE(r.island.tucked);
    EXPECT_TRUE(r.island.armed);
}
