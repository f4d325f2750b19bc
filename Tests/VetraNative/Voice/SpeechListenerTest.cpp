// The listener over a recorded microphone and a recogniser whose model takes its time to
// load: nothing is loaded before the first hold, the words said while the model loads are
// still heard, and the recogniser is let go once the listener has been idle a while.
#include "VetraNative/Voice/SpeechListener.h"
#include "VetraNative/Voice/SpeechRecognizer.h"
#include "VetraCore/Voice/VoiceWords.h"

#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QCoroTask>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace vetra;
using test::waitFor;

namespace {

// Words as sound: each is a block of one sample value, so the recogniser below can read back
// exactly what reached it, in order.
const QStringList vocabulary{"add", "a", "task", "to", "buy", "milk"};
constexpr int wordFrames = 800;

std::vector<float> spoken(const QStringList& words) {
    std::vector<float> out;
    for (const QString& word : words) {
        const int at = int(vocabulary.indexOf(word));
        out.insert(out.end(), wordFrames, float(at + 1) / 100.0f);
    }
    return out;
}

// What the recognisers made by one listener did, read from the test and their queue.
struct Record {
    std::mutex lock;
    std::condition_variable opened;
    bool loadGate = true; // under lock: false holds a model load until open() is called
    int made = 0;
    int destroyed = 0;
    int loads = 0;
    int checks = 0;
    std::optional<QString> missing; // what missing() answers
    void open() {
        {
            std::lock_guard hold(lock);
            loadGate = true;
        }
        opened.notify_all();
    }
    int count(const int& field) {
        std::lock_guard hold(lock);
        return field;
    }
};

// Loads its "model" in begin(), as pocketsphinx does on its first utterance, waiting there for
// the test's gate; hears the words of `spoken`.
class SlowModelRecognizer : public SpeechRecognizer {
public:
    explicit SlowModelRecognizer(std::shared_ptr<Record> record) : r_(std::move(record)) {
        std::lock_guard hold(r_->lock);
        ++r_->made;
    }
    ~SlowModelRecognizer() override {
        std::lock_guard hold(r_->lock);
        ++r_->destroyed;
    }
    std::optional<QString> missing() override {
        std::lock_guard hold(r_->lock);
        ++r_->checks;
        return r_->missing;
    }
    std::optional<QString> unavailable() override {
        if (const auto why = missing()) return why;
        load();
        return std::nullopt;
    }
    void setWords(const VoiceGrammar::Words&) override {}
    void begin() override {
        load();
        frames_.clear();
    }
    void feed(const std::int16_t* samples, int count) override {
        frames_.insert(frames_.end(), samples, samples + count);
    }
    QString partial() override { return {}; }
    QString finish() override {
        QStringList words;
        for (std::size_t at = 0; at + wordFrames <= frames_.size(); at += wordFrames) {
            const int index = int(std::lround(frames_[at] / 32767.0 * 100.0)) - 1;
            words.append(index >= 0 && index < vocabulary.size() ? vocabulary[index] : QStringLiteral("?"));
        }
        return words.join(' ');
    }

private:
    void load() {
        if (loaded_) return;
        std::unique_lock hold(r_->lock);
        r_->opened.wait(hold, [this] { return r_->loadGate; });
        ++r_->loads;
        loaded_ = true;
    }
    std::shared_ptr<Record> r_;
    bool loaded_ = false;
    std::vector<std::int16_t> frames_;
};

// A microphone that plays what the test says into the open capture, on the calling thread.
class RecordedMicrophone : public SoundServer {
public:
    struct Tap : MonitorTap {
        RecordedMicrophone* mic;
        explicit Tap(RecordedMicrophone* m) : mic(m) {}
        ~Tap() override {
            std::lock_guard hold(mic->lock);
            mic->consume = nullptr;
        }
    };
    std::mutex lock;
    std::function<void(const float*, int)> consume; // under lock
    int taps = 0;
    std::atomic<bool> capture = true; // a microphone is plugged in

    void start() override {}
    const Facts& facts() const override { return facts_; }
    Subscription onFactsChanged(std::function<void()>) override { return {}; }
    bool hasCaptureSource() override { return capture; }
    bool outputMonitorOpens() override { return true; }
    std::unique_ptr<MonitorTap> tapInput(TapSpec spec) override {
        ++taps;
        std::lock_guard hold(lock);
        consume = spec.consume;
        return std::make_unique<Tap>(this);
    }
    // False when no capture is open.
    bool say(const QStringList& words) {
        const std::vector<float> samples = spoken(words);
        std::lock_guard hold(lock);
        if (!consume) return false;
        for (std::size_t at = 0; at < samples.size(); at += wordFrames)
            consume(samples.data() + at, wordFrames);
        return true;
    }

private:
    Facts facts_;
};

struct Rig {
    std::shared_ptr<RecordedMicrophone> mic = std::make_shared<RecordedMicrophone>();
    std::shared_ptr<Record> record = std::make_shared<Record>();
    std::unique_ptr<SpeechListener> listener;
    explicit Rig(double keepFor = 180) {
        SpeechListener::Deps deps;
        deps.sound = mic;
        deps.recognizer = [record = record] { return std::make_unique<SlowModelRecognizer>(record); };
        deps.keepFor = keepFor;
        deps.stopWait = 30; // the fake's final text comes at once; a lost one fails the test
        listener = std::make_unique<SpeechListener>(deps);
    }
    ~Rig() {
        record->open(); // a queue waiting on the gate could never be stopped
        listener.reset();
    }
};

} // namespace

