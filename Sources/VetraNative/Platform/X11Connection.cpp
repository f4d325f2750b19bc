#include "VetraNative/Platform/X11Connection.h"

#include "VetraCore/Support/Env.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <xcb/xcb_keysyms.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

namespace vetra {

namespace {

template <class Reply> struct Freed {
    Reply* reply;
    ~Freed() { std::free(reply); }
    explicit operator bool() const { return reply != nullptr; }
    Reply* operator->() const { return reply; }
};

} // namespace

std::shared_ptr<X11Connection> X11Connection::shared() {
    // Made on first use and kept for the process: grabs and selections stay until exit.
    static auto* connection = new std::shared_ptr<X11Connection>(open({}));
    return *connection;
}

std::shared_ptr<X11Connection> X11Connection::open(const QByteArray& display) {
    return std::shared_ptr<X11Connection>(new X11Connection(display));
}

X11Connection::X11Connection(const QByteArray& display) {
    const std::optional<QString> fromEnv = Env::value(QStringLiteral("DISPLAY"));
    const QByteArray name = display.isEmpty() ? fromEnv.value_or(QString()).toLocal8Bit() : display;
    if (name.isEmpty()) {
        VLOG(QStringLiteral("x11: no display"));
        return;
    }
    conn_ = xcb_connect(name.constData(), &screenNumber_);
    if (!conn_ || xcb_connection_has_error(conn_)) {
        VLOG(QStringLiteral("x11: cannot reach the display ") + QString::fromLocal8Bit(name));
        if (conn_) xcb_disconnect(conn_);
        conn_ = nullptr;
        return;
    }
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(conn_, &ewmh_);
    // The window manager's selection, which the first frame waits on, goes out with the EWMH
    // atoms and comes back with them: asked later, it would wait on the server on its own.
    const QByteArray managerSelection = "WM_S" + QByteArray::number(screenNumber_);
    const xcb_intern_atom_cookie_t manager =
        xcb_intern_atom(conn_, 0, static_cast<uint16_t>(managerSelection.size()), managerSelection.constData());
    ewmhReady_ = xcb_ewmh_init_atoms_replies(&ewmh_, cookies, nullptr);
    if (Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(conn_, manager, nullptr)})
        atoms_.insert(managerSelection, reply->atom);
    if (ewmhReady_) {
        // The EWMH atoms are known now; each asked for by name, its field's name, is answered
        // without the server.
#define VETRA_EWMH_ATOM(atom) std::pair<const char*, xcb_atom_t>{#atom, ewmh_.atom}
        const std::pair<const char*, xcb_atom_t> known[] = {
            VETRA_EWMH_ATOM(_NET_SUPPORTING_WM_CHECK), VETRA_EWMH_ATOM(_NET_ACTIVE_WINDOW),
            VETRA_EWMH_ATOM(_NET_WM_WINDOW_TYPE_DOCK), VETRA_EWMH_ATOM(_NET_WM_WINDOW_TYPE_DESKTOP),
            VETRA_EWMH_ATOM(_NET_WM_STATE_ABOVE), VETRA_EWMH_ATOM(_NET_WM_STATE_STICKY),
            VETRA_EWMH_ATOM(_NET_WM_STATE_SKIP_TASKBAR), VETRA_EWMH_ATOM(_NET_WM_STATE_SKIP_PAGER),
            VETRA_EWMH_ATOM(_NET_WM_STATE_HIDDEN), VETRA_EWMH_ATOM(_NET_WM_STATE_FULLSCREEN),
            VETRA_EWMH_ATOM(_NET_CURRENT_DESKTOP), VETRA_EWMH_ATOM(_NET_NUMBER_OF_DESKTOPS),
            VETRA_EWMH_ATOM(_NET_DESKTOP_NAMES)};
#undef VETRA_EWMH_ATOM
        for (const auto& [name, atom] : known)
            atoms_.insert(QByteArray(name), atom);
        if (screenNumber_ >= 0 && screenNumber_ < ewmh_.nb_screens)
            atoms_.insert("_NET_WM_CM_S" + QByteArray::number(screenNumber_), ewmh_._NET_WM_CM_Sn[screenNumber_]);
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    for (int i = 0; i < screenNumber_ && it.rem; ++i)
        xcb_screen_next(&it);
    if (!ewmhReady_ || !it.rem) {
        if (ewmhReady_) xcb_ewmh_connection_wipe(&ewmh_);
        ewmhReady_ = false;
        xcb_disconnect(conn_);
        conn_ = nullptr;
        return;
    }
    root_ = it.data->root;
    keysyms_ = xcb_key_symbols_alloc(conn_);
    // Events are read on the main thread whatever thread made the connection.
    QThread* main = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
    if (!main || QThread::currentThread() == main) {
        startReading();
    } else {
        moveToThread(main);
        QMetaObject::invokeMethod(this, &X11Connection::startReading, Qt::QueuedConnection);
    }
}

X11Connection::~X11Connection() {
    delete notifier_;
    if (keysyms_) xcb_key_symbols_free(keysyms_);
    if (ewmhReady_) xcb_ewmh_connection_wipe(&ewmh_);
    if (conn_) xcb_disconnect(conn_);
}

void X11Connection::startReading() {
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(conn_), QSocketNotifier::Read);
    connect(notifier_, &QSocketNotifier::activated, this, &X11Connection::drain);
}

