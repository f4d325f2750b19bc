#pragma once

// Pointer and keyboard input sent through XTest, as a person's would arrive.
#include "VetraNative/Platform/X11Connection.h"

#include "Support/EventLoop.h"

#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <QWidget>
#include <cstdlib>
#include <xcb/xtest.h>

namespace vetra::test {

// Where the server has the window's top left corner: Qt's own idea of its place can lag
// behind the window manager's move.
inline QPoint serverOrigin(X11Connection& x, QWidget& window) {
    auto* at = xcb_translate_coordinates_reply(
        x.xcb(), xcb_translate_coordinates(x.xcb(), xcb_window_t(window.winId()), x.root(), 0, 0), nullptr);
    const QPoint origin = at ? QPoint(at->dst_x, at->dst_y) : window.mapToGlobal(QPoint(0, 0));
    free(at);
    return origin;
}

inline void pointTo(X11Connection& x, QPoint at) {
    xcb_test_fake_input(x.xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x.root(), int16_t(at.x()), int16_t(at.y()), 0);
    x.flush();
}

// Whether the server has the pointer inside `window` (or a window within it): the server's
// own answer, which follows input shapes and stacking as the next click will.
inline bool pointerIn(X11Connection& x, xcb_window_t window) {
    xcb_window_t at = x.root();
    for (int depth = 0; depth < 16 && at != XCB_NONE; ++depth) {
        if (at == window) return true;
        xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(x.xcb(), xcb_query_pointer(x.xcb(), at), nullptr);
        if (!reply) return false;
        at = reply->child;
        free(reply);
    }
    return false;
}

// Shows a window of the test's own and makes it the active one, as the window manager grants
// it; false when it never became active. A busy window manager may pass over a request for a
// window just shown: it is asked again every half second while waiting.
inline bool activate(X11Connection& x, QWidget& w, int ms = 15000) {
    w.show();
    w.raise();
    w.activateWindow();
    QElapsedTimer asked;
    asked.start();
    return waitFor(
        [&] {
            if (w.isActiveWindow() && x.activeWindow() == xcb_window_t(w.winId())) return true;
            if (asked.elapsed() > 500) {
                w.raise();
                w.activateWindow();
                asked.restart();
            }
            return false;
        },
        ms);
}

inline void click(X11Connection& x, QPoint at) {
    pointTo(x, at);
    xcb_test_fake_input(x.xcb(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(x.xcb(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x.flush();
}

// Keys held in order and let go in reverse, as fingers do (a shortcut's chord).
inline void chord(X11Connection& x, const QList<quint32>& keysyms) {
    for (const quint32 k : keysyms)
        xcb_test_fake_input(x.xcb(), XCB_KEY_PRESS, x.keycode(k), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it)
        xcb_test_fake_input(x.xcb(), XCB_KEY_RELEASE, x.keycode(*it), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x.flush();
}

inline void type(X11Connection& x, quint32 keysym) {
    const xcb_keycode_t code = x.keycode(keysym);
    xcb_test_fake_input(x.xcb(), XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(x.xcb(), XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x.flush();
}

} // namespace vetra::test
