#pragma once

#include "VetraCore/Setup/SetupRows.h"

#include <QCoroTask>
#include <QPointer>

namespace vetra {

class BotsHub;

// The bots bridge as the setup facts see it, over the app's bots hub that the setup model
// holds (`SetupModel::bots`).
namespace SetupBots {
// Where the bridge file is and which bots it lists; an empty fact without a hub, or once the
// hub has gone while it was read.
QCoro::Task<Setup::GrokFact> fact(QPointer<BotsHub> hub);
} // namespace SetupBots

} // namespace vetra
