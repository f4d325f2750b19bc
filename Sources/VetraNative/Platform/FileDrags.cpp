#include "VetraNative/Platform/FileDrags.h"

#include <QList>
#include <QUrl>
#include <cstdlib>
#include <xcb/xfixes.h>

namespace vetra {

XdndDragFeed::XdndDragFeed(std::shared_ptr<X11Connection> x) : x_(std::move(x)) {
    poll_.setInterval(16);
    QObject::connect(&poll_, &QTimer::timeout, [this] { sample(); });
}

XdndDragFeed::~XdndDragFeed() {
    listening_.cancel();
    if (window_ != XCB_NONE && x_ && x_->available()) {
        xcb_destroy_window(x_->xcb(), window_);
        x_->flush();
    }
}

bool XdndDragFeed::start(Hooks hooks) {
    hooks_ = std::move(hooks);
    if (window_ != XCB_NONE) return true;
    if (!x_ || !x_->available()) return false;
    xcb_connection_t* c = x_->xcb();
    fixesEvent_ = x_->fixesEvents();
    if (!fixesEvent_) return false;
    selection_ = x_->atom("XdndSelection");
    property_ = x_->atom("VETRA_DRAG_FILES");
    if (selection_ == XCB_ATOM_NONE || property_ == XCB_ATOM_NONE) return false;
    // A window of our own to receive the owner's answers; never mapped.
    window_ = xcb_generate_id(c);
    const uint32_t values[] = {1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, x_->root(), -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_xfixes_select_selection_input(c, window_, selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    x_->flush();
    listening_ = x_->listen(*this);
    return true;
}

void XdndDragFeed::askFiles(std::function<void(bool)> answer) {
    answer_ = std::move(answer);
    if (window_ == XCB_NONE || !x_->available()) return;
    xcb_convert_selection(x_->xcb(), window_, selection_, x_->atom("text/uri-list"), property_, since_);
    x_->flush();
}

bool XdndDragFeed::namesFiles(const QByteArray& uriList) {
    for (const QByteArray& raw : uriList.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (QUrl::fromEncoded(line).isLocalFile()) return true;
    }
    return false;
}

void XdndDragFeed::x11Event(const xcb_generic_event_t& event) {
    const uint8_t type = event.response_type & 0x7f;
    if (fixesEvent_ && type == fixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
        if (e.selection != selection_) return;
        if (e.owner == XCB_NONE) {
            finish();
            return;
        }
        // A new owner is a new drag, even when an earlier one never saw its button go up.
        finish();
        since_ = e.selection_timestamp;
        live_ = true;
        last_.reset();
        answer_ = nullptr;
        if (hooks_.began) hooks_.began();
        if (!live_) return;
        poll_.start();
        sample();
        return;
    }
    if (type == XCB_SELECTION_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        if (e.requestor != window_ || e.selection != selection_) return;
        auto answer = std::move(answer_);
        answer_ = nullptr;
        bool files = false;
        if (e.property != XCB_ATOM_NONE) {
            auto* reply = xcb_get_property_reply(
                x_->xcb(), xcb_get_property(x_->xcb(), 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16),
                nullptr);
            if (reply) {
                // A list too long to come at once arrives in pieces; only file lists grow so long.
                if (reply->type == x_->atom("INCR")) files = true;
                else
                    files = namesFiles(QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                                  xcb_get_property_value_length(reply)));
                std::free(reply);
            }
            x_->drainSoon();
        }
        if (answer) answer(files);
    }
}

void XdndDragFeed::x11Lost() {
    poll_.stop();
    live_ = false;
}

void XdndDragFeed::sample() {
    if (!live_ || !x_->available()) return finish();
    auto* reply = xcb_query_pointer_reply(x_->xcb(), xcb_query_pointer(x_->xcb(), x_->root()), nullptr);
    if (!reply) return finish();
    const bool held = reply->mask & XCB_KEY_BUT_MASK_BUTTON_1;
    const QPoint at(reply->root_x, reply->root_y);
    std::free(reply);
    // Events queued while waiting are read on the next turn.
    x_->drainSoon();
    if (!held) return finish();
    if (last_ == at) return;
    last_ = at;
    if (hooks_.moved) hooks_.moved(at);
}

void XdndDragFeed::finish() {
    poll_.stop();
    if (!live_) return;
    live_ = false;
    if (hooks_.released) hooks_.released();
}

} // namespace vetra
