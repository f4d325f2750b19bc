#pragma once

namespace vetra {

class AppServices;
class AudioAccess;
class DownloadsWatcher;
class FocusService;
class HeadphoneWatcher;
class PowerService;
class TileContext;
class WellbeingService;

// Starts the machine's status (power, do not disturb, the energy profile), the system audio,
// downloads and wellbeing, each over the run's own service.
namespace SystemBoot {
void start(AppServices& services);

void startPower(PowerService& power, FocusService& focus);
// The system-audio levels of the music bars and the Bluetooth output watch; whether the sound
// server let the levels record is told to `audio` (none: to no one).
void startAudio(HeadphoneWatcher& headphones, AudioAccess* audio);
void startDownloads(DownloadsWatcher& downloads, TileContext& ctx);
// The wellbeing nudges and water log; the run's services bring the user back on wake and
// unlock.
void startWellbeing(WellbeingService& wellbeing);
} // namespace SystemBoot

} // namespace vetra
