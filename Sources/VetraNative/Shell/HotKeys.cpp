#include "VetraNative/Shell/HotKeys.h"

#include "VetraCore/Shortcuts/Shortcuts.h"
#include "VetraCore/Support/Env.h"

#include <cstdlib>

namespace vetra {

namespace {
// Lock modifiers the user may have on; a grab is made with each combination of them.
constexpr quint16 lockMask = XCB_MOD_MASK_LOCK;
constexpr quint16 numLockMask = XCB_MOD_MASK_2;
constexpr quint16 lockVariants[] = {0, lockMask, numLockMask, lockMask | numLockMask};
// Longer than any auto-repeat delay and interval a desktop sets.
constexpr quint32 repeatWindowMs = 1500;
constexpr quint16 relevantMods =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
} // namespace

HotKeys& HotKeys::shared() { return *sharedPointer(); }

std::shared_ptr<HotKeys> HotKeys::sharedPointer() {
    // Lives for the whole process; never released, so grabs stay until exit.
    static auto* instance = new std::shared_ptr<HotKeys>(std::make_shared<HotKeys>());
    return *instance;
}

HotKeys::HotKeys(QByteArray display, QObject* parent) : QObject(parent), display_(std::move(display)) {
    keysUpLimit_.setSingleShot(true);
    keysUpLimit_.setInterval(keysUpLimitMs);
    connect(&keysUpLimit_, &QTimer::timeout, this, &HotKeys::runWhenUp);
}

HotKeys::~HotKeys() {
    if (!x_ || !x_->available()) return;
    for (const Held& h : std::as_const(held_)) ungrab(h);
    x_->flush();
}

bool HotKeys::connectDisplay() {
    if (!x_) {
        x_ = display_.isEmpty() ? X11Connection::shared() : X11Connection::open(display_);
        if (!x_->available()) {
            VLOG(QStringLiteral("shortcuts: no X11 display, global keys are unavailable"));
            return false;
        }
        listening_ = x_->listen(*this);
    }
    // A lost display answers no request, and xcb reports that as no error at all.
    return x_->available();
}

bool HotKeys::registerHotKey(const QString& accelerator, std::function<void()> action) {
    if (Env::offscreen() || Env::headless()) return false;
    if (held_.contains(accelerator)) return false;
    const auto key = Shortcuts::x11Key(accelerator);
    if (!key) return false;
    if (!connectDisplay()) return false;

    const quint32 id = nextId_++;
    const xcb_keycode_t code = x_->keycode(key->keysym);
    if (!code) return false;
    Held h{id, code, quint16(key->modifiers)};

    // Another client holding any variant means the keys are taken: release what we got.
    bool ok = true;
    QList<quint16> grabbed;
    for (quint16 lock : lockVariants) {
        auto cookie = xcb_grab_key_checked(x_->xcb(), 1, x_->root(), h.modifiers | lock, h.keycode,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(x_->xcb(), cookie)) {
            std::free(error);
            ok = false;
            break;
        }
        grabbed << lock;
    }
    // Each check waited for the server, reading any key press queued behind it.
    x_->drainSoon();
    if (!x_->available()) ok = false;
    if (!ok) {
        for (quint16 lock : grabbed) xcb_ungrab_key(x_->xcb(), h.keycode, x_->root(), h.modifiers | lock);
        xcb_flush(x_->xcb());
        return false;
    }
    xcb_flush(x_->xcb());
    held_.insert(accelerator, h);
    runs_.insert(id, std::move(action));
    down_.remove(h.keycode);
    return true;
}

void HotKeys::ungrab(const Held& h) {
    // A key let go of after its grab went is never heard: it counts as up.
    down_.remove(h.keycode);
    for (quint16 lock : lockVariants) xcb_ungrab_key(x_->xcb(), h.keycode, x_->root(), h.modifiers | lock);
    if (down_.isEmpty()) QMetaObject::invokeMethod(this, [this] { keysUp(); }, Qt::QueuedConnection);
}

void HotKeys::whenKeysUp(std::function<void()> work) {
    if (!work) return;
    if (down_.isEmpty()) {
        work();
        return;
    }
    whenUp_.append(std::move(work));
    if (!keysUpLimit_.isActive()) keysUpLimit_.start();
}

void HotKeys::keysUp() {
    if (!down_.isEmpty()) return;
    runWhenUp();
}

void HotKeys::runWhenUp() {
    keysUpLimit_.stop();
    const QList<std::function<void()>> due = std::exchange(whenUp_, {});
    for (const auto& work : due) work();
}

void HotKeys::unregisterHotKey(const QString& accelerator) {
    auto it = held_.find(accelerator);
    if (it == held_.end()) return;
    const Held h = *it;
    held_.erase(it);
    runs_.remove(h.id);
    if (x_ && x_->available()) {
        ungrab(h);
        x_->flush();
    }
}

bool HotKeys::fire(quint32 id) {
    auto it = runs_.constFind(id);
    if (it == runs_.constEnd()) return false;
    auto action = *it; // the action may unregister itself
    if (action) action();
    return true;
}

void HotKeys::x11Event(const xcb_generic_event_t& event) {
    const int type = event.response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return;
    const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
    if (type == XCB_KEY_RELEASE) {
        if (down_.remove(key.detail)) releasedAt_.insert(key.detail, key.time);
        // An auto-repeat's release comes with a press of the same time right behind it, so
        // what waits hears of the release only after the events queued with it.
        if (down_.isEmpty() && !whenUp_.isEmpty())
            QMetaObject::invokeMethod(this, [this] { keysUp(); }, Qt::QueuedConnection);
        return;
    }
    const quint16 mods = key.state & relevantMods;
    quint32 id = 0;
    for (const Held& h : std::as_const(held_))
        if (h.keycode == key.detail && h.modifiers == mods) id = h.id;
    if (!id) return;
    const auto released = releasedAt_.constFind(key.detail);
    // A key seen down for longer than any repeat delay lost its release somewhere (a grab
    // that went): the press is the person's again.
    const auto pressed = pressedAt_.constFind(key.detail);
    const bool stillDown = down_.contains(key.detail) && pressed != pressedAt_.constEnd() &&
                           quint32(key.time - *pressed) < repeatWindowMs;
    const bool repeat = stillDown || (released != releasedAt_.constEnd() && *released == key.time);
    down_.insert(key.detail);
    pressedAt_.insert(key.detail, key.time);
    if (!repeat) fire(id);
}

void HotKeys::x11Lost() {
    VLOG(QStringLiteral("shortcuts: lost the X11 display"));
    // No release will be heard any more.
    down_.clear();
    keysUp();
}

} // namespace vetra
