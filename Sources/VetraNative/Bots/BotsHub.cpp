#include "VetraNative/Bots/BotsHub.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Bots/BotsRules.h"
#include "VetraCore/Bots/DuzaZedCheck.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Bots/BotsFolderWatch.h"
#include "VetraNative/Bots/DuzaZedApp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <limits>

namespace vetra {

namespace {

// Blanks and tabs only: the setting's own test of emptiness.
QString hubTrimBlanks(const QString& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && (s.at(a) == u' ' || s.at(a) == u'\t'))
        ++a;
    while (b > a && (s.at(b - 1) == u' ' || s.at(b - 1) == u'\t'))
        --b;
    return s.mid(a, b - a);
}

// A free coroutine: its arguments live in its own frame, whatever happens to the caller's.
QCoro::Task<std::optional<BotsSnapshot>> hubSnapshot(BotsService* service, QPointer<BotsHub> self) {
    auto pending = service->snapshot();
    std::optional<BotsSnapshot> s = co_await std::move(pending);
    if (!self) co_return std::nullopt; // the hub, and its service, are gone
    self->noteExpiry(service->nextExpiry());
    co_return s;
}

} // namespace

BotsHub::BotsHub(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), expiry_(std::numeric_limits<double>::infinity()) {
    if (!deps_.now) deps_.now = [] { return double(QDateTime::currentMSecsSinceEpoch()); };
    if (!deps_.watch) deps_.watch = &BotsFolderWatch::watch;
    if (!deps_.isDuzaZed) deps_.isDuzaZed = [](qint32 pid) { return DuzaZedApp::isRunning(pid); };
    Q_ASSERT(deps_.ctx);
    if (!deps_.appFolder) deps_.appFolder = &DuzaZedApp::defaultFolder;
    // The scanner is bound to one folder for its life: a new setting is read at the next start.
    folder_ = deps_.appFolder();
    service_ = std::make_unique<BotsService>(
        GrokScanner(GrokScanner::storeFolder(folder_)),
        BotsService::Env::live(deps_.home, deps_.dataHome, folder_, deps_.setting, deps_.open, deps_.now));
}

BotsHub::~BotsHub() {
    if (live_) live_->want(this, false);
}

std::unique_ptr<BotsHub> BotsHub::forApp(TileContext& ctx, Connections& hub) {
    Deps d;
    d.ctx = &ctx;
    d.home = QDir::homePath();
    d.dataHome = DuzaZedApp::dataHome();
    d.appFolder = [h = &hub] { return DuzaZedApp::folder(*h); };
    d.setting = [h = &hub] { return DuzaZedApp::bridgeSetting(*h); };
    d.open = &DuzaZedApp::open;
    return std::make_unique<BotsHub>(std::move(d));
}

QList<BotRow> BotsHub::rows() const { return snapshot_ ? Bots::orderBots(snapshot_->bots) : QList<BotRow>{}; }

void BotsHub::send(const BotsSnapshot& snapshot) {
    if (snapshot_ == snapshot) return;
    snapshot_ = snapshot;
    emit changed();
}

void BotsHub::watch(bool on) {
    if (!live_) {
        BotsLive::Deps d;
        BotsService* service = service_.get();
        QPointer<BotsHub> self(this);
        d.folders = [service] { return service->folders(); };
        d.snapshot = [service, self] { return hubSnapshot(service, self); };
        d.expiry = [self] { return self ? self->expiry_ : std::numeric_limits<double>::infinity(); };
        d.watch = deps_.watch;
        d.now = deps_.now;
        live_ = new BotsLive(std::move(d), this);
    }
    live_->want(this, on);
}

void BotsHub::open(const BotRow& row) {
    [](QPointer<BotsHub> self, QString botId, bool unread) -> QCoro::Task<> {
        if (!self) co_return;
        auto pending = self->service_->open(botId);
        const BotsService::OpenResult r = co_await std::move(pending);
        if (!self) co_return;
        if (!r.ok) {
            // Nothing was opened, so nothing was read: the count stays for another try.
            self->deps_.ctx->toast(r.error.value_or(QStringLiteral("Grok Bot did not open")), 2.6);
            co_return;
        }
        // The chat the companion opened is read there: its count goes.
        if (unread) {
            auto marking = self->service_->markRead(botId);
            const std::optional<BotsSnapshot> after = co_await std::move(marking);
            if (self && after) self->send(*after);
        }
    }(QPointer<BotsHub>(this), row.id, row.unread > 0);
}