bool X11Connection::available() {
    if (!conn_ || lost_) return false;
    if (!xcb_connection_has_error(conn_)) return true;
    // Told on the main thread, where the listeners live; lose() runs only once.
    QMetaObject::invokeMethod(this, &X11Connection::lose, Qt::QueuedConnection);
    return false;
}

xcb_atom_t X11Connection::atom(const QByteArray& name) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = atoms_.constFind(name); it != atoms_.constEnd()) return *it;
    }
    if (!available()) return XCB_ATOM_NONE;
    Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr)};
    drainSoon();
    if (!reply) return XCB_ATOM_NONE;
    std::lock_guard lock(mutex_);
    atoms_.insert(name, reply->atom);
    return reply->atom;
}

void X11Connection::flush() {
    if (available()) xcb_flush(conn_);
}

Subscription X11Connection::listen(X11Listener& listener) {
    if (!conn_) return {}; // never connected: nothing to lose
    if (lost_) {
        // Seen once, like every other listener, once the caller has finished setting up.
        auto active = std::make_shared<bool>(true);
        QMetaObject::invokeMethod(
            this,
            [active, &listener] {
                if (!*active) return;
                *active = false;
                listener.x11Lost();
            },
            Qt::QueuedConnection);
        return Subscription([active] { *active = false; });
    }
    auto events = std::make_shared<Subscription>(
        events_.add([&listener](const xcb_generic_event_t& event) { listener.x11Event(event); }));
    auto lost = std::make_shared<Subscription>(lostListeners_.add([&listener, events] {
        events->cancel();
        listener.x11Lost();
    }));
    return Subscription([events, lost] {
        events->cancel();
        lost->cancel();
    });
}

void X11Connection::selectEvents(xcb_window_t window, uint32_t mask) {
    if (!available()) return;
    uint32_t all = 0;
    {
        std::lock_guard lock(mutex_);
        all = masks_.value(window) | mask;
        masks_.insert(window, all);
    }
    xcb_change_window_attributes(conn_, window, XCB_CW_EVENT_MASK, &all);
    xcb_flush(conn_);
}

void X11Connection::drainSoon() {
    QPointer<X11Connection> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) self->drain();
        },
        Qt::QueuedConnection);
}

