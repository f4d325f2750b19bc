#pragma once

#include "VetraCore/Voice/VoiceWords.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <qcoro/qcorotask.h>

class QTextToSpeech;
class QTimer;

namespace vetra {

// A speech engine: says one text at a time and tells when it has stopped saying it.
class SpeechSynth : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QList<VoicePick::Voice> voices() = 0;
    virtual void say(const QString& text, const std::optional<VoicePick::Voice>& voice) = 0;
    // Cuts the speech off at once.
    virtual void stop() = 0;
signals:
    // The text was said, cut off or could not be said.
    void ended();
};

// Qt's text to speech over speech-dispatcher (espeak-ng), flite when speech-dispatcher does not
// start. Made on first use.
class QtSpeechSynth : public SpeechSynth {
    Q_OBJECT
public:
    explicit QtSpeechSynth(QObject* parent = nullptr);
    QList<VoicePick::Voice> voices() override;
    void say(const QString& text, const std::optional<VoicePick::Voice>& voice) override;
    void stop() override;
    QString engine() const;
    // The engines Qt can speak through here ("speechd", "flite").
    static QStringList engines();

private:
    void ensure();
    QTextToSpeech* tts_ = nullptr;
    bool active_ = false;
    bool sawSpeaking_ = false;
};

// Reads the replies aloud, one at a time, with the best voice the engine lists; a new text or
// stop() cuts the current one off, and its speak() returns. Main thread.
class Speaker : public QObject {
    Q_OBJECT
public:
    explicit Speaker(SpeechSynth* synth, QObject* parent = nullptr);

    QCoro::Task<void> speak(QString text);
    void stop();
    bool speaking() const { return speaking_; }

signals:
    void settled();

private:
    void settle();
    SpeechSynth* synth_;
    QTimer* watchdog_ = nullptr;
    bool speaking_ = false;
    quint64 utterance_ = 0;
    quint64 settledUtterance_ = 0;
};

} // namespace vetra
