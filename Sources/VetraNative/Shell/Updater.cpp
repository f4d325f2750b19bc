#include "VetraNative/Shell/Updater.h"

#include "VetraCore/Support/Env.h"

namespace vetra {

Updater& Updater::shared() {
    static Updater instance;
    return instance;
}

void Updater::start() {
    if (started_) return;
    started_ = true;
    VLOG(QStringLiteral("updater: unavailable, updates come from the system's package manager"));
}

} // namespace vetra
