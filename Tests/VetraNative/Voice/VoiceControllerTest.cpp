#include "VetraNative/Voice/VoiceController.h"

#include "VoiceFakes.h"

#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Platform/SoundServer.h"
#include "VetraNative/Voice/SpeechListener.h"
#include "VetraNative/Voice/SpeechRecognizer.h"
#include "VetraNative/Voice/Speaker.h"

#include "Support/ContextStandIns.h"
#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <QCoroSignal>
#include <QFile>
#include <atomic>
#include <QCoroTask>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vetra;
using test::waitFor;
using test::ControllerInput;
using test::ControllerSynth;
using test::ControllerTransport;

namespace {

struct ControllerRig : test::VoiceParts {
    QStringList toasts, logs;
    test::RecordingPill pill{ctx};
    test::RecordingTabs picked{ctx};
    std::unique_ptr<VoiceController> voice;

    explicit ControllerRig(bool voiceOn = true) {
        store.write({{"voiceOn", voiceOn}});
        QObject::connect(&ctx, &TileContext::toastTextChanged, [this] {
            if (ctx.toastText()) toasts.append(*ctx.toastText());
        });
        VoiceController::Deps d = deps(1.7e12);
        d.talkKey = [] { return std::optional<QString>("Ctrl+Shift+D"); };
        d.words = [] { return VoiceGrammar::Words{{}, {"mail"}, {"milk"}, {"firefox"}}; };
        d.log = [this](const QString& l) { logs.append(l); };
        voice = std::make_unique<VoiceController>(std::move(d));
    }
    QStringList peeks() const {
        QStringList out;
        for (const auto& p : pill.peeks)
            out << p.title + " | " + p.sub + " | " + QString::number(p.ms);
        return out;
    }
    QStringList flashes() const {
        QStringList out;
        for (const auto& f : pill.flashes)
            out << rawValue(f.mood) + " " + QString::number(f.ms);
        return out;
    }
    QStringList tabs() const { return picked.ids(); }
    void answer(const char* text) { transport->answers.append(words(text)); }
    void settle() { test::turnTheLoop(); }
};

} // namespace

TEST(VoiceController, AHoldListensRunsTheAssistantShowsAndSpeaksTheReply) {
    ControllerRig rig;
    rig.answer("Nothing is running.");
    rig.voice->startHold(true);
    ASSERT_TRUE(waitFor([&] { return rig.voice->listening(); }));
    EXPECT_EQ(rig.tabs(), QStringList{"vetra"});
    EXPECT_TRUE(rig.voice->boxShown());
    EXPECT_EQ(rig.voice->word(), "Listening");
    EXPECT_TRUE(rig.bar.micLive());
    EXPECT_EQ(rig.peeks().last(), "Listening | Speak, then press Ctrl+Shift+D again | 60000");
    EXPECT_EQ(rig.flashes().last(), "thinking 1800");
    ASSERT_TRUE(rig.input->words);
    EXPECT_EQ(rig.input->words->tools, QStringList{"say_status"}) << "the grammar follows the offered tools";

    rig.input->say(QString(61, u'x'));
    EXPECT_EQ(rig.voice->heard(), QString(61, u'x'));
    EXPECT_EQ(rig.peeks().last(), "…" + QString(59, u'x') + " | Listening | 60000");

    rig.input->finalText = "what is running";
    rig.voice->stopHold();
    ASSERT_TRUE(waitFor([&] { return !rig.voice->busy() && !rig.voice->reply().isEmpty(); }));
    EXPECT_FALSE(rig.voice->listening());
    EXPECT_FALSE(rig.bar.micLive());
    EXPECT_EQ(rig.voice->heard(), "what is running");
    EXPECT_EQ(rig.voice->reply(), "Nothing is running.");
    EXPECT_EQ(rig.voice->word(), "Ready");
    EXPECT_TRUE(rig.peeks().contains("what is running | Working on it | 60000"));
    EXPECT_EQ(rig.peeks().last(), "Nothing is running. | Done | 4000");
    ASSERT_TRUE(waitFor([&] { return rig.synth.said.size() == 1; }));
    EXPECT_EQ(rig.synth.said, QStringList{"Nothing is running."});
    EXPECT_EQ(rig.synth.lastVoice->name, "Rishi");
    EXPECT_EQ(rig.voice->mood(), Mood::happy);
    rig.synth.finish();
    ASSERT_TRUE(waitFor([&] { return !rig.voice->mood(); }));
}

