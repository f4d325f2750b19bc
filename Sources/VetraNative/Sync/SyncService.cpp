#include "VetraNative/Sync/SyncService.h"

#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/NextSignal.h"
#include "VetraCore/Support/PostedWork.h"
#include "VetraNative/Support/LoopbackAddress.h"
#include "VetraNative/Support/NetworkHTTP.h"

#include <algorithm>
#include <limits>
#include <qcoro/qcorotask.h>
#include <QUrl>
#include <unistd.h>

namespace vetra {

namespace syncServiceDetail {

// Set while this thread writes the store for a pass, so the listener knows the write for its
// own. Per thread: a write of "tasks" by the task store at that moment still counts.
thread_local bool writingFromSync = false;

struct OwnWrite {
    OwnWrite() { writingFromSync = true; }
    ~OwnWrite() { writingFromSync = false; }
};

const QString kTasks = QStringLiteral("tasks");
const QString kNotes = QStringLiteral("notes");

QString withoutTrailingSlashes(QString text) {
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    return text;
}

bool loopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    return isLoopbackAddress(host);
}

QString sinceQuery(const std::optional<QString>& cursor) {
    if (!cursor) return {};
    const QByteArray encoded = QUrl::toPercentEncoding(*cursor, "!*'()");
    return QStringLiteral("?since=") + QString::fromLatin1(encoded);
}

} // namespace syncServiceDetail

using namespace syncServiceDetail;

SyncService::SyncService(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    // What is synced lives in a store the builder chose; one made without is a programming error.
    if (!deps_.store) qFatal("SyncService: built without a store");
    if (!deps_.http) deps_.http = &NetworkHTTP::shared();
    if (!deps_.now) deps_.now = [] { return Clock::now(); };
    if (!deps_.newId) deps_.newId = [] { return Sync::uuid(); };
    deps_.apiURL = withoutTrailingSlashes(deps_.apiURL);
    debounce_.setSingleShot(true);
    debounce_.setInterval(deps_.debounceMs);
    connect(&debounce_, &QTimer::timeout, this, [this] { changed(); });
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] { trigger(); });
}

SyncService::~SyncService() = default;

std::optional<QString> SyncService::address(const std::optional<QString>& env, const std::optional<QString>& setting) {
    const auto blank = [](const std::optional<QString>& v) {
        return !v || QString(*v).remove(QLatin1Char(' ')).remove(QLatin1Char('\t')).isEmpty();
    };
    const std::optional<QString> chosen = !blank(env) ? env : !blank(setting) ? setting : std::nullopt;
    if (!chosen) return std::nullopt;
    const QString text = withoutTrailingSlashes(*chosen);
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || !url.query().isEmpty() || !url.fragment().isEmpty() ||
        !url.userInfo().isEmpty())
        return std::nullopt;
    if (scheme == QLatin1String("https")) return text;
    if (scheme == QLatin1String("http") && loopback(url.host())) return text;
    return std::nullopt;
}

std::optional<QString> SyncService::address() {
    const auto stored = VetraStore::shared().value(settingKey());
    const auto env = Env::value(QStringLiteral("VETRA_API_URL"));
    const auto found = address(env, stored ? stored->string() : std::nullopt);
    const bool asked = (env && !env->trimmed().isEmpty()) || (stored && stored->string() && !stored->string()->trimmed().isEmpty());
    if (!found && asked) VLOG(QStringLiteral("sync: the server address is refused: only https, or plain http to this computer"));
    return found;
}

QString SyncService::hostname() {
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return QStringLiteral("Linux");
    return QString::fromLocal8Bit(buffer);
}

SyncState SyncService::state() const {
    return SyncState::from(deps_.store->value(SyncState::storeKey()), deps_.newId);
}

SyncStatus SyncService::status() const { return SyncStatus::of(state()); }

Subscription SyncService::onStatus(std::function<void(const SyncStatus&)> listener) {
    return listeners_.add(std::move(listener));
}

std::optional<int> SyncService::retryArmedMs() const {
    if (!retry_.isActive()) return std::nullopt;
    return retry_.interval();
}

void SyncService::start() {
    if (started_) return;
    started_ = true;
    migrateLeakedRows();
    QPointer<QObject> self(this);
    storeWatch_ = deps_.store->onWrite([self](const JSONObject& patch) {
        if (writingFromSync) return;
        if (!patch.contains(kTasks) && !patch.contains(kNotes)) return;
        SerialQueue::onMain(self, [self] {
            if (auto* s = qobject_cast<SyncService*>(self.data())) s->debounce_.start();
        });
    });
    trigger();
}

