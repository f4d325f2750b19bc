#include "VetraNative/Shell/HotKeys.h"

#include "VetraCore/Shortcuts/Shortcuts.h"
#include "VetraCore/Support/Env.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace vetra {

namespace {
// Lock modifiers the user may have on; a grab is made with each combination of them.
constexpr quint16 lockMask = XCB_MOD_MASK_LOCK;
constexpr quint16 numLockMask = XCB_MOD_MASK_2;
constexpr quint16 lockVariants[] = {0, lockMask, numLockMask, lockMask | numLockMask};
constexpr quint16 relevantMods =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
} // namespace

struct HotKeys::Connection {
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t* syms = nullptr;
    ~Connection() {
        if (syms) xcb_key_symbols_free(syms);
        if (conn) xcb_disconnect(conn);
    }
};

HotKeys& HotKeys::shared() { return *sharedPointer(); }

std::shared_ptr<HotKeys> HotKeys::sharedPointer() {
    // Lives for the whole process; never released, so grabs stay until exit.
    static auto* instance = new std::shared_ptr<HotKeys>(std::make_shared<HotKeys>());
    return *instance;
}

HotKeys::HotKeys(QByteArray display, QObject* parent) : QObject(parent), display_(std::move(display)) {}

HotKeys::~HotKeys() {
    if (x_)
        for (const Held& h : std::as_const(held_)) ungrab(h);
    if (x_) xcb_flush(x_->conn);
}

bool HotKeys::connectDisplay() {
    if (x_) return true;
    if (triedToConnect_) return false;
    triedToConnect_ = true;
    const char* name = display_.isEmpty() ? nullptr : display_.constData();
    if (!name && !std::getenv("DISPLAY")) {
        VLOG(QStringLiteral("shortcuts: no X11 display, global keys are unavailable"));
        return false;
    }
    int screenNumber = 0;
    auto x = std::make_unique<Connection>();
    x->conn = xcb_connect(name, &screenNumber);
    if (!x->conn || xcb_connection_has_error(x->conn)) {
        VLOG(QStringLiteral("shortcuts: cannot reach the X11 display, global keys are unavailable"));
        return false;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(x->conn));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return false;
    x->root = it.data->root;
    x->syms = xcb_key_symbols_alloc(x->conn);
    x_ = std::move(x);
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(x_->conn), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &HotKeys::readEvents);
    return true;
}

bool HotKeys::registerHotKey(const QString& accelerator, std::function<void()> action) {
    if (Env::offscreen() || Env::headless()) return false;
    if (held_.contains(accelerator)) return false;
    const auto key = Shortcuts::x11Key(accelerator);
    if (!key) return false;
    if (!connectDisplay()) return false;
    // A lost display answers no request, and xcb reports that as no error at all.
    if (xcb_connection_has_error(x_->conn)) return false;

    const quint32 id = nextId_++;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(x_->syms, key->keysym);
    if (!codes || codes[0] == XCB_NO_SYMBOL) {
        std::free(codes);
        return false;
    }
    Held h{id, codes[0], quint16(key->modifiers)};
    std::free(codes);

    // Another client holding any variant means the keys are taken: release what we got.
    bool ok = true;
    QList<quint16> grabbed;
    for (quint16 lock : lockVariants) {
        auto cookie = xcb_grab_key_checked(x_->conn, 1, x_->root, h.modifiers | lock, h.keycode,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(x_->conn, cookie)) {
            std::free(error);
            ok = false;
            break;
        }
        grabbed << lock;
    }
    if (xcb_connection_has_error(x_->conn)) ok = false;
    if (!ok) {
        for (quint16 lock : grabbed) xcb_ungrab_key(x_->conn, h.keycode, x_->root, h.modifiers | lock);
        xcb_flush(x_->conn);
        return false;
    }
    xcb_flush(x_->conn);
    held_.insert(accelerator, h);
    runs_.insert(id, std::move(action));
    return true;
}

void HotKeys::ungrab(const Held& h) {
    for (quint16 lock : lockVariants) xcb_ungrab_key(x_->conn, h.keycode, x_->root, h.modifiers | lock);
}

void HotKeys::unregisterHotKey(const QString& accelerator) {
    auto it = held_.find(accelerator);
    if (it == held_.end()) return;
    const Held h = *it;
    held_.erase(it);
    runs_.remove(h.id);
    if (x_) {
        ungrab(h);
        xcb_flush(x_->conn);
    }
}

bool HotKeys::fire(quint32 id) {
    auto it = runs_.constFind(id);
    if (it == runs_.constEnd()) return false;
    auto action = *it; // the action may unregister itself
    if (action) action();
    return true;
}

void HotKeys::readEvents() {
    if (!x_) return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(x_->conn)) {
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
            const quint16 mods = press->state & relevantMods;
            quint32 id = 0;
            for (const Held& h : std::as_const(held_))
                if (h.keycode == press->detail && h.modifiers == mods) id = h.id;
            if (id) fire(id);
        }
        std::free(event);
    }
    if (xcb_connection_has_error(x_->conn)) {
        VLOG(QStringLiteral("shortcuts: lost the X11 display"));
        notifier_->setEnabled(false);
    }
}

} // namespace vetra
