#pragma once

#include "VetraCore/Notch/Desktops.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Platform/X11Connection.h"

#include <functional>
#include <memory>
#include <optional>
#include <QStringList>

namespace vetra {

// The desktops of the window manager (EWMH): how many, their names and the current one.
// Desktops are global across monitors on X11. Followed through property changes of the root
// window. Main thread only.
class DesktopWatch : private X11Listener {
public:
    explicit DesktopWatch(std::shared_ptr<X11Connection> x = X11Connection::shared());
    ~DesktopWatch() override;

    // Told after any of the three facts changed.
    std::function<void()> onChange;

    void start();
    bool started() const { return started_; }
    std::optional<quint32> current() const { return current_; }
    quint32 count() const { return count_; }
    const QStringList& names() const { return names_; }
    // The desktops as the notch's desktop rules read them (one display on X11).
    QList<Desktops::Display> displays() const;
    // A display's name for the desktops setting: the first screen of that display, else
    // "Display N" by its place among the displays.
    QString name(const QString& display) const;

private:
    void x11Event(const xcb_generic_event_t& event) override;
    void read();

    std::shared_ptr<X11Connection> x_;
    Subscription listening_;
    std::optional<quint32> current_;
    quint32 count_ = 0;
    QStringList names_;
    bool started_ = false;
};

} // namespace vetra
