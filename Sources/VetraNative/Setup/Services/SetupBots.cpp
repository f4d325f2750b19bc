#include "VetraNative/Setup/Services/SetupBots.h"

#include "VetraNative/Bots/BotsHub.h"

namespace vetra::SetupBots {

// A free coroutine over a weak handle: the hub is looked at again after the wait.
QCoro::Task<Setup::GrokFact> fact(QPointer<BotsHub> hub) {
    if (!hub) co_return Setup::GrokFact{};
    co_return co_await hub->fact();
}

} // namespace vetra::SetupBots
