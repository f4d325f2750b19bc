#pragma once

#include <functional>
#include <QString>

namespace vetra {

// The workspace rail's side of the panel shell, one per panel: the start-up owns it beside
// the panel model and hands it to the model, the rail and the views that send the rail. The
// panel model installs requestWorkspace; the rail installs the others when it is built.
// Callers skip a hook that is not installed. Main thread only.
struct RailHooks {
    // Asks the panel for the workspace screen (the rail was sent to a tile).
    std::function<void()> requestWorkspace;
    // Scrolls the tab strip to a tile's chip, and the rail to the tile.
    std::function<void(const QString& id)> revealChip;
    std::function<void(const QString& id)> revealTile;
    // Sends the rail to a tile (the setup button sends it to "settings").
    std::function<void(const QString& id)> send;
};

} // namespace vetra
