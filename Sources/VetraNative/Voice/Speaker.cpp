#include "VetraNative/Voice/Speaker.h"

#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/JSRegex.h"
#include "VetraCore/Support/SerialQueue.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QLocale>
#include <QTextToSpeech>
#include <QTimer>
#include <QVoice>

#include <atomic>

namespace vetra {

struct QtSpeechSynth::Line {
    // The utterance the main thread still wants said, 0 for none: set there, read here.
    std::atomic<quint64> wanted{0};
    // Made on the main thread and only carried here: reports go back to the synth while
    // `alive` says it lives, and only there is `synth` looked at.
    QPointer<QObject> alive;
    QtSpeechSynth* synth = nullptr;
    // The rest is the queue's alone.
    QTextToSpeech* tts = nullptr;
    bool tried = false;
    QString engine;
    QList<VoicePick::Voice> voices;
    quint64 speaking = 0; // the utterance handed to the engine
    bool sawSpeaking = false;
};

// The queue's reports, on the main thread.
struct QtSpeechSynthReports {
    static void opened(QtSpeechSynth& synth, const QString& engine, const QList<VoicePick::Voice>& voices) {
        synth.opened(engine, voices);
    }
    static void finished(QtSpeechSynth& synth, quint64 utterance) { synth.finished(utterance); }
};

namespace speakerdetail {

using Line = QtSpeechSynth::Line;

void reportOpened(const std::shared_ptr<Line>& line) {
    const QString engine = line->engine;
    const QList<VoicePick::Voice> voices = line->voices;
    QtSpeechSynth* synth = line->synth;
    SerialQueue::onMain(line->alive, [synth, engine, voices] { QtSpeechSynthReports::opened(*synth, engine, voices); });
}

void reportFinished(Line& line, quint64 utterance) {
    QtSpeechSynth* synth = line.synth;
    SerialQueue::onMain(line.alive, [synth, utterance] { QtSpeechSynthReports::finished(*synth, utterance); });
}

QList<VoicePick::Voice> englishVoices(QTextToSpeech& tts) {
    QList<VoicePick::Voice> out;
    const QLocale keep = tts.locale();
    for (const QLocale& locale : tts.availableLocales()) {
        if (locale.language() != QLocale::English) continue;
        tts.setLocale(locale);
        for (const QVoice& v : tts.availableVoices())
            out.append({v.name() + u'|' + locale.name(), v.name(), locale.name(), true});
    }
    tts.setLocale(keep);
    return out;
}

// Makes and opens the engine, once, on the queue. speech-dispatcher's client connects here
// (and may never come back from a daemon that does not answer).
void openOn(const std::shared_ptr<Line>& line) {
    if (line->tried) return;
    line->tried = true;
    const QStringList engines = QTextToSpeech::availableEngines();
    for (const QString& name : {QStringLiteral("speechd"), QStringLiteral("flite")}) {
        if (!engines.contains(name)) continue;
        auto* tts = new QTextToSpeech(name);
        if (tts->state() != QTextToSpeech::Error) {
            line->tts = tts;
            break;
        }
        delete tts;
    }
    if (!line->tts) {
        auto* tts = new QTextToSpeech();
        if (tts->state() != QTextToSpeech::Error) line->tts = tts;
        else delete tts;
    }
    if (QTextToSpeech* tts = line->tts) {
        tts->setRate(VoicePick::rate - 1);
        tts->setPitch(VoicePick::pitch - 1);
        Line* raw = line.get(); // the engine goes before its line
        QObject::connect(tts, &QTextToSpeech::stateChanged, tts, [raw](QTextToSpeech::State state) {
            if (state == QTextToSpeech::Speaking) raw->sawSpeaking = true;
            if (!raw->speaking) return;
            if ((state == QTextToSpeech::Ready && raw->sawSpeaking) || state == QTextToSpeech::Error) {
                const quint64 done = raw->speaking;
                raw->speaking = 0;
                reportFinished(*raw, done);
            }
        });
        line->engine = tts->engine();
        line->voices = englishVoices(*tts);
    }
    reportOpened(line);
}

void sayOn(const std::shared_ptr<Line>& line, quint64 utterance, const QString& text,
           std::optional<VoicePick::Voice> voice) {
    openOn(line);
    // Cut off, replaced or given up on while it waited.
    if (line->wanted.load() != utterance) return;
    QTextToSpeech* tts = line->tts;
    if (!tts) return reportFinished(*line, utterance);
    if (!voice) voice = VoicePick::pick(line->voices, VoicePick::hint);
    if (voice) {
        const QLocale locale(voice->lang);
        if (tts->locale() != locale) tts->setLocale(locale);
        for (const QVoice& v : tts->availableVoices())
            if (v.name() == voice->name) {
                tts->setVoice(v);
                break;
            }
    }
    line->sawSpeaking = false;
    line->speaking = utterance;
    tts->say(text);
}

void stopOn(const std::shared_ptr<Line>& line) {
    line->speaking = 0;
    if (line->tts) line->tts->stop(QTextToSpeech::BoundaryHint::Immediate);
}

} // namespace speakerdetail

using namespace speakerdetail;

SerialQueue& QtSpeechSynth::queue() {
    static SerialQueue* speech = [] {
        auto* q = new SerialQueue(QStringLiteral("app.pindle.speaker"));
        // Queued speech work is done while Qt can still serve it; a thread stuck in the
        // daemon is waited for only briefly, and the process ends without it.
        qAddPostRoutine([] { QtSpeechSynth::queue().finish(500); });
        return q;
    }();
    return *speech;
}

QtSpeechSynth::QtSpeechSynth(QObject* parent) : SpeechSynth(parent), line_(std::make_shared<Line>()) {
    line_->alive = this;
    line_->synth = this;
    openLimit_ = new QTimer(this);
    openLimit_->setSingleShot(true);
    openLimit_->setInterval(openLimitMs);
    connect(openLimit_, &QTimer::timeout, this, [this] {
        if (state_ != State::opening) return;
        state_ = State::silent;
        VLOG(QStringLiteral("speech: the speech engine did not open within %1 s (speech-dispatcher takes the "
                            "connection and does not answer); replies are shown, not spoken, until it opens")
                 .arg(openLimitMs / 1000));
        line_->wanted.store(0);
        end();
    });
}

QtSpeechSynth::~QtSpeechSynth() {
    line_->wanted.store(0);
    if (state_ == State::closed) return; // never asked: nothing was made
    // The engine was made on the queue and goes there too.
    queue().async([line = line_] {
        delete line->tts;
        line->tts = nullptr;
    });
}

QStringList QtSpeechSynth::engines() { return QTextToSpeech::availableEngines(); }

void QtSpeechSynth::say(const QString& text, const std::optional<VoicePick::Voice>& voice) {
    const quint64 mine = ++utterance_;
    active_ = mine;
    line_->wanted.store(mine);
    if (state_ == State::silent) {
        VLOG(QStringLiteral("speech: the speech engine has still not opened; the reply is not spoken"));
        line_->wanted.store(0);
        end();
        return;
    }
    if (state_ == State::closed) {
        state_ = State::opening;
        openLimit_->start();
    }
    queue().async([line = line_, mine, text, voice] { sayOn(line, mine, text, voice); });
}

void QtSpeechSynth::stop() {
    line_->wanted.store(0);
    if (state_ != State::closed) queue().async([line = line_] { stopOn(line); });
    end();
}

void QtSpeechSynth::end() {
    if (!active_) return;
    active_ = 0;
    emit ended();
}

void QtSpeechSynth::opened(const QString& engine, const QList<VoicePick::Voice>& voices) {
    openLimit_->stop();
    if (engine.isEmpty()) {
        if (state_ != State::silent)
            VLOG(QStringLiteral("speech: no speech engine could be opened; replies are shown, not spoken"));
        state_ = State::silent;
        end();
        return;
    }
    if (state_ == State::silent) VLOG(QStringLiteral("speech: the speech engine opened after all (") + engine + u')');
    state_ = State::open;
    engine_ = engine;
    voices_ = voices;
}

void QtSpeechSynth::finished(quint64 utterance) {
    if (utterance == active_) end();
}

Speaker::Speaker(SpeechSynth* synth, QObject* parent) : QObject(parent), synth_(synth) {
    watchdog_ = new QTimer(this);
    watchdog_->setSingleShot(true);
    connect(watchdog_, &QTimer::timeout, this, [this] {
        if (synth_) synth_->stop();
        settle();
    });
    if (synth_) connect(synth_, &SpeechSynth::ended, this, &Speaker::settle);
}

QCoro::Task<void> Speaker::speak(QString text) {
    stop();
    const QString trimmed = jsTrimmed(text);
    if (trimmed.isEmpty() || !synth_) co_return;
    const std::optional<VoicePick::Voice> voice = VoicePick::pick(synth_->voices(), VoicePick::hint);
    const quint64 mine = ++utterance_;
    speaking_ = true;
    // An engine that never reports an end must not leave the caller waiting for ever; one
    // that is still opening has that long again.
    watchdog_->start(int(synth_->startupMs() + 5000 + 120 * trimmed.size()));
    synth_->say(trimmed, voice);
    while (settledUtterance_ < mine) co_await qCoro(this, &Speaker::settled);
}

void Speaker::stop() {
    if (!speaking_) return;
    if (synth_) synth_->stop();
    settle();
}

void Speaker::settle() {
    watchdog_->stop();
    if (settledUtterance_ == utterance_) return;
    settledUtterance_ = utterance_;
    speaking_ = false;
    emit settled();
}

} // namespace vetra
