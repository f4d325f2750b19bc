#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Notch/NotchScreen.h"
#include "VetraNative/Platform/X11Connection.h"

#include "Support/EventLoop.h"
#include "XTestInput.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QToolTip>
#include <QWindow>

#include <utility>

using namespace vetra;
using test::click;
using test::waitFor;

namespace {

struct Shown {
    std::shared_ptr<X11Connection> x = X11Connection::shared();
    QScreen* screen = NotchScreen::screen();
    NotchPanel* panel = nullptr;
    xcb_window_t window = XCB_NONE;

    explicit Shown(bool outlined = false) {
        panel = new NotchPanel(new IslandView(NotchScreen::metrics(*screen)));
        panel->place(screen->geometry(), false);
        if (outlined) {
            const Shape pill = panel->island()->geometry().shape(IslandMode::collapsed);
            panel->setOutline(pill, panel->island()->radius(pill));
        }
        panel->show();
        window = xcb_window_t(panel->winId());
    }
    ~Shown() { delete panel; }

    bool hasState(const char* name) { return x->windowStates(window).contains(x->atom(name)); }
    QPoint rootPosition() {
        auto* reply = xcb_translate_coordinates_reply(
            x->xcb(), xcb_translate_coordinates(x->xcb(), window, x->root(), 0, 0), nullptr);
        const QPoint at = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
        free(reply);
        return at;
    }
};

} // namespace

TEST(NotchPanel, IsAStickyDockAboveEverythingAndOutOfTaskBarsAndPagers) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Shown s;
    ASSERT_TRUE(s.x->available());
    // The window manager took the window in once it lists it.
    ASSERT_TRUE(waitFor([&] { return s.x->clientList().contains(s.window); }));

    xcb_ewmh_get_atoms_reply_t types;
    ASSERT_TRUE(xcb_ewmh_get_wm_window_type_reply(s.x->ewmh(), xcb_ewmh_get_wm_window_type(s.x->ewmh(), s.window),
                                                  &types, nullptr));
    const QList<xcb_atom_t> typeList(types.atoms, types.atoms + types.atoms_len);
    xcb_ewmh_get_atoms_reply_wipe(&types);
    EXPECT_EQ(typeList, QList<xcb_atom_t>{s.x->atom("_NET_WM_WINDOW_TYPE_DOCK")});

    for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_TRUE(waitFor([&] { return s.hasState(state); }, 3000)) << state;
    // Sticky: on every desktop, whether the window manager says so as a state or as the
    // all-desktops number.
    EXPECT_TRUE(waitFor(
        [&] { return s.hasState("_NET_WM_STATE_STICKY") || s.x->windowDesktop(s.window) == 0xFFFFFFFFu; }, 3000));
    // Showing it took no focus from anyone.
    EXPECT_NE(s.x->activeWindow(), std::optional<xcb_window_t>(s.window));
}

TEST(NotchPanel, SitsAtTheTopCentreOfThePrimaryScreen) {
    Shown s;
    ASSERT_TRUE(waitFor([&] { return s.x->clientList().contains(s.window); }));
    const QRect screen = s.screen->geometry();
    const QPoint expected(screen.left() + (screen.width() - s.panel->width()) / 2, screen.top());
    EXPECT_TRUE(waitFor([&] { return s.rootPosition() == expected; }, 3000))
        << s.rootPosition().x() << "," << s.rootPosition().y();
    EXPECT_EQ(s.panel->size(), s.panel->island()->size());
}

namespace {

// A plain window under the notch that counts the presses it gets.
class PanelBelow : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

} // namespace

TEST(NotchPanel, OnlyThePillOutlineTakesClicks) {
    PanelBelow below;
    below.setGeometry(NotchScreen::screen()->geometry());
    below.show();
    Shown s(true);
    ASSERT_TRUE(waitFor([&] { return s.x->clientList().contains(s.window) && s.x->clientList().contains(xcb_window_t(below.winId())); }));
    IslandView* island = s.panel->island();
    const Shape pill = s.panel->outline();
    int pillClicks = 0;
    island->onPillClick = [&] { ++pillClicks; };
    const QPoint origin = s.panel->geometry().topLeft();
    ASSERT_TRUE(waitFor([&] { return s.rootPosition() == origin; }, 3000));
    ASSERT_TRUE(waitFor([&] { return below.windowHandle()->isExposed(); }, 3000));
    // Active, so the window manager's click-to-focus grab is not in the way.
    s.x->raise(xcb_window_t(below.winId()));
    ASSERT_TRUE(waitFor([&] { return s.x->activeWindow() == xcb_window_t(below.winId()); }, 3000));

    // Inside the window's rectangle but beside the pill: the window below gets it.
    click(*s.x, origin + QPoint(int(pill.left) - 20, int(pill.height) + 40));
    EXPECT_TRUE(waitFor([&] { return below.presses == 1; }, 3000))
        << below.geometry().x() << "," << below.geometry().y() << " " << below.width() << "x" << below.height()
        << " pill " << pill.left << " at " << origin.x();
    EXPECT_EQ(pillClicks, 0);
    // On the pill: the island gets it.
    click(*s.x, origin + QPoint(int(pill.mid()), int(pill.height / 2)));
    EXPECT_TRUE(waitFor([&] { return pillClicks == 1; }, 3000));
    EXPECT_EQ(below.presses, 1);
}