TEST(VoiceController, NothingHeardRunsNothing) {
    ControllerRig rig;
    rig.voice->startHold();
    ASSERT_TRUE(waitFor([&] { return rig.voice->listening(); }));
    EXPECT_EQ(rig.peeks().last(), "Listening | Speak, then let go | 60000");
    rig.input->finalText = "  ";
    rig.voice->stopHold();
    ASSERT_TRUE(waitFor([&] { return !rig.toasts.isEmpty(); }));
    EXPECT_EQ(rig.toasts.last(), "Did not catch that");
    EXPECT_EQ(rig.peeks().last(), "Did not catch that |  | 1200") << "the panel is closed";
    EXPECT_EQ(rig.transport->posts, 0);
    EXPECT_TRUE(rig.voice->reply().isEmpty());
}

TEST(VoiceController, RefusalsAreToastedAndAHoldEndedEarlyStartsNothing) {
    struct Case {
        std::optional<QString> refuse, startFails;
        const char* toast;
        // Whether the desktop's permissions found a sound server (none: not read yet).
        std::optional<bool> soundServer = std::nullopt;
    };
    for (const Case& c : {Case{"microphone: the sound server has no input device", std::nullopt,
                               "Connect a microphone, or choose one in the sound settings"},
                          Case{"microphone: the sound server has no input device", std::nullopt,
                               "Connect a microphone, or choose one in the sound settings", true},
                          Case{"microphone: the sound server has no input device", std::nullopt,
                               "No sound server is running, so nothing can hear you. Type to Pindle instead", false},
                          Case{"speech recognition is not available right now", std::nullopt,
                               "speech recognition is not available right now", false},
                          Case{std::nullopt, "the locale x is not supported", "the locale x is not supported"}}) {
        ControllerRig rig;
        rig.ctx.setSoundServer(c.soundServer);
        rig.input->refuse = c.refuse;
        rig.input->startFails = c.startFails;
        rig.voice->startHold();
        ASSERT_TRUE(waitFor([&] { return !rig.toasts.isEmpty(); })) << c.toast;
        EXPECT_EQ(rig.toasts.last(), c.toast);
        EXPECT_FALSE(rig.voice->listening());
        rig.input->refuse.reset();
        rig.input->startFails.reset();
        rig.voice->startHold();
        EXPECT_TRUE(waitFor([&] { return rig.voice->listening(); })) << "the next hold asks again";
    }
    ControllerRig rig;
    rig.input->holdAuthorize = true;
    rig.voice->startHold();
    rig.voice->stopHold();
    rig.input->release();
    rig.settle();
    EXPECT_FALSE(rig.voice->listening()) << "ended before the permission answer";
    EXPECT_TRUE(rig.toasts.isEmpty());
}

TEST(VoiceController, TypedRequestsAStepPerToolAndABusyRunDropsTheNext) {
    ControllerRig rig(false);
    rig.transport->answers.append(R"({"content":[{"type":"tool_use","id":"1","name":"say_status","input":{}}],)"
                                  R"("stop_reason":"tool_use"})");
    rig.answer("All quiet.");
    rig.voice->setHeard("  \n ");
    rig.voice->send();
    EXPECT_EQ(rig.transport->posts, 0) << "blank text does nothing";
    rig.voice->setHeard(" status? ");
    rig.voice->send();
    rig.voice->setHeard("second");
    rig.voice->send();
    ASSERT_TRUE(waitFor([&] { return !rig.voice->busy() && !rig.voice->reply().isEmpty(); }));
    EXPECT_EQ(rig.transport->posts, 2) << "one run of two requests; the second request was dropped";
    ASSERT_EQ(rig.voice->steps().size(), 1);
    EXPECT_EQ(rig.voice->steps()[0].word, "Checking what is running");
    EXPECT_TRUE(rig.voice->steps()[0].done);
    EXPECT_TRUE(rig.peeks().contains("Checking what is running | One moment | 60000"));
    EXPECT_TRUE(rig.synth.said.isEmpty()) << "voice is off";
    EXPECT_FALSE(rig.voice->voiceOn());
    rig.store.write({{"voiceOn", true}});
    EXPECT_TRUE(waitFor([&] { return rig.voice->voiceOn(); })) << "Setup's switch takes effect at once";
    ASSERT_TRUE(waitFor([&] { return !rig.voice->mood(); }, 4000)) << "the mood returns to none";

    rig.voice->clear();
    EXPECT_TRUE(rig.voice->steps().isEmpty());
    EXPECT_TRUE(rig.voice->reply().isEmpty());
    EXPECT_EQ(rig.voice->word(), "Ready");
    EXPECT_TRUE(rig.voice->boxShown());
}

