#pragma once

#include <memory>
#include <optional>
#include <QObject>
#include <QString>

namespace vetra {

class DesktopFocus;

// Whether the desktop's do not disturb is on. Linux asks no permission for it: the status
// is authorised where the desktop has a switch we can read (GNOME, KDE Plasma) and
// restricted elsewhere. Read when asked (each time the panel opens). Main thread.
class FocusService : public QObject {
    Q_OBJECT
public:
    enum class Status { notDetermined, restricted, denied, authorised };

    // The app's reads the desktop's switch (`LinuxDesktopFocus::desktop()`); without one the
    // status stays unread.
    explicit FocusService(std::shared_ptr<DesktopFocus> desktop, QObject* parent = nullptr);

    Status status() const { return status_; }
    std::optional<bool> focused() const { return focused_; }
    QString sentence() const;
    static QString sentence(Status status, std::optional<bool> focused);
    // Starts a re-read; returns at once.
    void read();
    // There is nothing to grant on Linux: a re-read.
    void ask() { read(); }

signals:
    void changed();

private:
    std::shared_ptr<DesktopFocus> desktop_;
    Status status_;
    std::optional<bool> focused_;
};

} // namespace vetra
