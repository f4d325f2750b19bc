#include "VetraNative/Usage/UsageWiring.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/Usage/CodexUsageService.h"

namespace vetra::UsageWiring {

Meters build(VetraStore& store, TileContext& ctx, UsageService::Paths paths, Connections* hub) {
    Meters meters;
    meters.claude = std::make_unique<UsageService>(store, ctx, std::move(paths));
    meters.codex = std::make_unique<CodexUsageService>(store, ctx);
    // The Codex row's binary path: the vault's, else the environment's (never a .env in the
    // working folder, which may not choose a program the app runs).
    if (hub) meters.codex->overridePath = [hub] { return hub->get(SecretKey::codexCli); };
    return meters;
}

void start(UsageService* claude, CodexUsageService* codex, SessionStore& sessions) {
    if (claude) claude->start(sessions);
    if (codex) codex->start();
}

} // namespace vetra::UsageWiring
