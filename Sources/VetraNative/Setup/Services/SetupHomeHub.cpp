#include "VetraNative/Setup/Services/SetupHomeHub.h"

namespace vetra::SetupHomeHub {
std::function<bool()> demoHome;
} // namespace vetra::SetupHomeHub
