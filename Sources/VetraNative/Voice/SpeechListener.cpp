#include "VetraNative/Voice/SpeechListener.h"

#include "VetraCore/Support/NextSignal.h"
#include "VetraCore/Support/OffMain.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraCore/Voice/VoiceWords.h"
#include "VetraNative/Voice/SpeechRecognizer.h"

#include <qcoro/qcorotask.h>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace vetra {

// Samples on their way from the sound server's thread to the speech queue.
struct SpeechListener::Feed {
    std::mutex lock;
    std::condition_variable wake;
    std::vector<std::int16_t> pending; // under lock
    bool ended = false;                // under lock: no more audio comes
    bool cancelled = false;            // under lock: drop the utterance
};

namespace speechlistenerdetail {

// A steady clock in seconds for the level meter, readable from any thread.
double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace speechlistenerdetail

SpeechListener::SpeechListener(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), queue_(std::make_unique<SerialQueue>(QStringLiteral("app.pindle.speech"))),
      meter_(std::make_shared<LevelMeter>()),
      recognizer_(std::make_shared<std::unique_ptr<SpeechRecognizer>>()) {
    stopTimer_ = new QTimer(this);
    stopTimer_->setSingleShot(true);
    connect(stopTimer_, &QTimer::timeout, this, [this] { deliver(transcript_); });
    keepTimer_ = new QTimer(this);
    keepTimer_->setSingleShot(true);
    connect(keepTimer_, &QTimer::timeout, this, &SpeechListener::letGo);
}

SpeechListener::~SpeechListener() {
    teardown();
    // The recogniser was made on the queue and goes there too, before the queue stops.
    const auto recognizer = recognizer_;
    queue_->sync([recognizer] { recognizer->reset(); });
}

void SpeechListener::setWords(const VoiceGrammar::Words& words) { words_ = words; }

void SpeechListener::letGo() {
    // Behind any recognition still finishing on the queue; the model's pages go back to the
    // system rather than staying in the heap's free lists.
    const auto recognizer = recognizer_;
    queue_->async([recognizer] {
        if (!*recognizer) return;
        recognizer->reset();
        ::malloc_trim(0);
    });
}

QCoro::Task<std::optional<QString>> SpeechListener::authorize() {
    const std::shared_ptr<SoundServer> sound = deps_.sound;
    if (!sound) co_return VoiceWords::unavailable;
    sound->start();
    const auto recognizer = recognizer_;
    const auto make = deps_.recognizer;
    const bool named = !deps_.source.isEmpty();
    const std::function<std::optional<QString>()> check = [sound, recognizer, make, named]() -> std::optional<QString> {
        // "Permission" on Linux is whether there is a microphone to record; without one
        // nothing of the recogniser is made or opened.
        if (!named && !sound->hasCaptureSource()) return VoiceWords::micDenied;
        if (!*recognizer && make) *recognizer = make();
        if (!*recognizer) return VoiceWords::unavailable;
        return (*recognizer)->missing();
    };
    QPointer<SpeechListener> self(this);
    const std::optional<QString> why = co_await offMain(*queue_, check, VoiceWords::unavailable);
    // A recogniser the check made and no listen followed goes after the same idle time as one
    // a listen used.
    if (self && !self->live_) self->keepTimer_->start(int(self->deps_.keepFor * 1000));
    co_return why;
}

QCoro::Task<bool> SpeechListener::microphone() {
    // A named input is the person's own choice: it is taken to be there.
    if (!deps_.source.isEmpty()) co_return true;
    const std::shared_ptr<SoundServer> sound = deps_.sound;
    if (!sound) co_return false;
    sound->start();
    // The server's answer can take a while; it is waited for on the queue, not here.
    const std::function<bool()> check = [sound] { return sound->hasCaptureSource(); };
    co_return co_await offMain(*queue_, check, false);
}

std::optional<QString> SpeechListener::start(const QString& locale) {
    if (live_) cancel();
    keepTimer_->stop();
    transcript_.clear();
    result_.reset();
    if (!locale.toLower().startsWith(QLatin1String("en"))) return VoiceWords::localeUnsupported(locale);
    if (!deps_.sound) return VoiceWords::unavailable;

    const quint64 generation = ++generation_;
    auto feed = std::make_shared<Feed>();
    meter_->reset();
    QPointer<SpeechListener> self(this);
    const auto meter = meter_;
    SoundServer::TapSpec spec;
    spec.source = deps_.source;
    spec.rate = SpeechRecognizer::rate;
    spec.channels = 1;
    spec.fragmentFrames = 800; // 50 ms
    spec.consume = [feed, meter, self, generation](const float* samples, int frames) {
        {
            std::lock_guard hold(feed->lock);
            if (feed->ended || feed->cancelled) return;
            for (int i = 0; i < frames; ++i)
                feed->pending.push_back(std::int16_t(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
        }
        feed->wake.notify_one();
        if (const auto level = meter->feed(samples, frames, 1, speechlistenerdetail::steadySeconds()))
            QMetaObject::invokeMethod(
                self.data(),
                [self, generation, v = *level] {
                    if (self && self->generation_ == generation && self->live_ && self->onLevel) self->onLevel(v);
                },
                Qt::QueuedConnection);
    };
    spec.opened = [self, generation](bool opened) {
        if (!opened && self && self->generation_ == generation && self->live_) {
            VLOG(QStringLiteral("voice: the microphone stream did not open"));
            self->deliver(self->transcript_);
        }
    };
    tap_ = deps_.sound->tapInput(std::move(spec));
    if (!tap_) return VoiceWords::micFailed(QStringLiteral("the sound server is not answering"));
    feed_ = feed;
    live_ = true;

    const auto recognizer = recognizer_;
    const auto make = deps_.recognizer;
    const std::optional<VoiceGrammar::Words> words = words_;
    const double gap = deps_.partialGap;
    QPointer<QObject> receiver(this);
    queue_->async([feed, recognizer, make, words, gap, receiver, self, generation] {
        if (!*recognizer && make) *recognizer = make();
        SpeechRecognizer* rec = recognizer->get();
        if (rec) {
            if (words) rec->setWords(*words);
            rec->begin();
        }
        QElapsedTimer sincePartial;
        sincePartial.start();
        QString lastPartial;
        for (;;) {
            std::vector<std::int16_t> chunk;
            bool ended = false;
            {
                std::unique_lock hold(feed->lock);
                feed->wake.wait_for(hold, std::chrono::milliseconds(50),
                                    [&] { return !feed->pending.empty() || feed->ended || feed->cancelled; });
                if (feed->cancelled) return;
                chunk.swap(feed->pending);
                ended = feed->ended;
            }
            if (rec && !chunk.empty()) rec->feed(chunk.data(), int(chunk.size()));
            if (ended) {
                const QString text = rec ? rec->finish() : QString();
                SerialQueue::onMain(receiver, [self, generation, text] {
                    if (self) self->heard(generation, text, true);
                });
                return;
            }
            if (rec && sincePartial.elapsed() >= gap * 1000) {
                sincePartial.restart();
                const QString guess = rec->partial();
                if (guess != lastPartial) {
                    lastPartial = guess;
                    SerialQueue::onMain(receiver, [self, generation, guess] {
                        if (self) self->heard(generation, guess, false);
                    });
                }
            }
        }
    });
    return std::nullopt;
}

void SpeechListener::heard(quint64 generation, const QString& text, bool final) {
    if (generation != generation_ || !live_) return;
    if (!text.isEmpty() && text != transcript_) {
        transcript_ = text;
        if (onPartial) onPartial(text);
    }
    if (final) deliver(transcript_);
}

QCoro::Task<QString> SpeechListener::stop() {
    if (!live_) co_return transcript_.trimmed();
    // No more audio: the recogniser finishes what it has.
    tap_.reset();
    if (feed_) {
        {
            std::lock_guard hold(feed_->lock);
            feed_->ended = true;
        }
        feed_->wake.notify_one();
    }
    waiting_ = true;
    result_.reset();
    stopTimer_->start(int(deps_.stopWait * 1000));
    if (!result_) co_await nextSignal(this, &SpeechListener::delivered);
    co_return result_.value_or(QString());
}

void SpeechListener::deliver(const QString& text) {
    stopTimer_->stop();
    teardown();
    if (!waiting_) return;
    waiting_ = false;
    result_ = text.trimmed();
    emit delivered();
}

void SpeechListener::cancel() {
    stopTimer_->stop();
    teardown();
    if (waiting_) {
        waiting_ = false;
        result_ = QString();
        emit delivered();
    }
}

void SpeechListener::teardown() {
    tap_.reset();
    if (feed_) {
        {
            std::lock_guard hold(feed_->lock);
            feed_->cancelled = true;
        }
        feed_->wake.notify_one();
        feed_.reset();
    }
    const bool was = live_;
    live_ = false;
    if (was) keepTimer_->start(int(deps_.keepFor * 1000));
    if (was && onLevel) onLevel(0);
}

} // namespace vetra
