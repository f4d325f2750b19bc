// A tab changes by hover only once the pointer has moved over the tab row: the panel opened
// by its shortcut under a pointer at rest over another tab stays on its own tab, and the same
// pointer moving over that tab then takes the panel there. The whole app on a private X
// server with openbox, another program's terminal holding the keys first, the pointer and
// keys through XTest.
#include "VetraNative/App/AppDelegate.h"

#include "SampleSessionsApp.h"
#include "Support/EventLoop.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Notch/Window/XTestInput.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/PanelView.h"
#include "VetraNative/Panel/Tiles/ControlBar.h"
#include "VetraNative/Panel/Tiles/TileKitRail.h"
#include "VetraNative/Panel/Tiles/WorkspaceScreen.h"
#include "VetraNative/Platform/X11Connection.h"

#include <gtest/gtest.h>
#include <X11/keysym.h>

using namespace vetra;
using vetra::test::waitFor;

using TabHoverOnScreen = vetra::test::AppBehindTerminal<0>;

TEST_F(TabHoverOnScreen, ATabUnderAStillPointerWaitsForThePointerToMove) {
    AppDelegate& app = *sample.app;
    IslandView* island = app.notchPanel()->island();
    const auto open = [&] {
        return app.ctx().panelOpen() && island->mode() == IslandMode::expanded && !island->isMoving();
    };
    const auto folded = [&] { return !app.ctx().panelOpen() && island->mode() != IslandMode::expanded && !island->isMoving(); };
    const auto onWorkspace = [&] { return open() && app.ctx().screen().screen == PanelScreen::workspace; };

    // The panel's shortcut, then the workspace by the bar's toggle: its tabs show.
    vetra::test::chord(*x, {XK_Control_L, XK_Alt_L, XK_space});
    ASSERT_TRUE(waitFor(open, 30000)) << "the shortcut never opened the panel";
    if (app.ctx().screen().screen != PanelScreen::workspace) {
        ScreenToggle* toggle = app.panelView()->bar()->toggle();
        const int index = int(PanelScreens::allCases().indexOf(PanelScreen::workspace));
        vetra::test::click(*x, toggle->mapToGlobal(toggle->segmentRects().at(index).center().toPoint()));
        ASSERT_TRUE(waitFor(onWorkspace, 30000)) << "the toggle did not show the tiles";
    }
    TabChip* other = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (TabChip* c : app.panelView()->findChildren<TabChip*>())
            if (inSight(c) && !c->on()) other = c;
        return other != nullptr;
    }, 30000)) << "no other tab in the strip";
    const QString id = other->id();
    const QString shown = app.ctx().activeTab();
    ASSERT_NE(id, shown);
    const QPoint at = other->mapToGlobal(other->rect().center());

    // Folded by Escape; the pointer then rests where that tab will show, and the panel opens
    // again by its key, under it.
    vetra::test::type(*x, XK_Escape);
    ASSERT_TRUE(waitFor(folded, 30000)) << "Escape never folded the panel";
    vetra::test::pointTo(*x, at);
    vetra::test::chord(*x, {XK_Control_L, XK_Alt_L, XK_space});
    ASSERT_TRUE(waitFor(onWorkspace, 30000)) << "the shortcut never opened the panel again on the tiles";
    TabChip* under = nullptr;
    ASSERT_TRUE(waitFor([&] {
        under = nullptr;
        for (TabChip* c : app.panelView()->findChildren<TabChip*>())
            if (c->id() == id && c->hovered()) under = c;
        return under != nullptr;
    }, 30000)) << "the tab never came under the pointer";
    // Well past the hover's own wait, the pointer still: the panel stays where it opened.
    waitFor([] { return false; }, 4 * RailController::hoverDelayMs + 1500);
    EXPECT_EQ(app.ctx().activeTab(), shown) << "a tab that came under a still pointer took the panel";

    // The hand moves over the tab: now it takes the panel.
    vetra::test::pointTo(*x, at + QPoint(3, 0));
    EXPECT_TRUE(waitFor([&] { return app.ctx().activeTab() == id; }, 30000)) << "the pointer moving over the tab did not choose it";

    vetra::test::type(*x, XK_Escape);
    waitFor(folded, 30000);
}