void X11Connection::drain() {
    if (!conn_ || lost_) return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
        if ((event->response_type & 0x7f) == XCB_MAPPING_NOTIFY && keysyms_) {
            // Another keyboard layout: cached keycodes would now type other letters.
            std::lock_guard lock(mutex_);
            xcb_refresh_keyboard_mapping(keysyms_, reinterpret_cast<xcb_mapping_notify_event_t*>(event));
        }
        events_.call(*event);
        std::free(event);
        if (lost_) return; // a listener found the display gone meanwhile
    }
    // A lost display leaves its socket readable for good: stop reading rather than spin.
    if (xcb_connection_has_error(conn_)) lose();
}

void X11Connection::lose() {
    if (lost_ || !conn_) return;
    lost_ = true;
    if (notifier_) notifier_->setEnabled(false);
    VLOG(QStringLiteral("x11: lost the display"));
    lostListeners_.call();
}

xcb_keycode_t X11Connection::keycode(quint32 keysym) {
    if (!available() || !keysyms_) return 0;
    std::lock_guard lock(mutex_);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(keysyms_, keysym);
    drainSoon(); // the first lookup waits for the keyboard map
    if (!codes) return 0;
    const xcb_keycode_t k = codes[0] == XCB_NO_SYMBOL ? 0 : codes[0];
    std::free(codes);
    return k;
}

std::optional<xcb_window_t> X11Connection::activeWindow() {
    if (!available()) return std::nullopt;
    xcb_window_t w = XCB_NONE;
    const bool got =
        xcb_ewmh_get_active_window_reply(&ewmh_, xcb_ewmh_get_active_window(&ewmh_, screenNumber_), &w, nullptr);
    drainSoon();
    if (!got || w == XCB_NONE) return std::nullopt;
    return w;
}

QList<xcb_window_t> X11Connection::clientList() {
    QList<xcb_window_t> out;
    if (!available()) return out;
    xcb_ewmh_get_windows_reply_t list;
    if (xcb_ewmh_get_client_list_stacking_reply(
            &ewmh_, xcb_ewmh_get_client_list_stacking(&ewmh_, screenNumber_), &list, nullptr) ||
        xcb_ewmh_get_client_list_reply(&ewmh_, xcb_ewmh_get_client_list(&ewmh_, screenNumber_), &list,
                                       nullptr)) {
        for (uint32_t i = 0; i < list.windows_len; ++i)
            out.append(list.windows[i]);
        xcb_ewmh_get_windows_reply_wipe(&list);
    }
    drainSoon();
    return out;
}

QList<xcb_window_t> X11Connection::unmanagedShown() {
    QList<xcb_window_t> out;
    if (!available()) return out;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, root_), nullptr);
    if (!tree) {
        drainSoon();
        return out;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    // Every attribute request goes out before the first reply is read.
    QList<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(count);
    for (int i = 0; i < count; ++i) cookies.append(xcb_get_window_attributes(conn_, children[i]));
    for (int i = 0; i < count; ++i) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(conn_, cookies[i], nullptr);
        if (!a) continue;
        if (a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE) out.append(children[i]);
        std::free(a);
    }
    std::free(tree);
    drainSoon();
    return out;
}

std::optional<xcb_window_t> X11Connection::managedWindowAt(const QPoint& point) {
    const QList<xcb_window_t> windows = clientList();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        const auto frame = windowFrame(*it);
        if (frame && frame->contains(point)) return *it;
    }
    return std::nullopt;
}

std::optional<quint32> X11Connection::windowPid(xcb_window_t window) {
    if (!available()) return std::nullopt;
    uint32_t pid = 0;
    const bool got = xcb_ewmh_get_wm_pid_reply(&ewmh_, xcb_ewmh_get_wm_pid(&ewmh_, window), &pid, nullptr);
    drainSoon();
    if (!got) return std::nullopt;
    return pid;
}

QString X11Connection::windowTitle(xcb_window_t window) {
    if (!available()) return {};
    QString out;
    xcb_ewmh_get_utf8_strings_reply_t name;
    if (xcb_ewmh_get_wm_name_reply(&ewmh_, xcb_ewmh_get_wm_name(&ewmh_, window), &name, nullptr)) {
        out = QString::fromUtf8(name.strings, static_cast<qsizetype>(name.strings_len));
        xcb_ewmh_get_utf8_strings_reply_wipe(&name);
    }
    drainSoon();
    return out;
}

