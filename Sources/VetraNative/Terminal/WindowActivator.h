#pragma once

#include <memory>
#include <QList>

namespace vetra {

// Brings another application's window to the front.
class WindowActivator {
public:
    virtual ~WindowActivator() = default;
    // Raises the top window that belongs to the first of these processes that owns one
    // (a terminal's own process, then its parents). False when none could be raised.
    virtual bool activate(const QList<qint32>& pids) = 0;

    // The desktop's window manager over X11 (EWMH), or one that always fails without a display.
    static std::shared_ptr<WindowActivator> system();
};

} // namespace vetra
