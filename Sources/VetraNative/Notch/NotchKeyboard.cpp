#include "VetraNative/Notch/NotchKeyboard.h"

#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Platform/KeyboardFocus.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace vetra {

NotchKeyboard::NotchKeyboard(KeyboardFocus* focus, bool offscreen, QObject* parent)
    : QObject(parent), focus_(focus), offscreen_(offscreen || !focus) {
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
            if (now && window_ && now == window_->windowHandle()) asked_ = false;
        });
    }
}

NotchKeyboard::~NotchKeyboard() {
    if (window_) window_->setKeyboard(nullptr);
}

void NotchKeyboard::setWindow(NotchPanel* window) {
    if (window_ == window) return;
    if (window_) window_->setKeyboard(nullptr);
    if (window_) disconnect(window_, &NotchPanel::going, this, nullptr);
    window_ = window;
    if (!window_) return;
    window_->setKeyboard(this);
    // Dropped before the window is only a QWidget in its destructor, when its inputs' focus
    // goes and their leases end.
    connect(window_, &NotchPanel::going, this, [this] { window_ = nullptr; });
}

KeyboardLease NotchKeyboard::takeKeyboard(QObject* owner, unsigned long userTime) {
    const quint64 id = next_++;
    const bool first = owners_.isEmpty();
    owners_.insert(id, owner);
    if (userTime) time_ = userTime;
    if (owner) {
        connect(owner, &QObject::destroyed, this, [this, id] { end(id); });
    }
    if (!offscreen_ && window_ && window_->isVisible()) {
        const quint32 notch = quint32(window_->winId());
        if (first) {
            // Who had the keys: the window the window manager names, else one of our own
            // windows it does not manage. Qt lets go of its own focus window only a moment
            // after the keys have left it, so a window of ours that Qt still names may be one
            // the user has just clicked away from.
            const QWindow* ours = QGuiApplication::focusWindow();
            const std::optional<quint32> active = focus_->activeWindow();
            if (active && *active && *active != notch) before_ = *active;
            else before_ = ours && ours != window_->windowHandle() ? quint32(ours->winId()) : 0;
        }
        window_->acceptFocus(true);
        // A later lease asks again only where the keys have left meanwhile. The window manager
        // says where they are: Qt goes on naming its own window for a while after another
        // window has been made active, so a key pressed just then would leave them there.
        const std::optional<quint32> active = focus_->activeWindow();
        const bool hasKeys = active && *active ? *active == notch : QGuiApplication::focusWindow() == window_->windowHandle();
        if (first || !hasKeys)
            activateWindow(active && *active == notch && QGuiApplication::focusWindow() == window_->windowHandle());
    }
    if (auto* widget = qobject_cast<QWidget*>(owner); widget && widget->window() == window_)
        widget->setFocus(Qt::MouseFocusReason);
    if (first) emit heldChanged(true);
    QPointer<NotchKeyboard> self(this);
    return KeyboardLease(
        [self, id] {
            if (self) self->end(id);
        },
        [self, id] { return self && self->owners_.contains(id); });
}

void NotchKeyboard::activateWindow(bool here) {
    // Where both the window manager and the toolkit already give the window the keys, no news
    // of them arriving will come.
    asked_ = !here;
    QPointer<NotchKeyboard> self(this);
    const auto activate = [self] {
        // Leases that ended meanwhile leave the keys where they are.
        if (!self || self->owners_.isEmpty() || !self->window_ || !self->window_->isVisible()) return;
        self->focus_->activate(quint32(self->window_->winId()), self->time_);
    };
    if (afterKeys_) afterKeys_(activate);
    else activate();
}

void NotchKeyboard::end(quint64 id) {
    const auto it = owners_.find(id);
    if (it == owners_.end()) return;
    if (*it) disconnect(*it, &QObject::destroyed, this, nullptr);
    owners_.erase(it);
    if (owners_.isEmpty()) lastEnded();
}

void NotchKeyboard::endLeases(const QObject* except, const std::function<bool(const QObject*)>& keeps) {
    const QList<quint64> ids = owners_.keys();
    for (const quint64 id : ids) {
        const QObject* owner = owners_.value(id);
        if (except && owner == except) continue;
        if (keeps && owner && keeps(owner)) continue;
        end(id);
    }
}

void NotchKeyboard::lastEnded() {
    asked_ = false;
    const quint32 before = std::exchange(before_, 0);
    if (window_) {
        const bool hadKeys = window_->windowHandle() && QGuiApplication::focusWindow() == window_->windowHandle();
        if (hadKeys) {
            if (QWidget* inside = window_->focusWidget()) inside->clearFocus();
        }
        window_->acceptFocus(false);
        if (!offscreen_ && before) {
            // The keys go back unless the user gave them to another window meanwhile. An
            // activation asked for a moment ago may not have landed yet: a window manager
            // that names no active window, or names the notch, still leaves them to us.
            const std::optional<quint32> active = focus_->activeWindow();
            const quint32 notch = quint32(window_->winId());
            if (hadKeys || !active || *active == notch) focus_->activate(before, time_);
        }
    }
    emit heldChanged(false);
}

} // namespace vetra
