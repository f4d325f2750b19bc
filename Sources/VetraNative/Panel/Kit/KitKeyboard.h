#pragma once

#include "VetraCore/Panel/KeyboardLease.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace vetra {

// A window that hands out the keyboard to the inputs inside it (the notch's panel window).
class KeyboardHost {
public:
    virtual ~KeyboardHost() = default;
    // Null while nothing serves the window's keyboard (an app off screen).
    virtual KeyboardLeases* keyboardLeases() const = 0;
};

// How the kit's inputs get the keys: a press into one (or a tile putting the caret in one)
// takes a lease from the window it sits in, held by the input until its focus leaves it
// (another control, another window), the lease is ended for everyone, or the input goes.
// Hovering takes nothing.
namespace KitKeyboard {
// The leases of the window `widget` sits in, if that window serves any.
KeyboardLeases* leasesFor(const QWidget* widget);
// Gives the input the keyboard now; `userTime` is the X time of the click or key that asked.
void take(QWidget* input, unsigned long userTime = 0);
// The input takes the keyboard whenever it is pressed.
void watch(QWidget* input);
// Whether the input holds a lease.
bool holds(const QWidget* input);

// What names a control from one build of its owner's content to the next.
using Naming = std::function<QString(const QWidget* control, const QWidget* owner)>;
// The nearest name the control, or a widget between it and the owner, carries; with the
// control's own kind when the name is a parent's (a field's line edit). Empty when none does.
QString nearestName(const QWidget* control, const QWidget* owner);

// The keys inside a widget that makes its content anew (a setup row, the assistant's card):
// its owner. The control that held them goes with the old content, and a window whose focus
// widget goes is left with no holder of its keys: Tab and the arrows would reach nothing until
// a click. Its counterpart in the new content, the control of the same name that takes Tab and
// is on, takes them instead, ringed when the keys had brought them there and with the lease it
// held, so someone tabbing through the owner keeps their place while it redraws.
class Handover {
public:
    struct Options {
        Naming name;
        // Controls the owner carries into its new content itself (an input that outlives the
        // build): their keys stay with them.
        std::function<bool(const QWidget* control)> carried;
        // The keys of the owner's window count while another window is active (a keyring's
        // prompt over it): its focus widget, which takes them when it is active again.
        bool whileInactive = false;
        // With no counterpart on (a button off while what it pressed runs), the owner holds the
        // keys itself, with no ring, and hands them to the counterpart at the first build that
        // has it on again; keys moved elsewhere meanwhile are not taken back. Without it the
        // keys stay where the old control's going leaves them.
        bool holdWhileOff = false;
    };
    // By the nearest name, the keys of the active window only.
    explicit Handover(QWidget* owner);
    Handover(QWidget* owner, Options options);

    // Before the old content goes: where the keys are.
    void note();
    // Hands the keys noted to their counterpart in `content`, shown first when the owner shows,
    // since a control out of sight waits for it to show. Nothing when it has none. Given again
    // once the old content has gone, whose going may take them from the new one.
    void give(QWidget* content);

private:
    // The widget of the owner's window that has its keys, as the options count them.
    QWidget* keysNow() const;
    struct Held {
        QString name;
        bool ringed = false;
        bool leased = false;
    };
    QWidget* owner_;
    Options options_;
    // Where the keys are, or whom the owner holds them for, noted this build.
    std::optional<Held> held_;
    // The control the owner holds them for meanwhile.
    std::optional<Held> waiting_;
    QPointer<QWidget> heir_;
};
} // namespace KitKeyboard

} // namespace vetra
