// The summoned shelf's keys on a private X server: the notch window takes the keyboard while
// the shelf is summoned and gives it back when the shelf folds, so the plain keys typed into
// another window before and after stay that window's.
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchController.h"
#include "VetraNative/Notch/NotchIsland.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Notch/NotchScreen.h"
#include "VetraNative/Platform/X11Connection.h"

#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>
#include <X11/keysym.h>
#include <xcb/xtest.h>

using namespace vetra;
using test::waitFor;

namespace {

class NoKeys : public HotKeyRegistry {
public:
    bool registerHotKey(const QString&, std::function<void()>) override { return true; }
    void unregisterHotKey(const QString&) override {}
};

void type(X11Connection& x, quint32 keysym) {
    const xcb_keycode_t code = x.keycode(keysym);
    xcb_test_fake_input(x.xcb(), XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(x.xcb(), XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x.flush();
}

} // namespace

TEST(ShelfKeysOnScreen, TheSummonedShelfTakesTheKeyboardAndGivesItBackWhenItFolds) {
    auto x = X11Connection::shared();
    ASSERT_TRUE(x->hasXTest());
    QScreen* screen = NotchScreen::screen();
    TileContext ctx;
    NoKeys keys;
    auto* island = new IslandView(NotchScreen::metrics(*screen));
    auto* panel = new NotchPanel(island);
    panel->place(screen->geometry(), false);
    const Shape pill = island->geometry().shape(IslandMode::collapsed);
    panel->setOutline(pill, island->radius(pill));
    NotchController::Deps d;
    d.ctx = &ctx;
    d.keys = &keys;
    d.shelfFiles = [] {
        return QList<ShelfPeekFile>{{QStringLiteral("a"), QStringLiteral("a.txt"), std::nullopt},
                                    {QStringLiteral("b"), QStringLiteral("b.txt"), std::nullopt}};
    };
    auto c = std::make_unique<NotchController>(std::move(d));
    auto adapter = std::make_unique<IslandViewIsland>(island, panel);
    c->setIsland(adapter.get());
    island->onSettle = [&](IslandMode m) { c->settled(m); };
    panel->onKey = [&](const QString& name) { return c->shelfKey(name); };
    panel->show();

    // The application the user types in.
    QLineEdit typing;
    typing.setGeometry(200, 400, 300, 40);
    typing.show();
    typing.activateWindow();
    ASSERT_TRUE(waitFor([&] { return typing.isActiveWindow(); }));
    type(*x, XK_a);
    type(*x, XK_space);
    ASSERT_TRUE(waitFor([&] { return typing.text() == QStringLiteral("a "); }));

    c->toggleShelf();
    ASSERT_TRUE(waitFor([&] { return panel->isActiveWindow(); }));
    type(*x, XK_Right);
    ASSERT_TRUE(waitFor([&] { return c->shelfSelected() == 1; }));
    type(*x, XK_space); // nothing to preview: taken by the shelf all the same
    type(*x, XK_Escape);
    ASSERT_TRUE(waitFor([&] { return !c->shelf().summoned; }));
    EXPECT_FALSE(c->shelfKeysHeld());
    // Once the island rests, the keyboard is back where it was.
    ASSERT_TRUE(waitFor([&] { return typing.isActiveWindow(); }));
    type(*x, XK_b);
    type(*x, XK_Left);
    type(*x, XK_BackSpace);
    type(*x, XK_c);
    ASSERT_TRUE(waitFor([&] { return typing.text() == QStringLiteral("acb"); }));
    EXPECT_EQ(c->shelfSelected(), std::nullopt);

    c.reset();
    adapter.reset();
    delete panel;
}
