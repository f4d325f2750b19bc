#include "VetraNative/Platform/PulseAudio.h"

#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Support/SharedLibrary.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <pulse/pulseaudio.h>

// Every function of the sound server's client library the backend calls, reached through the
// library opened when the first client is made.
#define VETRA_PULSE_CALLS(X)                                                                                 \
    X(pa_context_connect)                                                                                    \
    X(pa_context_disconnect)                                                                                 \
    X(pa_context_get_server_info)                                                                            \
    X(pa_context_get_sink_info_by_index)                                                                     \
    X(pa_context_get_sink_info_list)                                                                         \
    X(pa_context_get_source_info_by_index)                                                                   \
    X(pa_context_get_source_info_list)                                                                       \
    X(pa_context_get_source_output_info)                                                                     \
    X(pa_context_get_source_output_info_list)                                                                \
    X(pa_context_get_state)                                                                                  \
    X(pa_context_new_with_proplist)                                                                          \
    X(pa_context_set_state_callback)                                                                         \
    X(pa_context_set_subscribe_callback)                                                                     \
    X(pa_context_subscribe)                                                                                  \
    X(pa_context_unref)                                                                                      \
    X(pa_operation_cancel)                                                                                   \
    X(pa_operation_unref)                                                                                    \
    X(pa_proplist_free)                                                                                      \
    X(pa_proplist_gets)                                                                                      \
    X(pa_proplist_new)                                                                                       \
    X(pa_proplist_sets)                                                                                      \
    X(pa_stream_connect_record)                                                                              \
    X(pa_stream_disconnect)                                                                                  \
    X(pa_stream_drop)                                                                                        \
    X(pa_stream_get_state)                                                                                   \
    X(pa_stream_new)                                                                                         \
    X(pa_stream_peek)                                                                                        \
    X(pa_stream_readable_size)                                                                               \
    X(pa_stream_set_read_callback)                                                                           \
    X(pa_stream_set_state_callback)                                                                          \
    X(pa_stream_unref)                                                                                       \
    X(pa_threaded_mainloop_free)                                                                             \
    X(pa_threaded_mainloop_get_api)                                                                          \
    X(pa_threaded_mainloop_in_thread)                                                                        \
    X(pa_threaded_mainloop_lock)                                                                             \
    X(pa_threaded_mainloop_new)                                                                              \
    X(pa_threaded_mainloop_start)                                                                            \
    X(pa_threaded_mainloop_stop)                                                                             \
    X(pa_threaded_mainloop_unlock)

namespace vetra {

namespace {

struct PulseCalls {
    VETRA_PULSE_CALLS(VETRA_LIBRARY_SLOT)
};

// Opened once for the process; nothing when the library or one of its functions is missing.
// The client library pulls in the sound-file and codec libraries, which a start that never
// reaches the sound server has no use for.
const PulseCalls* pulseCalls() {
    static const std::optional<PulseCalls> loaded = []() -> std::optional<PulseCalls> {
        SharedLibrary library(PulseAudio::installedLibrary);
        PulseCalls calls;
        VETRA_PULSE_CALLS(VETRA_LIBRARY_BIND)
        if (!library.whole()) {
            VLOG(QStringLiteral("sound: the sound server's client library is not installed: ") +
                 library.problem());
            return std::nullopt;
        }
        return calls;
    }();
    return loaded ? &*loaded : nullptr;
}

// The functions, once a client has its loop: only a client whose library opened has one.
const PulseCalls& pulse() { return *pulseCalls(); }

constexpr int kCheckMs = 2000; // each wait of a blocking check
constexpr int kRetryMs = 5000;
constexpr int kLongestRetryMs = 60000;

QString prop(pa_proplist* list, const char* key) {
    const char* v = list ? pulse().pa_proplist_gets(list, key) : nullptr;
    return v ? QString::fromUtf8(v) : QString();
}

// Holds the loop's lock for a scope (on any thread but the loop's own).
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pulse().pa_threaded_mainloop_lock(loop_); }
    ~LoopLock() { pulse().pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

// A local socket that takes a connection: a server listens there, or the desktop starts one on
// the first connection (socket activation). A path too long for an address is the library's
// to try.
bool socketAnswers(const QByteArray& path) {
    sockaddr_un address{};
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof(address.sun_path)) return !path.isEmpty();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return true;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    const bool answered = rc == 0 || errno == EINPROGRESS || errno == EAGAIN;
    ::close(fd);
    return answered;
}

// A "default-server" in one of the client's settings files, which may name any server.
bool serverConfigured() {
    QStringList files;
    if (const auto own = Env::current(QStringLiteral("PULSE_CLIENTCONFIG"))) files << *own;
    const QString config =
        Env::current(QStringLiteral("XDG_CONFIG_HOME")).value_or(QDir::homePath() + QStringLiteral("/.config"));
    files << config + QStringLiteral("/pulse/client.conf") << QStringLiteral("/etc/pulse/client.conf");
    const QDir drop(QStringLiteral("/etc/pulse/client.conf.d"));
    // Filtered by hand: a name pattern is matched through the regular expression engine,
    // whose first use on a thread waits for any library another thread is loading.
    for (const QString& name : drop.entryList(QDir::Files, QDir::Name))
        if (name.endsWith(QLatin1String(".conf"))) files << drop.filePath(name);
    for (const QString& name : files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QByteArray line = raw.trimmed();
            if (!line.startsWith("default-server")) continue;
            const qsizetype eq = line.indexOf('=');
            if (eq > 0 && line.left(eq).trimmed() == "default-server" && !line.mid(eq + 1).trimmed().isEmpty())
                return true;
        }
    }
    return false;
}

} // namespace

