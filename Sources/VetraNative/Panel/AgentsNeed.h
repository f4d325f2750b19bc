#pragma once

#include "VetraCore/Support/Subscription.h"

namespace vetra {

class ApprovalService;
class BarHooks;
class SessionStore;

// Keeps the bar's agents need count at the number of sessions waiting for the user's
// answer, from every list the store applies and, with `approvals`, every change of the asks
// it holds: a session whose ask it holds waits, whatever its status file says. Cancel the
// token to stop.
Subscription writeAgentsNeed(SessionStore& store, BarHooks& hooks, ApprovalService* approvals = nullptr);

} // namespace vetra
