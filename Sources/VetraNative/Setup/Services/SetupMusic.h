#pragma once

#include <functional>

namespace vetra::SetupMusic {

// Tells the now-playing service that the stored "Show what's playing from" choice changed, so
// it reads its filter again and republishes what plays. Empty while the music service is not
// in this build: the choice is stored and read when it starts.
extern std::function<void()> showChanged;
inline bool available() { return bool(showChanged); }

} // namespace vetra::SetupMusic
