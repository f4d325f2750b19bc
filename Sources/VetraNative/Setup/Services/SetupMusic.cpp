#include "VetraNative/Setup/Services/SetupMusic.h"

#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Setup/SetupModel.h"

namespace vetra::SetupMusic {

void showChanged(const SetupModel& model) {
    if (NowPlayingService* nowPlaying = model.nowPlaying.data()) nowPlaying->changed();
}

bool available(const SetupModel& model) { return !model.nowPlaying.isNull(); }

} // namespace vetra::SetupMusic
