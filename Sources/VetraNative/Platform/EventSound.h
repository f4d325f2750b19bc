#pragma once

#include <memory>
#include <QByteArray>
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

    // Over libcanberra's PulseAudio driver, the library opened on first use; null with a log
    // line when no sound server answers or the library is not installed.
    static std::unique_ptr<EventSound> makeCanberra();
    // The same over the library of that name (tests name one that is not there).
    static std::unique_ptr<EventSound> makeCanberra(const QByteArray& library);
};

} // namespace vetra