struct PulseAudio::Callbacks {
    static PulseAudio* owner(pa_context* c, void* self) {
        auto* me = static_cast<PulseAudio*>(self);
        return c == me->context_ ? me : nullptr; // a dropped context's late word is ignored
    }

    static void state(pa_context* c, void* self) {
        PulseAudio* me = owner(c, self);
        if (!me) return;
        me->wake();
        switch (pulse().pa_context_get_state(c)) {
        case PA_CONTEXT_READY: {
            me->noteServer(true);
            const auto mask = static_cast<pa_subscription_mask_t>(
                PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE |
                PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT | PA_SUBSCRIPTION_MASK_SINK);
            pulse().pa_operation_unref(pulse().pa_context_subscribe(c, mask, nullptr, nullptr));
            pulse().pa_operation_unref(pulse().pa_context_get_server_info(c, &Callbacks::server, me));
            pulse().pa_operation_unref(pulse().pa_context_get_source_info_list(c, &Callbacks::source, me));
            pulse().pa_operation_unref(
                pulse().pa_context_get_source_output_info_list(c, &Callbacks::output, me));
            pulse().pa_operation_unref(pulse().pa_context_get_sink_info_list(c, &Callbacks::sink, me));
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            me->noteServer(false);
            me->loopFacts_ = {};
            me->publishLocked(true);
            break;
        default:
            break;
        }
    }

    static void subscribe(pa_context* c, pa_subscription_event_type_t t, uint32_t index, void* self) {
        PulseAudio* me = owner(c, self);
        if (!me) return;
        const auto facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const bool removed = (t & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            pulse().pa_operation_unref(pulse().pa_context_get_server_info(c, &Callbacks::server, me));
        } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE) {
            if (removed) {
                if (me->loopFacts_.sources.remove(index)) me->publishLocked();
            } else {
                pulse().pa_operation_unref(
                    pulse().pa_context_get_source_info_by_index(c, index, &Callbacks::source, me));
            }
        } else if (facility == PA_SUBSCRIPTION_EVENT_SINK) {
            if (removed) {
                if (me->loopFacts_.sinks.remove(index)) me->publishLocked();
            } else {
                pulse().pa_operation_unref(
                    pulse().pa_context_get_sink_info_by_index(c, index, &Callbacks::sink, me));
            }
        } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT) {
            if (removed) {
                if (me->loopFacts_.sourceOutputs.remove(index)) me->publishLocked();
            } else {
                pulse().pa_operation_unref(
                    pulse().pa_context_get_source_output_info(c, index, &Callbacks::output, me));
            }
        }
    }

    static void server(pa_context* c, const pa_server_info* info, void* self) {
        PulseAudio* me = owner(c, self);
        if (!me || !info) return;
        me->loopFacts_.defaultSource =
            info->default_source_name ? QString::fromUtf8(info->default_source_name) : QString();
        me->loopFacts_.defaultSink =
            info->default_sink_name ? QString::fromUtf8(info->default_sink_name) : QString();
        me->publishLocked();
    }

    static void source(pa_context* c, const pa_source_info* info, int eol, void* self) {
        PulseAudio* me = owner(c, self);
        if (!me || eol || !info) return;
        me->loopFacts_.sources.insert(info->index,
                                      Source{QString::fromUtf8(info->name), info->state == PA_SOURCE_RUNNING,
                                             info->monitor_of_sink != PA_INVALID_INDEX});
        me->publishLocked();
    }

    static void sink(pa_context* c, const pa_sink_info* info, int eol, void* self) {
        PulseAudio* me = owner(c, self);
        if (!me) return;
        // The end of a list: the first one after connecting was the whole list.
        if (eol > 0 && !me->loopFacts_.sinksListed) {
            me->loopFacts_.sinksListed = true;
            me->publishLocked();
        }
        if (eol || !info) return;
        Sink s{QString::fromUtf8(info->name),
               info->description ? QString::fromUtf8(info->description) : QString(),
               prop(info->proplist, PA_PROP_DEVICE_BUS) == QLatin1String("bluetooth")};
        if (me->loopFacts_.sinks.value(info->index) == s && me->loopFacts_.sinks.contains(info->index))
            return;
        me->loopFacts_.sinks.insert(info->index, s);
        me->publishLocked();
    }

    static void output(pa_context* c, const pa_source_output_info* info, int eol, void* self) {
        PulseAudio* me = owner(c, self);
        if (!me || eol || !info) return;
        SourceOutput o;
        o.pid = prop(info->proplist, PA_PROP_APPLICATION_PROCESS_ID).toLongLong();
        o.binary = prop(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
        o.appName = prop(info->proplist, PA_PROP_APPLICATION_NAME);
        o.appId = prop(info->proplist, PA_PROP_APPLICATION_ID);
        if (o.appId.isEmpty()) o.appId = prop(info->proplist, "pipewire.access.portal.app_id");
        o.corked = info->corked != 0;
        o.source = info->source;
        me->loopFacts_.sourceOutputs.insert(info->index, o);
        me->publishLocked();
    }
};

