#include "VetraNative/Notch/NotchWiring.h"

#include "VetraCore/Panel/PanelScreen.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Mascot/PlainPet.h"
#include "VetraNative/Music/NowPlaying.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Notch/ClickAwayWatch.h"
#include "VetraNative/Notch/DesktopWatch.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchClock.h"
#include "VetraNative/Notch/NotchKeyboard.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Notch/NotchScreen.h"
#include "VetraNative/Notch/OtherMenus.h"
#include "VetraNative/Notch/PanelMemory.h"
#include "VetraNative/Notch/ShelfPreview.h"
#include "VetraNative/Panel/Tiles/TileEscape.h"
#include "VetraNative/Panel/Tiles/TileGlowView.h"
#include "VetraNative/Platform/FileDrags.h"
#include "VetraNative/Platform/WindowServer.h"
#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Sessions/NotchHideStore.h"
#include "VetraNative/Shelf/ShelfWiring.h"
#include "VetraNative/Shell/HotKeys.h"
#include "VetraNative/Support/GiveBack.h"
#include "VetraNative/System/DevicesService.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/Theme/WidgetLook.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

namespace vetra {

NotchController::Deps NotchWiring::deps(const Parts& p) {
    NotchController::Deps d;
    d.giveBack = &PanelMemory::giveBack;
    d.trimHeap = &GiveBack::now;
    d.ctx = p.ctx;
    d.keys = &HotKeys::shared();
    d.keyboard = p.keyboard;
    d.model = p.model;
    d.offscreen = Env::offscreen();
    const QPointer<QObject> owner(p.owner);
    d.preparePanel = [owner, prepare = p.preparePanel] {
        if (owner) prepare();
    };
    QPointer<NotchClock> clock(p.clock);
    d.tickClock = [clock] {
        if (clock) clock->tick();
    };
    d.railOpened = [owner, opened = p.railOpened] {
        if (owner) opened();
    };
    d.keysHome = [owner, home = p.keysHome]() -> QWidget* { return owner && home ? home() : nullptr; };
    const auto window = p.window;
    d.afterFirstFrame = [owner, window](std::function<void()> work) {
        if (NotchPanel* panel = owner ? window() : nullptr) panel->afterNextFrame(std::move(work));
        else work();
    };
    d.motion = [] { return AppSettings(VetraStore::shared()).motion(); };
    d.headphonePeeks = [] { return AppSettings(VetraStore::shared()).headphonePeeks(); };
    QPointer<DevicesService> devices(p.devices);
    d.deviceBatteries = [devices] { return devices ? devices->devices() : QList<DeviceBattery>(); };
    d.refreshDevices = [devices](std::function<void(const QList<DeviceBattery>&)> then) {
        if (devices) devices->refresh(std::move(then));
    };
    d.hideOverFullscreen = [] { return AppSettings(VetraStore::shared()).hideOverFullscreen(); };
    d.hideWhileSharing = [] { return AppSettings(VetraStore::shared()).hideWhileSharing(); };
    d.professionalLook = [] { return ThemeController::shared().mascot() == MascotMode::professional; };
    d.leadImage = &PlainPet::plainLead;
    if (!Env::offscreen()) {
        d.otherMenuOpen = [] {
            const auto x = X11Connection::shared();
            return x && OtherMenus::open(*x, QCoreApplication::applicationPid());
        };
    }
    QPointer<TileRegistry> tiles(p.tiles);
    d.escapeTaken = [tiles, c = p.ctx] { return TileEscape::answer(tiles.data(), *c); };
    NotchHideStore* hides = p.hides;
    d.pillSessions = [hides](const QList<LiveSession>& sessions) { return hides->pill(sessions); };
    d.hideSession = [hides](const QString& id) { hides->hide(id); };
    d.log = [](const QString& line) { VLOG(line); };
    // The window's frame on the root, where only the island's outline is ours; nothing while
    // there is no window shown.
    const auto shownWindow = [owner, window]() -> NotchPanel* {
        NotchPanel* panel = owner ? window() : nullptr;
        return panel && panel->isVisible() ? panel : nullptr;
    };
    ClickAwayWatch* clickAway = p.clickAway;
    d.watchClicks = [owner, clickAway, shownWindow, ownsPress = p.ownsPress,
                     clickedAway = p.clickedAway](std::function<void()> clicked) {
        if (!owner) return;
        clickAway->start(
            [shownWindow, ownsPress](const QPoint& at) {
                NotchPanel* panel = shownWindow();
                if (!panel) return false;
                // A press on the tray icon is the icon's own: its click closes the open panel.
                if (ownsPress && ownsPress(at)) return true;
                // Only the island's outline is ours; the rest of the window lets clicks through.
                const Shape o = panel->outline();
                const QRect frame = panel->frame();
                const QRectF island(frame.left() + o.left, frame.top(), o.width(), o.height);
                return island.contains(QPointF(at));
            },
            [owner, clickedAway, clicked = std::move(clicked)] {
                if (owner && clickedAway) clickedAway();
                clicked();
            });
    };
    const auto island = p.island;
    d.pillRect = [owner, window, island]() -> std::optional<QRectF> {
        IslandView* view = owner ? island() : nullptr;
        NotchPanel* panel = owner ? window() : nullptr;
        if (!view || !panel) return std::nullopt;
        const Shape pill = view->geometry().pill;
        const QRect frame = panel->frame();
        return QRectF(frame.left() + pill.left, frame.top(), pill.width(), pill.height);
    };
    d.stopClicks = [owner, clickAway] {
        if (owner) clickAway->stop();
    };
    QPointer<NowPlayingService> nowPlaying(p.nowPlaying);
    d.musicCard = [nowPlaying] { return NotchNowPlaying::islandCard(nowPlaying.data()); };
    d.musicSeek = [nowPlaying](double seconds) { NotchNowPlaying::seek(nowPlaying.data(), seconds); };
    d.musicToggle = [nowPlaying] { NotchNowPlaying::toggleLive(nowPlaying.data()); };
    d.musicNext = [nowPlaying] { NotchNowPlaying::nextLive(nowPlaying.data()); };
    d.todayShown = [tiles] { return tiles && tiles->tile(QStringLiteral("today")) != nullptr; };
    d.lightRow = [](const QString& id) { RowSpot::shared().light(id); };
    d.displays = [owner, desktops = p.desktops] {
        DesktopWatch* watch = owner ? desktops() : nullptr;
        if (!watch) return QList<Desktops::Display>();
        return watch->displays();
    };
    d.notchDisplay = [] { return WindowServer::displayUUID(NotchScreen::screen()); };
    d.desktopChoice = [] { return AppSettings(VetraStore::shared()).desktops(); };
    d.showCall = [owner, show = p.showCall] {
        if (owner) show();
    };
    d.dragFeed = std::make_unique<XdndDragFeed>();
    // The notch goes before the run's shelf, which goes before its hub.
    ShelfWiring* shelf = p.shelf;
    if (shelf) {
        d.shelfFiles = [shelf] {
            QList<ShelfPeekFile> held;
            for (const ShelfFile& file : shelf->heldFiles()) held << ShelfPeekFile{file.id, file.name, file.url};
            return held;
        };
        d.shelfDrop = [shelf](const QList<QUrl>& files) { return shelf->keep(files); };
        d.shelfRemove = [shelf](const QString& id) { shelf->remove(id); };
        d.watchShelf = [shelf](std::function<void()> changed) { shelf->watch(std::move(changed)); };
        d.quickLook = p.quickLook;
    }
    d.openFile = &ShelfWiring::open;
    d.revealFile = &ShelfWiring::reveal;
    // Clicks anywhere but on the island dismiss the summoned shelf.
    ClickAwayWatch* shelfClickAway = p.shelfClickAway;
    ShelfPreview* quickLook = p.quickLook;
    d.watchShelfClicks = [owner, shelfClickAway, shownWindow, quickLook](std::function<void()> clicked) {
        if (!owner) return;
        shelfClickAway->start(
            [shownWindow, quickLook](const QPoint& at) {
                NotchPanel* panel = shownWindow();
                if (!panel) return false;
                // The preview of a held file counts as the shelf's own while it shows.
                if (quickLook && quickLook->covers(at)) return true;
                const Shape o = panel->outline();
                const QRect frame = panel->frame();
                return QRectF(frame.left() + o.left, frame.top(), o.width(), o.height).contains(QPointF(at));
            },
            std::move(clicked));
    };
    d.stopShelfClicks = [owner, shelfClickAway] {
        if (owner) shelfClickAway->stop();
    };
    d.popMenu = [owner, window](const QList<ShelfMenuItem>& items, QPoint at) {
        NotchPanel* panel = owner ? window() : nullptr;
        if (!panel) return;
        auto* menu = new QMenu(panel);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        WidgetLook::follow(menu);
        for (const ShelfMenuItem& item : items) {
            if (item.separator()) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(item.title);
            action->setEnabled(item.enabled);
            QObject::connect(action, &QAction::triggered, menu, item.action);
        }
        menu->popup(at);
    };
    return d;
}

} // namespace vetra
