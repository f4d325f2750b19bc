#pragma once

#include "VetraCore/Voice/VoiceWords.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vetra {

// Qt TextToSpeech, and through it the speech plugins and speech-dispatcher's or flite's
// libraries, serves the spoken replies alone, so it lives in pindle-speech.so (built from
// Module/) and loads with the first reply instead of with the program. VoicePick::Voice is a
// plain value of QStrings and crosses as it is.

// How an engine is set up as it opens.
struct SpeechSetup {
    double rate = 0;  // -1 to 1, 0 the engine's normal rate
    double pitch = 0; // -1 to 1
    // The voices offered are those of the engine's locales in this language.
    QLocale::Language language = QLocale::English;
    // A text handed to say() was said or could not be; told on the engine's thread, and not for
    // a text cut off by stop() or replaced by the next.
    std::function<void()> ended;
    // The module's lines ("speech: ...") into the app's log, from the engine's thread.
    std::function<void(const QString&)> log;
};

// One open engine, made, driven and deleted on one thread, whose event loop carries its
// reports.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    // "speechd", "flite".
    virtual QString name() const = 0;
    // Read as the engine opened; the id is "name|locale".
    virtual QList<VoicePick::Voice> voices() const = 0;
    // Says the text in the voice, or in the engine's current one when none is given or the
    // engine does not list it; replaces a text still being said.
    virtual void say(const QString& text, const std::optional<VoicePick::Voice>& voice) = 0;
    // Cuts the speech off at once.
    virtual void stop() = 0;
};

// What the module hands out: one for the process, whose calls may come from any thread.
class SpeechEngines {
public:
    // The engines Qt can speak through here ("speechd", "flite"): their plugins' names, none
    // of them opened.
    virtual QStringList names() = 0;
    // Makes and opens an engine on the calling thread, speech-dispatcher's first, flite when
    // that one does not open, then whatever Qt picks; null when none opens. speech-dispatcher's
    // client connects here and may never come back from a daemon that does not answer.
    virtual SpeechEngine* open(const SpeechSetup& setup) = 0;

protected:
    ~SpeechEngines() = default;
};

using SpeechModuleEntry = SpeechEngines*();
inline constexpr const char* speechModule = "speech";
inline constexpr const char* speechModuleEntry = "vetra_speech_engines";

} // namespace vetra
