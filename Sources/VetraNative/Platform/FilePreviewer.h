#pragma once

#include <QDBusConnection>
#include <QPoint>
#include <QString>
#include <QUrl>

namespace vetra {

// The desktop's quick preview of a file.
class FilePreviewer {
public:
    virtual ~FilePreviewer() = default;
    // Shows the file in a preview window; false when no previewer can be had.
    virtual bool show(const QUrl& file) = 0;
    virtual void close() = 0;
    // The preview window is the one under this screen point (a click there is on the
    // preview, not elsewhere).
    virtual bool windowAt(const QPoint& point) = 0;
};

// The file manager's previewer over D-Bus ("org.gnome.NautilusPreviewer"), used where it runs
// or the bus can start it. Calls are sent without waiting for their reply, so a slow or hung
// previewer never holds the main thread.
class NautilusPreviewer : public FilePreviewer {
public:
    explicit NautilusPreviewer(QDBusConnection bus = QDBusConnection::sessionBus());

    bool available() const;
    bool show(const QUrl& file) override;
    void close() override;
    // The window under the point is the previewer's (its WM_CLASS names the service).
    bool windowAt(const QPoint& point) override;
    static bool isPreviewerClass(const QString& windowClass);

    static constexpr const char* service = "org.gnome.NautilusPreviewer";
    static constexpr const char* path = "/org/gnome/NautilusPreviewer";

private:
    QDBusConnection bus_;
};

} // namespace vetra
