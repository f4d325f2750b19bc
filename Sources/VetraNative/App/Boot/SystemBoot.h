#pragma once

namespace vetra {

class DownloadsWatcher;

// Starts power, downloads, wellbeing and GitHub.
namespace SystemBoot {
// `downloads` (may be null: no downloads tile) is the run's download watcher.
void start(DownloadsWatcher* downloads);

// Installs the maker of the machine's status tiles for the catalog.
void installTiles(DownloadsWatcher* downloads);

void startPower();
// The system-audio levels of the music bars and the Bluetooth output watch.
void startAudio();
void startDownloads(DownloadsWatcher& downloads);
// The wellbeing nudges and water log.
void startWellbeing();
void startGitHub();
} // namespace SystemBoot

} // namespace vetra
