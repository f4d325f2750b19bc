#pragma once

// Pointer and keyboard input sent through XTest, as a person's would arrive.
#include "VetraNative/Platform/X11Connection.h"

#include <QPoint>
#include <xcb/xtest.h>

namespace vetra::test {

inline void pointTo(X11Connection& x, QPoint at) {
    xcb_test_fake_input(x.xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x.root(), int16_t(at.x()), int16_t(at.y()), 0);
    x.flush();
}

inline void click(X11Connection& x, QPoint at) {
    pointTo(x, at);
    xcb_test_fake_input(x.xcb(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(x.xcb(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x.flush();
}

inline void type(X11Connection& x, quint32 keysym) {
    const xcb_keycode_t code = x.keycode(keysym);
    xcb_test_fake_input(x.xcb(), XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(x.xcb(), XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x.flush();
}

} // namespace vetra::test
