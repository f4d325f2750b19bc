// The listener and the speaker for real: espeak-ng speech played into a private PulseAudio
// server's microphone is recognised by pocketsphinx, and the speaker's voice comes out on that
// server's output through speech-dispatcher.
#include "VetraNative/Platform/PulseAudio.h"
#include "VetraNative/Voice/SpeechListener.h"
#include "VetraNative/Voice/SpeechRecognizer.h"
#include "VetraNative/Voice/Speaker.h"

#include "Support/EventLoop.h"
#include "Support/EndsWithProgram.h"
#include "Support/PulseServer.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <iostream>
#include <mutex>

using namespace vetra;
using test::waitFor;

namespace {

QString speechProgram(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

std::optional<QString> speechMissing() {
    for (const char* program : {"pulseaudio", "pactl", "paplay", "espeak-ng"})
        if (speechProgram(program).isEmpty()) return QString("%1 is not installed").arg(program);
    // Only a missing model skips: a recogniser library that fails to open must fail the test.
    if (!PocketSphinxRecognizer::Model::installed().present())
        return QString("the pocketsphinx-en-us model is not installed");
    return std::nullopt;
}

// Waits on the event loop for a task, turning it while the task runs.
template <class T> T awaited(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }

void pause(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

TEST(SpeechOnPulse, TwentySpokenPhrasesAreTranscribedFromTheMicrophone) {
    if (const auto why = speechMissing()) GTEST_SKIP() << why->toStdString();
    test::PulseServer server;
    ASSERT_TRUE(server.up());
    // A microphone of its own: the null output's monitor, remapped so it reads as an input.
    ASSERT_EQ(server.pactl({"load-module", "module-remap-source", "master=test.monitor", "source_name=mic"}) == 0 ? 0 : 1,
              0);
    ASSERT_EQ(server.pactl({"set-default-source", "mic"}), 0);
    auto sound = PulseAudio::open();
    sound->start();
    ASSERT_TRUE(waitFor([&] { return sound->facts().defaultSource == "mic"; }));

    SpeechListener::Deps deps;
    deps.sound = sound;
    deps.recognizer = [] { return std::make_unique<PocketSphinxRecognizer>(); };
    SpeechListener listener(deps);
    QStringList tools{"say_status",     "add_task",       "list_tasks",        "add_note",
                      "focus_timer",    "set_timer",      "set_alarm",         "show_card",
                      "open_app",       "run_shell",      "stop_agent_run",    "set_roast_level",
                      "whats_on_today", "add_reminder",   "triage_mail",       "read_urgent_mail",
                      "archive_newsletters", "claude_usage", "connection_status", "test_connection"};
    listener.setWords({tools, {"today", "mail", "time", "weather"}, {"buy milk", "call the bank"}, {"firefox", "files"}});
    ASSERT_EQ(awaited(listener.authorize()), std::nullopt);
    QList<double> levels;
    listener.onLevel = [&](double v) { levels.append(v); };

    test::TempDir dir;
    const QStringList phrases = VoiceGrammar::examples(tools);
    ASSERT_EQ(phrases.size(), 20);
    int exact = 0;
    QStringList misses;
    QList<qint64> finals;
    for (int i = 0; i < phrases.size(); ++i) {
        const QString wav = dir.path() + QString("/p%1.wav").arg(i);
        ASSERT_EQ(QProcess::execute("espeak-ng", {"-v", "en-us", "-s", "150", "-w", wav, phrases[i]}), 0);
        ASSERT_EQ(listener.start("en-IN"), std::nullopt);
        pause(300);
        QProcess play;
        play.start("paplay", {"--device=test", "--latency-msec=40", wav});
        ASSERT_TRUE(play.waitForFinished(20000));
        pause(500);
        QElapsedTimer released;
        released.start();
        const QString heard = awaited(listener.stop());
        finals.append(released.elapsed());
        if (heard == phrases[i]) ++exact;
        else misses.append("\"" + phrases[i] + "\" heard as \"" + heard + "\"");
    }
    std::sort(finals.begin(), finals.end());
    std::cout << "[ speech ] exact matches: " << exact << " of " << phrases.size() << "; release to final text "
              << "median " << finals[finals.size() / 2] << " ms, worst " << finals.last() << " ms\n";
    for (const QString& m : misses) std::cout << "[ speech ] " << m.toStdString() << "\n";
    // The phrase grammar takes espeak-ng's voice word for word eighteen or nineteen times in
    // twenty here; fewer than sixteen means the grammar or the audio path broke.
    EXPECT_GE(exact, 16) << "most phrases are heard word for word";
    EXPECT_TRUE(std::any_of(levels.begin(), levels.end(), [](double v) { return v > 0.3; })) << "the level moved";
    EXPECT_EQ(levels.last(), 0) << "the level drops to nothing when listening ends";
}

namespace {

// The output's loudness over time, from a capture of its monitor.
struct MonitorLoudness {
    std::mutex lock;
    QList<std::pair<qint64, double>> windows; // ms since start, RMS
    QElapsedTimer clock;
    std::unique_ptr<SoundServer::MonitorTap> tap;
    double rmsSince(qint64 from) {
        std::lock_guard hold(lock);
        double most = 0;
        for (const auto& [at, rms] : windows)
            if (at >= from) most = std::max(most, rms);
        return most;
    }
};

} // namespace

TEST(SpeechOnPulse, TheSpeakerIsHeardOnTheOutputAndStopCutsItOff) {
    if (speechProgram("speech-dispatcher").isEmpty() || speechProgram("pulseaudio").isEmpty())
        GTEST_SKIP() << "speech-dispatcher or pulseaudio is not installed";
    if (!QtSpeechSynth::engines().contains("speechd"))
        GTEST_SKIP() << "Qt's speech-dispatcher plugin is not installed";
    test::PulseServer server;
    ASSERT_TRUE(server.up());
    // speech-dispatcher is started for this test alone, in a runtime folder of its own, so it
    // plays into the private server. It runs as the test's own child, not as a daemon, so it
    // ends with the test however the test ends: a daemon left behind would keep the suite's
    // output open.
    test::TempDir runtime;
    test::ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // Started and up before the first word: the speaker gives a daemon only a few seconds to
    // open, and a loaded machine can take longer than that to start one on demand. It waits
    // for its first client as long as it takes (-t 0).
    QProcess dispatcher;
    dispatcher.setStandardOutputFile(QProcess::nullDevice());
    dispatcher.setStandardErrorFile(QProcess::nullDevice());
    test::endsWithProgram(dispatcher);
    dispatcher.start(speechProgram("speech-dispatcher"), {QStringLiteral("-s"), QStringLiteral("-t"), QStringLiteral("0")});
    ASSERT_TRUE(dispatcher.waitForStarted(30000)) << "speech-dispatcher started";
    const QString socketPath = runtime.path() + "/speech-dispatcher/speechd.sock";
    ASSERT_TRUE(waitFor([&] { return QFile::exists(socketPath); }, 30000)) << "speech-dispatcher is up";
    auto sound = PulseAudio::open();
    sound->start();
    ASSERT_TRUE(waitFor([&] { return sound->facts().defaultSink == "test"; }));
    MonitorLoudness loud;
    loud.clock.start();
    SoundServer::TapSpec spec;
    spec.sink = "test";
    spec.rate = 16000;
    spec.channels = 1;
    spec.fragmentFrames = 320; // 20 ms windows
    spec.consume = [&loud](const float* samples, int frames) {
        double sum = 0;
        for (int i = 0; i < frames; ++i) sum += double(samples[i]) * samples[i];
        std::lock_guard hold(loud.lock);
        loud.windows.append({loud.clock.elapsed(), frames ? std::sqrt(sum / frames) : 0});
    };
    loud.tap = sound->tapMonitor(spec);
    ASSERT_TRUE(loud.tap);

    {
        QtSpeechSynth synth;
        Speaker speaker(&synth);
        bool done = false;
        [](Speaker* s, bool* d) -> QCoro::Task<void> {
            co_await s->speak("Hello there. This is a long enough sentence that it keeps on talking for a good few "
                              "seconds, so that cutting it off shows in the recording of the output.");
            *d = true;
        }(&speaker, &done);
        ASSERT_TRUE(waitFor([&] { return loud.rmsSince(0) > 0.01; }, 20000)) << "the voice reached the output";
        EXPECT_TRUE(speaker.speaking());
        pause(300);
        const qint64 stopAt = loud.clock.elapsed();
        speaker.stop();
        EXPECT_TRUE(done || waitFor([&] { return done; }, 2000)) << "stop() settles the speech at once";
        EXPECT_FALSE(speaker.speaking());
        pause(1500);
        qint64 lastLoud = stopAt;
        {
            std::lock_guard hold(loud.lock);
            for (const auto& [at, rms] : loud.windows)
                if (at > stopAt && rms > 0.005) lastLoud = at;
        }
        std::cout << "[ speech ] engine " << synth.engine().toStdString() << "; output silent " << (lastLoud - stopAt)
                  << " ms after stop()\n";
        EXPECT_LT(loud.rmsSince(stopAt + 1000), 0.005) << "the output went silent and stayed so";

        // A short reply is said whole and told ended by the engine, well before the speaker's
        // watchdog (over 5 s) would settle it.
        const qint64 shortAt = loud.clock.elapsed();
        bool shortDone = false;
        [](Speaker* s, bool* d) -> QCoro::Task<void> {
            co_await s->speak("All done.");
            *d = true;
        }(&speaker, &shortDone);
        EXPECT_TRUE(waitFor([&] { return shortDone; }, 4500)) << "the engine told the end of the reply";
        EXPECT_GT(loud.rmsSince(shortAt), 0.01) << "the short reply was heard before it ended";
    }
    loud.tap.reset();
    dispatcher.terminate();
    if (!dispatcher.waitForFinished(10000)) dispatcher.kill();
    dispatcher.waitForFinished(5000);
}
