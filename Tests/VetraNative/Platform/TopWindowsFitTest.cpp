// A window whose content lies on a larger frame, fitted to what the content draws: with a
// compositor (see-through) it is the box of what is drawn, shaped to it; fitted frame by frame
// while it shrinks, its shape also holds what it drew in the frame before, where that lay on the
// screen, so the shape covers what it shows whether the window manager hands the compositor its
// new place or its new shape first (growing, its new shape alone covers the frame before at
// the old place). Without a compositor it keeps the whole frame, and the frame the window
// manager holds it in is cut to each new shape at once.
#include "VetraNative/Platform/TopWindows.h"

#include "Support/ColourWindow.h"
#include "Support/EventLoop.h"
#include "Support/RootScreen.h"
#include "VetraNative/Platform/X11Connection.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QPainter>
#include <QtGui/qguiapplication_platform.h>
#include <QWidget>
#include <QWindow>

#include <csignal>
#include <cstdlib>
#include <xcb/xcb.h>

using namespace vetra;

namespace {

QRegion roundedBox(const QRect& r) {
    // A box with its two bottom corners cut, as an island's outline is.
    return QRegion(r) - QRegion(r.left(), r.bottom() - 3, 4, 4) - QRegion(r.right() - 3, r.bottom() - 3, 4, 4);
}

} // namespace

TEST(TopWindowsFit, AWindowMovedFrameByFrameIsShapedToBothFramesWhereTheyLie) {
    const QPoint origin(200, 0);
    const QRegion before = roundedBox(QRect(300, 0, 200, 30)), after = roundedBox(QRect(250, 0, 300, 90));
    struct Case {
        const char* name;
        bool seeThrough;
        QRegion drawnBefore;
        QRegion next;
        bool moves, both;
    };
    const Case cases[] = {
        {"growing with the frame before", true, before, after, true, false},
        {"shrinking with the frame before", true, after, before, true, true},
        {"moved once, with no frame before", true, QRegion(), after, true, false},
        {"standing still", true, before, before, false, false},
        {"without a compositor", false, before, after, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        window.setAttribute(Qt::WA_TranslucentBackground, c.seeThrough);
        QWidget content(&window);
        content.resize(880, 400);
        const QRegion first = c.drawnBefore.isEmpty() ? before : c.drawnBefore;
        TopWindows::fit(&window, &content, origin, first);
        const QRect old = window.geometry();
        EXPECT_EQ(TopWindows::fit(&window, &content, origin, c.next, c.drawnBefore), c.moves);
        const QRect now = window.geometry();
        // Content coordinates to the screen: the frame stays at `origin` whatever the window is.
        EXPECT_EQ(content.mapTo(&window, QPoint()) + now.topLeft(), origin);
        const QRegion drawnNow = c.next.translated(origin);
        if (c.seeThrough) {
            EXPECT_EQ(now, c.next.boundingRect().translated(origin)) << "the box of what is drawn";
        } else {
            EXPECT_EQ(now, QRect(origin, content.size())) << "the whole frame";
        }
        const QRegion shapeNow = window.mask().translated(now.topLeft());
        EXPECT_TRUE((drawnNow - shapeNow).isEmpty()) << "what is drawn now lies outside the shape";
        if (c.both) {
            const QRegion shapeThen = window.mask().translated(old.topLeft());
            EXPECT_TRUE((first.translated(origin) - shapeThen).isEmpty())
                << "what was drawn lies outside the shape at the window's old place";
        } else {
            EXPECT_EQ(shapeNow, drawnNow) << "what is drawn now, alone";
        }
        if (c.moves && c.seeThrough && !c.drawnBefore.isEmpty() && !c.both) {
            // Grown: the new shape at the old place holds what was drawn there but for the
            // outline's rounded corners.
            const QRegion shapeThen = window.mask().translated(old.topLeft());
            EXPECT_TRUE((QRegion(first.boundingRect().adjusted(4, 0, -4, -4).translated(origin)) - shapeThen).isEmpty());
        }
    }
}

namespace {

// A window painted red all over, as the notch window lays its ground.
class RedWindow : public QWidget {
public:
    RedWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

// The window manager the run started, paused while it lives: a manager slow to hear of a change.
class PausedManager {
public:
    explicit PausedManager(pid_t pid) : pid_(pid) { paused_ = pid_ > 0 && ::kill(pid_, SIGSTOP) == 0; }
    ~PausedManager() {
        if (paused_) ::kill(pid_, SIGCONT);
    }
    bool paused() const { return paused_; }

private:
    pid_t pid_;
    bool paused_ = false;
};

xcb_window_t parentOf(xcb_window_t window) {
    const auto x = X11Connection::shared();
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x->xcb(), xcb_query_tree(x->xcb(), window), nullptr);
    const xcb_window_t parent = tree ? tree->parent : XCB_NONE;
    std::free(tree);
    return parent;
}

// Every request of the app's windows is carried out by the server.
void serverHasTheApp() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t* c = x11 ? x11->connection() : nullptr)
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// How many pixels of `region` (root coordinates) the read (placed at `origin`) shows in
// another colour than `colour`.
int unlike(const QImage& read, const QPoint& origin, const QRegion& region, QRgb colour) {
    int n = 0;
    for (const QRect& r : region)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if ((read.pixel(x - origin.x(), y - origin.y()) & 0xffffff) != (colour & 0xffffff)) ++n;
    return n;
}

} // namespace