std::shared_ptr<PulseAudio> PulseAudio::shared() {
    // Made on first use and kept for the process, like its loop's thread.
    static auto* client = new std::shared_ptr<PulseAudio>(open());
    return *client;
}

std::shared_ptr<PulseAudio> PulseAudio::open() { return std::shared_ptr<PulseAudio>(new PulseAudio()); }

bool PulseAudio::serverMayAnswer() {
    // Where the client library looks, in its order: the servers the environment lists, else
    // the one the settings name, else the session's socket and the system-wide one.
    QList<QByteArray> sockets;
    // Read as the library reads them, afresh at each attempt.
    if (const QByteArray listed = QFile::encodeName(Env::current(QStringLiteral("PULSE_SERVER")).value_or(QString())).simplified();
        !listed.isEmpty()) {
        for (QByteArray server : listed.split(' ')) {
            // "{machine-id}" limits a server to one machine; the address follows it.
            if (server.startsWith('{')) {
                const qsizetype end = server.indexOf('}');
                if (end < 0) continue;
                server = server.mid(end + 1);
            }
            if (server.startsWith("unix:")) sockets << server.mid(5);
            else if (server.startsWith('/')) sockets << server;
            else if (!server.isEmpty()) return true; // a server over the network
        }
    } else {
        if (serverConfigured()) return true;
        QByteArray runtime = QFile::encodeName(Env::current(QStringLiteral("PULSE_RUNTIME_PATH")).value_or(QString()));
        if (runtime.isEmpty()) {
            const auto session = Env::current(QStringLiteral("XDG_RUNTIME_DIR"));
            // Without a session folder the library falls back to places of its own.
            if (!session) return true;
            runtime = QFile::encodeName(*session) + "/pulse";
        }
        sockets << runtime + "/native" << QByteArrayLiteral("/var/run/pulse/native");
    }
    return std::any_of(sockets.cbegin(), sockets.cend(), socketAnswers);
}

PulseAudio::PulseAudio() {
    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, [this] { start(); });
    // Facts are handed to this object on the main thread, whichever thread made it (the
    // permissions queue may be first); the retry timer moves with it.
    if (auto* app = QCoreApplication::instance(); app && app->thread() != QThread::currentThread())
        moveToThread(app->thread());
}

