#include "VetraNative/System/SystemAudio.h"

#include "VetraCore/Support/Env.h"
#include "VetraCore/System/EnergyState.h"
#include "VetraNative/Support/Uptime.h"
#include "VetraNative/Platform/PulseAudio.h"

#include <QPointer>
#include <QSocketNotifier>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vetra {

namespace {
constexpr int kTapRate = 48000;
constexpr int kTapChannels = 2;
} // namespace

SystemAudioLevels::SystemAudioLevels(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), analyser_(kTapRate) {
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ >= 0) {
        notifier_ = new QSocketNotifier(wake_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &SystemAudioLevels::deliverPending);
    }
    if (deps_.server) facts_ = deps_.server->onFactsChanged([this] { factsChanged(); });
}

SystemAudioLevels::~SystemAudioLevels() {
    tap_.reset();
    if (wake_ >= 0) ::close(wake_);
}

bool SystemAudioLevels::fail(const QString& reason) {
    if (deps_.log) deps_.log(QStringLiteral("viz: no tap (%1), the bars breathe instead").arg(reason));
    stop();
    return false;
}

bool SystemAudioLevels::start() {
    if (tap_) return true;
    if (!deps_.server || wake_ < 0) return fail(QStringLiteral("tap"));
    deps_.server->start();
    const QString sink = deps_.server->facts().defaultSink;
    if (sink.isEmpty()) return fail(QStringLiteral("no output"));
    analyser_.reset();
    silent_ = true;
    SoundServer::TapSpec spec;
    spec.sink = sink;
    spec.rate = kTapRate;
    spec.channels = kTapChannels;
    spec.fragmentFrames = int(Energy::tapFrames(kTapRate));
    spec.consume = [this](const float* data, int frames) { consume(data, frames); };
    QPointer<SystemAudioLevels> self(this);
    spec.opened = [self, sink](bool opened) {
        if (!self) return;
        if (self->deps_.monitorOpened) self->deps_.monitorOpened(opened);
        if (!opened && self->sink_ == sink) self->fail(QStringLiteral("monitor"));
    };
    const int frames = spec.fragmentFrames;
    tap_ = deps_.server->tapMonitor(std::move(spec));
    if (!tap_) return fail(QStringLiteral("start"));
    sink_ = sink;
    if (deps_.log)
        deps_.log(QStringLiteral("viz: tap on %1 at %2 Hz, %3 frames a buffer").arg(sink).arg(kTapRate).arg(frames));
    return true;
}

void SystemAudioLevels::stop() {
    // After the tap is gone no sample arrives: the analysis state is the main thread's again.
    tap_.reset();
    sink_.clear();
    analyser_.reset();
    silent_ = true;
    std::lock_guard lock(levelsMutex_);
    levels_.fill(0);
}

void SystemAudioLevels::consume(const float* interleaved, int frames) {
    const auto outcome = analyser_.consume(interleaved, frames, kTapChannels);
    if (outcome == LevelAnalyser::Outcome::nothing) return;
    if (outcome == LevelAnalyser::Outcome::analysed) {
        {
            std::lock_guard lock(levelsMutex_);
            levels_ = analyser_.levels();
        }
        ++analyses_;
        silent_ = false;
    } else {
        silent_ = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
}

void SystemAudioLevels::deliverPending() {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto got = ::read(wake_, &count, sizeof count);
    if (!tap_) return; // stopped since: holders hear nothing more until the next start
    Levels levels;
    if (!silent_) {
        std::lock_guard lock(levelsMutex_);
        levels = std::vector<double>(levels_.begin(), levels_.end());
    }
    ++deliveries_;
    deliver(levels);
}

void SystemAudioLevels::factsChanged() {
    if (!tap_) return;
    const QString now = deps_.server->facts().defaultSink;
    if (now == sink_) return;
    // The capture is bound to the output that was the default when it started.
    stop();
    if (!now.isEmpty()) start();
}

// ---- HeadphoneWatcher ------------------------------------------------------------------------

HeadphoneWatcher::Deps HeadphoneWatcher::forApp() {
    Deps d;
    d.server = PulseAudio::shared();
    d.log = [](const QString& line) { VLOG(line); };
    return d;
}

HeadphoneWatcher::HeadphoneWatcher(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.uptime)
        deps_.uptime = &uptimeSeconds;
}

namespace {
QSet<QString> bluetoothSinks(const SoundServer::Facts& facts) {
    QSet<QString> out;
    for (const auto& s : facts.sinks)
        if (s.bluetooth) out.insert(s.name);
    return out;
}
} // namespace

void HeadphoneWatcher::start() {
    if (started_ || !deps_.server) return;
    started_ = true;
    deps_.server->start();
    known_ = bluetoothSinks(deps_.server->facts());
    listed_ = deps_.server->facts().sinksListed;
    facts_ = deps_.server->onFactsChanged([this] { changed(); });
}

void HeadphoneWatcher::changed() {
    const auto& facts = deps_.server->facts();
    // A lost server clears every fact, and one that (re)connects lists its outputs one by
    // one: nothing is new until the whole list is in. The outputs it had are not new when it
    // comes back.
    if (!facts.sinksListed) return;
    // The first whole list is what was there at start (the client connects after the watcher
    // starts): none of it is told.
    if (!listed_) {
        listed_ = true;
        known_ = bluetoothSinks(facts);
        return;
    }
    const double now = deps_.uptime();
    QSet<QString> present;
    for (const auto& s : facts.sinks) {
        if (!s.bluetooth) continue;
        present.insert(s.name);
        if (known_.contains(s.name)) continue;
        const QString name = s.description.isEmpty() ? QStringLiteral("Headphones") : s.description;
        if (reportedOnce_ && name == lastName_ && now - lastAt_ < 5) continue;
        reportedOnce_ = true;
        lastName_ = name;
        lastAt_ = now;
        if (deps_.log) deps_.log(QStringLiteral("devices: %1 connected").arg(name));
        emit connected(name);
    }
    known_ = present;
}

} // namespace vetra
