#pragma once

#include <memory>
#include <optional>
#include <QCoroTask>
#include <QDBusConnection>
#include <QString>

namespace vetra {

// The desktop's do-not-disturb switch. GNOME keeps it as the notification banners setting
// (org.gnome.desktop.notifications show-banners, off while do not disturb is on); KDE Plasma
// as the notification server's Inhibited property. Other desktops have no reading.
class DesktopFocus {
public:
    struct Reading {
        bool available = false;      // this desktop has a do-not-disturb switch we can read
        std::optional<bool> focused; // on or off; absent when the desktop did not say
        bool operator==(const Reading&) const = default;
    };
    virtual ~DesktopFocus() = default;
    virtual QCoro::Task<Reading> read() = 0;
};

class LinuxDesktopFocus final : public DesktopFocus {
public:
    // `desktop` is XDG_CURRENT_DESKTOP; the session bus is where KDE's server lives.
    LinuxDesktopFocus(QString desktop, std::optional<QDBusConnection> sessionBus)
        : desktop_(std::move(desktop)), bus_(std::move(sessionBus)) {}
    QCoro::Task<Reading> read() override;
    // The desktop this session runs (XDG_CURRENT_DESKTOP) over the session bus (none in a
    // headless run).
    static std::shared_ptr<LinuxDesktopFocus> desktop();

    // Whether the desktop the session names (`currentDesktop`, as XDG_CURRENT_DESKTOP) has a
    // switch `read` can follow: on KDE its server answers for Inhibited within `timeoutMs`, on
    // GNOME its setting is installed. Any other desktop has none, whatever schemas lie about.
    // Waits on the bus: call it off the main thread.
    static bool readable(const QString& currentDesktop, int timeoutMs,
                         std::optional<QDBusConnection> sessionBus = QDBusConnection::sessionBus());

    enum class Kind { gnome, kde, none };
    static Kind kindOf(const QString& currentDesktop);

private:
    QString desktop_;
    std::optional<QDBusConnection> bus_;
};

} // namespace vetra
