#pragma once

namespace vetra {

class BarHooks;
class BotsHub;

// Joins the bots to the app at launch: the Grok Bot connection's test and Setup's Grok Bot
// facts come from the start-up's bots hub (`hub`), and the panel offers the Bots screen with
// its needs-you count on the start-up's control bar (`bar`). The bot asks on the notch belong
// to the run's services.
namespace BotsBoot {
void start(BotsHub& hub, BarHooks& bar);
} // namespace BotsBoot

} // namespace vetra
