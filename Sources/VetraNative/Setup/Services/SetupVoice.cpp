#include "VetraNative/Setup/Services/SetupVoice.h"

namespace vetra::SetupVoice {
std::function<std::optional<QString>()> recogniser;
std::function<void()> stopListening;
} // namespace vetra::SetupVoice
