#include "VetraNative/Shell/MenuBar.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Shell/LoginItem.h"
#include "VetraNative/Shell/Updater.h"

#include "VetraNative/Platform/PortalAppearance.h"
#include "VetraNative/Theme/WidgetLook.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>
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
    WidgetLook::follow(trayMenu_);
}

MenuBar::~MenuBar() {
    delete item_;
    delete trayMenu_;
}

void MenuBar::install() {
    if (item_ || waiting_ || Env::offscreen() || Env::headless()) return;
    if (!hosts_) hosts_ = &AnyTrayHost::desktop();
    if (!appearance_) appearance_ = &desktopAppearance();
    connect(appearance_, &AppearanceSource::schemeChanged, this, &MenuBar::restyle);
    connect(hosts_, &TrayHostWatch::changed, this, [this] {
        if (!item_) {
            if (hosts_->present()) showItem();
            return;
        }
        // A tray that came back may be another panel: look at it again.
        restyle();
        if (hosts_->present()) {
            measureTries_ = 0;
            measure_->start();
        }
    });
    // The question is not put to Qt before a tray exists: Qt settles on the tray protocol
    // the first time it is asked and would never use a status-notifier tray that came later.
    if (hosts_->present()) {
        showItem();
        return;
    }
    waiting_ = true;
    VLOG(QStringLiteral("menu: no status-bar host on this desktop yet, the menu is on the pill until one appears"));
}

void MenuBar::showItem() {
    waiting_ = false;
    item_ = new QSystemTrayIcon;
    item_->setToolTip(QStringLiteral("Pindle"));
    item_->setContextMenu(trayMenu_);
    connect(item_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        if (why == QSystemTrayIcon::Trigger && actions.iconClicked) actions.iconClicked();
    });
    restyle();
    item_->show();
    VLOG(QStringLiteral("menu: status icon shown"));
    measureTries_ = 0;
    if (!measure_) {
        measure_ = new QTimer(this);
        measure_->setInterval(250);
        connect(measure_, &QTimer::timeout, this, &MenuBar::measurePanel);
    }
    measure_->start();
}

bool MenuBar::iconHolds(const QPoint& at) const {
    if (!item_ || !item_->isVisible()) return false;
    const QRect place = item_->geometry();
    return place.isValid() && place.contains(at);
}

void MenuBar::measurePanel() {
    // An embedded icon has a place on screen once the tray has taken it; a status-notifier
    // tray draws the icon itself and gives no place to look at.
    const QRect place = item_ ? item_->geometry() : QRect();
    QScreen* screen = place.isValid() ? QGuiApplication::screenAt(place.center()) : nullptr;
    if (screen) {
        const QRect around = place.adjusted(-3, -3, 3, 3);
        const QRect local = around.translated(-screen->geometry().topLeft());
        const QImage shot = screen->grabWindow(0, local.x(), local.y(), local.width(), local.height()).toImage();
        if (!shot.isNull()) {
            panel_ = TrayIconArt::panelColour(shot, QRect(3, 3, place.width(), place.height()));
            measure_->stop();
            restyle();
            return;
        }
    }
    if (++measureTries_ >= 20) measure_->stop();
}

void MenuBar::restyle() {
    if (!item_) return;
    TrayIconArt::PanelLook look;
    if (hosts_) look.trayForeground = hosts_->iconColourHint();
    look.panel = panel_;
    look.desktopDark = appearance_ && appearance_->state().dark;
    const TrayIconArt::Ink ink = TrayIconArt::inkFor(look);
    if (ink == ink_ && !item_->icon().isNull()) return;
    ink_ = ink;
    item_->setIcon(TrayIconArt::icon(ink));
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

    // The title reads the state as the menu opens; choosing it later (after a click outside
    // the panel closed it, say) does what the title said rather than toggling back.
    add(open ? QStringLiteral("Collapse") : QStringLiteral("Open Pindle"),
        viaSelf(open ? &Actions::collapse : &Actions::open), QStringLiteral("toggle"));
    add(QStringLiteral("Show Pindle"), viaSelf(&Actions::reveal), QStringLiteral("reveal"));
    add(QStringLiteral("Agents"), viaSelf(&Actions::agents), QStringLiteral("agents"));
    add(QStringLiteral("Shelf"), viaSelf(&Actions::shelf), QStringLiteral("shelf"));
    menu->addSeparator();
    add(QStringLiteral("Setup"), actions.setup);
    add(QStringLiteral("Replay the welcome"), actions.welcome);
    if (Updater::available())
        add(QStringLiteral("Check for Updates\u2026"), actions.checkForUpdates);
    menu->addSeparator();
    TileContext* ctx = actions.focus;
    QAction* focus = add(QStringLiteral("Focus mode"), [ctx] {
        if (ctx) ctx->setFocusMode(!ctx->focusMode());
    });
    focus->setCheckable(true);
    focus->setChecked(ctx && ctx->focusMode());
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
