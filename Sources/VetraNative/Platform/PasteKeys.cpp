#include "VetraNative/Platform/PasteKeys.h"

#include "VetraNative/Platform/ProcFS.h"
#include "VetraNative/Platform/X11Connection.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <xcb/xtest.h>

namespace vetra {

namespace {
constexpr quint32 kPasteKeyV = 0x0076;        // XK_v
constexpr quint32 kPasteKeyControl = 0xffe3;  // XK_Control_L
constexpr quint32 kPasteKeyInsert = 0xff63;   // XK_Insert
constexpr quint32 kPasteKeyShift = 0xffe1;    // XK_Shift_L
constexpr qint64 kAskAgainMs = 500;
} // namespace

X11PasteKeys::X11PasteKeys(std::shared_ptr<X11Connection> x, int settleMs, bool skipOwn)
    : x_(std::move(x)), settleMs_(settleMs), skipOwn_(skipOwn) {}

std::optional<PasteWindow> X11PasteKeys::front() {
    if (!x_ || !x_->available()) return std::nullopt;
    const auto active = x_->activeWindow();
    if (!active || *active == XCB_NONE) return std::nullopt;
    PasteWindow w;
    w.window = *active;
    w.windowClass = x_->windowClass(*active);
    if (auto pid = x_->windowPid(*active)) {
        if (skipOwn_ && qint64(*pid) == QCoreApplication::applicationPid()) return std::nullopt;
        w.pid = qint32(*pid);
        if (auto exe = ProcFS::exe(*w.pid)) w.program = QFileInfo(*exe).fileName();
    }
    return w;
}

bool X11PasteKeys::isActive(quint32 window) {
    if (!x_ || !x_->available() || window == XCB_NONE) return false;
    return x_->activeWindow() == std::optional<xcb_window_t>(window);
}

QCoro::Task<PasteKeys::Outcome> X11PasteKeys::paste(PasteWindow target, PasteTargets::Keys keys) {
    if (!x_ || !x_->available() || !x_->hasXTest()) co_return Outcome::unavailable;
    auto stillThere = [&] { return x_->clientList().contains(xcb_window_t(target.window)); };
    if (!stillThere()) co_return Outcome::gone;
    if (x_->activeWindow() != xcb_window_t(target.window)) x_->raise(target.window);
    // The window manager hands the focus over in its own time: look again every few ms. A busy
    // one may pass over a request for a window it already shows, so ask again now and then.
    QElapsedTimer waited, asked;
    waited.start();
    asked.start();
    QTimer step;
    step.setSingleShot(true);
    while (x_->activeWindow() != xcb_window_t(target.window)) {
        if (!x_->available() || !stillThere()) co_return Outcome::gone;
        if (waited.elapsed() >= settleMs_) co_return Outcome::notActive;
        if (asked.elapsed() >= kAskAgainMs) {
            x_->raise(target.window);
            asked.restart();
        }
        step.start(15);
        co_await step;
    }
    // A last look right before the keys: the focus may have moved on meanwhile.
    if (!x_->available() || x_->activeWindow() != xcb_window_t(target.window)) co_return Outcome::notActive;
    const bool terminal = keys == PasteTargets::Keys::shiftInsert;
    const xcb_keycode_t modifier = x_->keycode(terminal ? kPasteKeyShift : kPasteKeyControl);
    const xcb_keycode_t key = x_->keycode(terminal ? kPasteKeyInsert : kPasteKeyV);
    if (!modifier || !key) co_return Outcome::unavailable;
    auto fake = [&](uint8_t type, xcb_keycode_t code) {
        xcb_test_fake_input(x_->xcb(), type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    fake(XCB_KEY_PRESS, modifier);
    fake(XCB_KEY_PRESS, key);
    fake(XCB_KEY_RELEASE, key);
    fake(XCB_KEY_RELEASE, modifier);
    x_->flush();
    co_return Outcome::pasted;
}

} // namespace vetra
