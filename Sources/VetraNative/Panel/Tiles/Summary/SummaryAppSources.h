#pragma once

#include "VetraNative/Panel/Tiles/Summary/SummaryTile.h"

namespace vetra {

class CallPeek;
class PanelModel;
class SessionStore;

// The summary tile over the app's own services: the session store, the approval service,
// the day service, the time engine, the call watcher and its card, downloads, usage and the
// panel model (read each time, since the panel is built after the tiles). The tile may outlive
// the store and the card: it then reads no sessions and brings no call forward.
SummaryTile::Sources summaryAppSources(SessionStore* sessions, std::function<PanelModel*()> model, CallPeek* calls);

} // namespace vetra
