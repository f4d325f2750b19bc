// The panel's round buttons on a private X server, hovered with the pointer through XTest and
// read from the root framebuffer. A round button's disc fills its square to the edge, so a
// hover shadow painted inside the square showed as a grey square under the disc, cut straight
// at the square's sides and foot. The shadow falls outside the square, round.
#include "XTestInput.h"

#include "Support/EventLoop.h"
#include "Support/RootScreen.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Tiles/BarButtons.h"

#include <gtest/gtest.h>
#include <QWindow>
#include <functional>

using namespace vetra;
using test::pointTo;
using test::waitFor;

namespace {

int grey(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

} // namespace

TEST(RoundButtonShadowOnScreen, AHoveredRoundButtonsShadowFallsRoundPastItsSquare) {
    struct Case {
        const char* name;
        std::function<QAbstractButton*(QWidget*)> make;
    };
    const Case cases[] = {
        {"a tile's icon button",
         [](QWidget* in) { return new IconButton(QStringLiteral("plus"), QStringLiteral("Pin a site"), false, 34, std::nullopt, {}, in); }},
        {"the bar's round button",
         [](QWidget* in) {
             return new RoundButton(PanelIcon::Kind::play, QStringLiteral("Play music"), RoundButton::Tint::rest, [] {}, {}, {}, in);
         }},
    };
    auto x = X11Connection::shared();
    ASSERT_TRUE(x->hasXTest());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A card's light ground, with the button well inside it.
        QWidget card;
        QPalette ground;
        ground.setColor(QPalette::Window, QColor(0xdc, 0xf3, 0xf3));
        card.setPalette(ground);
        card.setAutoFillBackground(true);
        card.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        card.setGeometry(300, 200, 240, 200);
        QAbstractButton* button = c.make(&card);
        button->move(100, 60);
        card.show();
        ASSERT_TRUE(waitFor([&] { return card.windowHandle() && card.windowHandle()->isExposed(); }));
        pointTo(*x, QPoint(20, 20));
        test::turnTheLoop();
        const QRect square(button->mapToGlobal(QPoint(0, 0)), button->size());
        pointTo(*x, square.center());
        ASSERT_TRUE(waitFor([&] { return button->underMouse(); })) << "the pointer never hovered the button";
        // Once the hover look has come all the way, the screen rests.
        const QRect around = square.adjusted(-40, -40, 40, 40);
        const QImage seen = test::settledFramebuffer(around);
        const auto at = [&](int gx, int gy) { return grey(seen.pixel(gx - around.left(), gy - around.top())); };
        const int bare = at(around.left() + 2, around.top() + 2);

        // Under the disc, past the square's foot, the shadow still shows.
        EXPECT_LE(at(square.center().x(), square.bottom() + 2), bare - 3) << "the shadow stops at the square's foot";
        // At the square's lower corners, outside the disc, the shade is what it is just past the
        // square's side: no straight edge where the square ends.
        for (const QPoint& corner : {square.bottomLeft() + QPoint(1, -1), square.bottomRight() + QPoint(-1, -1)}) {
            const int inside = at(corner.x(), corner.y());
            const int outside = at(corner.x() + (corner.x() < square.center().x() ? -3 : 3), corner.y());
            EXPECT_LE(std::abs(inside - outside), 2) << "a straight edge at " << corner.x() << "," << corner.y() << ": "
                                                    << inside << " inside the square, " << outside << " past it";
        }
        pointTo(*x, QPoint(20, 20));
    }
}
