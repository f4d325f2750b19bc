#pragma once

// The frames of a motion read one at a time, whatever the machine's load: the app's
// animations run on a clock the test moves (`SteppedAnimations`), and each frame is read
// from the root window once the X server holds every window where the app put it and the
// compositor, if any, has drawn it (`heldFramebuffer`). The app runs on the test's thread, so
// it stands still while a frame is read.
#include "Support/RootScreen.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <xcb/xcb.h>

namespace vetra::test {

// Every animation of this thread (Qt's: the property and variant animations) moves only when
// `step` says, by the time it says. Installed while it lives.
class SteppedAnimations : public QAnimationDriver {
public:
    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }
    qint64 elapsed() const override { return now_; }
    // Moves the clock on and lets every running animation take its next value, then lets the
    // app draw what they set.
    void step(qint64 ms) {
        now_ += ms;
        advance();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

private:
    qint64 now_ = 0;
};

// The app's own connection has carried every request it made: the server has done them.
inline void serverHasTheApp() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t* c = x11 ? x11->connection() : nullptr)
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Where the server has a window now (root coordinates), or an empty rectangle.
inline QRect serverGeometry(const QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window || !window->windowHandle()) return {};
    const auto id = xcb_window_t(window->windowHandle()->winId());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const auto geometryCookie = xcb_get_geometry(c, id);
    const auto placeCookie = xcb_translate_coordinates(c, id, screen->root, 0, 0);
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, geometryCookie, nullptr);
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(c, placeCookie, nullptr);
    QRect out;
    if (g && t) out = QRect(t->dst_x, t->dst_y, g->width, g->height);
    std::free(g);
    std::free(t);
    return out;
}

// The root window's image over `area` as the app's present frame left it: once every window of
// `windows` stands where the app put it (a window manager carries a managed window's moves
// out in its own time) and, under a compositor, once two reads a moment apart agree. Bounded:
// after the bounds the last read is returned.
inline QImage heldFramebuffer(const QRect& area, bool composited,
                              const QList<QPointer<QWidget>>& windows = {}) {
    serverHasTheApp();
    QElapsedTimer waited;
    waited.start();
    const auto placed = [&] {
        for (const QPointer<QWidget>& w : windows)
            if (w && w->isVisible() && serverGeometry(w) != w->geometry()) return false;
        return true;
    };
    while (!placed() && waited.elapsed() < 10000)
        QThread::msleep(2);
    QImage last = rootFramebuffer(area);
    if (!composited) return last;
    for (int i = 0; i < 150; ++i) {
        QThread::msleep(20);
        QImage now = rootFramebuffer(area);
        if (now == last) return now;
        last = now;
    }
    return last;
}

} // namespace vetra::test
