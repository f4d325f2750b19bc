#include "VetraNative/Usage/CodexUsageService.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraNative/Connections/AgentCLI.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/ChildProcess.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraCore/Usage/ClaudeUsage.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <sys/stat.h>

namespace vetra {

namespace {
const QString liveKey = QStringLiteral("codexUsageLive");
} // namespace

CodexUsageService::CodexUsageService(VetraStore& store, TileContext& ctx, QObject* parent)
    : QObject(parent), clock([] { return Clock::now(); }), codexHome([] { return Env::codexHome(); }),
      overridePath([]() -> std::optional<QString> { return std::nullopt; }),
      readLiveFn([](const std::optional<QString>& override) { return readLive(override); }), store_(store), ctx_(ctx),
      scanQueue_(std::make_unique<SerialQueue>(QStringLiteral("pindle.codex.scan"))),
      liveQueue_(std::make_unique<SerialQueue>(QStringLiteral("pindle.codex.live"))) {
    const auto stored = store_.value(liveKey);
    liveOn_ = stored && stored->boolValue() ? *stored->boolValue() : false;
}

CodexUsageService::~CodexUsageService() = default;

void CodexUsageService::start() {
    if (timer_) return;
    poll(false);
    timer_ = new QTimer(this);
    timer_->setInterval(60'000);
    timer_->setTimerType(Qt::CoarseTimer);
    connect(timer_, &QTimer::timeout, this, [this] { poll(false); });
    timer_->start();
}

void CodexUsageService::panelOpened() { poll(true); }

void CodexUsageService::poll(bool panel) {
    if (scanning_) return;
    scanning_ = true;
    const QString home = codexHome();
    const auto seen = seen_;
    const double now = clock();
    QPointer<CodexUsageService> self(this);
    scanQueue_->async([self, home, seen, now, panel] {
        const bool installed = QFileInfo(home).isDir();
        const QList<CodexUsage::Rollout> list =
            installed ? CodexUsage::rollouts(home + QStringLiteral("/sessions"), now, days) : QList<CodexUsage::Rollout>();
        const std::optional<CodexUsage::Rollout> newestRollout =
            list.isEmpty() ? std::nullopt : std::optional(list.first());
        const bool unchanged = (list.isEmpty() && !seen) || (newestRollout && seen && *newestRollout == *seen);
        std::optional<CodexUsage::Snapshot> reading;
        if (!unchanged) reading = CodexUsage::newest(list, tailBytes, fileLimit);
        const double stamp = activityStamp(home);
        SerialQueue::onMain([self, installed, newestRollout, unchanged, reading, stamp, panel] {
            if (!self) return;
            self->scanning_ = false;
            self->installed_ = installed;
            self->seen_ = newestRollout;
            if (!unchanged) self->session_ = reading;
            self->publish();
            if (self->liveOn_ && (stamp != self->activity_ || panel) && self->liveDue()) {
                self->activity_ = stamp;
                self->fetchLive();
            }
            emit self->changed();
        });
    });
}

double CodexUsageService::activityStamp(const QString& home) {
    double best = 0;
    const QStringList names = QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1String("logs_"))) continue;
        struct stat st {};
        if (::stat(QFile::encodeName(home + u'/' + name).constData(), &st) != 0) continue;
        best = std::max(best, double(st.st_mtim.tv_sec) * 1000 + double(st.st_mtim.tv_nsec) / 1e6);
    }
    return best;
}

bool CodexUsageService::liveDue() const { return !liveAt_ || clock() - *liveAt_ >= liveGapMs; }

void CodexUsageService::fetchLive() {
    if (!liveOn_ || fetching_) return;
    fetching_ = true;
    const auto override = overridePath ? overridePath() : std::nullopt;
    QPointer<CodexUsageService> self(this);
    auto read = readLiveFn;
    liveQueue_->async([self, override, read] {
        const LiveRead result = read(override);
        SerialQueue::onMain([self, result] {
            if (!self) return;
            self->fetching_ = false;
            self->liveAt_ = self->clock();
            if (result.snapshot) {
                self->live_ = result.snapshot;
                self->liveProblem_.reset();
            } else {
                self->liveProblem_ = result.problem;
            }
            self->publish();
            emit self->changed();
        });
    });
}

