#pragma once

#include "Support/TempDir.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Play/Views/PlayFrameClock.h"
#include "VetraNative/Play/Views/PlayTile.h"

#include <memory>
#include <vector>

namespace vetra::test {

// The Play tile over a private store and context, its time, chance, keyboard and mascot
// flashes in the test's hands. The panel starts closed.
struct PlayRig {
    TempDir dir;
    VetraStore store{dir.path()};
    TileContext ctx;
    double now = 10'000;
    bool seen = true;
    bool reduceMotion = true; // the finished game shows at once
    std::vector<bool> keyboard;
    std::vector<std::pair<Mood, double>> flashes;
    quint64 seed = 12345;
    std::unique_ptr<PlayTile> tile;

    explicit PlayRig(const JSONObject& stored = {}) {
        if (!stored.isEmpty()) store.write(stored);
        make();
    }

    void make() {
        PlayTile::Deps deps;
        deps.ctx = &ctx;
        deps.store = &store;
        deps.now = [this] { return now; };
        // A fixed stream of chance, the same in every run.
        deps.rand = [this] {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return double(seed >> 11) / double(1ULL << 53);
        };
        deps.offscreen = [] { return false; };
        deps.reduceMotion = [this] { return reduceMotion; };
        deps.seen = [this] { return seen; };
        deps.keyboard = [this](bool take) { keyboard.push_back(take); };
        deps.flash = [this](Mood m, double ms) { flashes.emplace_back(m, ms); };
        tile.reset();
        tile = std::make_unique<PlayTile>(std::move(deps));
        // The test drives the frames: the engine's own frames would bring the real time.
        tile->clock().hasScreen = [] { return false; };
    }

    void open(const QString& tab = QStringLiteral("play")) {
        ctx.setScreen({PanelScreen::workspace, std::nullopt});
        ctx.setActiveTab(tab);
        ctx.setPanelOpen(true);
        tile->panelOpened(ctx);
    }
    void close() {
        ctx.setPanelOpen(false);
        tile->panelClosed(ctx);
    }
    // Runs frames every `step` ms for `ms` ms, as the clock would while the game asks for them.
    void run(double ms, double step = 1000.0 / 60) {
        for (double t = 0; t < ms; t += step) {
            now += step;
            tile->tick(now);
        }
    }
    bool press(GameMove m, bool repeating = false) { return tile->key(m, repeating); }
};

} // namespace vetra::test
