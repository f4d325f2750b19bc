// The usage views' minute tick over a visibility driven by hand: it ticks only while the panel
// is open and the screens are on, and gives the time at once when they come back.
#include "VetraNative/Usage/Views/UsageMeters.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Platform/ScreenSleep.h"
#include "VetraNative/System/Visibility.h"

#include <gtest/gtest.h>

using namespace vetra;

TEST(MinuteTick, TicksOnlyWhileThePanelIsOpenAndTheScreensAreOn) {
    ScreenSleep screens;
    Visibility visibility(Visibility::Deps{&screens, {}, true});
    TileContext ctx;
    int given = 0;
    MinuteTick tick(nullptr, ctx, [&](double) { ++given; }, [] { return 1'000'000.0; }, &visibility);
    EXPECT_FALSE(tick.ticking()) << "the panel is closed";

    ctx.setPanelOpen(true);
    EXPECT_TRUE(tick.ticking());
    EXPECT_EQ(given, 1) << "the panel opening gives the time at once";

    struct Step {
        const char* what;
        bool saver;
        bool ticking;
        int given;
    } steps[] = {
        {"the screen saver starts", true, false, 1},
        {"the screens come back", false, true, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        emit screens.saverActive(s.saver);
        EXPECT_EQ(tick.ticking(), s.ticking);
        EXPECT_EQ(given, s.given);
    }
    ctx.setPanelOpen(false);
    EXPECT_FALSE(tick.ticking());
}
