#include "VetraNative/Theme/WidgetLook.h"

#include "VetraNative/Theme/ThemeController.h"

#include <QMenu>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace vetra;

// A plain menu takes the theme's colours and follows a change of theme: dark text on a light
// ground, light text on a dark one, never the platform style's fixed greys.
TEST(WidgetLook, AMenuFollowsTheTheme) {
    QMenu menu;
    WidgetLook::follow(&menu);
    for (ThemePref pref : {ThemePref::dark, ThemePref::light, ThemePref::dark}) {
        ThemeController::shared().choose(pref);
        const bool dark = pref == ThemePref::dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        const QPalette p = menu.palette();
        const int ground = p.color(QPalette::Window).lightness(), text = p.color(QPalette::WindowText).lightness();
        EXPECT_EQ(dark, ground < 80) << ground;
        EXPECT_EQ(dark, text > 170) << text;
        EXPECT_GT(std::abs(ground - text), 120);
        EXPECT_TRUE(menu.styleSheet().contains(QStringLiteral("QMenu::item:selected")));
    }
    ThemeController::shared().choose(ThemePref::light);
}

// Tooltips follow the theme too: a dark tip in the dark, not the platform's pale yellow.
TEST(WidgetLook, TooltipsFollowTheTheme) {
    WidgetLook::followToolTips();
    for (ThemePref pref : {ThemePref::dark, ThemePref::light}) {
        ThemeController::shared().choose(pref);
        EXPECT_EQ(pref == ThemePref::dark, QToolTip::palette().color(QPalette::ToolTipBase).lightness() < 80);
    }
}
