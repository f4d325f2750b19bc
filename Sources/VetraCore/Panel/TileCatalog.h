#pragma once

#include "VetraCore/Panel/Tile.h"

#include <functional>
#include <memory>
#include <QList>

namespace vetra {

class TileContext;
class TileRegistry;

using TileList = QList<std::shared_ptr<Tile>>;

// The built-in tiles: their specs, and the launch step that builds and registers them.
namespace TileCatalog {

// The TileSpec of every built-in tile, by order.
const QList<TileSpec>& builtInSpecs();
// The built-in spec with that id, or nothing.
std::optional<TileSpec> builtInSpec(const QString& id);
// Builds every built-in tile, family by family, and registers each on the registry.
void registerAll(TileRegistry& registry, TileContext& ctx);

} // namespace TileCatalog

// The family makers. Each returns the tiles of its family that exist in this build; the
// families whose services have not joined the app yet return none.
namespace DayTiles {
TileList make(TileContext& ctx); // today, reminders, time, clocks, wellbeing
// The Today and Time tiles' views live in the application module, which installs their
// makers before the catalog runs; without them make() leaves them out. The same for the
// reminders and clocks tiles.
extern std::function<std::shared_ptr<Tile>()> makeToday;
extern std::function<std::shared_ptr<Tile>()> makeTime;
extern std::function<std::shared_ptr<Tile>()> makeClocks;
extern std::function<std::shared_ptr<Tile>()> makeReminders;
} // namespace DayTiles
namespace WorkTiles {
std::shared_ptr<Tile> notes();
std::shared_ptr<Tile> mail();
std::shared_ptr<Tile> appleMail();
// The Notes tile's views live in the application module, which installs its maker before
// the catalog runs; notes() makes nothing without it.
extern std::function<std::shared_ptr<Tile>()> makeNotes;
// The same for the Mail tile.
extern std::function<std::shared_ptr<Tile>()> makeMail;
// The local mail tile (the user's notmuch index) under the id "applemail".
extern std::function<std::shared_ptr<Tile>()> makeAppleMail;
} // namespace WorkTiles
namespace VoiceTiles {
TileList make(TileContext& ctx); // vetra, music, home
// The assistant, Music and Home tiles' views live in the application module, which installs
// their makers before the catalog runs.
extern std::function<std::shared_ptr<Tile>()> makeVetra;
extern std::function<std::shared_ptr<Tile>()> makeMusic;
extern std::function<std::shared_ptr<Tile>()> makeHome;
} // namespace VoiceTiles
namespace ShelfTiles {
TileList make(TileContext& ctx); // shelf, clipboard, sites
// The tiles' views live in the application module, which installs this before the catalog runs.
extern std::function<TileList(TileContext&)> makeAll;
} // namespace ShelfTiles
namespace SystemTiles {
TileList make(TileContext& ctx); // mac, downloads, weather
// The machine's status tiles (mac, downloads) and the weather tile live in the application
// module, which installs their makers before the catalog runs.
extern std::function<TileList(TileContext&)> makeStatus;
extern std::function<std::shared_ptr<Tile>()> makeWeather;
} // namespace SystemTiles
namespace ShellTiles {
TileList make(TileContext& ctx); // settings, bots
// The Bots tile's views live in the application module, which installs its maker before the
// catalog runs.
extern std::function<std::shared_ptr<Tile>()> makeBots;
} // namespace ShellTiles
// The single tiles the catalog makes itself.
namespace CatalogTiles {
std::shared_ptr<Tile> play();
std::shared_ptr<Tile> gitHub();
std::shared_ptr<Tile> claudeUsage();
std::shared_ptr<Tile> summary();
// The usage tile's views live in the application module, which installs its maker before
// the catalog runs; claudeUsage() makes nothing without it.
extern std::function<std::shared_ptr<Tile>()> makeClaudeUsage;
// The same for the Play tile: play() makes nothing until the application installs it.
extern std::function<std::shared_ptr<Tile>()> makePlay;
// The same for the GitHub tile.
extern std::function<std::shared_ptr<Tile>()> makeGitHub;
// The same for the Summary tile.
extern std::function<std::shared_ptr<Tile>()> makeSummary;
} // namespace CatalogTiles

} // namespace vetra
