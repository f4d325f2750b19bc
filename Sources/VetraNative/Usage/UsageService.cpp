#include "VetraNative/Usage/UsageService.h"

#include "VetraCore/Approve/PlainJSON.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/AtomicFile.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraCore/Usage/UsageEngine.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/Support/NetworkHTTP.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cmath>
#include <sys/stat.h>

namespace vetra {

namespace {

const QString planKey = QStringLiteral("claudeUsagePlan");
const QString exactKey = QStringLiteral("claudeUsageExact");
const QString lineWasKey = QStringLiteral("claudeStatusLineWas");
const QString unreadableSettings =
    QStringLiteral("Claude Code’s settings.json could not be read as settings, so Pindle left it as it is.");
const QString unwritableSettings = QStringLiteral("Pindle could not save Claude Code’s settings.json.");

std::optional<ClaudeUsage::Plan> planOf(const QString& choice) { return ClaudeUsage::parsePlan(choice); }

std::string utf8(const QString& s) { return s.toStdString(); }

// Claude Code's settings file as read: absent, an object, or something that must not be
// replaced (unreadable, or not a JSON object).
struct Settings {
    enum class State { missing, object, unreadable };
    State state = State::missing;
    PlainJSON value = PlainJSON::object();
};

// The file that is really written: a settings file kept as a link stays a link.
QString realTarget(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty()) return resolved;
    }
    return path;
}

Settings readSettings(const QString& path) {
    Settings out;
    QFile f(realTarget(path));
    if (!f.exists()) return out;
    out.state = Settings::State::unreadable;
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QByteArray bytes = f.readAll();
    if (bytes.trimmed().isEmpty()) {
        out.state = Settings::State::object;
        return out;
    }
    auto parsed = PlainJSON::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!parsed || !parsed->isObject()) return out;
    out.state = Settings::State::object;
    out.value = std::move(*parsed);
    return out;
}

// Pretty, sorted keys, slashes as they are, no final line feed; every number keeps the text
// it was read with. Replaces the file atomically and keeps its permission bits.
bool writeSettings(const QString& path, const PlainJSON& settings) {
    const std::string text = settings.write({.pretty = true, .sortKeys = true, .escapeSlashes = false});
    const QString target = realTarget(path);
    QDir().mkpath(QFileInfo(target).absolutePath());
    struct stat st {};
    const bool existed = ::stat(QFile::encodeName(target).constData(), &st) == 0;
    if (!writeFileAtomically(target, QByteArray(text.data(), qsizetype(text.size())))) return false;
    if (existed) ::chmod(QFile::encodeName(target).constData(), st.st_mode & 07777);
    return true;
}

std::optional<QString> commandOf(const PlainJSON* line) {
    if (!line || !line->isObject()) return std::nullopt;
    const PlainJSON* command = line->find("command");
    if (!command || !command->isString()) return std::nullopt;
    return QString::fromStdString(command->text());
}

} // namespace

UsageService::Paths UsageService::Paths::current() { return {Env::claudeHome(), VetraStore::defaultDir()}; }

UsageService::UsageService(VetraStore& store, TileContext& ctx, Paths paths, QString usageBase, QObject* parent)
    : QObject(parent), clock([] { return Clock::now(); }), store_(store), ctx_(ctx), paths_(std::move(paths)),
      usageBase_(std::move(usageBase)) {
    const auto plan = store_.value(planKey);
    planChoice_ = plan && plan->string() ? *plan->string() : QStringLiteral("auto");
    const auto exact = store_.value(exactKey);
    exactOn_ = exact && exact->boolValue() ? *exact->boolValue() : false;
}

UsageService::~UsageService() = default;

// ---- meters ----

