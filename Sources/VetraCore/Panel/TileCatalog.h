#pragma once

#include "VetraCore/Panel/Tile.h"

#include <functional>
#include <memory>
#include <QList>

namespace vetra {

class TileContext;
class TileRegistry;

using TileList = QList<std::shared_ptr<Tile>>;

// What makes each built-in tile, filled by the app over the services of its run. A maker left
// empty, or one that makes nothing (its service is not part of this run), leaves its tiles out.
struct TileMakers {
    using One = std::function<std::shared_ptr<Tile>()>;
    using Some = std::function<TileList(TileContext&)>;
    // The day's tiles.
    One today, reminders, time, clocks;
    // Notes, mail and the local mail index (kept under the id "applemail" that saved layouts
    // carry).
    One notes, mail, localMail;
    // The assistant, music and home.
    One vetra, music, home;
    One play;
    // The shelf, the clipboard and the sites.
    Some shelf;
    // The machine's status tiles (system, downloads, wellbeing), then the weather.
    Some status;
    One weather;
    One gitHub, claudeUsage, summary;
    One bots;
};

// The built-in tiles: their specs, and the launch step that builds and registers them.
namespace TileCatalog {

// The TileSpec of every built-in tile, by order.
const QList<TileSpec>& builtInSpecs();
// The built-in spec with that id, or nothing.
std::optional<TileSpec> builtInSpec(const QString& id);
// Builds every built-in tile `makers` makes, family by family, and registers each on the
// registry.
void registerAll(TileRegistry& registry, TileContext& ctx, const TileMakers& makers);

} // namespace TileCatalog

} // namespace vetra
