#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace vetra::SetupVoice {

// The program the on-device recogniser runs, when the voice service has one; read by the
// capability report. Empty while voice is not in this build.
extern std::function<std::optional<QString>()> recogniser;
// Ends a running listening test early (the speech row's Stop). Empty without voice.
extern std::function<void()> stopListening;
inline bool available() { return bool(recogniser); }

} // namespace vetra::SetupVoice
