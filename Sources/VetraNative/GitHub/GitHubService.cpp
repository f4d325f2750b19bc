#include "VetraNative/GitHub/GitHubService.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Support/NetworkHTTP.h"

#include <QPointer>
#include <QUrl>

namespace vetra {

namespace gitHubServiceDetail {
const QString keyUser = QStringLiteral("github.user");
const QString keyCache = QStringLiteral("github.cache");
const QString keyPeekDay = QStringLiteral("github.streakPeekDay");

} // namespace gitHubServiceDetail

using namespace gitHubServiceDetail;

GitHubService::GitHubService(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (const auto v = (*deps_.store)[keyUser]) user_ = v->string();
    if (deps_.saved) saved_ = GitHubContrib::username(deps_.saved().value_or(QString()));
    calendar_ = deps_.store->decode<GitHubCalendar>(keyCache);
    // The hub may tell of a change on another thread: it is heard on this object's own.
    if (deps_.onSaved)
        savedWatch_ = deps_.onSaved([self = QPointer<QObject>(this), this] {
            SerialQueue::onMain(self, [this] { savedChanged(); });
        });
}

GitHubService::~GitHubService() { *alive_ = false; }

GitHubService::Deps GitHubService::forApp(TileContext& ctx, Connections& hub) {
    Deps d;
    Connections* connections = &hub;
    d.saved = [connections] { return connections->get(SecretKey::githubUser); };
    d.save = [connections](const QString& name) {
        QMap<QString, QString> values;
        values.insert(SecretKey::githubUser, name);
        // Named before it is awaited: g++ 12 and temporaries inside a co_await operand.
        [](Connections* hub, QMap<QString, QString> values) -> QCoro::Task<> {
            const QList<ConnectionView> saved = co_await hub->save(ConnectionId::github, values);
            Q_UNUSED(saved);
        }(connections, values);
    };
    d.onSaved = [connections](std::function<void()> changed) {
        return connections->onChange([changed = std::move(changed)](const QList<ConnectionId>& ids) {
            if (ids.isEmpty() || ids.contains(ConnectionId::github)) changed();
        });
    };
    TileContext* context = &ctx;
    d.store = &VetraStore::shared();
    d.http = &NetworkHTTP::shared();
    d.now = [] { return Clock::now(); };
    d.focusMode = [context] { return context->focusMode(); };
    d.peek = [context](const QString& t, const QString& s, double ms) {
        context->peek(t, s, ms);
    };
    // A stand-in GitHub for screenshots and app tests; loopback only.
    if (const auto fake = Env::standIn(QStringLiteral("VETRA_FAKE_GITHUB"))) {
        d.webHost = *fake;
        d.fallbackHost = *fake;
    }
    return d;
}

template <class T> void GitHubService::set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    emit changed();
}

std::optional<QString> GitHubService::user() const { return saved_ ? saved_ : user_; }

void GitHubService::savedChanged() {
    const auto before = user();
    saved_ = deps_.saved ? GitHubContrib::username(deps_.saved().value_or(QString())) : std::nullopt;
    if (user() == before) return;
    emit changed();
    refreshSoon(true);
}

std::optional<GitHubCalendar> GitHubService::mine() const {
    const auto name = user();
    if (calendar_ && name && calendar_->user == *name) return calendar_;
    return std::nullopt;
}

bool GitHubService::fallbackAllowed() const {
    const auto v = (*deps_.store)[fallbackKey];
    return v && v->boolValue() && *v->boolValue();
}

void GitHubService::setFallbackAllowed(bool on) {
    if (fallbackAllowed() == on) return;
    deps_.store->write(JSONObject{{fallbackKey, on}});
    emit changed();
}

void GitHubService::start() { refreshSoon(true); }

void GitHubService::refreshSoon(bool force) {
    [](GitHubService* self, bool force) -> QCoro::Task<> { co_await self->refresh(force); }(this, force);
}

QCoro::Task<> GitHubService::refresh(bool force) {
    if (!user() || loading_) co_return;
    if (!force) {
        const auto own = mine();
        if (own && deps_.now() - own->fetched < GitHubContrib::maxAge) co_return;
    }
    set(loading_, true);
    const QString name = *user();
    const auto alive = alive_;
    std::optional<QList<ContribDay>> days;
    std::optional<QString> failure;
    try {
        days = co_await GitHubContrib::fetch(name, *deps_.http, fallbackAllowed(), deps_.webHost, deps_.fallbackHost);
    } catch (const GitHubError& e) {
        failure = e.kind() == GitHubError::Kind::noSuchUser ? QStringLiteral("No GitHub user called ") + name + QStringLiteral(".")
                                                            : offline;
    } catch (const std::exception&) {
        failure = offline;
    }
    if (!*alive) co_return;
    if (failure) {
        set(problem_, failure);
        set(loading_, false);
        co_return;
    }
    if (user() != name) {
        set(loading_, false);
        co_return;
    }
    const auto own = mine();
    const std::optional<QList<ContribDay>> before = own ? std::optional(own->days) : std::nullopt;
    const GitHubCalendar fresh{name, *days, deps_.now()};
    set(calendar_, std::optional(fresh));
    set(problem_, std::optional<QString>());
    deps_.store->encode(keyCache, fresh);
    streakPeek(before, *days);
    set(loading_, false);
}

void GitHubService::streakPeek(const std::optional<QList<ContribDay>>& before, const QList<ContribDay>& after) {
    if (after.isEmpty()) return;
    const QString today = after.last().date;
    if (const auto v = (*deps_.store)[keyPeekDay]; v && v->string() == today) return;
    if (deps_.focusMode && deps_.focusMode()) return;
    const auto text = GitHubContrib::streakKept(before, after, today);
    if (!text) return;
    deps_.store->write(JSONObject{{keyPeekDay, today}});
    if (deps_.peek) deps_.peek(*text, QStringLiteral("GitHub"), 3600);
}

bool GitHubService::setUser(const QString& raw) {
    const auto name = GitHubContrib::username(raw);
    if (!name) {
        set(problem_, std::optional<QString>(notAName));
        return false;
    }
    set(problem_, std::optional<QString>());
    if (user_ != name) {
        set(user_, name);
        deps_.store->write(JSONObject{{keyUser, *name}});
    }
    // A handle saved in Setup would stand over the one typed: Setup's row takes the new one.
    // With none saved there, the card's own stands alone and no keyring is asked to keep it.
    if (saved_ && saved_ != name && deps_.save) {
        saved_ = name;
        emit changed();
        deps_.save(*name);
    }
    refreshSoon(true);
    return true;
}

} // namespace vetra