TEST(NotchPanel, FrameIsCentredOnTheTopEdgeOfAnyScreen) {
    struct Case {
        QRect screen;
        bool offscreen;
        QPoint topLeft;
    };
    const QSize size(501, 300);
    for (const Case& c : {Case{{0, 0, 1280, 800}, false, {389, 0}},
                          Case{{1280, 0, 1920, 1080}, false, {1280 + 709, 0}},
                          Case{{0, 200, 1024, 768}, false, {261, 200}},
                          Case{{0, 0, 1280, 800}, true, {-20000, -20000}}}) {
        const QRect frame = NotchPanel::frameOn(c.screen, size, c.offscreen);
        EXPECT_EQ(frame.topLeft(), c.topLeft) << c.screen.x() << "," << c.screen.y() << " " << c.offscreen;
        EXPECT_EQ(frame.size(), size);
    }
}

// The panel never becomes the active window, yet what it holds names itself on hover: a
// site's letter, a row cut short. Another window keeps the focus throughout.
TEST(NotchPanel, TooltipsShowWhileAnotherWindowIsActive) {
    // A popup some earlier case left open would take the pointer.
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    test::turnTheLoop();
    PanelBelow other;
    other.setGeometry(QRect(NotchScreen::screen()->geometry().center(), QSize(300, 200)));
    other.show();
    Shown s(true);
    ASSERT_TRUE(waitFor([&] { return s.x->clientList().contains(s.window) && s.x->clientList().contains(xcb_window_t(other.winId())); }));
    s.x->raise(xcb_window_t(other.winId()));
    ASSERT_TRUE(waitFor([&] { return s.x->activeWindow() == xcb_window_t(other.winId()); }, 3000));
    const QPoint origin = s.panel->geometry().topLeft();
    ASSERT_TRUE(waitFor([&] { return s.rootPosition() == origin; }, 3000));

    // On the pill: the only part of the window that takes the pointer.
    const Shape pill = s.panel->outline();
    const QPoint centre(int(pill.mid()), int(pill.height / 2));
    auto* letter = new QLabel(QStringLiteral("G"), s.panel);
    letter->setToolTip(QStringLiteral("Gmail"));
    letter->setGeometry(QRect(centre - QPoint(8, 8), QSize(16, 16)));
    letter->show();
    letter->raise();
    // From well away, as a person's pointer arrives.
    test::pointTo(*s.x, other.geometry().center());
    ASSERT_TRUE(waitFor([&] { return other.underMouse(); }, 3000));
    for (int step = 10; step >= 0; step -= 2) {
        test::pointTo(*s.x, origin + centre + QPoint(0, step));
        test::turnTheLoop();
    }
    const bool shown = waitFor([&] { return QToolTip::isVisible() && QToolTip::text() == QStringLiteral("Gmail"); }, 4000);
    EXPECT_TRUE(shown);
    EXPECT_EQ(s.x->activeWindow(), xcb_window_t(other.winId())) << "the hover took no focus";
    QToolTip::hideText();
}

namespace {

// Counts the window's paints and what the work waiting for its frame saw of them.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

} // namespace

// Work waiting for the window's next frame runs on the turn after that frame's paint, once;
// with no frame to come (the window hidden) it runs all the same, a little later.
TEST(NotchPanel, WorkWaitingForTheNextFrameRunsOnceThatFrameIsPainted) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Shown s(true);
    ASSERT_TRUE(waitFor([&] { return s.panel->isVisible() && s.panel->windowHandle()->isExposed(); }));
    test::turnTheLoop();
    PaintCount count;
    s.panel->installEventFilter(&count);

    int ran = 0, paintsSeen = -1;
    s.panel->afterNextFrame([&] {
        ++ran;
        paintsSeen = count.paints;
    });
    EXPECT_EQ(ran, 0) << "not before the frame";
    s.panel->update();
    ASSERT_TRUE(waitFor([&] { return ran > 0; }));
    EXPECT_GE(paintsSeen, 1) << "it ran after the window painted";
    test::turnTheLoop();
    EXPECT_EQ(ran, 1) << "once";

    s.panel->hide();
    bool late = false;
    s.panel->afterNextFrame([&] { late = true; });
    EXPECT_TRUE(waitFor([&] { return late; })) << "a hidden window's work runs without a frame";

    s.panel->show();
    bool owed = false;
    s.panel->afterNextFrame([&] { owed = true; });
    delete std::exchange(s.panel, nullptr);
    EXPECT_TRUE(owed) << "a window that goes before its frame still runs what waited for it";
}