void SyncService::trigger() {
    if (!started_) return;
    // Never run inside the caller: a listener or a store write may be on the stack.
    QTimer::singleShot(0, this, [this] { runCycle(); });
}

void SyncService::panelOpened() {
    if (deps_.now() - lastCycleAt_ < deps_.openRefreshMs) return;
    if (deps_.now() < heldUntil_) return;
    trigger();
}

void SyncService::changed() {
    const double wait = heldUntil_ - deps_.now();
    if (wait <= 0) {
        trigger();
        return;
    }
    // The pass that ends the wait sees every change made meanwhile.
    if (!retry_.isActive()) retry_.start(int(std::min(wait, double(std::numeric_limits<int>::max()))));
}

void SyncService::holdAfter(const SyncStatus& s) {
    if (!s.lastError || deps_.retryMs.isEmpty()) {
        failedInRow_ = 0;
        heldUntil_ = 0;
        return;
    }
    const int step = std::min<int>(failedInRow_, int(deps_.retryMs.size()) - 1);
    heldUntil_ = deps_.now() + deps_.retryMs[step];
    ++failedInRow_;
}

QCoro::Task<SyncStatus> SyncService::syncNow() {
    if (!started_) co_return status();
    trigger();
    const SyncStatus s = co_await nextSignal(this, &SyncService::settled);
    co_return s;
}

QCoro::Task<> SyncService::runCycle() {
    if (running_) {
        again_ = true;
        co_return;
    }
    running_ = true;
    lastCycleAt_ = deps_.now();
    retry_.stop();
    QPointer<SyncService> alive(this);
    const SyncStatus s = co_await cycle();
    if (!alive) co_return;
    const bool repeat = again_;
    running_ = again_ = false;
    ++passes_;
    holdAfter(s);
    listeners_.call(s);
    emit passEnded(s);
    if (repeat) {
        trigger();
    } else {
        emit settled(s);
        armRetry(s);
    }
}

void SyncService::armRetry(const SyncStatus& s) {
    if (s.offline && s.pendingCount >= 1) {
        if (retryStep_ < deps_.retryMs.size()) {
            retry_.start(deps_.retryMs[retryStep_]);
            ++retryStep_;
        }
        return;
    }
    retryStep_ = 0;
}

template <class T> QCoro::Task<std::optional<T>> SyncService::onQueue(std::function<T()> work) {
    SerialQueue* queue = &queue_;
    const std::function<void(std::function<void()>)> post = [queue](std::function<void()> block) {
        queue->async(std::move(block));
    };
    std::function<T()> marked = [work = std::move(work)] {
        OwnWrite own;
        return work();
    };
    auto result = co_await awaitPosted<T>(post, std::move(marked));
    co_return result;
}

QCoro::Task<JSONValue> SyncService::call(QString method, QString path, std::optional<JSONValue> body) {
    HTTPRequest request;
    request.method = method;
    request.url = deps_.apiURL + path;
    request.headers = {{QStringLiteral("content-type"), QStringLiteral("application/json")}};
    if (body)
        if (const auto bytes = body->write()) request.body = *bytes;
    request.timeout = 30;
    request.maxBody = maxAnswer;
    const HTTPResponse response = co_await deps_.http->send(request);
    const QString what = method + QLatin1Char(' ') + path + QStringLiteral(" -> ");
    if (!response.ok()) throw HTTPTransportError(what + QString::number(response.status));
    const std::optional<JSONValue> answer = response.json();
    // An answer that is no JSON at all is a failure, however the status reads: taking it for
    // an empty one would count the pass as done.
    if (!answer && !response.body.trimmed().isEmpty()) throw HTTPTransportError(what + QStringLiteral("unreadable answer"));
    co_return answer.value_or(JSONValue());
}

QCoro::Task<> SyncService::send(QueueItem item) {
    const JSONValue payload(item.payload);
    switch (item.kind) {
    case QueueItem::Kind::task: {
        const JSONValue body = JSONValue::object({{QStringLiteral("tasks"), JSONValue::array({payload})}});
        co_await call(QStringLiteral("POST"), QStringLiteral("/sync/tasks/push"), body);
        break;
    }
    case QueueItem::Kind::note: {
        const JSONValue body = JSONValue::object({{QStringLiteral("notes"), JSONValue::array({payload})}});
        co_await call(QStringLiteral("POST"), QStringLiteral("/sync/notes/push"), body);
        break;
    }
    case QueueItem::Kind::run: {
        const JSONValue body = JSONValue::object({{QStringLiteral("runs"), JSONValue::array({payload})}});
        co_await call(QStringLiteral("POST"), QStringLiteral("/sync/runs/push"), body);
        break;
    }
    case QueueItem::Kind::checkin:
        co_await call(QStringLiteral("POST"), QStringLiteral("/sync/check-in"), payload);
        break;
    }
}

