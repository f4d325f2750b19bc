#pragma once

#include "VetraCore/Panel/KeyboardLease.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace vetra {

class KeyboardFocus;
class NotchPanel;

// The notch's one keeper of the keyboard. While any lease is held the panel window accepts
// focus and has it: the first lease asks the window manager to activate the window with the
// user's event time and gives the focus to the lease's owner. When the last lease ends the
// window goes back to never taking focus and, if it still had the keys, the window that had
// them before gets them back. A lease ends when its holder ends it, when its owner is
// destroyed, or with every other lease (`endLeases`: the panel collapses, Escape). Nothing is
// asked of the desktop while the app runs off screen. Main thread only.
class NotchKeyboard : public QObject, public KeyboardLeases {
    Q_OBJECT
public:
    // Without `focus` (or `offscreen`) the leases are kept but nothing is asked of the desktop.
    NotchKeyboard(KeyboardFocus* focus, bool offscreen, QObject* parent = nullptr);
    ~NotchKeyboard() override;

    // The window the keys go to; it hands these leases to the inputs inside it.
    void setWindow(NotchPanel* window);

    KeyboardLease takeKeyboard(QObject* owner, unsigned long userTime = 0) override;
    bool keyboardHeld() const override { return !owners_.isEmpty(); }
    bool keysOnTheirWay() const override { return asked_; }
    void endLeases(const QObject* except = nullptr, const std::function<bool(const QObject*)>& keeps = {}) override;

    // The X window that had the keyboard when the first lease was taken (0: none known).
    quint32 keyboardBefore() const { return before_; }

    // How an activation waits for the desktop-wide keys to be let go (the registry's
    // `whenKeysUp`). A lease taken in answer to a shortcut asks while the shortcut's key is
    // still down, when every key goes to the registry's grab and none to the window made
    // active; the window is made active once the key is up. Without it, at once.
    void setAfterKeys(std::function<void(std::function<void()>)> afterKeys) { afterKeys_ = std::move(afterKeys); }

signals:
    void heldChanged(bool held);

private:
    void end(quint64 id);
    void lastEnded();
    // `here`: the window manager and the toolkit both give the window the keys already.
    void activateWindow(bool here);

    KeyboardFocus* focus_;
    bool offscreen_;
    QPointer<NotchPanel> window_;
    // Who holds the keyboard: one entry per live lease.
    QHash<quint64, QPointer<QObject>> owners_;
    quint64 next_ = 1;
    quint32 before_ = 0;
    // The window was asked to take the keys and has not had them since.
    bool asked_ = false;
    unsigned long time_ = 0;
    std::function<void(std::function<void()>)> afterKeys_;
};

} // namespace vetra
