#pragma once

#include "VetraCore/Voice/LevelMeter.h"
#include "VetraCore/Voice/VoiceGrammar.h"
#include "VetraNative/Platform/SoundServer.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QTimer;

namespace vetra {

class SerialQueue;
class SpeechRecognizer;

// What the voice controller needs of a listener: one recognition at a time, its growing
// transcript and the microphone level. Main thread.
class VoiceInput {
public:
    virtual ~VoiceInput() = default;
    std::function<void(const QString& text)> onPartial;
    std::function<void(double level)> onLevel;

    // Nothing when the microphone and the recogniser can be used, else the sentence why not.
    virtual QCoro::Task<std::optional<QString>> authorize() = 0;
    // Whether there is an input to record, asked without making the recogniser; true when
    // the listener cannot tell.
    virtual QCoro::Task<bool> microphone() { co_return true; }
    // Starts listening; nothing on success, else the sentence to show.
    virtual std::optional<QString> start(const QString& locale) = 0;
    // Ends the audio and gives the final transcript, trimmed; waits at most a couple of
    // seconds for the recogniser.
    virtual QCoro::Task<QString> stop() = 0;
    // Abandons the recognition at once; a waiting stop() returns "".
    virtual void cancel() = 0;
    // A recognition is live (audio flows or its final text is awaited).
    virtual bool live() const = 0;
    virtual QString transcript() const = 0;
    // The phrases the next recognition listens for.
    virtual void setWords(const VoiceGrammar::Words& words) = 0;
};

// The microphone through the app's one sound-server client (a 16 kHz mono capture of the
// default input), recognised on the speech queue. The microphone is asked about first: without
// one nothing of the recogniser is made. The recogniser is made by the check before a listen,
// its model loaded by the first recognition while the audio it hears meanwhile waits in the
// feed, and it is let go a few idle minutes after the last check or recognition, whichever. The server's thread only copies samples
// and measures the level; the recogniser runs on "app.pindle.speech"; partial and final text
// and levels (at most every 0.08 s) reach the main thread through queued calls that a newer
// recognition makes stale.
class SpeechListener : public QObject, public VoiceInput {
    Q_OBJECT
public:
    struct Deps {
        std::shared_ptr<SoundServer> sound;
        // Made on the speech queue at the first recognition, and destroyed there.
        std::function<std::unique_ptr<SpeechRecognizer>()> recognizer;
        QString source;        // the input to read; empty: the server's default
        double stopWait = 2;   // seconds stop() waits for the final text
        double partialGap = 0.1; // seconds between partial guesses
        // Seconds the recogniser, with its model, is kept after a recognition ends; the next
        // one after that loads it again.
        double keepFor = 180;
    };

    explicit SpeechListener(Deps deps, QObject* parent = nullptr);
    ~SpeechListener() override;

    QCoro::Task<std::optional<QString>> authorize() override;
    QCoro::Task<bool> microphone() override;
    std::optional<QString> start(const QString& locale) override;
    QCoro::Task<QString> stop() override;
    void cancel() override;
    bool live() const override { return live_; }
    QString transcript() const override { return transcript_; }
    void setWords(const VoiceGrammar::Words& words) override;

    struct Feed;

signals:
    void delivered();

private:
    void heard(quint64 generation, const QString& text, bool final);
    void deliver(const QString& text);
    void teardown();
    void letGo();

    Deps deps_;
    std::unique_ptr<SerialQueue> queue_;
    std::shared_ptr<Feed> feed_;
    std::unique_ptr<SoundServer::MonitorTap> tap_;
    std::shared_ptr<LevelMeter> meter_;
    std::shared_ptr<std::unique_ptr<SpeechRecognizer>> recognizer_; // touched on the queue only
    std::optional<VoiceGrammar::Words> words_;
    QTimer* stopTimer_ = nullptr;
    QTimer* keepTimer_ = nullptr; // runs while a loaded recogniser waits for the next hold
    quint64 generation_ = 0;
    bool live_ = false;
    bool waiting_ = false;
    std::optional<QString> result_;
    QString transcript_;
};

} // namespace vetra