void CodexUsageService::publish() {
    const auto best = CodexUsage::newest({session_, live_});
    if (best != snapshot_) snapshot_ = best;
    peeks(clock());
}

void CodexUsageService::peeks(double now) {
    const auto peek = [this](const QString& title, const QString& detail) {
        ctx_.peek(title, detail, 4'000);
    };
    if (snapshot_ && snapshot_->fiveHour && snapshot_->fiveHour->resetsAt) {
        const double resetsAt = *snapshot_->fiveHour->resetsAt;
        const double percent = snapshot_->fiveHour->percent;
        if (now < resetsAt && percent >= 80 && (!warnedReset_ || *warnedReset_ != resetsAt)) {
            warnedReset_ = resetsAt;
            if (seenFirst_)
                peek(QStringLiteral("Codex at %1% of this window").arg(qint64(std::trunc(percent))),
                     QStringLiteral("Resets in ") + ClaudeUsage::untilWords(resetsAt, now));
            seenFirst_ = true;
            return;
        }
    }
    if (warnedReset_ && now >= *warnedReset_) {
        warnedReset_.reset();
        peek(QStringLiteral("Codex is fresh again"), QStringLiteral("A new 5-hour window starts with your next prompt"));
    }
    seenFirst_ = true;
}

void CodexUsageService::connectLive() {
    liveOn_ = true;
    liveProblem_.reset();
    store_.write({{liveKey, true}});
    fetchLive();
    emit changed();
}

void CodexUsageService::disconnectLive() {
    liveOn_ = false;
    live_.reset();
    liveAt_.reset();
    liveProblem_.reset();
    store_.write({{liveKey, false}});
    publish();
    emit changed();
}

// ---- the app-server exchange ----

std::optional<QString> CodexUsageService::binary(const std::optional<QString>& override) {
    // The same search as the Codex setup row: the login shell's PATH, the install folders of
    // npm, the node version managers and the rest, then the app's own PATH.
    return AgentCLI::resolve(QStringLiteral("codex"), override);
}

QMap<QString, QString> CodexUsageService::environment(const QString& executable) {
    return AgentCLI::environment(executable);
}

std::optional<CodexUsageService::LiveRead> CodexUsageService::decide(const QByteArray& output, double now) {
    qsizetype start = 0;
    while (true) {
        const qsizetype nl = output.indexOf('\n', start);
        if (nl < 0) return std::nullopt; // bytes after the last line feed are never read
        const auto value = JSONValue::parse(output.mid(start, nl - start));
        start = nl + 1;
        if (!value || value->kind() != JSONValue::Kind::Object) continue;
        const auto id = value->member(QStringLiteral("id"));
        const auto number = id ? id->number() : std::nullopt;
        if (!number || !std::isfinite(*number) || std::trunc(*number) != 2) continue;
        const auto result = value->member(QStringLiteral("result"));
        if (result && result->kind() == JSONValue::Kind::Object)
            if (auto snapshot = CodexUsage::parseLive(*result, now)) return LiveRead{snapshot, {}};
        return LiveRead{std::nullopt, noLimits};
    }
}

CodexUsageService::LiveRead CodexUsageService::readLive(const std::optional<QString>& override, double timeoutSeconds) {
    const auto exe = binary(override);
    if (!exe) return {std::nullopt, notFound};
    const QByteArray request =
        R"({"id":1,"method":"initialize","params":{"clientInfo":{"name":"pindle","version":"1"}}})"
        "\n"
        R"({"method":"initialized"})"
        "\n"
        R"({"id":2,"method":"account/rateLimits/read"})"
        "\n";
    std::optional<LiveRead> answer;
    const auto talk = ChildProcess::talk(*exe, {QStringLiteral("app-server")}, environment(*exe), request,
                                         timeoutSeconds, [&](const QByteArray& output) {
                                             answer = decide(output, Clock::now());
                                             return answer.has_value();
                                         });
    if (!talk.started) return {std::nullopt, notStarted};
    if (!answer) answer = decide(talk.out, Clock::now());
    if (!answer) return {std::nullopt, noAnswer};
    return *answer;
}

} // namespace vetra