// The check before the first hold looks at what is installed and loads no model; a missing
// one is said, and nothing listens.
TEST(SpeechListener, TheFirstHoldsCheckLoadsNoModel) {
    struct Case {
        const char* name;
        std::optional<QString> missing;
    };
    const Case cases[] = {
        {"installed", std::nullopt},
        {"model missing", QString("speech recognition is off: its English model is not installed. Install "
                                  "pocketsphinx-en-us.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.record->missing = c.missing;
        EXPECT_EQ(rig.record->count(rig.record->made), 0)
            << "nothing of the recogniser is made before it is asked for";
        EXPECT_EQ(QCoro::waitFor(rig.listener->authorize()), c.missing);
        EXPECT_EQ(rig.record->count(rig.record->checks), 1);
        EXPECT_EQ(rig.record->count(rig.record->loads), 0) << "the check loaded the model";
    }
}

// Capture starts with the hold while the model is still loading; every word said before it
// is ready reaches the recogniser, in order, ahead of the words said after.
TEST(SpeechListener, WordsSaidWhileTheModelLoadsAreStillHeard) {
    struct Case {
        const char* name;
        QStringList beforeReady;
        QStringList afterReady;
    };
    const Case cases[] = {
        {"all before", {"add", "a", "task", "to", "buy", "milk"}, {}},
        {"split", {"add", "a", "task"}, {"to", "buy", "milk"}},
        {"all after", {}, {"add", "a", "task"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_EQ(QCoro::waitFor(rig.listener->authorize()), std::nullopt);
        {
            std::lock_guard hold(rig.record->lock);
            rig.record->loadGate = false;
        }
        ASSERT_EQ(rig.listener->start("en-IN"), std::nullopt);
        ASSERT_TRUE(rig.mic->say(c.beforeReady)) << "the capture opens with the hold";
        EXPECT_EQ(rig.record->count(rig.record->loads), 0);
        rig.record->open();
        ASSERT_TRUE(waitFor([&] { return rig.record->count(rig.record->loads) == 1; }));
        ASSERT_TRUE(rig.mic->say(c.afterReady));
        const QString heard = QCoro::waitFor(rig.listener->stop());
        EXPECT_EQ(heard, (c.beforeReady + c.afterReady).join(' '));
    }
}

// After a recognition the recogniser waits for the next hold only so long, then goes; the
// next hold makes and loads a new one and hears as well as the first.
TEST(SpeechListener, TheRecogniserIsLetGoWhenIdleAndMadeAgainByTheNextHold) {
    Rig rig(0.05);
    ASSERT_EQ(QCoro::waitFor(rig.listener->authorize()), std::nullopt);
    for (int hold = 1; hold <= 2; ++hold) {
        SCOPED_TRACE(hold);
        ASSERT_EQ(rig.listener->start("en-IN"), std::nullopt);
        ASSERT_TRUE(rig.mic->say({"buy", "milk"}));
        EXPECT_EQ(QCoro::waitFor(rig.listener->stop()), "buy milk");
        EXPECT_EQ(rig.record->count(rig.record->loads), hold);
        ASSERT_TRUE(waitFor([&] { return rig.record->count(rig.record->destroyed) == hold; }))
            << "the idle recogniser was kept";
        EXPECT_EQ(rig.record->count(rig.record->made), hold);
    }
}

// A listener kept busy keeps its recogniser: holds that follow one another within the idle
// time load the model once.
TEST(SpeechListener, HoldsInQuickSuccessionLoadTheModelOnce) {
    Rig rig;
    ASSERT_EQ(QCoro::waitFor(rig.listener->authorize()), std::nullopt);
    for (int hold = 0; hold < 3; ++hold) {
        ASSERT_EQ(rig.listener->start("en-IN"), std::nullopt);
        ASSERT_TRUE(rig.mic->say({"add", "a", "task"}));
        EXPECT_EQ(QCoro::waitFor(rig.listener->stop()), "add a task");
    }
    EXPECT_EQ(rig.record->count(rig.record->made), 1);
    EXPECT_EQ(rig.record->count(rig.record->loads), 1);
    EXPECT_EQ(rig.record->count(rig.record->destroyed), 0);
}

// Without a microphone the check says so and makes nothing of the recogniser, so nothing of
// it is held; with one, a recogniser the check made and no hold used goes after the idle time.
TEST(SpeechListener, TheCheckMakesNothingWithoutAMicrophoneAndWhatItMakesIsLetGo) {
    {
        SCOPED_TRACE("no microphone");
        Rig rig(0.05);
        rig.mic->capture = false;
        EXPECT_EQ(QCoro::waitFor(rig.listener->authorize()), VoiceWords::micDenied);
        EXPECT_EQ(rig.record->count(rig.record->made), 0) << "the recogniser was made without a microphone";
        EXPECT_EQ(rig.record->count(rig.record->checks), 0);
    }
    {
        SCOPED_TRACE("a microphone, and no hold after the check");
        Rig rig(0.05);
        ASSERT_EQ(QCoro::waitFor(rig.listener->authorize()), std::nullopt);
        EXPECT_EQ(rig.record->count(rig.record->made), 1);
        ASSERT_TRUE(waitFor([&] { return rig.record->count(rig.record->destroyed) == 1; }))
            << "the recogniser the check made was kept";
    }
}
