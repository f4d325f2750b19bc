#include "VetraCore/Panel/RailHooks.h"

namespace vetra {

RailHooks& RailHooks::shared() {
    // Never released: the panel and the rail may call it until the process ends.
    static RailHooks* hooks = new RailHooks;
    return *hooks;
}

} // namespace vetra
