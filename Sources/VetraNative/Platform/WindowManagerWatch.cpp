#include "VetraNative/Platform/WindowManagerWatch.h"

#include "VetraCore/Support/Env.h"

#include <xcb/xfixes.h>

namespace vetra {

WindowManagerWatch::WindowManagerWatch(std::shared_ptr<X11Connection> x, QObject* parent)
    : QObject(parent), x_(std::move(x)) {
    settle_.setSingleShot(true);
    connect(&settle_, &QTimer::timeout, this, &WindowManagerWatch::settle);
}

WindowManagerWatch::~WindowManagerWatch() = default;

bool WindowManagerWatch::start() {
    if (fixesEvent_) return true;
    if (!x_ || !x_->available()) return false;
    check_ = x_->atom("_NET_SUPPORTING_WM_CHECK");
    if (check_ == XCB_ATOM_NONE) return false;
    selection_ = x_->atom("WM_S" + QByteArray::number(x_->screenNumber()));
    fixesEvent_ = x_->followOwner(selection_);
    if (!fixesEvent_) return false;
    listening_ = x_->listen(*this);
    x_->selectEvents(x_->root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    // Read after selecting, so a manager that came in between is not missed.
    manager_ = readManager();
    return true;
}

xcb_window_t WindowManagerWatch::readManager() {
    if (!x_->available()) return XCB_NONE;
    xcb_window_t named = XCB_NONE;
    const bool got = xcb_ewmh_get_supporting_wm_check_reply(
        x_->ewmh(), xcb_ewmh_get_supporting_wm_check(x_->ewmh(), x_->root()), &named, nullptr);
    x_->drainSoon();
    if (!got || named == XCB_NONE) return XCB_NONE;
    // A manager that quit may leave the root naming its destroyed check window.
    xcb_window_t self = XCB_NONE;
    const bool alive = xcb_ewmh_get_supporting_wm_check_reply(
        x_->ewmh(), xcb_ewmh_get_supporting_wm_check(x_->ewmh(), named), &self, nullptr);
    x_->drainSoon();
    return alive && self == named ? named : XCB_NONE;
}

void WindowManagerWatch::x11Event(const xcb_generic_event_t& event) {
    const uint8_t type = event.response_type & 0x7f;
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (e.window != x_->root() || e.atom != check_) return;
    } else if (fixesEvent_ && type == fixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
        if (e.selection != selection_) return;
    } else {
        return;
    }
    settle_.start(settleMs);
}

void WindowManagerWatch::settle() {
    const xcb_window_t now = readManager();
    if (now == manager_) return;
    manager_ = now;
    // The screen without a manager for a moment (the old one gone, the new one not yet in):
    // nothing to show windows to yet.
    if (now == XCB_NONE) return;
    VLOG(QStringLiteral("windows: a window manager took the screen: ") + x_->windowTitle(now));
    emit replaced();
}

void WindowManagerWatch::x11Lost() {
    listening_.cancel();
    settle_.stop();
    fixesEvent_ = 0;
}

} // namespace vetra
