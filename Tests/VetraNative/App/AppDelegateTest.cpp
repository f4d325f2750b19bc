#include "VetraNative/App/AppDelegate.h"

#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Theme/ThemeController.h"

#include <gtest/gtest.h>

using namespace vetra;
using vetra::test::ScopedEnv;

// Runs the whole start-up in this process over a private data folder. The shared store
// is created here for the first time, so it lives in that folder.
TEST(AppDelegateStart, HeadlessLaunchesOnceWithOgAndNoGlassWhateverIsStored) {
    vetra::test::TempDir data;
    data.write(QStringLiteral("vetra-store.json"),
               R"({"storeVersion":2,"theme":"dark","themeStyle":"mono","skin":"aqua","liquidGlass":true,"firstRunSeen":true})");
    ScopedEnv dir("VETRA_DATA_DIR", data.path().toUtf8());
    ScopedEnv headless("VETRA_HEADLESS", QByteArray("1"));
    Env::resetForTesting();
    ASSERT_EQ(VetraStore::shared().file(), data.file(QStringLiteral("vetra-store.json")));

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(delegate.hasLaunched());
    EXPECT_TRUE(delegate.onboardedBefore());
    EXPECT_EQ(delegate.keyActions().size(), 6);

    auto& theme = ThemeController::shared();
    EXPECT_EQ(theme.pref(), ThemePref::dark);
    EXPECT_EQ(theme.style(), ThemeStyle::mono);
    EXPECT_EQ(theme.skin(), Skin::og);
    EXPECT_FALSE(theme.liquidGlass());
    // The stored choices are left as they were.
    EXPECT_EQ(VetraStore::shared().value(QStringLiteral("skin"))->string(), QStringLiteral("aqua"));
    Env::resetForTesting();
}
