// When the wing mascot wears its headphones and when it dances to the music.
#include "IslandFixture.h"

#include "VetraNative/Mascot/DanceRig.h"
#include "VetraNative/Notch/WingMascot.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

using namespace vetra;

namespace {

class IslandDanceTest : public IslandFixture {
protected:
    void SetUp() override {
        IslandFixture::SetUp();
        look = ThemeController::shared().mascot();
        skin = Theme::skin();
    }
    void TearDown() override {
        ThemeController::shared().chooseMascot(look);
        Theme::setSkin(skin);
        IslandFixture::TearDown();
    }
    MascotMode look = MascotMode::vetra;
    Skin skin = Skin::og;
};

TEST_F(IslandDanceTest, TheFaceWearsPhonesWithMusicAndDancesOnlyWhereTheBarsRunBesideIt) {
    struct Case {
        const char* name;
        MascotMode mascot = MascotMode::vetra;
        Skin skin = Skin::og;
        bool music = true;
        PillWidth width = PillWidth::wide;
        PillPlacement placement = PillPlacement::standard();
        IslandMode mode = IslandMode::collapsed;
        bool tucked = false;
        bool dances = true;
        bool wearing;
        bool dancing;
    };
    const Case cases[] = {
        {.name = "music in a wide pill", .wearing = true, .dancing = true},
        {.name = "no music", .music = false, .wearing = false, .dancing = false},
        {.name = "professional look", .mascot = MascotMode::professional, .wearing = false, .dancing = false},
        {.name = "the crown stands in", .skin = Skin::apple, .wearing = false, .dancing = false},
        {.name = "dances turned off", .dances = false, .wearing = true, .dancing = false},
        {.name = "peeking", .mode = IslandMode::peek, .wearing = true, .dancing = false},
        {.name = "open panel parks the bars", .mode = IslandMode::expanded, .wearing = true, .dancing = false},
        {.name = "tucked away parks the bars", .tucked = true, .wearing = true, .dancing = false},
        {.name = "compact fit showing the face", .width = PillWidth::compact, .wearing = true, .dancing = true},
        {.name = "compact fit giving the face's wing to the bars",
         .width = PillWidth::compact,
         .placement = {PillPlacement::Side::right, PillPlacement::Side::left, true},
         .wearing = true,
         .dancing = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThemeController::shared().chooseMascot(c.mascot);
        Theme::setSkin(c.skin);
        view = std::make_unique<IslandView>(metrics);
        view->setDances(c.dances);
        view->setMascot(std::make_shared<WingMascot>());
        view->setWidth(c.width);
        view->setPlacement(c.placement);
        view->setMusic(c.music, QImage());
        if (c.tucked) view->setTucked(true, false);
        if (c.mode != IslandMode::collapsed) view->to(c.mode, true);
        const std::shared_ptr<DanceRig>& rig = view->rig();
        ASSERT_NE(rig, nullptr);
        if (c.width != PillWidth::wide) {
            EXPECT_EQ(view->fit().vetra, c.dancing) << "the fit places the face as the case assumes";
        }
        EXPECT_EQ(rig->wearing(), c.wearing);
        EXPECT_EQ(rig->dancing(), c.dancing);
    }
}

TEST_F(IslandDanceTest, TheDanceFollowsTheSettingAndTheMusicAsTheyChange) {
    ThemeController::shared().chooseMascot(MascotMode::vetra);
    view->setMascot(std::make_shared<WingMascot>());
    const std::shared_ptr<DanceRig>& rig = view->rig();
    ASSERT_NE(rig, nullptr);
    view->setMusic(true, QImage());
    EXPECT_TRUE(rig->dancing());
    view->setDances(false);
    EXPECT_FALSE(rig->dancing());
    EXPECT_TRUE(rig->wearing());
    view->setDances(true);
    EXPECT_TRUE(rig->dancing());
    view->setMusic(false, QImage());
    EXPECT_FALSE(rig->dancing());
    EXPECT_FALSE(rig->wearing()) << "the phones come off with the music";
}

} // namespace