QCoro::Task<SyncStatus> SyncService::cycle() {
    const QString stamp = Sync::iso(deps_.now());
    VetraStore* store = deps_.store;
    const auto newId = deps_.newId;
    const QString host = deps_.host;
    std::function<SyncPass::Planned()> begin = [store, stamp, newId, host] {
        SyncPass::Planned planned;
        store->update([&](const JSONObject& current) {
            const SyncPass::Stamped stamped = SyncPass::stampRows(current, stamp, newId);
            const SyncState state = SyncState::from(lookupMember(current, SyncState::storeKey()), newId);
            planned = SyncPass::plan(stamped.rows, state, stamp, newId, host);
            return stamped.patch;
        });
        return planned;
    };
    const std::optional<SyncPass::Planned> started = co_await onQueue<SyncPass::Planned>(std::move(begin));
    // Nothing comes back only when the queue let the work go, which it does as it goes with
    // the service: nothing of the service is read then.
    if (!started) co_return SyncStatus{};
    const SyncPass::Planned planned = *started;

    std::function<QCoro::Task<void>(const QueueItem&)> push = [this](const QueueItem& item) -> QCoro::Task<void> {
        co_await send(item);
    };
    const Sync::Drained drained = co_await Sync::drain(planned.state.queue, push);
    SyncPass::Answers answers;
    answers.sent = drained.sent;
    answers.remaining = drained.remaining;
    answers.error = drained.error;
    if (!answers.error) {
        try {
            const QString path = QStringLiteral("/sync/tasks/pull") + sinceQuery(planned.state.tasksSince);
            const JSONValue tasks = co_await call(QStringLiteral("GET"), path, std::nullopt);
            if (tasks.kind() != JSONValue::Kind::Object) throw HTTPTransportError(QStringLiteral("GET ") + path + QStringLiteral(" -> unreadable answer"));
            answers.tasks = tasks;
        } catch (const HTTPTransportError& e) {
            answers.error = e.message();
        }
    }
    if (!answers.error) {
        try {
            const QString path = QStringLiteral("/sync/notes/pull") + sinceQuery(planned.state.notesSince);
            const JSONValue notes = co_await call(QStringLiteral("GET"), path, std::nullopt);
            if (notes.kind() != JSONValue::Kind::Object) throw HTTPTransportError(QStringLiteral("GET ") + path + QStringLiteral(" -> unreadable answer"));
            answers.notes = notes;
        } catch (const HTTPTransportError& e) {
            answers.error = e.message();
        }
    }
    if (answers.error) VLOG(QStringLiteral("sync: ") + *answers.error);

    std::function<SyncStatus()> end = [store, stamp, newId, planned, answers] {
        SyncStatus out;
        store->update([&](const JSONObject& current) {
            const SyncPass::Finished f = SyncPass::finish(current, stamp, newId, planned, answers);
            out = f.status;
            return f.patch;
        });
        return out;
    };
    const std::optional<SyncStatus> finished = co_await onQueue<SyncStatus>(std::move(end));
    co_return finished.value_or(SyncStatus{});
}

void SyncService::runFinished(const QString& runId, const QString& title, const QString& agent, bool isError,
                              const std::optional<QString>& text, std::optional<double> costUsd,
                              std::optional<qint64> tokens) {
    const JSONObject payload = Sync::runDoneToApi(title, agent, runId, isError, text, costUsd, tokens);
    const auto newId = deps_.newId;
    {
        OwnWrite own;
        deps_.store->update([&](const JSONObject& current) {
            SyncState s = SyncState::from(lookupMember(current, SyncState::storeKey()), newId);
            Sync::upsert(s.queue, QueueItem::Kind::run, QStringLiteral("local_run_") + runId, payload, newId);
            return JSONObject{{SyncState::storeKey(), s.json()}};
        });
    }
    debounce_.start();
}

qsizetype SyncService::migrateLeakedRows(const std::optional<QString>& stamp) {
    const QString at = stamp.value_or(Sync::iso(deps_.now()));
    qsizetype removed = 0;
    OwnWrite own;
    deps_.store->update([&](const JSONObject& current) {
        return SyncPass::leakedRowsPatch(current, at, &removed).value_or(JSONObject());
    });
    return removed;
}

} // namespace vetra
