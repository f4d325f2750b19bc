#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "VetraNative/Platform/TrayHostWatch.h"
#include "VetraNative/Shell/TrayIconArt.h"
#include "VetraNative/Platform/Appearance.h"
#include <optional>

class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace vetra {

class TileContext;

// A key equivalent shown beside a menu item: the key text (" " for Space) and modifiers.
struct MenuKey {
    QString key;
    Qt::KeyboardModifiers modifiers;
    bool operator==(const MenuKey&) const = default;
};

// The app's icon in the desktop's tray (a QSystemTrayIcon, made once a tray host is there)
// and its menu: a right click opens the menu, a left click (what a newcomer tries first on
// tint2 or lxpanel) goes to `iconClicked`. The menu is rebuilt every time it opens, so titles,
// check marks and key equivalents reflect that moment. What each entry does comes from the start-up as
// callbacks; this class knows nothing of the notch or the panel.
class MenuBar : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<bool()> isOpen = [] { return false; };
        std::function<void()> toggle = [] {};
        // A left click on the tray icon (the right click opens the menu).
        std::function<void()> iconClicked = [] {};
        // The first item's "Open Pindle" and "Collapse": each does what its title says.
        std::function<void()> open = [] {};
        std::function<void()> collapse = [] {};
        std::function<void()> reveal = [] {};
        std::function<void()> agents = [] {};
        std::function<void()> shelf = [] {};
        std::function<void()> meeting = [] {};
        std::function<bool()> meetingOn = [] { return false; };
        std::function<void()> setup = [] {};
        std::function<void()> welcome = [] {};
        // The app's updater's check, offered while it has one.
        std::function<void()> checkForUpdates = [] {};
        std::function<std::optional<MenuKey>(const QString& shortcutId)> key = [](const QString&) {
            return std::optional<MenuKey>();
        };
        // The sync server's address, or "off": the disabled line above "Quit Pindle".
        std::function<QString()> apiURL = [] { return QString(); };
        // The panel whose focus switch "Focus mode" shows and flips; without, it does nothing.
        TileContext* focus = nullptr;
    };

    static MenuBar& shared();
    MenuBar();
    ~MenuBar() override;

    Actions actions;

    // Creates the status item once; nothing in headless or off-screen runs. When the
    // desktop has no tray yet, writes a log line and makes the item as soon as one appears.
    void install();
    bool isInstalled() const { return item_ != nullptr; }
    QSystemTrayIcon* item() const { return item_; }
    // Whether the icon is at that point of the screen (global coordinates); a tray that draws
    // the icon itself (a status-notifier host) gives no place, and holds no point.
    bool iconHolds(const QPoint& at) const;

    // Where the tray and the desktop's colour scheme come from; install() takes the
    // desktop's own when these are not set (tests set fakes or private ones). Not owned.
    void setTrayHosts(TrayHostWatch* hosts) { hosts_ = hosts; }
    void setAppearance(AppearanceSource* appearance) { appearance_ = appearance; }
    // The ink the icon is drawn in now.
    TrayIconArt::Ink ink() const { return ink_; }
    // Replaces the menu's items; `extras` adds the items only the pill's menu carries.
    void fill(QMenu* menu, bool extras);
    QMenu* trayMenu() const { return trayMenu_; }

    // Where the login item lives and how it is switched; the start-up may replace these
    // (tests point them at a temporary folder).
    std::function<bool()> loginItemOn;
    std::function<void(bool)> setLoginItem;

private:
    void showItem();
    void restyle();
    // Looks at the panel around the docked icon, a few times until the tray has placed it.
    void measurePanel();

    QSystemTrayIcon* item_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QPointer<TrayHostWatch> hosts_;
    QPointer<AppearanceSource> appearance_;
    bool waiting_ = false;
    TrayIconArt::Ink ink_ = TrayIconArt::Ink::dark;
    std::optional<QColor> panel_;
    QTimer* measure_ = nullptr;
    int measureTries_ = 0;
};

} // namespace vetra
