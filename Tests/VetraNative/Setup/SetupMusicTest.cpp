// The notch page's "Show what's playing from" choice as the run's now-playing service hears it,
// through the setup model that holds that service.
#include "VetraNative/Setup/Services/SetupMusic.h"

#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupNotchPage.h"

#include <gtest/gtest.h>

using namespace vetra;

// A changed choice makes the run's service read its filter again, at once; once that service
// is gone the choice reaches nothing, and the card says the choice waits for the service.
TEST(SetupMusic, AChangedChoiceReachesTheRunsNowPlayingServiceWhileItIsThere) {
    MediaShow chosen;
    NowPlayingService::Deps deps;
    deps.now = [] { return 0.0; };
    deps.show = [&chosen] { return chosen; };
    SetupModel setup;
    EXPECT_FALSE(SetupMusic::available(setup));
    {
        NowPlayingService nowPlaying(std::move(deps));
        setup.nowPlaying = &nowPlaying;
        ASSERT_TRUE(SetupMusic::available(setup));
        chosen.video = false;
        chosen.browsers = false;
        ASSERT_NE(nowPlaying.show(), chosen) << "nothing read the new choice yet";
        SetupMusic::showChanged(setup);
        EXPECT_EQ(nowPlaying.show(), chosen);

        // The page's own edit reaches it the same way; it stores the choice too, which the
        // next case must not find.
        const MediaShow stored = AppSettings(VetraStore::shared()).mediaShow();
        NotchPageState before;
        NotchPageState after = before;
        after.show = chosen;
        chosen.musicApps = false;
        after.show.musicApps = false;
        after.apply(before, &setup);
        EXPECT_EQ(nowPlaying.show(), chosen);
        AppSettings(VetraStore::shared()).setMediaShow(stored);
    }
    EXPECT_TRUE(setup.nowPlaying.isNull());
    EXPECT_FALSE(SetupMusic::available(setup));
    SetupMusic::showChanged(setup);
}