QCoro::Task<void> BotsHub::refresh() {
    QPointer<BotsHub> self(this);
    const std::optional<BotsSnapshot> s = co_await hubSnapshot(service_.get(), self);
    if (self && s) self->send(*s);
}

std::optional<BotsHub::Draft> BotsHub::draftFor(const QString& botId) const {
    for (const Draft& d : drafts_)
        if (d.botId == botId) return d;
    return std::nullopt;
}

void BotsHub::keepDraft(const Draft& draft) {
    for (qsizetype i = 0; i < drafts_.size(); ++i)
        if (drafts_[i].botId == draft.botId) drafts_.removeAt(i--);
    drafts_.append(draft);
    emit changed();
}

void BotsHub::dropDraft(const QString& botId) {
    if (drafts_.removeIf([&](const Draft& d) { return d.botId == botId; }) > 0) emit changed();
}

QCoro::Task<BotsService::SendResult> BotsHub::sendDraft(QString botId) {
    const std::optional<Draft> draft = draftFor(botId);
    if (!draft) co_return BotsService::SendResult{snapshot_.value_or(BotsSnapshot{}), false,
                                                   QStringLiteral("No draft is waiting for that bot."), std::nullopt};
    QPointer<BotsHub> self(this);
    auto pending = service_->sendMessage(botId, draft->text);
    const BotsService::SendResult r = co_await std::move(pending);
    if (!self) co_return r;
    // Only the draft that was sent goes: one written again meanwhile stays.
    if (r.ok && self->draftFor(botId) == draft) self->dropDraft(botId);
    self->send(r.snapshot);
    if (!r.ok) {
        const QString why = r.error.value_or(QString());
        self->deps_.ctx->toast(why == QLatin1String("unknown bot") || why == QLatin1String("empty") || why.isEmpty()
                                   ? QStringLiteral("The message to ") + draft->botName + QStringLiteral(" was not sent.")
                                   : why,
                               2.6);
    }
    co_return r;
}

QCoro::Task<TestResult> BotsHub::check() {
    // The setting as saved now, which may not be the folder this run reads.
    if (auto unusable = DuzaZedCheck::folderResult(deps_.appFolder(), folder_, deps_.home)) co_return *unusable;
    QPointer<BotsHub> self(this);
    auto pending = service_->snapshot();
    const BotsSnapshot snap = (co_await std::move(pending)).value_or(BotsSnapshot{});
    if (!self) co_return TestResult::fail(QStringLiteral("Grok Bot could not be checked."));
    DuzaZedCheck::Facts facts;
    // A few bytes of a regular file only: this read runs on the main thread.
    const QString statusPath = DuzaZedCheck::statusPath(folder_);
    QFile status(statusPath);
    if (QFileInfo(statusPath).isFile() && status.open(QIODevice::ReadOnly))
        facts.status = DuzaZedCheck::parseStatus(status.read(64 * 1024));
    facts.installed = snap.grokInstalled == true;
    facts.running = facts.status && deps_.isDuzaZed(facts.status->pid);
    facts.bridgePath = snap.bridgePath;
    facts.bots = snap.bots.size();
    auto reading = service_->readBridge();
    facts.bridge = co_await std::move(reading);
    if (!self) co_return TestResult::fail(QStringLiteral("Grok Bot could not be checked."));
    co_return DuzaZedCheck::result(facts, deps_.home);
}

QCoro::Task<Setup::GrokFact> BotsHub::fact() {
    QPointer<BotsHub> self(this);
    auto pending = service_->snapshot();
    const BotsSnapshot snap = (co_await std::move(pending)).value_or(BotsSnapshot{});
    Setup::GrokFact f;
    f.path = snap.bridgePath;
    f.isDefault =
        !self || !self->deps_.setting || hubTrimBlanks(self->deps_.setting().value_or(QString())).isEmpty();
    f.appInstalled = snap.grokInstalled == true;
    for (const BotRow& r : snap.bots)
        f.bots.append(r.name);
    co_return f;
}

} // namespace vetra
