#include "VetraNative/Platform/WindowPlace.h"

#include "VetraNative/Platform/X11Connection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

namespace vetra {

WindowPlaceKeeper::WindowPlaceKeeper(QWidget* window) : QObject(window), window_(window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    x_ = X11Connection::shared();
    if (!x_->available()) {
        x_.reset();
        return;
    }
    soon_.setSingleShot(true);
    soon_.setInterval(0);
    connect(&soon_, &QTimer::timeout, this, &WindowPlaceKeeper::look);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowPlaceKeeper::~WindowPlaceKeeper() {
    if (x_) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowPlaceKeeper::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t" || !window_->testAttribute(Qt::WA_WState_Created)) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const auto id = xcb_window_t(window_->internalWinId());
    xcb_window_t about = XCB_NONE;
    switch (event->response_type & 0x7f) {
    case XCB_REPARENT_NOTIFY: about = reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window; break;
    case XCB_MAP_NOTIFY: about = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window; break;
    case XCB_CONFIGURE_NOTIFY:
        // A notify the window manager sent carries its place; only the server's own make Qt ask.
        if (!(event->response_type & 0x80))
            about = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
        break;
    default: break;
    }
    // Qt handles the event after this filter: look on the loop's next turn.
    if (about == id) soon_.start();
    return false;
}

std::optional<QPoint> WindowPlaceKeeper::correction(const QPoint& onServer, const QPoint& inQt, const QPoint& wanted) {
    if (onServer != wanted || inQt == wanted) return std::nullopt;
    return wanted;
}

void WindowPlaceKeeper::look() {
    QWindow* handle = window_->windowHandle();
    if (!x_ || !handle || !window_->isVisible()) return;
    const auto onServer = x_->windowOrigin(xcb_window_t(window_->internalWinId()));
    if (!onServer) return;
    if (const auto place = correction(*onServer, handle->position(), window_->geometry().topLeft())) handle->setPosition(*place);
}

} // namespace vetra
