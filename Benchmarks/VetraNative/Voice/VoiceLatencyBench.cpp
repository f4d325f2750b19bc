// The spoken side's delays on a private PulseAudio server: from the end of a hold to the
// final text (pocketsphinx over the phrase grammar), from speak() to sound on the output
// (speech-dispatcher with espeak-ng, warm), and from stop() to silence. Needs pulseaudio,
// pactl, paplay, espeak-ng, speech-dispatcher and the pocketsphinx model; run it by hand:
// build/Benchmarks/VoiceLatencyBench.
#include "VetraCore/Voice/VoiceGrammar.h"
#include "VetraNative/Platform/PulseAudio.h"
#include "VetraNative/Voice/SpeechListener.h"
#include "VetraNative/Voice/SpeechRecognizer.h"
#include "VetraNative/Voice/Speaker.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include "Support/CoreMain.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <mutex>

using namespace vetra;

namespace {

void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool spinUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

// A private sound server with an output "test" and a microphone "mic" that hears it.
struct Rig {
    QTemporaryDir dir;
    QProcess server;
    std::shared_ptr<PulseAudio> sound;
    std::mutex lock;
    QList<std::pair<qint64, double>> loudness;
    QElapsedTimer clock;
    std::unique_ptr<SoundServer::MonitorTap> tap;

    bool start() {
        const QString socket = dir.path() + "/native";
        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
        qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-L",
                                    "module-null-sink sink_name=test", "-L",
                                    "module-native-protocol-unix auth-anonymous=1 socket=" + socket});
        if (!server.waitForStarted(5000)) return false;
        for (int i = 0; i < 200 && !QFile::exists(socket); ++i) QThread::msleep(20);
        QProcess::execute("pactl", {"load-module", "module-remap-source", "master=test.monitor", "source_name=mic"});
        QProcess::execute("pactl", {"set-default-source", "mic"});
        sound = PulseAudio::open();
        sound->start();
        if (!spinUntil([&] { return sound->facts().defaultSource == "mic"; }, 10000)) return false;
        clock.start();
        SoundServer::TapSpec spec;
        spec.sink = "test";
        spec.rate = 16000;
        spec.channels = 1;
        spec.fragmentFrames = 160; // 10 ms
        spec.consume = [this](const float* s, int n) {
            double sum = 0;
            for (int i = 0; i < n; ++i) sum += double(s[i]) * s[i];
            std::lock_guard hold(lock);
            loudness.append({clock.elapsed(), n ? std::sqrt(sum / n) : 0});
        };
        tap = sound->tapMonitor(spec);
        return tap != nullptr;
    }
    // The first moment after `from` the output was loud, or -1.
    qint64 loudAfter(qint64 from) {
        std::lock_guard hold(lock);
        for (const auto& [at, rms] : loudness)
            if (at >= from && rms > 0.01) return at;
        return -1;
    }
    // The last moment after `from` the output was loud.
    qint64 lastLoud(qint64 from) {
        std::lock_guard hold(lock);
        qint64 last = from;
        for (const auto& [at, rms] : loudness)
            if (at >= from && rms > 0.005) last = at;
        return last;
    }
    ~Rig() {
        tap.reset();
        sound.reset();
        QFile pid(dir.path() + "/speech-dispatcher/pid/speech-dispatcher.pid");
        if (pid.open(QIODevice::ReadOnly)) ::kill(pid_t(pid.readAll().trimmed().toLongLong()), SIGTERM);
        server.terminate();
        server.waitForFinished(3000);
    }
};

Rig& rig() {
    static Rig r;
    static const bool up = r.start();
    if (!up) std::abort();
    return r;
}

double percentile(QList<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[std::min<qsizetype>(values.size() - 1, qsizetype(std::ceil(p * values.size())) - 1)];
}

void report(benchmark::State& state, const QList<double>& ms) {
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["p95_ms"] = percentile(ms, 0.95);
    state.counters["max_ms"] = percentile(ms, 1.0);
}

