#pragma once

#include "VetraCore/Shortcuts/ShortcutController.h"
#include "VetraNative/Shell/MenuBar.h"

#include <QObject>
#include <memory>

namespace vetra {

class AppSettings;

// Owns the live shortcut controller over the system-wide hot keys, publishes the rows Setup
// shows, stores the user's changes, and gives the menu the keys of the working shortcuts.
class AppShortcuts : public QObject {
    Q_OBJECT
public:
    static AppShortcuts& shared();
    // `registry` null means the app's hot keys; `settings` null means the shared store's.
    explicit AppShortcuts(std::shared_ptr<HotKeyRegistry> registry = nullptr,
                          std::shared_ptr<AppSettings> settings = nullptr, QObject* parent = nullptr);
    ~AppShortcuts() override;

    // Called once by the start-up with what each shortcut does.
    void start(std::function<void(ShortcutId)> run);
    QList<ShortcutView> views() const { return views_; }
    // The rows to show: the live ones, or a preview of the stored config before start.
    QList<ShortcutView> shown() const;
    // Stores one shortcut (empty switches it off) and applies it.
    void set(ShortcutId id, const QString& accelerator);
    std::optional<MenuKey> menuKey(const QString& rawId) const;
    // Lets every global key go while Setup records a new one, and holds them all again;
    // nothing before the live controller exists.
    void suspend();
    void resume();
    // A working shortcut's keys as a Linux user reads them ("Ctrl+Alt+M"); nothing when off.
    std::optional<QString> readableKey(ShortcutId id) const;
    ShortcutController* controller() const { return controller_.get(); }

    // The rows a config would give if every key were granted.
    static QList<ShortcutView> preview(const ShortcutConfig& config);

signals:
    void viewsChanged();

private:
    void publish(const QList<ShortcutView>& rows);
    ShortcutConfig storedConfig() const;

    std::shared_ptr<HotKeyRegistry> registry_;
    std::shared_ptr<AppSettings> settings_;
    std::unique_ptr<ShortcutController> controller_;
    std::function<void(ShortcutId)> run_;
    QList<ShortcutView> views_;
};

} // namespace vetra
