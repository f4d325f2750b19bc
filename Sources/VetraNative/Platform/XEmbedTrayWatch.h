#pragma once

#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Platform/TrayHostWatch.h"

#include <cstdint>
#include <memory>

namespace vetra {

// The XEmbed system tray of the X display: present while some window owns the selection
// _NET_SYSTEM_TRAY_S<screen>. A tray that starts announces itself with a MANAGER client
// message on the root window; one that ends destroys its owner window. Both arrive through
// the process's X connection, on the main thread. The tray's _NET_SYSTEM_TRAY_COLORS
// property, where it sets one, gives the icon colour hint; it is read again whenever the
// tray rewrites it. A lost display leaves no tray.
class XEmbedTrayWatch : public TrayHostWatch, private X11Listener {
    Q_OBJECT
public:
    // Watches the display of the environment, on the shared connection.
    explicit XEmbedTrayWatch(QObject* parent = nullptr);
    explicit XEmbedTrayWatch(std::shared_ptr<X11Connection> x, QObject* parent = nullptr);
    ~XEmbedTrayWatch() override;

    bool present() const override { return owner_ != 0; }
    std::optional<QColor> iconColourHint() const override { return hint_; }

private:
    void x11Event(const xcb_generic_event_t& event) override;
    void x11Lost() override;
    // Asks who owns the selection now; reports a change.
    void refresh();

    std::shared_ptr<X11Connection> x_;
    std::uint32_t selection_ = 0;
    std::uint32_t manager_ = 0;
    std::uint32_t colours_ = 0;
    std::uint32_t owner_ = 0;
    std::optional<QColor> hint_;
    // Last, so it ends first: no event reaches a half-destroyed watch.
    Subscription listening_;
};

} // namespace vetra
