#pragma once

namespace vetra {

// Joins the bots to the app at launch: the Grok Bot connection's test and Setup's Grok Bot
// facts come from the bots hub, the panel offers the Bots screen with its needs-you count,
// and turning the bots on or off starts or stops the bot asks on the notch.
namespace BotsBoot {
void start();
} // namespace BotsBoot

} // namespace vetra