QString X11Connection::windowClass(xcb_window_t window) {
    if (!available()) return {};
    Freed<xcb_get_property_reply_t> cls{xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr)};
    drainSoon();
    if (!cls) return {};
    // Two NUL-terminated strings: the instance name, then the class name.
    const QByteArray both(static_cast<const char*>(xcb_get_property_value(cls.reply)),
                          xcb_get_property_value_length(cls.reply));
    const QList<QByteArray> parts = both.split('\0');
    return parts.size() > 1 ? QString::fromLocal8Bit(parts[1]) : QString();
}

QList<xcb_atom_t> X11Connection::windowStates(xcb_window_t window) {
    QList<xcb_atom_t> out;
    if (!available()) return out;
    xcb_ewmh_get_atoms_reply_t states;
    if (xcb_ewmh_get_wm_state_reply(&ewmh_, xcb_ewmh_get_wm_state(&ewmh_, window), &states, nullptr)) {
        for (uint32_t i = 0; i < states.atoms_len; ++i)
            out.append(states.atoms[i]);
        xcb_ewmh_get_atoms_reply_wipe(&states);
    }
    drainSoon();
    return out;
}

std::optional<quint32> X11Connection::currentDesktop() {
    if (!available()) return std::nullopt;
    uint32_t desktop = 0;
    const bool got = xcb_ewmh_get_current_desktop_reply(
        &ewmh_, xcb_ewmh_get_current_desktop(&ewmh_, screenNumber_), &desktop, nullptr);
    drainSoon();
    if (!got) return std::nullopt;
    return desktop;
}

QList<xcb_atom_t> X11Connection::windowTypes(xcb_window_t window) {
    QList<xcb_atom_t> out;
    if (!available()) return out;
    xcb_ewmh_get_atoms_reply_t types;
    if (xcb_ewmh_get_wm_window_type_reply(&ewmh_, xcb_ewmh_get_wm_window_type(&ewmh_, window), &types, nullptr)) {
        out = QList<xcb_atom_t>(types.atoms, types.atoms + types.atoms_len);
        xcb_ewmh_get_atoms_reply_wipe(&types);
    }
    drainSoon();
    return out;
}

std::optional<quint32> X11Connection::desktopCount() {
    if (!available()) return std::nullopt;
    uint32_t count = 0;
    const bool got = xcb_ewmh_get_number_of_desktops_reply(
        &ewmh_, xcb_ewmh_get_number_of_desktops(&ewmh_, screenNumber_), &count, nullptr);
    drainSoon();
    if (!got) return std::nullopt;
    return count;
}

QStringList X11Connection::desktopNames() {
    QStringList names;
    if (!available()) return names;
    xcb_ewmh_get_utf8_strings_reply_t reply;
    if (xcb_ewmh_get_desktop_names_reply(&ewmh_, xcb_ewmh_get_desktop_names(&ewmh_, screenNumber_), &reply,
                                         nullptr)) {
        // NUL-separated UTF-8, the last one possibly unterminated.
        const QByteArray all(reply.strings, int(reply.strings_len));
        for (const QByteArray& name : all.split('\0')) names << QString::fromUtf8(name);
        if (!all.isEmpty() && all.endsWith('\0')) names.removeLast();
        xcb_ewmh_get_utf8_strings_reply_wipe(&reply);
    }
    drainSoon();
    return names;
}

std::optional<QRect> X11Connection::windowFrame(xcb_window_t window) {
    if (!available()) return std::nullopt;
    auto* geo = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr);
    auto* at = xcb_translate_coordinates_reply(conn_, xcb_translate_coordinates(conn_, window, root_, 0, 0), nullptr);
    std::optional<QRect> out;
    if (geo && at) out = QRect(at->dst_x, at->dst_y, geo->width, geo->height);
    std::free(geo);
    std::free(at);
    drainSoon();
    return out;
}

