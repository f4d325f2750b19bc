// The wheel over the bubble beside the pill, with the pointer and wheel of a private X server
// while another program's window has the keys: each scroll gathers, one notch alone turns
// nothing, two notches turn the stack by one, and scrolling back brings the first item back.
#include "OnScreenNotch.h"
#include "OtherTerminal.h"
#include "XTestInput.h"

#include "Support/EventLoop.h"
#include "Support/RootScreen.h"
#include "Support/TempDir.h"
#include "VetraCore/Sessions/LiveSession.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Platform/X11Connection.h"

#include <gtest/gtest.h>
#include <QEvent>
#include <QWindow>

using namespace vetra;

namespace {

// Bars standing in for the music component: a green box.
struct Bars : IslandMusicBars {
    LayerPtr box = Layer::create();
    Bars() { box->setBackgroundColor(QColor(60, 220, 120)); }
    LayerPtr layer() const override { return box; }
    void setRunning(bool) override {}
};

// Counts the wheel events that reach a widget.
struct Wheels : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Wheel) ++count;
        return false;
    }
};

// One notch of the wheel: button 4 away from the user (up), 5 towards (down).
void notch(X11Connection& x, bool up) {
    const uint8_t button = up ? 4 : 5;
    xcb_test_fake_input(x.xcb(), XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(x.xcb(), XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x.flush();
}

// Pixels of two pictures of the same place that differ by more than a little in any channel.
int differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 ||
                std::abs(qBlue(p) - qBlue(q)) > 24)
                ++n;
        }
    return n;
}

} // namespace

TEST(IslandBubbleScroll, TwoWheelNotchesOverTheBubbleTurnItsStackAndTwoBackTurnItBack) {
    auto x = X11Connection::shared();
    ASSERT_TRUE(x->hasXTest());
    test::OnScreenNotch n;
    IslandView& view = *n.island;
    // As the start-up wires it: the window takes input where the bubble reaches.
    view.onTrackingAreas = [&n] { n.panel->setReach(n.island->reach()); };
    view.setMusicBars(std::make_shared<Bars>());
    view.setWidth(PillWidth::compact);
    LiveSession agent;
    agent.id = QStringLiteral("A");
    agent.activity = LiveActivity::thinking;
    agent.color = SessionColors::all()[0];
    view.setSessions({agent});
    view.setMusic(true, {});
    view.setLive(LiveLine{IslandLive::Kind::timer, QStringLiteral("12:04"), 0.4, 0, {}, false, false, std::nullopt,
                          std::nullopt});
    Wheels wheels;
    view.installEventFilter(&wheels);
    ASSERT_TRUE(test::waitFor([&] { return n.managed() && n.panel->windowHandle()->isExposed(); }));
    ASSERT_TRUE(test::waitFor([&] { return view.bubble().on() && !view.isMoving() && !view.bubble().absorbing(); }))
        << "the bubble never came to rest beside the pill";
    ASSERT_EQ(view.fit().stack.size(), 2) << "two kinds stacked in the bubble";
    // Another program has the keys while the user scrolls over the pill.
    test::TempDir dir;
    test::OtherTerminal other(dir.path() + QStringLiteral("/heard"));
    ASSERT_TRUE(other.start());
    ASSERT_TRUE(other.takeKeys()) << "the other program never had the keys";
    // Every motion over, the bubble's picture is the one to read.
    const auto atRest = [&] { return !view.isMoving() && !FrameClock::shared().isTicking(); };

    // The island is drawn in the notch window: its place on screen is the window's, as the server has it.
    const QPoint origin = test::serverOrigin(*x, *n.panel) + view.mapTo(n.panel, QPoint(0, 0));
    const QRectF square = view.bubble().square(view.bubble().on()->side);
    const QPoint centre = origin + QPointF(square.center().x(), view.height() - square.center().y()).toPoint();
    const QRect onScreen(origin + QPoint(int(square.left()) - 2, view.height() - int(square.bottom()) - 2),
                         QSize(int(square.width()) + 4, int(square.height()) + 4));
    test::pointTo(*x, centre);
    ASSERT_TRUE(test::waitFor([&] { return test::pointerIn(*x, n.window()); }));
    ASSERT_TRUE(test::waitFor(atRest));
    const PillFit::Bubble first = view.bubble().on()->kind;
    const QImage before = test::settledFramebuffer(onScreen);

    // One notch: 12 of the 14 a turn needs.
    notch(*x, false);
    ASSERT_TRUE(test::waitFor([&] { return wheels.count >= 1; })) << "the wheel never reached the island";
    test::turnTheLoop();
    EXPECT_EQ(view.bubble().on()->kind, first) << "one notch turned the stack";

    // A second notch down turns it on by one.
    notch(*x, false);
    ASSERT_TRUE(test::waitFor([&] { return view.bubble().on() && view.bubble().on()->kind != first; }))
        << "two notches over the bubble never turned its stack";
    ASSERT_TRUE(test::waitFor(atRest));
    const QImage turned = test::settledFramebuffer(onScreen);
    EXPECT_GT(differing(before, turned), onScreen.width() * onScreen.height() / 20)
        << "the screen still shows the first item in the bubble";

    // Two notches up turn it back.
    notch(*x, true);
    notch(*x, true);
    ASSERT_TRUE(test::waitFor([&] { return view.bubble().on() && view.bubble().on()->kind == first; }))
        << "scrolling back never brought the first item back";
    ASSERT_TRUE(test::waitFor(atRest));
    const QImage back = test::settledFramebuffer(onScreen);
    EXPECT_LT(differing(before, back), onScreen.width() * onScreen.height() / 50)
        << "the screen does not show the first item again";
    EXPECT_TRUE(other.hasKeys()) << "scrolling over the pill took the keys";
    FrameClock::shared().flush();
}
