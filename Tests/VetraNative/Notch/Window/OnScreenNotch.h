#pragma once

// The app's notch on a private X server, wired as its start-up wires it: the window, the
// island, the controller, the keyboard keeper and the real click-away watch.
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Notch/ClickAwayWatch.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchController.h"
#include "VetraNative/Notch/NotchIsland.h"
#include "VetraNative/Notch/NotchKeyboard.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Notch/NotchScreen.h"
#include "VetraNative/Platform/KeyboardFocus.h"
#include "VetraNative/Platform/X11Connection.h"

#include "XTestInput.h"

#include <QScreen>
#include <functional>
#include <memory>

namespace vetra::test {

class NoKeys : public HotKeyRegistry {
public:
    bool registerHotKey(const QString&, std::function<void()>) override { return true; }
    void unregisterHotKey(const QString&) override {}
};

// A white window over the whole notch screen, under the pill, so what the pill leaves
// uncovered shows white.
struct WhiteBelow : QWidget {
    WhiteBelow() {
        QPalette white;
        white.setColor(QPalette::Window, Qt::white);
        setPalette(white);
        setAutoFillBackground(true);
        setGeometry(NotchScreen::screen()->geometry());
        show();
    }
};

struct OnScreenNotch {
    // Fills in what a test hands the controller beyond its context and keys.
    using More = std::function<void(OnScreenNotch&, NotchController::Deps&)>;

    std::shared_ptr<X11Connection> x = X11Connection::shared();
    QScreen* screen = NotchScreen::screen();
    TileContext ctx;
    NoKeys keys;
    ClickAwayWatch clickAway;
    X11KeyboardFocus focus{x};
    NotchKeyboard keyboard{&focus, false};
    NotchPanel* panel = nullptr;
    IslandView* island = nullptr;
    std::unique_ptr<IslandViewIsland> adapter;
    std::unique_ptr<NotchController> c;

    explicit OnScreenNotch(const More& more = {}) {
        island = new IslandView(NotchScreen::metrics(*screen));
        panel = new NotchPanel(island);
        panel->place(screen->geometry(), false);
        const Shape pill = island->geometry().shape(IslandMode::collapsed);
        panel->setOutline(pill, island->radius(pill));
        NotchController::Deps d;
        d.ctx = &ctx;
        d.keys = &keys;
        d.keyboard = &keyboard;
        if (more) more(*this, d);
        c = std::make_unique<NotchController>(std::move(d));
        keyboard.setWindow(panel);
        adapter = std::make_unique<IslandViewIsland>(island, panel);
        c->setIsland(adapter.get());
        island->onPillClick = [this] { c->pillClick(); };
        island->onSettle = [this](IslandMode m) { c->settled(m); };
        panel->onKey = [this](const QString& name) { return c->shelfKey(name); };
        panel->show();
    }
    ~OnScreenNotch() {
        c.reset();
        adapter.reset();
        delete panel;
    }
    OnScreenNotch(const OnScreenNotch&) = delete;
    OnScreenNotch& operator=(const OnScreenNotch&) = delete;

    // Hands the controller's click-away watching to the real watch: a press inside the
    // window's current outline is not away.
    void watchClicksAway(NotchController::Deps& d) {
        d.watchClicks = [this](std::function<void()> clicked) {
            clickAway.start(
                [this](const QPoint& at) {
                    const Shape o = panel->outline();
                    return QRectF(panel->geometry().left() + o.left, panel->geometry().top(), o.width(), o.height)
                        .contains(QPointF(at));
                },
                std::move(clicked));
        };
        d.stopClicks = [this] { clickAway.stop(); };
    }

    xcb_window_t window() const { return xcb_window_t(panel->winId()); }
    bool managed() { return x->clientList().contains(window()); }
};

} // namespace vetra::test
