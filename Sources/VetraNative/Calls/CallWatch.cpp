#include "VetraNative/Calls/CallWatch.h"

#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/SerialQueue.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>

namespace vetra {

namespace {
constexpr int kTitleRetryMs = 2000;
constexpr int kMarginMs = 50;
constexpr int kMaxAncestors = 12;

std::optional<QString> ownId(const CallProcesses::Process& p) {
    for (const QString& id : {p.exe, p.comm})
        if (auto a = Calls::app(id)) return a->bundleId;
    return std::nullopt;
}

QHash<qint64, CallProcesses::Process> tableOf(const CallProcesses& processes) {
    QHash<qint64, CallProcesses::Process> t;
    for (const auto& p : processes.processes())
        t.insert(p.pid, p);
    return t;
}
} // namespace

CallWatch::CallWatch(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    recheck_.setSingleShot(true);
    recheck_.setTimerType(Qt::PreciseTimer);
    connect(&recheck_, &QTimer::timeout, this, [this] { evaluate(); });
    if (!deps_.now) deps_.now = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()); };
    if (!deps_.settings) deps_.settings = [] { return CallShow{}; };
}

CallWatch::~CallWatch() = default;

CallWatch::Deps CallWatch::forApp() {
    Deps d;
    d.audio = AudioInputs::pulse();
    d.windows = CallWindows::x11();
    d.processes = CallProcesses::proc();
    d.settings = [] { return AppSettings().callShow(); };
    // The process's one queue for the first look; a look a gone watch asked for ends unheard.
    static SerialQueue reader(QStringLiteral("app.pindle.calls"));
    d.reader = &reader;
    return d;
}

std::optional<QString> CallWatch::knownApp(qint64 pid, const QHash<qint64, CallProcesses::Process>& table,
                                           qint64 self) {
    qint64 at = pid;
    for (int hop = 0; hop <= kMaxAncestors && at > 1 && at != self; ++hop) {
        const auto it = table.constFind(at);
        if (it == table.constEnd()) return std::nullopt;
        if (auto id = ownId(*it)) return id;
        at = it->ppid;
    }
    return std::nullopt;
}

void CallWatch::start() {
    if (started_) return;
    if (Env::headless()) return;
    if (Env::offscreen() && !Env::flag(QStringLiteral("PINDLE_CALLS"))) return;
    started_ = true;
    if (deps_.audio) {
        listeners_.append(deps_.audio->onDefaultInputChanged([this] { inputChanged(); }));
        listeners_.append(deps_.audio->onCapturesChanged([this] { evaluate(); }));
        deps_.audio->start();
    }
    if (deps_.processes) listeners_.append(deps_.processes->onCamerasChanged([this] { evaluate(); }));
    if (deps_.windows) {
        listeners_.append(deps_.windows->onActiveChanged([this] {
            if (!browsersOnMic_.isEmpty() && !state_) evaluate();
        }));
    }
    if (deps_.reader) {
        watchInput();
        evaluateFromReader();
        return;
    }
    inputChanged();
}

void CallWatch::inputChanged() {
    watchInput();
    evaluate();
}

void CallWatch::watchInput() {
    const QString device = deps_.audio ? deps_.audio->defaultInput() : QString();
    if (device != inputDevice_) {
        // One listener, on the device that is the default input now.
        deviceListener_.cancel();
        deviceListener_ = Subscription();
        inputDevice_ = device;
        if (!device.isEmpty())
            deviceListener_ = deps_.audio->onDeviceChanged(device, [this] { evaluate(); });
    }
}

void CallWatch::evaluateFromReader() {
    const quint64 asked = evaluations_;
    std::shared_ptr<CallProcesses> processes = deps_.processes;
    QPointer<QObject> receiver(this);
    deps_.reader->async([receiver, processes, asked]() mutable {
        QHash<qint64, CallProcesses::Process> table = processes ? tableOf(*processes) : QHash<qint64, CallProcesses::Process>();
        // The processes watch the cameras through a notifier of the main thread's. When the
        // watch went while the table was read, this is the last hold on them: it goes back
        // with the table, so they are let go there. Let go here, the notifier would stay on
        // the main thread's loop over a descriptor closed under it.
        SerialQueue::onMain(receiver, [receiver, asked, table = std::move(table), processes = std::move(processes)] {
            auto* watch = static_cast<CallWatch*>(receiver.data());
            if (watch->evaluations_ != asked) return;
            watch->evaluateWith(table);
        });
    });
}

