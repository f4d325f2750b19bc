#pragma once

#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Notch/NotchCards.h"

#include <QtGlobal>

namespace vetra::test {

// A user who has been here before, in the store the test made: no tour, no notes of what is
// new and no updates question on the pill. Pictures kept for reviewers may be asked for in the
// dark look (VETRA_SHOTS_THEME=dark).
inline void seenBefore() {
    const AppSettings settings(VetraStore::shared());
    settings.setFirstRunSeen(true);
    settings.setTourSeen(true);
    settings.setWhatsNewBuild(NotchCards::currentBuild());
    settings.setUpdatesAsked(true);
    if (qEnvironmentVariable("VETRA_SHOTS_THEME") == QLatin1String("dark")) settings.setTheme(ThemePref::dark);
}

} // namespace vetra::test