TEST(VoiceController, AFailedRunSaysHmmAndIsLogged) {
    ControllerRig rig;
    rig.transport->answers.append("not json");
    rig.voice->setHeard("hi");
    rig.voice->send();
    ASSERT_TRUE(waitFor([&] { return !rig.voice->busy() && !rig.voice->reply().isEmpty(); }));
    EXPECT_TRUE(rig.peeks().last().endsWith("| Hmm | 4000"));
    ASSERT_EQ(rig.logs.size(), 1);
    EXPECT_TRUE(rig.logs[0].startsWith("voice: no content: 200")) << rig.logs[0].toStdString();
}

// The app ends while a request waits for the model: the controller goes, its assistant with
// it, and the answer that comes afterwards (words, a tool to run, one it cannot read) ends the
// request without reaching into either.
TEST(VoiceController, AnAnswerThatComesAfterTheControllerWentEndsTheRequestUntouched) {
    const QList<QByteArray> lateAnswers{
        test::VoiceParts::words("Too late."),
        R"({"content":[{"type":"tool_use","id":"1","name":"say_status","input":{}}],"stop_reason":"tool_use"})",
        "not json",
    };
    for (const QByteArray& late : lateAnswers) {
        SCOPED_TRACE(late.toStdString());
        ControllerRig rig;
        rig.transport->hold = true;
        rig.transport->answers.append(late);
        rig.voice->setHeard("what is on today");
        rig.voice->send();
        ASSERT_TRUE(waitFor([&] { return rig.transport->posts == 1; })) << "the request never went out";
        ASSERT_TRUE(rig.voice->busy());
        rig.voice.reset();
        rig.transport->release();
        ASSERT_TRUE(waitFor([&] { return rig.transport->answered == 1; })) << "the held answer never went back";
        rig.settle();
        EXPECT_EQ(rig.transport->posts, 1) << "a request went on after its assistant had gone";
    }
}

TEST(VoiceController, AHoldCutsTheSpeechAndSleepCancelsListening) {
    ControllerRig rig;
    rig.answer("A long answer.");
    rig.voice->setHeard("talk");
    rig.voice->send();
    ASSERT_TRUE(waitFor([&] { return rig.speaker.speaking(); }));
    rig.voice->startHold();
    EXPECT_FALSE(rig.speaker.speaking());
    EXPECT_EQ(rig.synth.stops, 1);
    ASSERT_TRUE(waitFor([&] { return rig.voice->listening(); }));

    rig.input->holdStop = true;
    rig.voice->stopHold();
    rig.settle();
    rig.voice->cancelListening();
    ASSERT_TRUE(waitFor([&] { return !rig.voice->listening(); }));
    rig.settle();
    EXPECT_EQ(rig.input->cancels, 1);
    EXPECT_EQ(rig.transport->posts, 1) << "the cancelled hold ran nothing";
}


namespace {
// A sound server with no input device: the machine has no microphone.
class NoMicrophone : public SoundServer {
public:
    void start() override {}
    const Facts& facts() const override { return facts_; }
    Subscription onFactsChanged(std::function<void()>) override { return {}; }
    bool hasCaptureSource() override { return false; }
    bool outputMonitorOpens() override { return true; }

private:
    Facts facts_;
};

// The speech recogniser's library is mapped into this process.
bool recogniserMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(PocketSphinxRecognizer::installedLibrary);
}
} // namespace

// The talk key on a machine without a microphone offers the typed box, and nothing of the
// recogniser is made or opened for it: its library is not mapped and its model not loaded,
// so the run's memory stays where it was.
TEST(VoiceController, ATalkKeyWithoutAMicrophoneLoadsNoRecogniser) {
    test::VoiceParts parts;
    const bool mappedBefore = recogniserMapped();
    auto made = std::make_shared<std::atomic<int>>(0);
    SpeechListener::Deps listen;
    listen.sound = std::make_shared<NoMicrophone>();
    listen.recognizer = [made] {
        ++*made;
        return std::make_unique<PocketSphinxRecognizer>();
    };
    auto listener = std::make_shared<SpeechListener>(listen);
    VoiceController::Deps d = parts.deps(1.7e12);
    d.listener = listener;
    VoiceController voice(std::move(d));
    voice.pressTalkKey();
    ASSERT_TRUE(waitFor([&] { return voice.boxShown(); })) << "the typed box is offered";
    EXPECT_FALSE(voice.listening());
    EXPECT_EQ(made->load(), 0) << "the recogniser was made for a machine with no microphone";
    if (!mappedBefore) {
        EXPECT_FALSE(recogniserMapped()) << "the recogniser's library was opened";
    }
    // A second press is the same.
    voice.pressTalkKey();
    test::turnTheLoop();
    EXPECT_EQ(made->load(), 0);
}