bool PulseAudio::ensureLoop() {
    // The library (with the sound-file and codec libraries it pulls in) is opened only once a
    // server may answer; until then a check answers at once that there is none.
    if (!loopMade_ && !serverMayAnswer()) {
        noteServer(false);
        return false;
    }
    std::call_once(loopOnce_, [this] {
        const auto* app = QCoreApplication::instance();
        loopMadeOnMain_ = app && app->thread() == QThread::currentThread();
        if (pulseCalls()) {
            loop_ = pulse().pa_threaded_mainloop_new();
            if (loop_ && pulse().pa_threaded_mainloop_start(loop_) < 0) {
                pulse().pa_threaded_mainloop_free(loop_);
                loop_ = nullptr;
            }
            if (!loop_) VLOG(QStringLiteral("sound: no main loop"));
        }
        loopMade_ = true;
    });
    return loop_ != nullptr;
}

PulseAudio::~PulseAudio() {
    // A worker still opening the loop finishes first.
    opener_.reset();
    if (!loop_) return;
    {
        LoopLock lock(loop_);
        dropContextLocked();
    }
    pulse().pa_threaded_mainloop_stop(loop_);
    pulse().pa_threaded_mainloop_free(loop_);
}

void PulseAudio::start() {
    started_ = true;
    if (!loopMade_ && !serverMayAnswer()) {
        // Nothing to open the library for: tried again later, as a lost server is.
        noteServer(false);
        receive(Facts{}, true);
        return;
    }
    if (!loopMade_) {
        // Opening the library (with the sound-file and codec libraries it pulls in) and
        // starting the loop's thread take a few milliseconds the main thread has better use
        // for as the app starts: a worker does it, and the connection follows on this thread.
        if (opening_) return;
        opening_ = true;
        if (!opener_) opener_ = std::make_unique<SerialQueue>(QStringLiteral("app.pindle.sound"));
        const QPointer<QObject> self(this);
        opener_->async([this, self] {
            ensureLoop();
            SerialQueue::onMain(self, [this] {
                opening_ = false;
                start();
            });
        });
        return;
    }
    if (!loop_) return;
    LoopLock lock(loop_);
    if (contextDeadLocked()) connectLocked();
}

Subscription PulseAudio::onFactsChanged(std::function<void()> listener) {
    return listeners_.add(std::move(listener));
}

bool PulseAudio::contextDeadLocked() const {
    return !context_ || !PA_CONTEXT_IS_GOOD(pulse().pa_context_get_state(context_));
}

bool PulseAudio::connectLocked() {
    dropContextLocked();
    pa_proplist* props = pulse().pa_proplist_new();
    pulse().pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Pindle");
    pulse().pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "vetra.native");
    context_ =
        pulse().pa_context_new_with_proplist(pulse().pa_threaded_mainloop_get_api(loop_), "Pindle", props);
    pulse().pa_proplist_free(props);
    if (!context_) return false;
    pulse().pa_context_set_state_callback(context_, &Callbacks::state, this);
    pulse().pa_context_set_subscribe_callback(context_, &Callbacks::subscribe, this);
    // A desktop starts its sound server itself (socket activation); the app never spawns one.
    if (pulse().pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        noteServer(false);
        loopFacts_ = {};
        publishLocked(true);
        return false;
    }
    return true;
}

void PulseAudio::noteServer(bool reached) {
    // Retries and checks reconnect every few seconds: the log says each state once, when it
    // changes, never again for every attempt.
    std::lock_guard lock(noteMutex_);
    if (serverReached_ == reached) return;
    serverReached_ = reached;
    VLOG(reached ? QStringLiteral("sound: sound server reached") : QStringLiteral("sound: no sound server"));
}

void PulseAudio::dropContextLocked() {
    if (!context_) return;
    pulse().pa_context_set_state_callback(context_, nullptr, nullptr);
    pulse().pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pulse().pa_context_disconnect(context_);
    pulse().pa_context_unref(context_);
    context_ = nullptr;
}

void PulseAudio::publishLocked(bool lost) {
    QMetaObject::invokeMethod(
        this, [this, facts = loopFacts_, lost] { receive(facts, lost); }, Qt::QueuedConnection);
}

int PulseAudio::retryDelayMs(int failures) {
    int delay = kRetryMs;
    for (int i = 1; i < failures && delay < kLongestRetryMs; ++i)
        delay *= 2;
    return std::min(delay, kLongestRetryMs);
}

int PulseAudio::retryInMs() const { return retry_->isActive() ? retry_->interval() : -1; }

void PulseAudio::retryForTesting() {
    retry_->stop();
    start();
}

void PulseAudio::receive(const Facts& facts, bool lost) {
    // A lost server is tried again later, each time a while longer, so a desktop without one
    // is not asked every few seconds all day; a check may reconnect sooner. One attempt can
    // report its failure twice (the refused connect and its state): the armed retry counts it.
    if (!lost) failures_ = 0;
    if (lost && started_ && !retry_->isActive()) retry_->start(retryDelayMs(++failures_));
    if (facts == facts_) return;
    facts_ = facts;
    listeners_.call();
}

