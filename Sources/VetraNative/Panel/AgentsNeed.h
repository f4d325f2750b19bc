#pragma once

#include "VetraCore/Support/Subscription.h"

namespace vetra {

class BarHooks;
class SessionStore;

// Keeps the bar's agents need count at the number of sessions waiting for the user's
// answer, from every list the store applies. Cancel the token to stop.
Subscription writeAgentsNeed(SessionStore& store, BarHooks& hooks);

} // namespace vetra
