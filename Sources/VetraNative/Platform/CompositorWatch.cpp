#include "VetraNative/Platform/CompositorWatch.h"

#include <cstdlib>
#include <xcb/xfixes.h>

namespace vetra {

CompositorWatch::CompositorWatch(std::shared_ptr<X11Connection> x, QObject* parent)
    : QObject(parent), x_(std::move(x)) {}

CompositorWatch::~CompositorWatch() = default;

bool CompositorWatch::start() {
    if (fixesEvent_) return true;
    if (!x_ || !x_->available()) return false;
    xcb_connection_t* c = x_->xcb();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present) return false;
    // The server speaks XFixes to a client only after it has said which version it knows.
    auto* version = xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr);
    const bool known = version && version->major_version >= 1;
    std::free(version);
    x_->drainSoon();
    if (!known) return false;
    selection_ = x_->atom("_NET_WM_CM_S" + QByteArray::number(x_->screenNumber()));
    if (selection_ == XCB_ATOM_NONE) return false;
    fixesEvent_ = ext->first_event;
    listening_ = x_->listen(*this);
    xcb_xfixes_select_selection_input(c, x_->root(), selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    x_->flush();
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
