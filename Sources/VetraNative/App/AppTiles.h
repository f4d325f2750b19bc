#pragma once

namespace vetra {

class AppServices;
class TileContext;

// The built-in tiles of a run: each bound to the run's services it shows, and the settings
// tile over the run's setup model. Main thread only.
namespace AppTiles {

// Registers on `root`'s registry every built-in tile its services make (a service the run has
// not got makes no tile), then the settings tile. Once, after the services are built.
void registerAll(AppServices& root, TileContext& ctx);

} // namespace AppTiles

} // namespace vetra
