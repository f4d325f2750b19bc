#pragma once

#include "VetraNative/Shell/TrayHostWatch.h"

#include <QString>
#include <cstdint>

class QSocketNotifier;
struct xcb_connection_t;

namespace vetra {

// The XEmbed system tray of the X display: present while some window owns the selection
// _NET_SYSTEM_TRAY_S<screen>. A tray that starts announces itself with a MANAGER client
// message on the root window; one that ends destroys its owner window. Both arrive on
// this watch's own X connection, read by a socket notifier on the main thread. The tray's
// _NET_SYSTEM_TRAY_COLORS property, where it sets one, gives the icon colour hint; it is
// read again whenever the tray rewrites it.
class XEmbedTrayWatch : public TrayHostWatch {
    Q_OBJECT
public:
    // `display` empty means the DISPLAY of the environment.
    explicit XEmbedTrayWatch(const QString& display = QString(), QObject* parent = nullptr);
    ~XEmbedTrayWatch() override;

    bool present() const override { return owner_ != 0; }
    std::optional<QColor> iconColourHint() const override { return hint_; }

private:
    void readEvents();
    // Asks who owns the selection now; reports a change.
    void refresh();

    xcb_connection_t* c_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint32_t selection_ = 0;
    std::uint32_t manager_ = 0;
    std::uint32_t colours_ = 0;
    std::uint32_t owner_ = 0;
    std::optional<QColor> hint_;
};

} // namespace vetra
