#pragma once

namespace vetra {

class SetupModel;

// The music as the notch page sees it, over the run's now-playing service that the setup
// model holds (`SetupModel::nowPlaying`). Without one (no run) the "Show what's playing
// from" choice is only stored, and the service reads it when it starts.
namespace SetupMusic {
// Tells the now-playing service that the stored choice changed, so it reads its filter again
// and republishes what plays; nothing without a service.
void showChanged(const SetupModel& model);
bool available(const SetupModel& model);
} // namespace SetupMusic

} // namespace vetra
