#pragma once

#include "VetraCore/Voice/VoiceWords.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QTimer;

namespace vetra {

// A speech engine: says one text at a time and tells when it has stopped saying it.
class SpeechSynth : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QList<VoicePick::Voice> voices() = 0;
    // Without a voice the engine picks its own.
    virtual void say(const QString& text, const std::optional<VoicePick::Voice>& voice) = 0;
    // Cuts the speech off at once.
    virtual void stop() = 0;
    // The most time the engine may still take before it starts speaking (while it opens).
    virtual int startupMs() const { return 0; }
signals:
    // The text was said, cut off or could not be said.
    void ended();
};

class SerialQueue;

// Qt's text to speech over speech-dispatcher (espeak-ng), flite when speech-dispatcher does not
// start, through the speech module (SpeechModule.h), which brings Qt TextToSpeech with it. The
// module is opened and its engine made, opened and driven on the speech queue, never on the
// main thread: a speech daemon that takes the connection and never answers holds that queue,
// not the app. The engine is opened with the first text; a text that finds it not open within
// `openLimitMs` ends unsaid, with a log line, as does every text while it still has not
// opened, and every text when the module or an engine cannot be opened. Main thread.
class QtSpeechSynth : public SpeechSynth {
    Q_OBJECT
public:
    static constexpr int openLimitMs = 5000;

    explicit QtSpeechSynth(QObject* parent = nullptr);
    // Over the module of that name instead of the app's own: a test's way to one that is not
    // there.
    explicit QtSpeechSynth(const QString& module, QObject* parent = nullptr);
    ~QtSpeechSynth() override;
    // The engine's voices, known once it opened; none before.
    QList<VoicePick::Voice> voices() override { return voices_; }
    void say(const QString& text, const std::optional<VoicePick::Voice>& voice) override;
    void stop() override;
    int startupMs() const override { return state_ == State::open ? 0 : openLimitMs; }
    // The engine speaking ("speechd", "flite"), once open.
    QString engine() const { return engine_; }
    // The engines Qt can speak through here ("speechd", "flite"), none when the module cannot be
    // opened. Any thread, and it waits: the first call in a process opens the module.
    static QStringList engines();
    // "app.pindle.speaker": lives as long as the process, as a thread stuck in a speech
    // daemon can be neither joined nor ended; the app's end waits for it a short time only.
    static SerialQueue& queue();

    struct Line; // what the queue keeps of this synth's engine

private:
    friend struct QtSpeechSynthReports;
    enum class State { closed, opening, open, silent };
    // No engine is an empty name, with the module's problem when it was the module that failed.
    void opened(const QString& engine, const QList<VoicePick::Voice>& voices, const QString& problem);
    void finished(quint64 utterance);
    void end();

    std::shared_ptr<Line> line_;
    State state_ = State::closed;
    QTimer* openLimit_ = nullptr;
    QString engine_;
    QList<VoicePick::Voice> voices_;
    quint64 utterance_ = 0;
    quint64 active_ = 0; // the utterance not yet told ended, or 0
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
