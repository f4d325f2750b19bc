#pragma once

namespace vetra {

// Joins the bots to the app at launch: the Grok Bot connection's test and Setup's Grok Bot
// facts come from the bots hub, and the panel offers the Bots screen with its needs-you
// count. The bot asks on the notch belong to the run's services.
namespace BotsBoot {
void start();
} // namespace BotsBoot

} // namespace vetra
