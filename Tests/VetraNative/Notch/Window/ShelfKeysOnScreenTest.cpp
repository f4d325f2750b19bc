// The summoned shelf's keys on a private X server: the notch window takes the keyboard while
// the shelf is summoned and gives it back when the shelf folds, so the plain keys typed into
// another window before and after stay that window's.
#include "OnScreenNotch.h"

#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QWindow>
#include <X11/keysym.h>

using namespace vetra;
using test::type;
using test::waitFor;

TEST(ShelfKeysOnScreen, TheSummonedShelfTakesTheKeyboardAndGivesItBackWhenItFolds) {
    auto x = X11Connection::shared();
    ASSERT_TRUE(x->hasXTest());
    test::OnScreenNotch n([](test::OnScreenNotch&, NotchController::Deps& d) {
        d.shelfFiles = [] {
            return QList<ShelfPeekFile>{{QStringLiteral("a"), QStringLiteral("a.txt"), std::nullopt},
                                        {QStringLiteral("b"), QStringLiteral("b.txt"), std::nullopt}};
        };
    });
    auto& c = n.c;
    NotchPanel* panel = n.panel;

    // The application the user types in.
    QLineEdit typing;
    typing.setGeometry(200, 400, 300, 40);
    ASSERT_TRUE(test::activate(*x, typing));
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
}
