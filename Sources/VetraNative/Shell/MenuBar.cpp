#include "VetraNative/Shell/MenuBar.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Shell/LoginItem.h"
#include "VetraNative/Shell/Updater.h"

#include <QApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QSystemTrayIcon>

namespace vetra {

namespace {

QKeySequence sequenceOf(const MenuKey& key) {
    int code = 0;
    if (key.key == QLatin1String(" ")) code = Qt::Key_Space;
    else if (key.key.size() == 1) code = QKeySequence(key.key.toUpper())[0].key();
    if (!code) return {};
    return QKeySequence(QKeyCombination(key.modifiers, Qt::Key(code)));
}

} // namespace

MenuBar& MenuBar::shared() {
    static auto* instance = new MenuBar;
    return *instance;
}

MenuBar::MenuBar() : trayMenu_(new QMenu) {
    loginItemOn = [] { return LoginItem::isOn(VetraStore::shared()); };
    setLoginItem = [](bool on) { LoginItem::set(on); };
    connect(trayMenu_, &QMenu::aboutToShow, this, [this] { fill(trayMenu_, false); });
}

MenuBar::~MenuBar() {
    delete item_;
    delete trayMenu_;
}

void MenuBar::install() {
    if (item_ || Env::offscreen() || Env::headless()) return;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        VLOG(QStringLiteral("menu: no status-bar host on this desktop, the menu is on the pill only"));
        return;
    }
    item_ = new QSystemTrayIcon;
    QIcon icon(QStringLiteral(":/Images/trayTemplate.png"));
    if (!icon.isNull()) {
        icon.setIsMask(true);
        item_->setIcon(icon);
    }
    item_->setToolTip(QStringLiteral("Pindle"));
    item_->setContextMenu(trayMenu_);
    item_->show();
}

void MenuBar::fill(QMenu* menu, bool extras) {
    menu->clear();
    const bool open = actions.isOpen();
    QPointer<MenuBar> self(this);
    auto add = [&](const QString& title, std::function<void()> run, const QString& keyId = {}) {
        QAction* action = menu->addAction(title);
        QObject::connect(action, &QAction::triggered, action, [run = std::move(run)] { run(); });
        if (!keyId.isEmpty())
            if (auto key = actions.key(keyId)) action->setShortcut(sequenceOf(*key));
        return action;
    };
    auto viaSelf = [self](std::function<void()> Actions::*slot) {
        return [self, slot] {
            if (self) (self->actions.*slot)();
        };
    };

    add(open ? QStringLiteral("Collapse") : QStringLiteral("Open Pindle"), viaSelf(&Actions::toggle),
        QStringLiteral("toggle"));
    add(QStringLiteral("Show Pindle"), viaSelf(&Actions::reveal), QStringLiteral("reveal"));
    add(QStringLiteral("Agents"), viaSelf(&Actions::agents), QStringLiteral("agents"));
    add(QStringLiteral("Shelf on the Notch"), viaSelf(&Actions::shelf), QStringLiteral("shelf"));
    menu->addSeparator();
    add(QStringLiteral("Setup"), actions.setup);
    add(QStringLiteral("Replay the welcome"), actions.welcome);
    if (Updater::available())
        add(QStringLiteral("Check for Updates\u2026"), [] { Updater::shared().checkForUpdates(); });
    menu->addSeparator();
    QAction* focus = add(QStringLiteral("Focus mode"), [] {
        auto& ctx = TileContext::shared();
        ctx.setFocusMode(!ctx.focusMode());
    });
    focus->setCheckable(true);
    focus->setChecked(TileContext::shared().focusMode());
    QAction* meeting = add(QStringLiteral("Meeting mode"), viaSelf(&Actions::meeting), QStringLiteral("meeting"));
    meeting->setCheckable(true);
    meeting->setChecked(actions.meetingOn());
    if (extras) {
        const bool loginOn = loginItemOn ? loginItemOn() : false;
        QAction* login = add(QStringLiteral("Open at login"), [this, loginOn] {
            if (setLoginItem) setLoginItem(!loginOn);
        });
        login->setCheckable(true);
        login->setChecked(loginOn);
    }
    menu->addSeparator();
    QAction* api = menu->addAction(QStringLiteral("API ") + actions.apiURL());
    api->setEnabled(false);
    QAction* quit = add(QStringLiteral("Quit Pindle"), [] { QCoreApplication::quit(); });
    quit->setShortcut(QKeySequence::Quit);
}

} // namespace vetra
