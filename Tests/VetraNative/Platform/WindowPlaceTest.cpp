// Qt's idea of where a window is, kept true: after Qt has read a late configure notify while
// the window sat in a frame not yet in place, the window's widgets map to where the server
// shows them, and the keeper never sends a window anywhere the app did not ask for.
#include "VetraNative/Platform/WindowPlace.h"

#include "VetraNative/Platform/X11Connection.h"

#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

using namespace vetra;
using test::waitFor;

TEST(WindowPlace, QtIsHandedTheAppsPlaceOnlyWhereTheServerHasItToo) {
    const QPoint wanted(182, 40), elsewhere(0, 0), third(300, 40);
    struct Case {
        const char* name;
        QPoint onServer, inQt;
        bool corrected;
    } cases[] = {
        {"Qt heard the frame's first spot", wanted, elsewhere, true},
        {"all agree", wanted, wanted, false},
        {"the server has not moved it yet", elsewhere, wanted, false},
        {"the server and Qt agree on another place", elsewhere, elsewhere, false},
        {"all three differ", third, elsewhere, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto place = WindowPlaceKeeper::correction(c.onServer, c.inQt, wanted);
        EXPECT_EQ(place.has_value(), c.corrected);
        if (place) {
            EXPECT_EQ(*place, wanted);
        }
    }
}

namespace {

// Waits, without turning the loop, until the server has `window` at `at`.
bool serverHas(X11Connection& x, xcb_window_t window, QPoint at) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        if (x.windowOrigin(window) == at) return true;
        QThread::msleep(5);
    }
    return false;
}

} // namespace

TEST(WindowPlace, AWindowQtLostInAFrameMapsToWhereTheServerShowsIt) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X display";
    // A second client plays the window manager's part: a frame, not yet placed, at 0,0.
    auto manager = X11Connection::open({});
    ASSERT_TRUE(manager->available());
    xcb_connection_t* c = manager->xcb();
    const xcb_window_t frame = xcb_generate_id(c);
    const uint32_t overrideRedirect = 1;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, frame, manager->root(), 0, 0, 1280, 800, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    manager->flush();

    // Made at 0,0 and moved before it shows, as the notch's windows are; override-redirect, so
    // only the second client ever takes it into a frame.
    QWidget window(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    window.resize(200, 100);
    const auto id = xcb_window_t(window.winId());
    new WindowPlaceKeeper(&window);
    const QPoint wanted(182, 40);
    window.move(wanted);
    window.show();
    ASSERT_TRUE(serverHas(*manager, id, wanted)) << "the server placed the window";

    // The frame takes the window before Qt reads the configure notify its showing caused; Qt
    // asks the server then and hears the frame's spot.
    xcb_reparent_window(c, id, frame, 0, 0);
    manager->flush();
    ASSERT_TRUE(serverHas(*manager, id, QPoint(0, 0)));
    ASSERT_TRUE(waitFor([&] { return window.windowHandle()->position() == QPoint(0, 0); }))
        << "Qt read the notify inside the frame";
    test::turnTheLoop();
    EXPECT_EQ(manager->windowOrigin(id), QPoint(0, 0)) << "the keeper moved a window the server has elsewhere";

    // The window ends where the app put it, and nothing more is sent to say so.
    xcb_reparent_window(c, id, manager->root(), wanted.x(), wanted.y());
    manager->flush();
    ASSERT_TRUE(serverHas(*manager, id, wanted));
    EXPECT_TRUE(waitFor([&] { return window.windowHandle()->position() == wanted; }))
        << "Qt still has the window at " << window.windowHandle()->position().x() << ","
        << window.windowHandle()->position().y();
    EXPECT_EQ(window.mapToGlobal(QPoint(10, 10)), wanted + QPoint(10, 10));
    test::turnTheLoop();
    EXPECT_EQ(manager->windowOrigin(id), wanted) << "the window stays where the app put it";
    EXPECT_EQ(window.geometry().topLeft(), wanted);
    xcb_destroy_window(c, frame);
    manager->flush();
}