void BM_ReleaseToFinalText(benchmark::State& state) {
    Rig& r = rig();
    SpeechListener::Deps deps;
    deps.sound = r.sound;
    deps.recognizer = [] { return std::make_unique<PocketSphinxRecognizer>(); };
    SpeechListener listener(deps);
    const QStringList tools{"say_status", "add_task", "set_timer", "show_card", "triage_mail", "whats_on_today"};
    listener.setWords({tools, {"mail", "today", "time"}, {"buy milk"}, {"firefox"}});
    if (QCoro::waitFor(listener.authorize())) {
        state.SkipWithError("the listener cannot listen");
        return;
    }
    const QStringList phrases = VoiceGrammar::examples(tools);
    QStringList files;
    for (int i = 0; i < phrases.size(); ++i) {
        files.append(r.dir.path() + QString("/p%1.wav").arg(i));
        QProcess::execute("espeak-ng", {"-v", "en-us", "-s", "150", "-w", files.last(), phrases[i]});
    }
    QList<double> ms;
    int exact = 0, n = 0;
    for (auto _ : state) {
        const int i = n++ % int(phrases.size());
        listener.start("en-IN");
        spin(600);
        QProcess play;
        play.start("paplay", {"--device=test", "--latency-msec=40", files[i]});
        play.waitForFinished(20000);
        spin(400);
        QElapsedTimer released;
        released.start();
        const QString text = QCoro::waitFor(listener.stop());
        const double took = released.nsecsElapsed() / 1e6;
        state.SetIterationTime(took / 1000);
        ms.append(took);
        exact += text == phrases[i] ? 1 : 0;
        if (text != phrases[i]) fprintf(stderr, "miss: %s -> %s (%.0f ms)\n", qPrintable(phrases[i]), qPrintable(text), took);
    }
    report(state, ms);
    state.counters["exact"] = double(exact) / n;
}
BENCHMARK(BM_ReleaseToFinalText)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_SayToSpeaking(benchmark::State& state) {
    Rig& r = rig();
    QtSpeechSynth synth;
    Speaker speaker(&synth);
    // A first sentence starts the engine: the delay measured is the warm one.
    bool done = false;
    [](Speaker* s, bool* d) -> QCoro::Task<void> {
        co_await s->speak("Warming up.");
        *d = true;
    }(&speaker, &done);
    spinUntil([&] { return done; }, 20000);
    QList<double> ms;
    for (auto _ : state) {
        spin(300);
        const qint64 at = r.clock.elapsed();
        QElapsedTimer said;
        said.start();
        speaker.speak("Two runs are going, and you have three tasks open.");
        if (!spinUntil([&] { return r.loudAfter(at) >= 0; }, 10000)) {
            state.SkipWithError("nothing was heard");
            return;
        }
        // The output's own clock marks when the sound was there; the capture's 10 ms window
        // is the resolution.
        const double took = double(r.loudAfter(at) - at);
        state.SetIterationTime(took / 1000);
        ms.append(took);
        speaker.stop();
    }
    report(state, ms);
}
BENCHMARK(BM_SayToSpeaking)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_StopToSilence(benchmark::State& state) {
    Rig& r = rig();
    QtSpeechSynth synth;
    Speaker speaker(&synth);
    QList<double> ms;
    for (auto _ : state) {
        spin(300);
        const qint64 at = r.clock.elapsed();
        speaker.speak("This sentence goes on for a good while, so that stopping it in the middle shows how long the "
                      "voice takes to fall silent.");
        if (!spinUntil([&] { return r.loudAfter(at) >= 0; }, 10000)) {
            state.SkipWithError("nothing was heard");
            return;
        }
        spin(400);
        const qint64 stopAt = r.clock.elapsed();
        speaker.stop();
        spin(800);
        const double took = double(r.lastLoud(stopAt) - stopAt);
        state.SetIterationTime(took / 1000);
        ms.append(took);
    }
    report(state, ms);
}
BENCHMARK(BM_StopToSilence)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

VETRA_CORE_BENCHMARK_MAIN()
