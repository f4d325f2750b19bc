#include "VetraNative/Setup/Services/SetupMusic.h"

namespace vetra::SetupMusic {
std::function<void()> showChanged;
} // namespace vetra::SetupMusic