QStringList CallWatch::micApps(const QHash<qint64, CallProcesses::Process>& table) const {
    QStringList ids;
    const qint64 self = deps_.processes ? deps_.processes->selfPid() : 0;
    for (const AudioInputs::Capture& c : deps_.audio->captures()) {
        // Recording what is played (a screen recording's sound) is no use of the microphone,
        // even while another program holds the microphone.
        if (!c.running || c.monitor || c.pid <= 0 || c.pid == self) continue;
        if (auto id = knownApp(c.pid, table, self)) {
            ids.append(*id);
            continue;
        }
        const QString fallback = !c.appId.isEmpty() ? c.appId : c.binary;
        if (!fallback.isEmpty()) ids.append(fallback);
    }
    return ids;
}

void CallWatch::evaluate() {
    evaluateWith(deps_.processes ? tableOf(*deps_.processes) : QHash<qint64, CallProcesses::Process>());
}

void CallWatch::evaluateWith(const QHash<qint64, CallProcesses::Process>& table) {
    ++evaluations_;
    recheck_.stop();
    const CallShow show = deps_.settings();
    const bool micInUse =
        deps_.audio && !inputDevice_.isEmpty() && deps_.audio->deviceRunning(inputDevice_);

    const qint64 self = deps_.processes ? deps_.processes->selfPid() : 0;

    // Camera: only the processes of known call apps and browsers are looked at.
    bool camera = false;
    QStringList running;
    QHash<QString, QSet<qint64>> pidsOf;
    for (const auto& p : table) {
        if (auto id = ownId(p)) {
            pidsOf[*id].insert(p.pid);
            if (!camera && deps_.processes->holdsCamera(p.pid)) camera = true;
        }
    }
    if (camera)
        for (auto it = pidsOf.cbegin(); it != pidsOf.cend(); ++it)
            running.append(it.key());

    const QStringList mic = micInUse ? micApps(table) : QStringList();
    const QStringList browsers = show.browsers ? Calls::browsersHolding(mic) : QStringList();
    if (browsers != browsersOnMic_) titlesRetried_ = false;
    browsersOnMic_ = browsers;

    const std::optional<CallApp> current =
        tracker_.state() ? std::optional(tracker_.state()->app) : std::nullopt;
    QStringList toRead;
    for (const QString& b : browsersOnMic_)
        if (!current || current->bundleId != b) toRead.append(b);

    std::optional<QString> frontmost;
    if (deps_.windows) {
        if (const auto w = deps_.windows->active()) {
            if (w->pid > 0) frontmost = knownApp(w->pid, table, self);
            // A window without _NET_WM_PID still names its program in WM_CLASS.
            if (!frontmost && !w->wmClass.isEmpty())
                if (const auto a = Calls::app(w->wmClass)) frontmost = a->bundleId;
        }
    }

    QHash<QString, QStringList> titles;
    if (deps_.windows && !toRead.isEmpty() && deps_.windows->available()) {
        for (const QString& b : toRead) {
            for (const auto& w : deps_.windows->windows(pidsOf.value(b)))
                if (!w.title.isEmpty()) titles[b].append(w.title);
        }
    }

    const auto app = Calls::detect(mic, camera, frontmost, running, titles, show.browsers, current);
    if (!app && !toRead.isEmpty() && !titlesRetried_) {
        titlesRetried_ = true;
        recheck_.start(kTitleRetryMs);
    }

    const auto delay = tracker_.observe(app, !mic.isEmpty(), camera, deps_.now());
    if (tracker_.state() != state_) {
        if (!tracker_.state() || !state_) {
            VLOG(QStringLiteral("calls: ") + (tracker_.state()
                                                  ? QStringLiteral("on ") + tracker_.state()->app.name
                                                  : QStringLiteral("ended")));
        }
        state_ = tracker_.state();
        watchExits(table);
        emit changed();
    }
    if (delay) {
        recheck_.stop();
        recheck_.start(static_cast<int>(*delay) + kMarginMs);
    }
}

void CallWatch::watchExits(const QHash<qint64, CallProcesses::Process>& table) {
    // A call app that quits mid-call is re-evaluated at once, so the hold starts then.
    const QString app = state_ ? state_->app.bundleId : QString();
    if (app != exitApp_) {
        exitWatches_.clear();
        exitApp_ = app;
    }
    if (app.isEmpty() || !deps_.processes) return;
    for (const auto& p : table) {
        if (exitWatches_.contains(p.pid) || ownId(p) != app) continue;
        exitWatches_.insert(p.pid, deps_.processes->onExit(p.pid, [this] {
            if (state_) evaluate();
        }));
    }
}

std::optional<int> CallWatch::pendingRecheckMs() const {
    if (!recheck_.isActive()) return std::nullopt;
    return recheck_.interval();
}

void CallWatch::recheckNow() {
    if (!recheck_.isActive()) return;
    recheck_.stop();
    evaluate();
}

} // namespace vetra
