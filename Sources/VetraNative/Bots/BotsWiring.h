#pragma once

namespace vetra {

class BarHooks;
class Connections;
class BotsHub;
class TileContext;

// Joins the bots to the app at launch: the Grok Bot connection's test in the run's
// connections hub (`connections`) comes from the root's bots hub (`hub`) (the setup model is handed the same hub by the run's services), and the panel offers the Bots screen with
// its needs-you count on the root's control bar (`bar`), which stays at none while the
// panel's bots offer (`offer`, outliving the hub) is switched off. The bot asks on the notch
// belong to the run's services.
namespace BotsWiring {
void start(BotsHub& hub, BarHooks& bar, Connections& connections, TileContext* offer);
} // namespace BotsWiring

} // namespace vetra
