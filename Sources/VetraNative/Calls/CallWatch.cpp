#include "VetraNative/Calls/CallWatch.h"

#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Support/Env.h"

#include <QDateTime>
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

CallWatch::CallWatch(Deps deps, QObject* parent) : QObject(parent), m_deps(std::move(deps)) {
    m_recheck.setSingleShot(true);
    m_recheck.setTimerType(Qt::PreciseTimer);
    connect(&m_recheck, &QTimer::timeout, this, [this] { evaluate(); });
    if (!m_deps.now) m_deps.now = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()); };
    if (!m_deps.settings) m_deps.settings = [] { return CallShow{}; };
}

CallWatch::~CallWatch() = default;

CallWatch& CallWatch::shared() {
    static CallWatch* watch = [] {
        Deps d;
        d.audio = AudioInputs::pulse();
        d.windows = CallWindows::x11();
        d.processes = CallProcesses::proc();
        d.settings = [] { return AppSettings().callShow(); };
        return new CallWatch(std::move(d));
    }();
    return *watch;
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
    if (m_started) return;
    if (Env::headless()) return;
    if (Env::offscreen() && !Env::flag(QStringLiteral("PINDLE_CALLS"))) return;
    m_started = true;
    if (m_deps.audio) {
        m_listeners.append(m_deps.audio->onDefaultInputChanged([this] { inputChanged(); }));
        m_listeners.append(m_deps.audio->onCapturesChanged([this] { evaluate(); }));
        m_deps.audio->start();
    }
    if (m_deps.processes) m_listeners.append(m_deps.processes->onCamerasChanged([this] { evaluate(); }));
    if (m_deps.windows) {
        m_listeners.append(m_deps.windows->onActiveChanged([this] {
            if (!m_browsersOnMic.isEmpty() && !m_state) evaluate();
        }));
    }
    inputChanged();
}

void CallWatch::inputChanged() {
    const QString device = m_deps.audio ? m_deps.audio->defaultInput() : QString();
    if (device != m_inputDevice) {
        // One listener, on the device that is the default input now.
        m_deviceListener.cancel();
        m_deviceListener = Subscription();
        m_inputDevice = device;
        if (!device.isEmpty())
            m_deviceListener = m_deps.audio->onDeviceChanged(device, [this] { evaluate(); });
    }
    evaluate();
}

QStringList CallWatch::micApps(const QHash<qint64, CallProcesses::Process>& table) const {
    QStringList ids;
    const qint64 self = m_deps.processes ? m_deps.processes->selfPid() : 0;
    for (const AudioInputs::Capture& c : m_deps.audio->captures()) {
        if (!c.running || c.pid <= 0 || c.pid == self) continue;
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
    m_recheck.stop();
    const CallShow show = m_deps.settings();
    const bool micInUse =
        m_deps.audio && !m_inputDevice.isEmpty() && m_deps.audio->deviceRunning(m_inputDevice);

    const qint64 self = m_deps.processes ? m_deps.processes->selfPid() : 0;
    const QHash<qint64, CallProcesses::Process> table =
        m_deps.processes ? tableOf(*m_deps.processes) : QHash<qint64, CallProcesses::Process>();

    // Camera: only the processes of known call apps and browsers are looked at.
    bool camera = false;
    QStringList running;
    QHash<QString, QSet<qint64>> pidsOf;
    for (const auto& p : table) {
        if (auto id = ownId(p)) {
            pidsOf[*id].insert(p.pid);
            if (!camera && m_deps.processes->holdsCamera(p.pid)) camera = true;
        }
    }
    if (camera)
        for (auto it = pidsOf.cbegin(); it != pidsOf.cend(); ++it)
            running.append(it.key());

    const QStringList mic = micInUse ? micApps(table) : QStringList();
    const QStringList browsers = show.browsers ? Calls::browsersHolding(mic) : QStringList();
    if (browsers != m_browsersOnMic) m_titlesRetried = false;
    m_browsersOnMic = browsers;

    const std::optional<CallApp> current =
        m_tracker.state() ? std::optional(m_tracker.state()->app) : std::nullopt;
    QStringList toRead;
    for (const QString& b : m_browsersOnMic)
        if (!current || current->bundleId != b) toRead.append(b);

    std::optional<QString> frontmost;
    if (m_deps.windows) {
        if (const auto w = m_deps.windows->active()) {
            if (w->pid > 0) frontmost = knownApp(w->pid, table, self);
            // A window without _NET_WM_PID still names its program in WM_CLASS.
            if (!frontmost && !w->wmClass.isEmpty())
                if (const auto a = Calls::app(w->wmClass)) frontmost = a->bundleId;
        }
    }

    QHash<QString, QStringList> titles;
    if (m_deps.windows && !toRead.isEmpty() && m_deps.windows->available()) {
        for (const QString& b : toRead) {
            for (const auto& w : m_deps.windows->windows(pidsOf.value(b)))
                if (!w.title.isEmpty()) titles[b].append(w.title);
        }
    }

    const auto app = Calls::detect(mic, camera, frontmost, running, titles, show.browsers, current);
    if (!app && !toRead.isEmpty() && !m_titlesRetried) {
        m_titlesRetried = true;
        m_recheck.start(kTitleRetryMs);
    }

    const auto delay = m_tracker.observe(app, !mic.isEmpty(), camera, m_deps.now());
    if (m_tracker.state() != m_state) {
        if (!m_tracker.state() || !m_state) {
            VLOG(QStringLiteral("calls: ") + (m_tracker.state()
                                                  ? QStringLiteral("on ") + m_tracker.state()->app.name
                                                  : QStringLiteral("ended")));
        }
        m_state = m_tracker.state();
        watchExits(table);
        if (onChange) onChange();
    }
    if (delay) {
        m_recheck.stop();
        m_recheck.start(static_cast<int>(*delay) + kMarginMs);
    }
}

void CallWatch::watchExits(const QHash<qint64, CallProcesses::Process>& table) {
    // A call app that quits mid-call is re-evaluated at once, so the hold starts then.
    const QString app = m_state ? m_state->app.bundleId : QString();
    if (app != m_exitApp) {
        m_exitWatches.clear();
        m_exitApp = app;
    }
    if (app.isEmpty() || !m_deps.processes) return;
    for (const auto& p : table) {
        if (m_exitWatches.contains(p.pid) || ownId(p) != app) continue;
        m_exitWatches.insert(p.pid, m_deps.processes->onExit(p.pid, [this] {
            if (m_state) evaluate();
        }));
    }
}

std::optional<int> CallWatch::pendingRecheckMs() const {
    if (!m_recheck.isActive()) return std::nullopt;
    return m_recheck.interval();
}

void CallWatch::recheckNow() {
    if (!m_recheck.isActive()) return;
    m_recheck.stop();
    evaluate();
}

} // namespace vetra
