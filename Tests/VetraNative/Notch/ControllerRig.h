#pragma once

// A notch controller over a stand-in island, a hand-driven clock and stand-ins for what it
// reaches: the music player, the call card, the panel's rows and tabs, the desktops, the
// click-away watch, the clock's tick and the professional look.
#include "VetraNative/Notch/NotchController.h"

#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/RailHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"

#include "Support/ContextStandIns.h"
#include "Support/FakeNotch.h"

namespace vetra::test {

struct ControllerRig {
    TileContext ctx;
    TileRegistry registry{ctx, {}};
    RailHooks rail;
    PanelModel model{ctx, registry, rail};
    FakeKeys keys;
    FakeTimers* timers = nullptr;
    FakeIsland island;
    MotionSettings motion;
    std::optional<MusicCard> card;
    QStringList acts;   // what reached the player, the call card and the panel's rows
    RecordingTabs picked{ctx}; // tabs selected through the context, in the model's place
    bool today = false;
    QList<Desktops::Display> displays;
    std::optional<QString> notchKey;
    DesktopChoice choice;
    QStringList logs;
    QStringList hidden; // sessions hidden from the pill
    int clickWatches = 0, clickStops = 0, clockTicks = 0;
    std::function<void()> clickAway; // the click-away watch's call, while watched
    bool professional = false;
    std::unique_ptr<NotchController> c;

    // Fills in deps a test wants beyond the rig's own, before the controller is made.
    using More = std::function<void(NotchController::Deps&)>;

    explicit ControllerRig(const More& more = {}) {
        NotchController::Deps d;
        d.ctx = &ctx;
        d.keys = &keys;
        auto t = std::make_unique<FakeTimers>();
        timers = t.get();
        d.timers = std::move(t);
        d.model = &model;
        d.now = [this] { return timers->now * 1000; };
        d.motion = [this] { return motion; };
        d.musicCard = [this] { return card; };
        d.musicSeek = [this](double s) { acts << QStringLiteral("seek %1").arg(s); };
        d.musicToggle = [this] { acts << QStringLiteral("toggle"); };
        d.musicNext = [this] { acts << QStringLiteral("next"); };
        d.todayShown = [this] { return today; };
        d.showCall = [this] { acts << QStringLiteral("call"); };
        d.lightRow = [this](const QString& id) { acts << QStringLiteral("light ") + id; };
        d.displays = [this] { return displays; };
        d.notchDisplay = [this] { return notchKey; };
        d.desktopChoice = [this] { return choice; };
        d.log = [this](const QString& line) { logs << line; };
        d.hideSession = [this](const QString& id) { hidden << id; };
        d.professionalLook = [this] { return professional; };
        d.watchClicks = [this](std::function<void()> f) {
            ++clickWatches;
            clickAway = std::move(f);
        };
        d.stopClicks = [this] { ++clickStops; };
        d.tickClock = [this] { ++clockTicks; };
        if (more) more(d);
        c = std::make_unique<NotchController>(std::move(d));
        c->setIsland(&island);
        motion.closeAfter = MotionSettings::CloseAfter::slow; // 0.7 s
    }
    IslandMode mode() const { return island.mode_; }
    // The tabs brought forward on the workspace with their tile and chip shown.
    QStringList tabs() const {
        QStringList out;
        for (const auto& p : picked.picks)
            if (!p.stay && p.revealTile && p.revealChip) out << p.id;
        return out;
    }
    void hoverIcon(const WingIcon& icon) { c->hover(IslandHover::over(icon)); }
    void hoverMusic() { c->hover(IslandHover::of(IslandHover::Kind::music)); }
    void hoverPanel() { c->hover(IslandHover::of(IslandHover::Kind::panel)); }
    void leave() { c->hover(std::nullopt); }
    void playing() {
        MusicCard m;
        m.title = QStringLiteral("Sample Track");
        m.clock = PlayClock{0, 0, 200, true};
        card = m;
    }
};

} // namespace vetra::test
