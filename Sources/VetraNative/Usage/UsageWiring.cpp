#include "VetraNative/Usage/UsageWiring.h"

#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/Usage/CodexUsageService.h"

namespace vetra::UsageWiring {

Meters build(VetraStore& store, TileContext& ctx, UsageService::Paths paths) {
    Meters meters;
    meters.claude = std::make_unique<UsageService>(store, ctx, std::move(paths));
    meters.codex = std::make_unique<CodexUsageService>(store, ctx);
    return meters;
}

void start(UsageService* claude, CodexUsageService* codex, SessionStore& sessions) {
    if (claude) claude->start(sessions);
    if (codex) codex->start();
}

} // namespace vetra::UsageWiring
