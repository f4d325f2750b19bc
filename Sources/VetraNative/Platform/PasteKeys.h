#pragma once

#include "VetraCore/Shelf/PasteTargets.h"

#include <memory>
#include <optional>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

namespace vetra {

class X11Connection;

// The window the user was typing in, remembered before a picker takes the keyboard.
struct PasteWindow {
    quint32 window = 0;
    std::optional<qint32> pid;
    QString program; // the executable's file name, from /proc
    QString windowClass; // the class half of WM_CLASS, which tells a terminal
    bool operator==(const PasteWindow&) const = default;
};

// Pastes into another program's window with synthetic keys (Ctrl+V, or Shift+Insert for a
// terminal), never blind: the keys are sent only when the remembered window is active again.
// Main thread only.
class PasteKeys {
public:
    enum class Outcome { pasted, gone, notActive, unavailable };
    virtual ~PasteKeys() = default;
    // The active window now, unless it belongs to this process or there is none.
    virtual std::optional<PasteWindow> front() = 0;
    // Whether the window manager names `window` (one of this process's too) as the active one.
    virtual bool isActive(quint32 window) = 0;
    // Gives the window the focus back, waits until it is active, then sends the keys.
    virtual QCoro::Task<Outcome> paste(PasteWindow target, PasteTargets::Keys keys) = 0;
};

// Over the app's X11 connection: _NET_ACTIVE_WINDOW, _NET_WM_PID and XTest.
class X11PasteKeys : public PasteKeys {
public:
    // `settleMs`: how long the window may take to become active again. `skipOwn`: the app's
    // own windows are never a paste target (tests paste into windows of their own).
    explicit X11PasteKeys(std::shared_ptr<X11Connection> x, int settleMs = 600, bool skipOwn = true);
    std::optional<PasteWindow> front() override;
    bool isActive(quint32 window) override;
    QCoro::Task<Outcome> paste(PasteWindow target, PasteTargets::Keys keys) override;

private:
    std::shared_ptr<X11Connection> x_;
    int settleMs_;
    bool skipOwn_;
};

// For tests: a scripted front window and outcome; remembers every paste asked for.
class FakePasteKeys : public PasteKeys {
public:
    std::optional<PasteWindow> frontWindow;
    // The window the window manager names as active (any process's).
    quint32 activeWindow = 0;
    Outcome outcome = Outcome::pasted;
    QList<PasteWindow> pasted;
    QList<PasteTargets::Keys> keysSent;

    std::optional<PasteWindow> front() override { return frontWindow; }
    bool isActive(quint32 window) override { return window && window == activeWindow; }
    QCoro::Task<Outcome> paste(PasteWindow target, PasteTargets::Keys keys) override {
        pasted << target;
        keysSent << keys;
        co_return outcome;
    }
};

} // namespace vetra