// Without a compositor the shape alone cuts the window, and a window manager that frames it
// cuts its frame to that shape once it hears of it. A window that shrinks with the manager
// still busy (paused here) shows only what it now draws: beside it the screen shows what lies
// beneath, not the frame's ground nor the window's last picture.
TEST(TopWindowsFit, AFramedWindowThatShrinksShowsNothingBesideItWhileTheManagerIsBusy) {
    const QRgb backdropColour = qRgb(0x2a, 0x9d, 0x5c);
    const pid_t manager = pid_t(qEnvironmentVariableIntValue("VETRA_TEST_WM_PID"));
    if (manager <= 0) GTEST_SKIP() << "the run names no window manager of its own (VETRA_TEST_WM_PID)";
    const QRect area(100, 100, 500, 200);
    const QRegion large = roundedBox(QRect(20, 0, 460, 150)), small = roundedBox(QRect(180, 0, 140, 40));
    // Fitted frame by frame (the notch's window, the welcome's), or shaped as it is (the
    // clipboard picker's card).
    for (const bool fitted : {true, false}) {
        SCOPED_TRACE(fitted ? "fitted" : "shaped");
        test::ColourWindow backdrop(area, backdropColour);
        RedWindow window;
        QWidget content(&window);
        content.resize(area.size());
        const auto reshape = [&](const QRegion& drawn) {
            if (fitted) {
                EXPECT_FALSE(TopWindows::fit(&window, &content, area.topLeft(), drawn))
                    << "the window keeps its whole frame";
            } else {
                TopWindows::shape(&window, drawn);
            }
        };
        window.setGeometry(QRect(area.topLeft(), area.size()));
        reshape(large);
        window.show();
        const auto id = xcb_window_t(window.windowHandle()->winId());
        const QRegion shownLarge = large.translated(area.topLeft());
        // What the last look saw, for a failure to say which part never came.
        bool framed = false;
        test::Strays straysLarge;
        int notRed = -1;
        ASSERT_TRUE(test::waitFor([&] {
            const xcb_window_t parent = parentOf(id);
            framed = parent != XCB_NONE && parent != X11Connection::shared()->root();
            if (!framed) return false;
            const QImage read = test::rootFramebuffer(area);
            straysLarge = test::strays(read, area.topLeft(), shownLarge, backdropColour, 6, 1);
            notRed = unlike(read, area.topLeft(), shownLarge, qRgb(255, 0, 0));
            return straysLarge.count == 0 && notRed == 0;
        })) << "the framed window never showed its large shape over the backdrop: "
            << (framed ? "framed" : "never framed") << ", " << straysLarge.count << " pixels beside it ("
            << straysLarge.first.join(QStringLiteral("; ")).toStdString() << "), " << notRed
            << " of its own not red";

        const PausedManager paused(manager);
        ASSERT_TRUE(paused.paused()) << "the window manager could not be paused";
        reshape(small);
        window.repaint();
        serverHasTheApp();
        const test::Strays beside = test::strays(test::rootFramebuffer(area), area.topLeft(),
                                                 small.translated(area.topLeft()), backdropColour, 6, 1);
        EXPECT_EQ(beside.count, 0) << "beside what the window draws now: "
                                   << beside.first.join(QStringLiteral("; ")).toStdString();
    }
}