void PulseAudio::wake() {
    {
        std::lock_guard lock(waitMutex_);
        ++wakes_;
    }
    waitCv_.notify_all();
}

bool PulseAudio::waitUntil(const std::function<bool()>& done, QDeadlineTimer deadline) {
    Q_ASSERT(!pulse().pa_threaded_mainloop_in_thread(loop_));
    for (;;) {
        std::uint64_t seen;
        {
            std::lock_guard lock(waitMutex_);
            seen = wakes_;
        }
        {
            LoopLock lock(loop_);
            if (done()) return true;
        }
        if (deadline.hasExpired()) return false;
        std::unique_lock lock(waitMutex_);
        waitCv_.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime()),
                         [&] { return wakes_ != seen; });
    }
}

bool PulseAudio::readyWithin(QDeadlineTimer deadline) {
    if (!ensureLoop()) return false;
    {
        LoopLock lock(loop_);
        if (contextDeadLocked() && !connectLocked()) return false;
    }
    const auto settled = [this] {
        if (!context_) return true;
        const auto s = pulse().pa_context_get_state(context_);
        return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    };
    if (!waitUntil(settled, deadline)) return false;
    LoopLock lock(loop_);
    return context_ && pulse().pa_context_get_state(context_) == PA_CONTEXT_READY;
}

bool PulseAudio::ask(const std::function<pa_operation*(pa_context*)>& issue, const bool& answered) {
    pa_operation* op = nullptr;
    {
        LoopLock lock(loop_);
        if (context_) op = issue(context_);
    }
    if (!op) return false;
    waitUntil([&] { return answered; }, QDeadlineTimer(kCheckMs));
    LoopLock lock(loop_);
    pulse().pa_operation_cancel(op); // no callback after this: the caller's answer may leave its scope
    pulse().pa_operation_unref(op);
    return answered;
}

bool PulseAudio::hasCaptureSource() {
    if (!readyWithin(QDeadlineTimer(kCheckMs))) return false;
    struct Answer {
        PulseAudio* self;
        bool done = false;
        bool found = false;
    } answer{this};
    ask(
        [&](pa_context* c) {
            return pulse().pa_context_get_source_info_list(
                c,
                [](pa_context*, const pa_source_info* info, int eol, void* user) {
                    auto* a = static_cast<Answer*>(user);
                    if (info && info->monitor_of_sink == PA_INVALID_INDEX) a->found = true;
                    if (eol) {
                        a->done = true;
                        a->self->wake();
                    }
                },
                &answer);
        },
        answer.done);
    return answer.found;
}

bool PulseAudio::outputMonitorOpens() {
    if (!readyWithin(QDeadlineTimer(kCheckMs))) return false;
    struct Answer {
        PulseAudio* self;
        bool done = false;
        QByteArray sink;
    } answer{this};
    const bool answered = ask(
        [&](pa_context* c) {
            return pulse().pa_context_get_server_info(
                c,
                [](pa_context*, const pa_server_info* info, void* user) {
                    auto* a = static_cast<Answer*>(user);
                    if (info && info->default_sink_name) a->sink = info->default_sink_name;
                    a->done = true;
                    a->self->wake();
                },
                &answer);
        },
        answer.done);
    if (!answered || answer.sink.isEmpty()) return false;
    pa_stream* stream = nullptr;
    {
        LoopLock lock(loop_);
        if (!context_) return false;
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 44100, 1};
        stream = pulse().pa_stream_new(context_, "Pindle setup check", &spec, nullptr);
        if (!stream) return false;
        pulse().pa_stream_set_state_callback(
            stream, [](pa_stream*, void* self) { static_cast<PulseAudio*>(self)->wake(); }, this);
        const QByteArray monitor = answer.sink + ".monitor";
        if (pulse().pa_stream_connect_record(stream, monitor.constData(), nullptr, PA_STREAM_NOFLAGS) < 0) {
            pulse().pa_stream_set_state_callback(stream, nullptr, nullptr);
            pulse().pa_stream_unref(stream);
            return false;
        }
    }
    const auto settled = [stream] {
        const auto s = pulse().pa_stream_get_state(stream);
        return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
    };
    waitUntil(settled, QDeadlineTimer(kCheckMs));
    LoopLock lock(loop_);
    const bool opened = pulse().pa_stream_get_state(stream) == PA_STREAM_READY;
    pulse().pa_stream_set_state_callback(stream, nullptr, nullptr);
    pulse().pa_stream_disconnect(stream);
    pulse().pa_stream_unref(stream);
    return opened;
}

