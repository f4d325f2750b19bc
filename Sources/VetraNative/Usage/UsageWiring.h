#pragma once

#include "VetraNative/Usage/UsageService.h"

#include <memory>

namespace vetra {

class CodexUsageService;
class Connections;
class SessionStore;
class TileContext;
class VetraStore;

// Joins the agents' usage meters to the app: the Claude Code meter over Claude Code's files
// and the status file, and the Codex meter beside it, both keeping their choices in the store
// and pacing with the panel of the run. The run's services own what this builds and start it
// in their launch order.
namespace UsageWiring {

struct Meters {
    std::unique_ptr<UsageService> claude;
    std::unique_ptr<CodexUsageService> codex;
};

// Both meters over `store`, on the panel `ctx` (both outlive them); the Codex meter takes the
// Codex row's binary path from `hub` where there is one (which outlives it too).
Meters build(VetraStore& store, TileContext& ctx, UsageService::Paths paths, Connections* hub = nullptr);

// Starts the meters there are: the Claude Code meter takes `sessions`' transcript changes, so
// this runs before the session store starts.
void start(UsageService* claude, CodexUsageService* codex, SessionStore& sessions);

} // namespace UsageWiring

} // namespace vetra