void UsageService::start(SessionStore& sessions) {
    if (engine_) return;
    const QString home = QDir::cleanPath(paths_.claudeHome);
    const QString root = home + QStringLiteral("/projects");
    const QString claudeJSON = QFileInfo(home).absolutePath() + QStringLiteral("/.claude.json");
    QPointer<UsageService> self(this);
    engine_ = std::make_shared<UsageEngine>(root, claudeJSON, statusPath(), UsageEngine::Clock{},
                                            [self](const ClaudeUsage::Report& report) {
                                                SerialQueue::onMain([self, report] {
                                                    if (self) self->apply(report);
                                                });
                                            });
    std::weak_ptr<UsageEngine> weak = engine_;
    sessions.onClaudeFiles = [weak](const QStringList& paths) {
        if (auto engine = weak.lock()) engine->touched(paths);
    };
    engine_->start(planOf(planChoice_));
    engine_->watch(ctx_.panelOpen());
    TileContext* ctx = &ctx_;
    ctx_.onShowing.add([weak, ctx] {
        if (auto engine = weak.lock()) engine->watch(ctx->panelOpen());
    }).detach();
}

UsageService::UsageSignal UsageService::usageSignal() {
    if (!engine_) return {};
    return {qint64(engine_->stats().files), latest_ ? latest_->week.tokens : 0};
}

void UsageService::setReport(const std::optional<ClaudeUsage::Report>& report) {
    if (report_ == report) return;
    report_ = report;
    emit reportChanged();
}

void UsageService::apply(const ClaudeUsage::Report& report) {
    const std::optional<ClaudeUsage::Report> before = latest_;
    latest_ = report;
    if (ctx_.panelOpen()) setReport(report);
    peeks(before, report);
    if (exactOn_) fetchExact(false);
}

void UsageService::panelOpened() {
    if (latest_ != report_) setReport(latest_);
    fetchExact(false);
}

void UsageService::setPlan(const QString& choice) {
    planChoice_ = choice;
    store_.write({{planKey, choice}});
    emit planChoiceChanged();
    if (engine_) engine_->setPlan(planOf(choice));
}

