#include "VetraNative/Voice/Speaker.h"

#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/JSRegex.h"
#include "VetraCore/Support/NextSignal.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Support/OnUseModule.h"
#include "VetraNative/Voice/SpeechModule.h"

#include <QCoreApplication>
#include <qcoro/qcorotask.h>
#include <QTimer>

#include <atomic>

namespace vetra {

struct QtSpeechSynth::Line {
    // The utterance the main thread still wants said, 0 for none: set there, read here.
    std::atomic<quint64> wanted{0};
    // Made on the main thread and only carried here: reports go back to the synth while
    // `alive` says it lives, and only there is `synth` looked at.
    QPointer<QObject> alive;
    QtSpeechSynth* synth = nullptr;
    QByteArray module; // set before the queue first sees the line
    // The rest is the queue's alone.
    std::unique_ptr<SpeechEngine> engine;
    bool tried = false;
    QString name;
    QString problem; // why the module could not be opened
    QList<VoicePick::Voice> voices;
    quint64 speaking = 0; // the utterance handed to the engine
};

// The queue's reports, on the main thread.
struct QtSpeechSynthReports {
    static void opened(QtSpeechSynth& synth, const QString& engine, const QList<VoicePick::Voice>& voices,
                       const QString& problem) {
        synth.opened(engine, voices, problem);
    }
    static void finished(QtSpeechSynth& synth, quint64 utterance) { synth.finished(utterance); }
};

namespace speakerdetail {

using Line = QtSpeechSynth::Line;

void reportOpened(const std::shared_ptr<Line>& line) {
    const QString engine = line->name;
    const QList<VoicePick::Voice> voices = line->voices;
    const QString problem = line->problem;
    QtSpeechSynth* synth = line->synth;
    SerialQueue::onMain(line->alive, [synth, engine, voices, problem] {
        QtSpeechSynthReports::opened(*synth, engine, voices, problem);
    });
}

void reportFinished(Line& line, quint64 utterance) {
    QtSpeechSynth* synth = line.synth;
    SerialQueue::onMain(line.alive, [synth, utterance] { QtSpeechSynthReports::finished(*synth, utterance); });
}

// Opens the module and through it the engine, once, on the queue: Qt TextToSpeech and the
// engine's libraries load here, and speech-dispatcher's client connects here (and may never
// come back from a daemon that does not answer).
void openOn(const std::shared_ptr<Line>& line) {
    if (line->tried) return;
    line->tried = true;
    auto* entry =
        OnUseModule::entry<SpeechModuleEntry>(line->module.constData(), speechModuleEntry, &line->problem);
    if (entry) {
        SpeechSetup setup;
        setup.rate = VoicePick::rate - 1;
        setup.pitch = VoicePick::pitch - 1;
        Line* raw = line.get(); // the engine goes before its line
        setup.ended = [raw] {
            if (!raw->speaking) return;
            const quint64 done = raw->speaking;
            raw->speaking = 0;
            reportFinished(*raw, done);
        };
        setup.log = [](const QString& text) { VLOG(text); };
        line->engine.reset(entry()->open(setup));
    }
    if (line->engine) {
        line->name = line->engine->name();
        line->voices = line->engine->voices();
    }
    reportOpened(line);
}

void sayOn(const std::shared_ptr<Line>& line, quint64 utterance, const QString& text,
           std::optional<VoicePick::Voice> voice) {
    openOn(line);
    // Cut off, replaced or given up on while it waited.
    if (line->wanted.load() != utterance) return;
    if (!line->engine) return reportFinished(*line, utterance);
    if (!voice) voice = VoicePick::pick(line->voices, VoicePick::hint);
    line->speaking = utterance;
    line->engine->say(text, voice);
}

void stopOn(const std::shared_ptr<Line>& line) {
    line->speaking = 0;
    if (line->engine) line->engine->stop();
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

QtSpeechSynth::QtSpeechSynth(QObject* parent) : QtSpeechSynth(QString::fromLatin1(speechModule), parent) {}

QtSpeechSynth::QtSpeechSynth(const QString& module, QObject* parent)
    : SpeechSynth(parent), line_(std::make_shared<Line>()) {
    line_->alive = this;
    line_->synth = this;
    line_->module = module.toUtf8();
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
    queue().async([line = line_] { line->engine.reset(); });
}

// Only the tests ask, on the main thread, and they wait for the answer: the first call opens
// the module and Qt TextToSpeech under it there, about 1 ms here with the files cached (the
// plugins are listed from their metadata, none is loaded).
QStringList QtSpeechSynth::engines() {
    QString problem;
    auto* entry = OnUseModule::entry<SpeechModuleEntry>(speechModule, speechModuleEntry, &problem);
    if (!entry) {
        VLOG(QStringLiteral("speech: no speech engines are listed: ") + problem);
        return {};
    }
    return entry()->names();
}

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

void QtSpeechSynth::opened(const QString& engine, const QList<VoicePick::Voice>& voices,
                           const QString& problem) {
    openLimit_->stop();
    if (engine.isEmpty()) {
        const QString why = problem.isEmpty()
                                ? QStringLiteral("no speech engine could be opened")
                                : QStringLiteral("the speech module did not open (") + problem + u')';
        if (state_ != State::silent)
            VLOG(QStringLiteral("speech: ") + why + QStringLiteral("; replies are shown, not spoken"));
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
    while (settledUtterance_ < mine) co_await nextSignal(this, &Speaker::settled);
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
