#pragma once

namespace vetra {

class DownloadsWatcher;
class IslandLiveService;
class WellbeingService;

// Starts power, downloads and wellbeing.
namespace SystemBoot {
// `downloads` (may be null: no downloads tile) is the run's download watcher, `wellbeing`
// the run's nudges and water log.
void start(DownloadsWatcher* downloads, WellbeingService& wellbeing, IslandLiveService& live);

// Installs the maker of the machine's status tiles for the catalog.
void installTiles(DownloadsWatcher* downloads, WellbeingService& wellbeing);

void startPower();
// The system-audio levels of the music bars and the Bluetooth output watch.
void startAudio();
void startDownloads(DownloadsWatcher& downloads);
// The wellbeing nudges and water log; the run's services bring the user back on wake and
// unlock.
// The eyes countdown stands on the run's live line.
void startWellbeing(WellbeingService& wellbeing, IslandLiveService& live);
} // namespace SystemBoot

} // namespace vetra
