#pragma once

#include "VetraNative/Panel/Tiles/Summary/SummaryTile.h"

namespace vetra {

class PanelModel;
class SessionStore;

// The summary tile over the app's own services: the session store, the approval service,
// the day service, the time engine, the call watcher, downloads, usage and the panel model
// (read each time, since the panel is built after the tiles).
SummaryTile::Sources summaryAppSources(SessionStore* sessions, std::function<PanelModel*()> model);

} // namespace vetra
