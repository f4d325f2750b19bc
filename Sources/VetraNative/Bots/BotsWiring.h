#pragma once

namespace vetra {

class BarHooks;
class Connections;
class BotsHub;
class TileContext;

// Joins the bots to the app at launch: the Grok Bot connection's test in the run's
// connections hub (`connections`) comes from the root's bots hub (`hub`) (the setup model is handed the same hub by the run's services), and the panel offers the Bots screen with
// its needs-you count on the root's control bar (`bar`), which stays at none while the
// panel's bots offer (`offer`, outliving the hub) is switched off; the hub watches while that
// panel is open (`watchWhileOpen`). The bot asks on the notch belong to the run's services.
namespace BotsWiring {
void start(BotsHub& hub, BarHooks& bar, Connections& connections, TileContext* offer);
// The hub's live watching on while `panel` is open with the bots offered, off otherwise: the
// Bots screen and the control bar read the hub as much as the tile does, so the Workspace
// showing the tile or not changes nothing.
void watchWhileOpen(BotsHub& hub, TileContext& panel);
} // namespace BotsWiring

} // namespace vetra