std::optional<QPoint> X11Connection::windowOrigin(xcb_window_t window) {
    if (!available() || window == XCB_NONE) return std::nullopt;
    auto* reply =
        xcb_translate_coordinates_reply(conn_, xcb_translate_coordinates(conn_, window, root_, 0, 0), nullptr);
    std::optional<QPoint> out;
    if (reply) out = QPoint(reply->dst_x, reply->dst_y);
    std::free(reply);
    drainSoon();
    return out;
}

std::optional<QPoint> X11Connection::pointer() {
    if (!available()) return std::nullopt;
    auto* reply = xcb_query_pointer_reply(conn_, xcb_query_pointer(conn_, root_), nullptr);
    std::optional<QPoint> out;
    if (reply) out = QPoint(reply->root_x, reply->root_y);
    std::free(reply);
    drainSoon();
    return out;
}

bool X11Connection::watchRawButtons(bool on) {
    if (!available()) return false;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn_, &xcb_input_id);
    if (!ext || !ext->present) return false;
    auto* version = xcb_input_xi_query_version_reply(conn_, xcb_input_xi_query_version(conn_, 2, 0), nullptr);
    drainSoon();
    const bool xi2 = version && version->major_version >= 2;
    std::free(version);
    if (!xi2) return false;
    rawButtonWatchers_ = std::max(0, rawButtonWatchers_ + (on ? 1 : -1));
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, rawButtonWatchers_ > 0 ? uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS) : 0u};
    xcb_input_xi_select_events(conn_, root_, 1, &mask.head);
    xcb_flush(conn_);
    return true;
}

bool X11Connection::isRawButtonPress(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != XCB_GE_GENERIC) return false;
    const auto& ge = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn_, &xcb_input_id);
    if (!ext || ge.extension != ext->major_opcode || ge.event_type != XCB_INPUT_RAW_BUTTON_PRESS) return false;
    const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
    return raw.detail >= 1 && raw.detail <= 3;
}

std::optional<quint32> X11Connection::windowDesktop(xcb_window_t window) {
    if (!available()) return std::nullopt;
    uint32_t desktop = 0;
    const bool got =
        xcb_ewmh_get_wm_desktop_reply(&ewmh_, xcb_ewmh_get_wm_desktop(&ewmh_, window), &desktop, nullptr);
    drainSoon();
    if (!got) return std::nullopt;
    return desktop;
}

std::optional<xcb_window_t> X11Connection::topWindowOf(const QList<qint32>& pids) {
    if (pids.isEmpty() || !available()) return std::nullopt;
    // Bottom to top, so the last window seen for a process is its topmost one.
    QHash<qint32, xcb_window_t> top;
    for (xcb_window_t w : clientList())
        if (const auto pid = windowPid(w)) top.insert(static_cast<qint32>(*pid), w);
    for (qint32 pid : pids)
        if (const auto found = top.constFind(pid); found != top.constEnd()) return *found;
    return std::nullopt;
}

bool X11Connection::raise(xcb_window_t window) {
    if (!available()) return false;
    // Source indication 2 (other): a pager-like request acting for the user, which window
    // managers honour without their focus-stealing rules.
    xcb_ewmh_request_change_active_window(&ewmh_, screenNumber_, window, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                          XCB_CURRENT_TIME, XCB_NONE);
    xcb_flush(conn_);
    return true;
}

void X11Connection::setWindowType(xcb_window_t window, const QByteArray& type) {
    if (!available()) return;
    xcb_atom_t atom = this->atom(type);
    xcb_ewmh_set_wm_window_type(&ewmh_, window, 1, &atom);
    xcb_flush(conn_);
}

