#pragma once
// A setup model whose connections come from a hub of the case's own, read afresh at each
// reload, with no watch of their store and a short wait for the hook's answer. `Hub` holds
// the hub as `hub` (a pointer to `Connections`) and outlives the model.
#include "VetraNative/Setup/SetupModel.h"

namespace vetra::test {

template <typename Hub> void readConnectionsOf(SetupModel& m, Hub& h) {
    m.hub = [&h]() -> Connections& { return *h.hub; };
    m.loadViews = [&h] { return h.hub->list(); };
    m.loadConnections = [&h] { return setupConnectionViews(h.hub->list()); };
    m.watchConnections = {};
    m.hookTimeoutMs = 200;
    m.reloadConnections();
}

} // namespace vetra::test
