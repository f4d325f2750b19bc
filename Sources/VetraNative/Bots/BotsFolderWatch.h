#pragma once

#include "VetraCore/Bots/BotsLive.h"

#include <functional>
#include <optional>
#include <QString>

namespace vetra {

// The live watcher's folder watch on the main thread's one file watcher (FileWatcher::shared).
// A folder that exists is watched itself, and each event names the entry it is about; a
// folder that does not exist yet, or went away, is watched from its nearest existing parent
// until it appears, which counts as a change. A full kernel queue counts as a change of every
// watched folder. Watches of one path by several users share one inotify watch.
namespace BotsFolderWatch {

// Nothing when not even a parent of the folder can be watched.
std::optional<BotsLive::Cancel> watch(const QString& dir,
                                      std::function<void(const std::optional<QString>&)> onChange,
                                      std::function<void()> onGone);

// The inotify watches held now (tests).
int watchesHeld();

} // namespace BotsFolderWatch

} // namespace vetra
