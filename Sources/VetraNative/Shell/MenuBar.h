#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace vetra {

// A key equivalent shown beside a menu item: the key text (" " for Space) and modifiers.
struct MenuKey {
    QString key;
    Qt::KeyboardModifiers modifiers;
    bool operator==(const MenuKey&) const = default;
};

// The status-bar item and its menu. The menu is rebuilt every time it opens, so titles,
// check marks and key equivalents reflect that moment. What each entry does comes from
// the start-up as callbacks; this class knows nothing of the notch or the panel.
class MenuBar : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<bool()> isOpen = [] { return false; };
        std::function<void()> toggle = [] {};
        std::function<void()> reveal = [] {};
        std::function<void()> agents = [] {};
        std::function<void()> shelf = [] {};
        std::function<void()> meeting = [] {};
        std::function<bool()> meetingOn = [] { return false; };
        std::function<void()> setup = [] {};
        std::function<void()> welcome = [] {};
        std::function<std::optional<MenuKey>(const QString& shortcutId)> key = [](const QString&) {
            return std::optional<MenuKey>();
        };
        std::function<QString()> apiURL = [] { return QString(); };
    };

    static MenuBar& shared();
    MenuBar();
    ~MenuBar() override;

    Actions actions;

    // Creates the status item once; nothing in headless or off-screen runs, and only a log
    // line when the desktop has no tray host.
    void install();
    bool isInstalled() const { return item_ != nullptr; }
    // Replaces the menu's items; `extras` adds the items only the pill's menu carries.
    void fill(QMenu* menu, bool extras);
    QMenu* trayMenu() const { return trayMenu_; }

    // Where the login item lives and how it is switched; the start-up may replace these
    // (tests point them at a temporary folder).
    std::function<bool()> loginItemOn;
    std::function<void(bool)> setLoginItem;

private:
    QSystemTrayIcon* item_ = nullptr;
    QMenu* trayMenu_ = nullptr;
};

} // namespace vetra
