#pragma once

#include <memory>
#include <QString>

namespace vetra {

// Short desktop event sounds from the freedesktop sound theme, played through the sound
// server. Main thread only.
class EventSound {
public:
    virtual ~EventSound() = default;
    // Starts the theme's sound for `eventId` ("complete") at `volumeDb` (0 = full); false
    // when there is no sound server or no such sound. A sound already playing is cut first.
    virtual bool play(const QString& eventId, double volumeDb) = 0;
    // Cuts a sound that is playing.
    virtual void stop() = 0;

    // Over libcanberra's PulseAudio driver; null with a log line when no sound server answers.
    static std::unique_ptr<EventSound> makeCanberra();
};

} // namespace vetra
