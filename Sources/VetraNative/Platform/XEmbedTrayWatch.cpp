#include "VetraNative/Platform/XEmbedTrayWatch.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace vetra {

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

XEmbedTrayWatch::XEmbedTrayWatch(QObject* parent) : XEmbedTrayWatch(X11Connection::shared(), parent) {}

XEmbedTrayWatch::XEmbedTrayWatch(std::shared_ptr<X11Connection> x, QObject* parent)
    : TrayHostWatch(parent), x_(std::move(x)) {
    // Without a display (the connection has said why) there is never a tray.
    if (!x_ || !x_->available()) return;
    selection_ = x_->atom("_NET_SYSTEM_TRAY_S" + QByteArray::number(x_->screenNumber()));
    manager_ = x_->atom("MANAGER");
    colours_ = x_->atom("_NET_SYSTEM_TRAY_COLORS");
    listening_ = x_->listen(*this);
    // A starting tray sends MANAGER to the root window with the structure-notify mask.
    x_->selectEvents(x_->root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    refresh();
}

XEmbedTrayWatch::~XEmbedTrayWatch() = default;

void XEmbedTrayWatch::refresh() {
    if (!x_ || !x_->available()) return;
    xcb_connection_t* c = x_->xcb();
    Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), nullptr), &std::free);
    const std::uint32_t owner = reply ? reply->owner : std::uint32_t(XCB_WINDOW_NONE);
    std::optional<QColor> hint;
    if (owner != XCB_WINDOW_NONE) {
        // Its destruction is how a tray that quits (or crashes) is noticed; a tray that
        // follows a theme change rewrites its colours.
        x_->selectEvents(owner, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
        // Foreground, error, warning, success: red, green, blue in 0...65535 each.
        Reply<xcb_get_property_reply_t> colours(
            xcb_get_property_reply(c, xcb_get_property(c, 0, owner, colours_, XCB_ATOM_CARDINAL, 0, 12), nullptr),
            &std::free);
        if (colours && colours->format == 32 && xcb_get_property_value_length(colours.get()) >= 12) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(colours.get()));
            hint = QColor::fromRgba64(quint16(v[0]), quint16(v[1]), quint16(v[2]));
        }
    }
    // Waiting for the replies queued whatever events came with them.
    x_->drainSoon();
    if (owner == owner_ && hint == hint_) return;
    owner_ = owner;
    hint_ = hint;
    emit changed();
}

void XEmbedTrayWatch::x11Event(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        if (message.type == manager_ && message.format == 32 && message.data.data32[1] == selection_) refresh();
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (owner_ && change.window == owner_ && change.atom == colours_) refresh();
        break;
    }
    case XCB_DESTROY_NOTIFY:
        if (owner_ && reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == owner_) refresh();
        break;
    default:
        break;
    }
}

void XEmbedTrayWatch::x11Lost() {
    // No display, no tray; the connection has logged the loss.
    if (!owner_) return;
    owner_ = 0;
    hint_.reset();
    emit changed();
}

} // namespace vetra
