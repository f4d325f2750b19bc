#pragma once

namespace vetra {

// Starts power, downloads, wellbeing and GitHub.
namespace SystemBoot {
void start();

// Installs the maker of the machine's status tiles for the catalog.
void installTiles();

void startPower();
// The system-audio levels of the music bars and the Bluetooth output watch.
void startAudio();
void startDownloads();
// The wellbeing nudges and water log.
void startWellbeing();
void startGitHub();
} // namespace SystemBoot

} // namespace vetra
