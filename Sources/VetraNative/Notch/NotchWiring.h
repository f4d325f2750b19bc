#pragma once

#include "VetraNative/Notch/NotchController.h"

#include <functional>

class QObject;
class QWidget;

namespace vetra {

class ClickAwayWatch;
class DevicesService;
class DesktopWatch;
class IslandView;
class NotchClock;
class NotchHideStore;
class NotchKeyboard;
class NotchPanel;
class NowPlayingService;
class PanelModel;
class ShelfPreview;
class ShelfWiring;
class TileContext;
class TileRegistry;

// Joins the notch controller to the run: what it reads of the settings, the desktop, the
// panel, the tiles, the music, the shelf and the window it drives. Main thread only.
namespace NotchWiring {

// What the run hands the notch: its parts, each outliving the controller, and the hooks that
// read what the run rebuilds (the window and its island on a screen change) or builds later
// (the desktops' watch). Every hook the controller is given does nothing once `owner` is gone.
struct Parts {
    QObject* owner = nullptr;
    TileContext* ctx = nullptr;
    NotchKeyboard* keyboard = nullptr;
    PanelModel* model = nullptr;
    NotchClock* clock = nullptr;
    TileRegistry* tiles = nullptr;
    NotchHideStore* hides = nullptr;
    NowPlayingService* nowPlaying = nullptr;
    // The devices' batteries the device peek reads; absent, it says only "Connected".
    DevicesService* devices = nullptr;
    // The shelf's side of the notch and the preview of a held file; absent without a shelf.
    ShelfWiring* shelf = nullptr;
    ShelfPreview* quickLook = nullptr;
    // The open panel's click-away, and the summoned shelf's.
    ClickAwayWatch* clickAway = nullptr;
    ClickAwayWatch* shelfClickAway = nullptr;
    // Whether a press at a point of the screen belongs to another of the app's own places (the
    // tray icon), and so is no click away from the open panel; told of each click away.
    std::function<bool(const QPoint& at)> ownsPress;
    std::function<void()> clickedAway;
    // The notch window and its island as they are now; absent while there is none.
    std::function<NotchPanel*()> window;
    std::function<IslandView*()> island;
    std::function<DesktopWatch*()> desktops;
    // Builds the panel's views now, if they are not yet built.
    std::function<void()> preparePanel;
    // Tells the rail the panel opened.
    std::function<void()> railOpened;
    // The card in view, where the keys go when the panel's key opens it.
    std::function<QWidget*()> keysHome;
    // Shows the run's call card on the notch.
    std::function<void()> showCall;
};

// The controller's dependencies over `parts`.
NotchController::Deps deps(const Parts& parts);

} // namespace NotchWiring

} // namespace vetra
