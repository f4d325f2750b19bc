#include "VetraNative/Notch/PillPreviewPlayer.h"

#include <gtest/gtest.h>

using namespace vetra;
using PillPreview::Setting;

namespace {

class FakeNotch : public PillPreviewHost {
public:
    bool hasIsland() const override { return island; }
    IslandMode mode() const override { return m; }
    void setOffDesktop(bool off) override { log << QStringLiteral("offDesktop %1").arg(off); }
    void expand() override {
        m = IslandMode::expanded;
        log << "expand";
    }
    void collapse() override {
        m = IslandMode::collapsed;
        log << "collapse";
    }
    void rest() override {
        m = IslandMode::collapsed;
        log << "rest";
    }
    bool realPeekShowing() const override { return realPeek; }
    void setDemo(const std::optional<PillPreview::Demo>& d) override { demo = d; }
    bool awayArmed() const override { return false; }
    bool awayTucked() const override { return false; }
    void setIslandAway(bool, bool t) override { tucked = t; }
    void showSamplePeek() override {
        m = IslandMode::peek;
        log << "samplePeek";
    }

    bool island = true;
    IslandMode m = IslandMode::collapsed;
    bool realPeek = false;
    bool tucked = false;
    std::optional<PillPreview::Demo> demo;
    QStringList log;
};

class PillPreviewPlayerTest : public ::testing::Test {
protected:
    // Moves the clock to the pending step and runs it.
    void step() {
        ASSERT_TRUE(player.pendingMs().has_value());
        now += *player.pendingMs();
        player.stepPreview();
    }
    FakeNotch notch;
    double now = 5'000'000;
    PillPreviewPlayer player{notch, [this] { return now; }};
};

} // namespace

TEST_F(PillPreviewPlayerTest, NothingWithoutTheNotchWindow) {
    notch.island = false;
    player.preview(Setting::width);
    EXPECT_FALSE(player.run().has_value());
    EXPECT_TRUE(notch.log.isEmpty());
}

TEST_F(PillPreviewPlayerTest, WidthScriptStepsAndEnds) {
    player.preview(Setting::width);
    EXPECT_EQ(notch.log.first(), "offDesktop 0");
    EXPECT_TRUE(notch.demo->music);
    EXPECT_EQ(notch.demo->agents, 0);
    EXPECT_EQ(player.pendingMs(), 700);
    step();
    EXPECT_EQ(notch.demo->agents, 1);
    EXPECT_EQ(player.pendingMs(), 1800);
    step();
    step();
    EXPECT_EQ(notch.demo, PillPreview::Demo::empty());
    step();
    EXPECT_FALSE(notch.demo.has_value()); // the real contents again
    EXPECT_FALSE(player.run().has_value());
    EXPECT_FALSE(player.pendingMs().has_value());
}

TEST_F(PillPreviewPlayerTest, OpenPanelIsCollapsedAndReopened) {
    notch.m = IslandMode::expanded;
    player.preview(Setting::placement);
    EXPECT_TRUE(player.previewReopen());
    EXPECT_EQ(notch.m, IslandMode::collapsed);
    step();
    EXPECT_EQ(notch.m, IslandMode::expanded);
    EXPECT_FALSE(player.previewReopen());
}

TEST_F(PillPreviewPlayerTest, MotionScriptOpensPeeksAndReturns) {
    player.preview(Setting::motion);
    EXPECT_EQ(notch.m, IslandMode::expanded);
    step(); // 1300: empty, the panel the preview opened closes
    EXPECT_EQ(notch.m, IslandMode::collapsed);
    step(); // 1900: the sample peek
    EXPECT_EQ(notch.m, IslandMode::peek);
    EXPECT_TRUE(player.previewPeek());
    step(); // 3200: back to rest
    EXPECT_EQ(notch.m, IslandMode::collapsed);
    step();
    EXPECT_EQ(notch.log, (QStringList{"offDesktop 0", "expand", "collapse", "samplePeek", "rest"}));
}

TEST_F(PillPreviewPlayerTest, HeadphonesPeekEndsUnlessARealPeekTookOver) {
    player.preview(Setting::headphones);
    EXPECT_EQ(notch.m, IslandMode::peek);
    notch.realPeek = true;
    step();
    EXPECT_EQ(notch.m, IslandMode::peek); // the real peek keeps the island
    EXPECT_FALSE(player.previewPeek());
}

TEST_F(PillPreviewPlayerTest, HidingScriptTucksEvenWithoutAReason) {
    player.preview(Setting::hideFullscreen);
    EXPECT_FALSE(notch.tucked);
    step();
    EXPECT_TRUE(notch.tucked);
    step();
    EXPECT_FALSE(notch.tucked);
    // A new preview replaces the one playing.
    player.preview(Setting::callPill);
    EXPECT_TRUE(notch.demo->call);
    EXPECT_EQ(player.pendingMs(), 2800);
}

TEST_F(PillPreviewPlayerTest, PanelOpenedByAPreviewIsNotReopenedByTheNext) {
    // Stepping through the motion choices starts a new motion preview while the last one
    // still holds the panel open; that panel is the preview's, not the user's.
    player.preview(Setting::motion);
    ASSERT_EQ(notch.m, IslandMode::expanded);
    player.preview(Setting::motion);
    EXPECT_FALSE(player.previewReopen());
    EXPECT_EQ(notch.m, IslandMode::expanded); // the new script opens it again itself
    EXPECT_TRUE(player.previewOpened());
    while (player.pendingMs())
        step();
    EXPECT_EQ(notch.m, IslandMode::collapsed);
    EXPECT_FALSE(player.previewOpened());
    EXPECT_FALSE(player.previewReopen());
}
