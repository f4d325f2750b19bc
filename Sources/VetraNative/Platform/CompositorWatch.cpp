#include "VetraNative/Platform/CompositorWatch.h"

#include <xcb/xfixes.h>

namespace vetra {

CompositorWatch::CompositorWatch(std::shared_ptr<X11Connection> x, QObject* parent)
    : QObject(parent), x_(std::move(x)) {}

CompositorWatch::~CompositorWatch() = default;

bool CompositorWatch::start() {
    if (fixesEvent_) return true;
    if (!x_ || !x_->available()) return false;
    selection_ = x_->atom("_NET_WM_CM_S" + QByteArray::number(x_->screenNumber()));
    fixesEvent_ = x_->followOwner(selection_);
    if (!fixesEvent_) return false;
    listening_ = x_->listen(*this);
    // Read after selecting, so an owner that came in between is not missed.
    compositing_ = x_->compositing();
    return true;
}

void CompositorWatch::x11Event(const xcb_generic_event_t& event) {
    const uint8_t type = event.response_type & 0x7f;
    if (!fixesEvent_ || type != fixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) return;
    const auto& e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
    if (e.selection != selection_) return;
    const bool now = e.owner != XCB_NONE;
    if (now == compositing_) return;
    compositing_ = now;
    emit changed(now);
}

void CompositorWatch::x11Lost() {
    listening_.cancel();
    fixesEvent_ = 0;
}

} // namespace vetra
