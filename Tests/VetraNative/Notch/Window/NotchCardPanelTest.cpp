// The card window as the window manager sees it, and a real click on a card's button.
#include "VetraNative/Notch/NotchCardPanel.h"
#include "VetraNative/Platform/X11Connection.h"

#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QGuiApplication>
#include <xcb/xtest.h>

using namespace vetra;
using test::waitFor;

TEST(NotchCardPanel, IsAStickyDockAboveEverythingAndAClickOnItsButtonReachesTheCards) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const auto x = X11Connection::shared();
    ASSERT_TRUE(x->available());
    ASSERT_TRUE(x->hasXTest());
    NotchCardModel model;
    int nexts = 0;
    NotchCardView::Actions actions;
    actions.next = [&] { ++nexts; };
    NotchCardPanel panel(model, actions);
    model.setCard(NotchCardModel::Card::tour(0));
    model.setShown(true);
    model.setTop(47);
    panel.moveTo(QPointF(420, 0));
    panel.orderFront();
    const auto window = xcb_window_t(panel.winId());
    ASSERT_TRUE(waitFor([&] { return x->clientList().contains(window); }));

    xcb_ewmh_get_atoms_reply_t types;
    ASSERT_TRUE(xcb_ewmh_get_wm_window_type_reply(x->ewmh(), xcb_ewmh_get_wm_window_type(x->ewmh(), window), &types,
                                                  nullptr));
    const QList<xcb_atom_t> typeList(types.atoms, types.atoms + types.atoms_len);
    xcb_ewmh_get_atoms_reply_wipe(&types);
    EXPECT_EQ(typeList, QList<xcb_atom_t>{x->atom("_NET_WM_WINDOW_TYPE_DOCK")});
    for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_TRUE(waitFor([&] { return x->windowStates(window).contains(x->atom(state)); }, 3000)) << state;

    QAbstractButton* next = nullptr;
    for (QAbstractButton* b : panel.findChildren<QAbstractButton*>())
        if (b->text() == QStringLiteral("Next")) next = b;
    ASSERT_TRUE(next);
    ASSERT_TRUE(waitFor([&] { return next->isVisible(); }, 3000));
    const QPoint at = next->mapToGlobal(next->rect().center());
    xcb_test_fake_input(x->xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x->root(), int16_t(at.x()), int16_t(at.y()), 0);
    xcb_test_fake_input(x->xcb(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(x->xcb(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x->flush();
    EXPECT_TRUE(waitFor([&] { return nexts == 1; }, 3000));
    // Clicking took no focus from anyone.
    EXPECT_NE(x->activeWindow(), std::optional<xcb_window_t>(window));
    panel.orderOut();
}
