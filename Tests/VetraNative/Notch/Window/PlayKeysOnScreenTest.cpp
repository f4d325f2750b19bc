// The Play tile's keys on a private X server: the notch window takes the keyboard when a game
// starts, the keys typed then reach the game, and when the panel closes the keyboard goes
// back to the window that had it, so the keys typed there before and after stay its own.
#include "OnScreenNotch.h"

#include "Support/ContextStandIns.h"
#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Play/Views/PlayBody.h"
#include "VetraNative/Play/Views/PlayTile.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QWindow>
#include <X11/keysym.h>

using namespace vetra;
using test::type;
using test::waitFor;

TEST(PlayKeysOnScreen, KeysReachTheGameOnlyWhileItHasTheKeyboard) {
    auto x = X11Connection::shared();
    ASSERT_TRUE(x->hasXTest());
    test::OnScreenNotch n;
    n.c->wireContext();
    test::TempDir dir;
    VetraStore store(dir.path());
    PlayTile::Deps deps;
    deps.ctx = &n.ctx;
    deps.store = &store;
    deps.offscreen = [] { return false; };
    PlayTile tile(std::move(deps));
    test::FixedTiles visible(n.ctx, {&tile});
    n.ctx.setScreen({PanelScreen::workspace, std::nullopt});
    n.ctx.setActiveTab(QStringLiteral("play"));
    // The play area sits in the notch window, as the panel puts it there.
    auto* body = tile.body(n.ctx);
    body->setParent(n.island);
    body->setGeometry(0, 0, 300, 200);
    body->show();

    QLineEdit typing;
    typing.setGeometry(200, 400, 300, 40);
    ASSERT_TRUE(test::activate(*x, typing));
    type(*x, XK_a);
    ASSERT_TRUE(waitFor([&] { return typing.text() == QStringLiteral("a"); }));

    n.c->expand();
    ASSERT_TRUE(n.ctx.panelOpen());
    // The panel opens without taking the keyboard: an arrow still types into the field.
    type(*x, XK_Left);
    type(*x, XK_b);
    ASSERT_TRUE(waitFor([&] { return typing.text() == QStringLiteral("ba"); }));
    EXPECT_EQ(tile.phase(), PlayTile::Phase::ready);

    tile.go(); // the veil's Play button
    ASSERT_EQ(tile.phase(), PlayTile::Phase::playing);
    EXPECT_TRUE(n.c->keyboard().keyboardHeld());
    ASSERT_TRUE(waitFor([&] { return n.panel->isActiveWindow(); }));
    type(*x, XK_Up);
    ASSERT_TRUE(waitFor([&] { return tile.touched(); }));
    type(*x, XK_p);
    ASSERT_TRUE(waitFor([&] { return tile.phase() == PlayTile::Phase::paused; }));
    type(*x, XK_space);
    ASSERT_TRUE(waitFor([&] { return tile.phase() == PlayTile::Phase::playing; }));
    EXPECT_EQ(typing.text(), QStringLiteral("ba"));

    // Closing the panel pauses the game and hands the keyboard back.
    n.c->collapse();
    ASSERT_TRUE(waitFor([&] { return !n.ctx.panelOpen(); }));
    EXPECT_EQ(tile.phase(), PlayTile::Phase::paused);
    EXPECT_FALSE(n.c->keyboard().keyboardHeld());
    ASSERT_TRUE(waitFor([&] { return typing.isActiveWindow(); }));
    type(*x, XK_c);
    type(*x, XK_space);
    ASSERT_TRUE(waitFor([&] { return typing.text() == QStringLiteral("bc a"); }));
    EXPECT_EQ(tile.phase(), PlayTile::Phase::paused);
}