// One record stream on a sink's monitor. The loop's thread reads it and hands the samples
// to the consumer in place (no copy, no allocation); the destructor takes the stream down
// under the loop's lock, after which no callback runs.
class PulseAudio::PulseTap final : public SoundServer::MonitorTap {
public:
    PulseTap(PulseAudio* owner, TapSpec spec, bool input)
        : owner_(owner), spec_(std::move(spec)), input_(input) {}
    ~PulseTap() override {
        LoopLock lock(owner_->loop_);
        if (!stream_) return;
        pulse().pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pulse().pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pulse().pa_stream_disconnect(stream_);
        pulse().pa_stream_unref(stream_);
    }

    // Under the loop's lock.
    bool connectLocked(pa_context* context) {
        const pa_sample_spec sample{PA_SAMPLE_FLOAT32LE, uint32_t(spec_.rate), uint8_t(spec_.channels)};
        stream_ = pulse().pa_stream_new(context, input_ ? "Pindle listening" : "Pindle visualiser", &sample,
                                        nullptr);
        if (!stream_) return false;
        pulse().pa_stream_set_state_callback(stream_, &PulseTap::state, this);
        pulse().pa_stream_set_read_callback(stream_, &PulseTap::read, this);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = uint32_t(-1);
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(spec_.fragmentFrames * spec_.channels * int(sizeof(float)));
        if (input_) {
            // A microphone follows the user's choice of input, so it may move.
            const QByteArray source = spec_.source.toUtf8();
            return pulse().pa_stream_connect_record(stream_, source.isEmpty() ? nullptr : source.constData(),
                                                    &attr, PA_STREAM_ADJUST_LATENCY) >= 0;
        }
        const QByteArray monitor = spec_.sink.toUtf8() + ".monitor";
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
        return pulse().pa_stream_connect_record(stream_, monitor.constData(), &attr, flags) >= 0;
    }

private:
    static void state(pa_stream* s, void* self) {
        auto* me = static_cast<PulseTap*>(self);
        const auto st = pulse().pa_stream_get_state(s);
        if (me->told_ || (st != PA_STREAM_READY && PA_STREAM_IS_GOOD(st))) return;
        me->told_ = true;
        if (!me->spec_.opened) return;
        QMetaObject::invokeMethod(
            me->owner_, [opened = me->spec_.opened, ok = st == PA_STREAM_READY] { opened(ok); },
            Qt::QueuedConnection);
    }

    static void read(pa_stream* s, size_t, void* self) {
        auto* me = static_cast<PulseTap*>(self);
        const void* data = nullptr;
        size_t bytes = 0;
        while (pulse().pa_stream_readable_size(s) > 0) {
            if (pulse().pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) return;
            if (data && me->spec_.consume)
                me->spec_.consume(static_cast<const float*>(data),
                                  int(bytes / (sizeof(float) * size_t(me->spec_.channels))));
            pulse().pa_stream_drop(s); // a hole (no data) is dropped too
        }
    }

    PulseAudio* owner_;
    TapSpec spec_;
    bool input_ = false;
    pa_stream* stream_ = nullptr;
    bool told_ = false;
};

std::unique_ptr<SoundServer::MonitorTap> PulseAudio::tapMonitor(TapSpec spec) {
    return tap(std::move(spec), false);
}

std::unique_ptr<SoundServer::MonitorTap> PulseAudio::tapInput(TapSpec spec) {
    return tap(std::move(spec), true);
}

std::unique_ptr<SoundServer::MonitorTap> PulseAudio::tap(TapSpec spec, bool input) {
    if ((!input && spec.sink.isEmpty()) || spec.channels < 1 || spec.rate < 1 || !ensureLoop()) return nullptr;
    auto made = std::make_unique<PulseTap>(this, std::move(spec), input);
    bool connected = false;
    {
        LoopLock lock(loop_);
        connected = context_ && pulse().pa_context_get_state(context_) == PA_CONTEXT_READY &&
                    made->connectLocked(context_);
    }
    if (!connected) return nullptr; // the tap's destructor takes a half-made stream down
    return made;
}

} // namespace vetra

#undef VETRA_PULSE_CALLS
