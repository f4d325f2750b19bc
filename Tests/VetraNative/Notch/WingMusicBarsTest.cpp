// The wing's music bars over a visibility driven by hand: what the screens, the window, the
// energy saving and the audio permission make of the bars while the island runs them.
#include "VetraNative/Notch/WingMusicBars.h"

#include "VetraNative/Platform/ScreenSleep.h"
#include "VetraNative/System/Visibility.h"

#include <gtest/gtest.h>

using namespace vetra;

TEST(WingMusicBars, RestWhileNothingIsSeenAndBreatheToSaveEnergy) {
    ScreenSleep screens;
    Visibility visibility(Visibility::Deps{&screens, {}, true});
    bool denied = false;
    WingMusicBars bars(nullptr, true, &visibility, [&] { return denied; });
    EXPECT_EQ(bars.viz().mode(), Energy::Bars::off) << "not running yet";
    bars.setRunning(true);
    EXPECT_EQ(bars.viz().mode(), Energy::Bars::live);

    struct Step {
        const char* what;
        std::function<void()> change;
        Energy::Bars mode;
    } steps[] = {
        {"the screen saver starts", [&] { emit screens.saverActive(true); }, Energy::Bars::off},
        {"the screens come back", [&] { emit screens.saverActive(false); }, Energy::Bars::live},
        {"power saving", [&] { visibility.setLowPower(true); }, Energy::Bars::breath},
        {"the system sleeps", [&] { emit screens.sleeping(true); }, Energy::Bars::off},
        {"it wakes, still saving", [&] { emit screens.sleeping(false); }, Energy::Bars::breath},
        {"power saving ends", [&] { visibility.setLowPower(false); }, Energy::Bars::live},
        {"capture is denied", [&] {
             denied = true;
             bars.reconsider();
         }, Energy::Bars::breath},
        {"capture is allowed again", [&] {
             denied = false;
             bars.reconsider();
         }, Energy::Bars::live},
        {"denied while stopped, then run", [&] {
             bars.setRunning(false);
             denied = true;
             bars.setRunning(true);
         }, Energy::Bars::breath},
        {"the island stops them", [&] { bars.setRunning(false); }, Energy::Bars::off},
        {"the screens change while stopped", [&] {
             emit screens.saverActive(true);
             emit screens.saverActive(false);
         }, Energy::Bars::off},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        EXPECT_EQ(bars.viz().mode(), s.mode);
    }
}

TEST(WingMusicBars, WithoutAVisibilityTheyCountAsSeen) {
    WingMusicBars tapping(nullptr, true);
    tapping.setRunning(true);
    EXPECT_EQ(tapping.viz().mode(), Energy::Bars::live);
    WingMusicBars offscreen(nullptr, false);
    offscreen.setRunning(true);
    EXPECT_EQ(offscreen.viz().mode(), Energy::Bars::breath);
}