void X11Connection::addWindowStates(xcb_window_t window, const QList<QByteArray>& states) {
    if (!available() || states.isEmpty()) return;
    QList<xcb_atom_t> atoms = windowStates(window);
    QList<xcb_atom_t> added;
    for (const QByteArray& name : states) {
        const xcb_atom_t a = atom(name);
        if (a == XCB_ATOM_NONE) continue;
        added.append(a);
        if (!atoms.contains(a)) atoms.append(a);
    }
    xcb_ewmh_set_wm_state(&ewmh_, window, uint32_t(atoms.size()), atoms.data());
    // A managed window's own property is the window manager's to keep: ask it as well.
    for (const xcb_atom_t a : added)
        xcb_ewmh_request_change_wm_state(&ewmh_, screenNumber_, window, XCB_EWMH_WM_STATE_ADD, a, XCB_ATOM_NONE,
                                         XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    // Sticky also means every desktop, which some window managers only learn from here.
    if (states.contains("_NET_WM_STATE_STICKY")) {
        xcb_ewmh_set_wm_desktop(&ewmh_, window, 0xFFFFFFFF);
        xcb_ewmh_request_change_wm_desktop(&ewmh_, screenNumber_, window, 0xFFFFFFFF,
                                           XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    }
    xcb_flush(conn_);
}

bool X11Connection::compositing() {
    if (!available()) return false;
    const xcb_atom_t selection = atom("_NET_WM_CM_S" + QByteArray::number(screenNumber_));
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, selection), nullptr);
    drainSoon();
    const bool owned = reply && reply->owner != XCB_NONE;
    free(reply);
    return owned;
}

QByteArray X11Connection::compositorClass() {
    if (!available()) return {};
    const xcb_atom_t selection = atom("_NET_WM_CM_S" + QByteArray::number(screenNumber_));
    if (selection == XCB_ATOM_NONE) return {};
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, selection), nullptr);
    const xcb_window_t holder = owner ? owner->owner : XCB_NONE;
    free(owner);
    QByteArray name;
    if (holder != XCB_NONE) {
        const auto cookie = xcb_get_property(conn_, 0, holder, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
        if (xcb_get_property_reply_t* reply = xcb_get_property_reply(conn_, cookie, nullptr)) {
            // The instance name, then the class, each ended by a nul.
            const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)),
                                   xcb_get_property_value_length(reply));
            const QList<QByteArray> parts = value.split('\0');
            name = parts.value(1);
            free(reply);
        }
        if (name.isEmpty()) {
            const auto named = xcb_get_property(conn_, 0, holder, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256);
            if (xcb_get_property_reply_t* reply = xcb_get_property_reply(conn_, named, nullptr)) {
                name = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                  xcb_get_property_value_length(reply));
                free(reply);
            }
        }
    }
    drainSoon();
    return name;
}

uint8_t X11Connection::fixesEvents() {
    if (fixesEvents_) return *fixesEvents_;
    if (!available()) return 0;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn_, &xcb_xfixes_id);
    if (!ext || !ext->present) return *(fixesEvents_ = 0);
    auto* version = xcb_xfixes_query_version_reply(conn_, xcb_xfixes_query_version(conn_, 5, 0), nullptr);
    const bool known = version && version->major_version >= 1;
    std::free(version);
    drainSoon();
    fixesEvents_ = known ? ext->first_event : 0;
    return *fixesEvents_;
}

uint8_t X11Connection::followOwner(xcb_atom_t selection) {
    const uint8_t fixes = fixesEvents();
    if (!fixes || selection == XCB_ATOM_NONE) return 0;
    xcb_xfixes_select_selection_input(conn_, root_, selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(conn_);
    return fixes;
}

void X11Connection::stackOnTop(xcb_window_t window) {
    if (!available() || window == XCB_NONE) return;
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(conn_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(conn_);
}

bool X11Connection::hasXTest() {
    if (!available()) return false;
    xcb_test_get_version_reply_t* reply =
        xcb_test_get_version_reply(conn_, xcb_test_get_version(conn_, 2, 2), nullptr);
    drainSoon();
    const bool ok = reply != nullptr;
    free(reply);
    return ok;
}

} // namespace vetra
