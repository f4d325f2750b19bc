#pragma once

#include <functional>
#include <QObject>
#include <utility>

namespace vetra {

// A hold on the keyboard for the panel: while it lives the keys the user types reach the
// panel; ending it (or letting it go out of scope) gives them back once no other hold is
// left. Move-only; an empty lease holds nothing.
class KeyboardLease {
public:
    KeyboardLease() = default;
    // `end` gives the hold back; `live` tells whether the keeper still counts it (a lease
    // ended for everyone is held no more).
    KeyboardLease(std::function<void()> end, std::function<bool()> live)
        : end_(std::move(end)), live_(std::move(live)) {}
    ~KeyboardLease() { end(); }
    KeyboardLease(KeyboardLease&& other) noexcept
        : end_(std::exchange(other.end_, {})), live_(std::exchange(other.live_, {})) {}
    KeyboardLease& operator=(KeyboardLease&& other) noexcept {
        if (this != &other) {
            end();
            end_ = std::exchange(other.end_, {});
            live_ = std::exchange(other.live_, {});
        }
        return *this;
    }
    KeyboardLease(const KeyboardLease&) = delete;
    KeyboardLease& operator=(const KeyboardLease&) = delete;

    bool held() const { return end_ && (!live_ || live_()); }
    void end() {
        live_ = {};
        if (auto end = std::exchange(end_, {})) end();
    }

private:
    std::function<void()> end_;
    std::function<bool()> live_;
};

// What hands out the panel's keyboard. `owner` is what the keys are for (a text input gets
// the focus); a lease also ends when its owner is destroyed. `userTime` is the X server time
// of the click or key that asked (0 when none is known), which the window manager weighs
// against its focus-stealing rules.
class KeyboardLeases {
public:
    virtual ~KeyboardLeases() = default;
    virtual KeyboardLease takeKeyboard(QObject* owner, unsigned long userTime = 0) = 0;
    // Whether any lease is held.
    virtual bool keyboardHeld() const = 0;
    // Whether the keys were asked for and have not reached the window since. The toolkit hears
    // of the keys leaving the window a while after they left, so a window made inactive now is
    // news of an earlier move, which the keys asked for will undo: no input has been left.
    virtual bool keysOnTheirWay() const { return false; }
    // Ends every lease at once (the panel collapses, Escape), but those `except` owns and
    // those whose owner `keeps` answers yes for: the keys go back.
    virtual void endLeases(const QObject* except = nullptr, const std::function<bool(const QObject*)>& keeps = {}) = 0;
};

} // namespace vetra
