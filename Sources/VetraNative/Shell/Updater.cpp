#include "VetraNative/Shell/Updater.h"

#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"

namespace vetra {

void Updater::start() {
    if (started_) return;
    started_ = true;
    VLOG(QStringLiteral("updater: unavailable, updates come from the system's package manager"));
}

void Updater::setChoice(UpdateChoice choice) {
    AppSettings(VetraStore::shared()).setUpdatesAsked(true);
    VLOG(QStringLiteral("updater: choice ") + rawValue(choice));
}

} // namespace vetra
