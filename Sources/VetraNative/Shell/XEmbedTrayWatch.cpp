#include "VetraNative/Shell/XEmbedTrayWatch.h"

#include "VetraCore/Support/Env.h"

#include <QSocketNotifier>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace vetra {

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

std::uint32_t internAtom(xcb_connection_t* c, const QByteArray& name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.constData()), nullptr), &std::free);
    return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
}

} // namespace

XEmbedTrayWatch::XEmbedTrayWatch(const QString& display, QObject* parent) : TrayHostWatch(parent) {
    const QString name = display.isEmpty() ? Env::value(QStringLiteral("DISPLAY")).value_or(QString()) : display;
    if (name.isEmpty()) return;
    int screenNumber = 0;
    c_ = xcb_connect(name.toLocal8Bit().constData(), &screenNumber);
    if (xcb_connection_has_error(c_)) {
        VLOG(QStringLiteral("menu: cannot reach the X display to watch for a tray"));
        xcb_disconnect(c_);
        c_ = nullptr;
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    root_ = it.data->root;
    selection_ = internAtom(c_, "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber));
    manager_ = internAtom(c_, "MANAGER");
    colours_ = internAtom(c_, "_NET_SYSTEM_TRAY_COLORS");
    // A starting tray sends MANAGER to the root window with the structure-notify mask.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c_);
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &XEmbedTrayWatch::readEvents);
    refresh();
}

XEmbedTrayWatch::~XEmbedTrayWatch() {
    delete notifier_;
    if (c_) xcb_disconnect(c_);
}

void XEmbedTrayWatch::refresh() {
    if (!c_) return;
    Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection_), nullptr), &std::free);
    const std::uint32_t owner = reply ? reply->owner : std::uint32_t(XCB_WINDOW_NONE);
    std::optional<QColor> hint;
    if (owner != XCB_WINDOW_NONE) {
        // Its destruction is how a tray that quits (or crashes) is noticed; a tray that
        // follows a theme change rewrites its colours.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c_, owner, XCB_CW_EVENT_MASK, &mask);
        // Foreground, error, warning, success: red, green, blue in 0...65535 each.
        Reply<xcb_get_property_reply_t> colours(
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, owner, colours_, XCB_ATOM_CARDINAL, 0, 12), nullptr),
            &std::free);
        if (colours && colours->format == 32 && xcb_get_property_value_length(colours.get()) >= 12) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(colours.get()));
            hint = QColor::fromRgba64(quint16(v[0]), quint16(v[1]), quint16(v[2]));
        }
    }
    xcb_flush(c_);
    if (owner == owner_ && hint == hint_) return;
    owner_ = owner;
    hint_ = hint;
    emit changed();
}

void XEmbedTrayWatch::readEvents() {
    if (!c_) return;
    bool recheck = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type == manager_ && message->format == 32 && message->data.data32[1] == selection_)
                recheck = true;
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (change->window == owner_ && change->atom == colours_) recheck = true;
            break;
        }
        case XCB_DESTROY_NOTIFY:
            if (reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == owner_) recheck = true;
            break;
        default:
            break;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(c_)) {
        // The display went away: no tray any more, and nothing left to read.
        VLOG(QStringLiteral("menu: lost the X display, no longer watching for a tray"));
        notifier_->setEnabled(false);
        xcb_disconnect(c_);
        c_ = nullptr;
        if (owner_) {
            owner_ = 0;
            hint_.reset();
            emit changed();
        }
        return;
    }
    if (recheck) refresh();
}

} // namespace vetra