void UsageService::peeks(const std::optional<ClaudeUsage::Report>& before, const ClaudeUsage::Report& now) {
    const double nowMs = clock();
    const auto peek = [this](const QString& title, const QString& detail) {
        ctx_.peek(title, detail, 4'000);
    };
    if (now.fiveHour && now.fiveHour->percent >= 80 &&
        (!warnedWindow_ || *warnedWindow_ != now.fiveHour->startedAt)) {
        warnedWindow_ = now.fiveHour->startedAt;
        if (seenFirst_) {
            const QString detail = now.fiveHour->resetsAt
                                       ? QStringLiteral("Resets in ") + ClaudeUsage::untilWords(*now.fiveHour->resetsAt, nowMs)
                                       : QString();
            peek(QStringLiteral("Claude at %1% of this window").arg(qint64(std::trunc(now.fiveHour->percent))), detail);
        }
        seenFirst_ = true;
        return;
    }
    if (warnedWindow_ && before && before->fiveHour && before->fiveHour->startedAt == *warnedWindow_ &&
        (!now.fiveHour || now.fiveHour->startedAt != *warnedWindow_) && before->fiveHour->resetsAt &&
        nowMs + 60'000 >= *before->fiveHour->resetsAt) {
        warnedWindow_.reset();
        peek(QStringLiteral("Claude is fresh again"), QStringLiteral("A new 5-hour window starts with your next prompt"));
    }
    seenFirst_ = true;
}

// ---- status line ----

QString UsageService::settingsPath() const { return paths_.claudeHome + QStringLiteral("/settings.json"); }

QString UsageService::statusPath() const {
    return QDir::cleanPath(paths_.dataDir) + QStringLiteral("/claude-status.json");
}

QString UsageService::shellQuote(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The previous command runs in a shell of its own: whatever it holds (";", "&&", "|",
// redirections), it cannot change what happens to the status file.
QString UsageService::lineCommand(const QString& statusPath, const std::optional<QString>& previous) {
    if (!previous) return QStringLiteral("cat > ") + shellQuote(statusPath);
    return QStringLiteral("tee ") + shellQuote(statusPath) + QStringLiteral(" | sh -c ") + shellQuote(*previous);
}

namespace {
bool isOurs(const std::optional<QString>& command, const QString& statusPath) {
    return command && (command->contains(statusPath) || command->contains(UsageService::shellQuote(statusPath)));
}
} // namespace

bool UsageService::lineOn() const {
    const Settings settings = readSettings(settingsPath());
    if (settings.state != Settings::State::object) return false;
    return isOurs(commandOf(settings.value.find("statusLine")), statusPath());
}

bool UsageService::connectLine() {
    lineProblem_.reset();
    Settings settings = readSettings(settingsPath());
    if (settings.state == Settings::State::unreadable) {
        // Writing ours over it would lose the user's other settings.
        lineProblem_ = unreadableSettings;
        emit lineChangedSignal();
        return false;
    }
    const PlainJSON* oldPtr = settings.value.find("statusLine");
    const std::optional<PlainJSON> old = oldPtr ? std::optional<PlainJSON>(*oldPtr) : std::nullopt;
    const auto previous = commandOf(oldPtr);
    if (isOurs(previous, statusPath())) return true;

    PlainJSON line = PlainJSON::object();
    line.set("type", PlainJSON::string("command"));
    line.set("command", PlainJSON::string(utf8(lineCommand(statusPath(), previous))));
    if (old && old->isObject())
        if (const PlainJSON* padding = old->find("padding")) line.set("padding", *padding);
    settings.value.set("statusLine", line);
    makePrivateFolder(QFileInfo(statusPath()).absolutePath());
    if (!writeSettings(settingsPath(), settings.value)) {
        lineProblem_ = unwritableSettings;
        emit lineChangedSignal();
        return false;
    }
    QString was;
    if (old) {
        PlainJSON holder = PlainJSON::object();
        holder.set("v", *old);
        was = QString::fromStdString(holder.write({}));
    }
    store_.write({{lineWasKey, was}});
    ++lineChanged_;
    emit lineChangedSignal();
    return true;
}

void UsageService::disconnectLine() {
    lineProblem_.reset();
    Settings settings = readSettings(settingsPath());
    // Only our own command is taken out: a file we cannot read, or a status line the user
    // has changed since, stays as it is.
    if (settings.state == Settings::State::unreadable) {
        lineProblem_ = unreadableSettings;
    } else if (settings.state == Settings::State::object &&
               isOurs(commandOf(settings.value.find("statusLine")), statusPath())) {
        const auto stored = store_.value(lineWasKey);
        const QString was = stored && stored->string() ? *stored->string() : QString();
        const QByteArray bytes = was.toUtf8();
        const auto holder = PlainJSON::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
        const PlainJSON* value = holder && holder->isObject() ? holder->find("v") : nullptr;
        if (value)
            settings.value.set("statusLine", *value);
        else
            settings.value.remove("statusLine");
        if (!writeSettings(settingsPath(), settings.value)) lineProblem_ = unwritableSettings;
    }
    ++lineChanged_;
    emit lineChangedSignal();
}

// ---- exact limits ----

std::optional<QString> UsageService::readClaudeToken() const {
    QFile f(paths_.claudeHome + QStringLiteral("/.credentials.json"));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const auto root = JSONValue::parse(f.readAll());
    if (!root) return std::nullopt;
    const auto oauth = root->member(QStringLiteral("claudeAiOauth"));
    if (!oauth) return std::nullopt;
    const auto token = oauth->member(QStringLiteral("accessToken"));
    if (!token || !token->string()) return std::nullopt;
    return token->string();
}

void UsageService::connectExact() {
    exactOn_ = true;
    exactProblem_.reset();
    store_.write({{exactKey, true}});
    exactAt_.reset();
    ++exactGeneration_;
    failures_ = 0;
    nextTry_.reset();
    emit exactChanged();
    fetchExact(true);
}

void UsageService::disconnectExact() {
    exactOn_ = false;
    token_.reset();
    exactAt_.reset();
    exactProblem_.reset();
    ++exactGeneration_; // a fetch still running is ignored when it ends
    failures_ = 0;
    nextTry_.reset();
    store_.write({{exactKey, false}});
    if (engine_) engine_->setExact(std::nullopt);
    emit exactChanged();
}

void UsageService::fetchExact(bool force) {
    if (!exactOn_ || fetching_) return;
    if (!force && nextTry_ && clock() < *nextTry_) return;
    fetching_ = true;
    runFetch(exactGeneration_);
}

// Failures wait before the next unforced try: five minutes, doubling with each failure in a
// row up to half an hour, so a bad token or an outage never turns into a stream of requests.
void UsageService::failedFetch() {
    ++failures_;
    const double pause = std::min(exactPauseMs * std::pow(2.0, std::min(failures_ - 1, 16)), exactPauseCapMs);
    nextTry_ = clock() + pause;
}

QCoro::Task<void> UsageService::runFetch(quint64 generation) {
    QPointer<UsageService> self(this);
    if (!http_) http_ = std::make_unique<NetworkHTTP>();
    bool retried = false;
    if (!token_) token_ = readClaudeToken();
    while (true) {
        if (!token_) {
            exactProblem_ = noSignIn;
            failedFetch();
            break;
        }
        const Fetch result = co_await fetchUsage(*http_, *token_, usageBase_, clock);
        if (!self) co_return;
        if (generation != exactGeneration_) {
            // Disconnected (or reconnected) while the request ran: its outcome no longer
            // belongs on the page or in the engine.
            fetching_ = false;
            if (exactOn_) fetchExact(true);
            co_return;
        }
        if (result.kind == Fetch::Kind::ok) {
            exactAt_ = result.figures->fetchedAt;
            exactProblem_.reset();
            failures_ = 0;
            nextTry_ = result.figures->fetchedAt + exactPauseMs;
            if (engine_) engine_->setExact(result.figures);
            break;
        }
        if (result.kind == Fetch::Kind::failed) {
            exactAt_ = clock();
            exactProblem_ = result.sentence;
            failedFetch();
            break;
        }
        if (!retried) {
            // Claude Code may have renewed its sign-in since the token was read.
            retried = true;
            token_ = readClaudeToken();
            continue;
        }
        exactProblem_ = expired;
        failedFetch();
        break;
    }
    fetching_ = false;
    emit exactChanged();
}

QCoro::Task<UsageService::Fetch> UsageService::fetchUsage(HTTPClient& http, QString token, QString base,
                                                          std::function<double()> clock) {
    HTTPRequest request;
    request.method = QStringLiteral("GET");
    request.url = base + QStringLiteral("/api/oauth/usage");
    request.headers = {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token},
                       {QStringLiteral("anthropic-beta"), QStringLiteral("oauth-2025-04-20")},
                       {QStringLiteral("Accept"), QStringLiteral("application/json")}};
    request.timeout = 15;
    HTTPResponse response;
    bool reached = true;
    try {
        response = co_await http.send(request);
    } catch (...) {
        reached = false;
    }
    if (!reached || response.status == 0) co_return Fetch{Fetch::Kind::failed, std::nullopt, offline};
    if (response.status == 401 || response.status == 403) co_return Fetch{Fetch::Kind::unauthorized, std::nullopt, {}};
    if (response.status == 200) {
        const auto body = response.json();
        if (body) {
            auto figures = ClaudeUsage::Official::parse(*body, clock());
            if (figures) co_return Fetch{Fetch::Kind::ok, std::move(figures), {}};
        }
    }
    co_return Fetch{Fetch::Kind::failed, std::nullopt,
                    QStringLiteral("Anthropic answered %1; showing the estimate.").arg(response.status)};
}

} // namespace vetra
