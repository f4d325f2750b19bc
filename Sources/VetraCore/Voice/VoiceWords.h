#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vetra {

struct AssistantReply;

// Every text of the voice side: the one-word states, the hints, the microphone and speech
// sentences, the progress steps and the reply's subtitle.
namespace VoiceWords {
inline const QString ready = QStringLiteral("Ready");
inline const QString thinking = QStringLiteral("Thinking");
inline const QString listening = QStringLiteral("Listening");
inline const QString working = QStringLiteral("Working on it");
inline const QString notCaught = QStringLiteral("Did not catch that");
inline const QString oneMoment = QStringLiteral("One moment");
// The toast for any microphone sentence (one that begins with "microphone"), while a sound
// server answers (or before it was asked): it has settings to choose an input in.
inline const QString micOff = QStringLiteral("Connect a microphone, or choose one in the sound settings");
// The same toast where no sound server answered: there are no sound settings to choose in.
inline const QString noSoundServer =
    QStringLiteral("No sound server is running, so nothing can hear you. Type to Pindle instead");
// The toast for a microphone sentence, by whether a sound server answered (none: not read).
QString micMissing(std::optional<bool> soundServer);
inline const QString speechOff =
    QStringLiteral("speech recognition is off: its English model is not installed. Install pocketsphinx-en-us.");
inline const QString micDenied = QStringLiteral("microphone: the sound server has no input device");
inline const QString noPermission = QStringLiteral("speech recognition permission was not given");
inline const QString unavailable = QStringLiteral("speech recognition is not available right now");
inline const QString noInput = QStringLiteral("no microphone input");
// Under the typed box when a hold found no microphone to listen with: short enough to stand
// whole in the narrow tile, whose box already asks to be typed to.
inline const QString typeInstead = QStringLiteral("No microphone here: type it.");
// Spoken requests are matched against known phrases; typing has no such limit.
inline const QString phrasesNote =
    QStringLiteral("Spoken requests follow the listed phrases. The box takes anything you type.");

QString localeUnsupported(const QString& locale);
QString micFailed(const QString& detail);
// Under the listening peek: how this hold ends, by the talk key or by letting go of the button.
QString holdHint(const std::optional<QString>& talkKey);
// Under the reply's peek.
QString doneSub(const AssistantReply& reply);
// The word and detail of one progress step.
std::pair<QString, QString> step(const QString& tool, const JSONObject& args, const std::optional<QString>& label);
} // namespace VoiceWords

// The speech settings and the choice of a voice among those the speech engine lists.
namespace VoicePick {
struct Voice {
    QString id;
    QString name;
    QString lang; // "en-IN", "en_GB"
    bool local = true;
    bool operator==(const Voice&) const = default;
};
inline constexpr double rate = 1.06;  // times the engine's normal rate
inline constexpr double pitch = 1.12; // times the normal pitch
inline const QString hint = QStringLiteral("en-IN");

int score(const Voice& voice, const QString& hint);
// The best scored voice, the earliest among equals; nothing for an empty list.
std::optional<Voice> pick(const QList<Voice>& voices, const QString& hint);
} // namespace VoicePick

} // namespace vetra
