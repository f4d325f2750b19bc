#include "VetraCore/Mail/GoogleAuth.h"

#include "VetraCore/Connections/KeyringWork.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/NextSignal.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace vetra {

namespace {
const QString apiHost = QStringLiteral("www.googleapis.com");

QStringList scopesNamed(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* name : names)
        out.append(QStringLiteral("https://") + apiHost + QStringLiteral("/auth/") + QLatin1String(name));
    return out;
}
} // namespace

const QStringList& gmailScopes() {
    static const QStringList s = scopesNamed({"gmail.readonly", "gmail.modify", "gmail.compose"});
    return s;
}
const QStringList& calendarScopes() {
    static const QStringList s = scopesNamed({"calendar.readonly"});
    return s;
}
const QStringList& googleScopes() {
    static const QStringList s = gmailScopes() + calendarScopes();
    return s;
}

JSONValue JSONCodec<StoredTokens>::encode(const StoredTokens& t) {
    return JSONObjectBuilder()
        .set("access_token", t.access_token)
        .setIfPresent("refresh_token", t.refresh_token)
        .set("expires_at", t.expires_at)
        .set("scope", t.scope)
        .set("token_type", t.token_type)
        .setIfPresent("account", t.account)
        .build();
}

std::optional<StoredTokens> JSONCodec<StoredTokens>::decode(const JSONValue& v) {
    JSONFields f(v);
    StoredTokens t;
    f.required("access_token", t.access_token);
    f.optional("refresh_token", t.refresh_token);
    f.required("expires_at", t.expires_at);
    f.required("scope", t.scope);
    f.required("token_type", t.token_type);
    f.optional("account", t.account);
    return f.finish(t);
}

namespace {
std::optional<StoredTokens> decoded(const std::optional<QByteArray>& blob) {
    if (!blob) return std::nullopt;
    const auto json = JSONValue::parse(*blob);
    if (!json) return std::nullopt;
    return fromJSON<StoredTokens>(*json);
}
} // namespace

std::optional<StoredTokens> TokenStore::read() const { return decoded(slot_->read()); }

std::optional<StoredTokens> TokenStore::known() const {
    const SecretSlot::Outcome outcome = slot_->peek();
    const auto* blob = std::get_if<std::optional<QByteArray>>(&outcome);
    return blob ? decoded(*blob) : std::nullopt;
}

bool TokenStore::exists() const { return known().has_value(); }

void TokenStore::write(const StoredTokens& tokens) const {
    const auto bytes = JSONCodec<StoredTokens>::encode(tokens).write();
    if (!bytes)
        throw GmailError(GmailFailureKind::unknown, QStringLiteral("the token record could not be written"));
    slot_->write(*bytes);
}

QCoro::Task<void> TokenStore::save(StoredTokens tokens) const {
    const TokenStore self = *this;
    // Named, not a temporary inside the await: g++ 12 destroys such temporaries twice.
    const std::function<void()> write = [self, tokens] { self.write(tokens); };
    const KeyringWork::Outcome written = co_await KeyringWork::run(*slot_, write);
    if (written.failure) std::rethrow_exception(written.failure);
}

void TokenStore::writeSoon(const StoredTokens& tokens) const {
    const TokenStore self = *this;
    KeyringWork::soon(*slot_, [self, tokens] { self.write(tokens); });
}

void TokenStore::clearSoon() const {
    const TokenStore self = *this;
    KeyringWork::soon(*slot_, [self] { self.clear(); });
}

void TokenStore::clear() const {
    try {
        slot_->write(std::nullopt);
    } catch (...) {
    }
}

GoogleAuth::Endpoints GoogleAuth::Endpoints::google() {
    return {QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"),
            QStringLiteral("https://oauth2.googleapis.com/token")};
}

GoogleAuth::GoogleAuth(ClientFn client, TokenStore tokens, HTTPClient& http, NowFn now, QStringList scopes,
                       ListenFn listen, Endpoints endpoints, double consentTimeout)
    : client_(std::move(client)), tokens_(std::move(tokens)), http_(http), now_(std::move(now)),
      scopes_(std::move(scopes)), listen_(std::move(listen)), endpoints_(std::move(endpoints)),
      consentTimeout_(consentTimeout) {}

bool GoogleAuth::configured() const {
    const auto c = client_ ? client_() : std::nullopt;
    return c && c->secret && !c->secret->isEmpty();
}

bool GoogleAuth::connected() const { return tokens_.exists(); }

GoogleGrants GoogleAuth::grants() const {
    if (const auto t = tokens_.known()) return grantsOf(t->scope);
    return {};
}

QString GoogleAuth::account() const {
    if (const auto t = tokens_.known()) return t->account.value_or(QString());
    return QString();
}

GoogleGrants GoogleAuth::grantsOf(const std::optional<QString>& scope) {
    if (!scope || scope->trimmed().isEmpty()) return {true, false};
    const QString prefix = QStringLiteral("https://") + apiHost + QStringLiteral("/auth/");
    QStringList pieces;
    for (QString piece : scope->split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (piece.startsWith(prefix)) piece.remove(0, prefix.size());
        pieces.append(piece);
    }
    return {
        pieces.contains(QStringLiteral("gmail.readonly")) || pieces.contains(QStringLiteral("gmail.modify")),
        pieces.contains(QStringLiteral("calendar.readonly")) || pieces.contains(QStringLiteral("calendar"))};
}

void GoogleAuth::rememberAccount(const QString& address) {
    try {
        auto t = tokens_.read();
        if (!t || t->account == address) return;
        t->account = address;
        tokens_.writeSoon(*t);
    } catch (...) {
    }
}

void GoogleAuth::signOut() { tokens_.clearSoon(); }

void GoogleAuth::setBrowser(OpenFn open) {
    std::lock_guard lock(browserMutex_);
    browser_ = std::move(open);
}

QString GoogleAuth::base64url(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray GoogleAuth::PKCE::random(int count) {
    QByteArray out(count, '\0');
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return out;
}

GoogleAuth::PKCE GoogleAuth::PKCE::make() {
    PKCE p;
    p.verifier = base64url(random(64));
    p.challenge = base64url(QCryptographicHash::hash(p.verifier.toUtf8(), QCryptographicHash::Sha256));
    p.state = base64url(random(24));
    return p;
}

QString GoogleAuth::consentURL(const QString& clientId, const QString& redirectUri, const PKCE& pkce) const {
    const QList<std::pair<QString, QString>> items = {{"client_id", clientId},
                                                      {"redirect_uri", redirectUri},
                                                      {"response_type", "code"},
                                                      {"scope", scopes_.join(u' ')},
                                                      {"include_granted_scopes", "true"},
                                                      {"code_challenge", pkce.challenge},
                                                      {"code_challenge_method", "S256"},
                                                      {"state", pkce.state},
                                                      {"access_type", "offline"},
                                                      {"prompt", "consent"}};
    QStringList pairs;
    for (const auto& [name, value] : items)
        pairs.append(
            QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value)));
    return endpoints_.auth + u'?' + pairs.join(u'&');
}

QByteArray GoogleAuth::form(const QMap<QString, QString>& fields) {
    const auto encode = [](const QString& text) {
        QByteArray out;
        for (const uint cp : text.toUcs4()) {
            const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
            const bool allowed = QChar::isLetterOrNumber(cp) || QChar::isMark(cp) || cp == '-' || cp == '.' ||
                                 cp == '_' || cp == '*';
            const QByteArray bytes = one.toUtf8();
            if (allowed) {
                out += bytes;
                continue;
            }
            for (const char b : bytes)
                out += '%' + QByteArray::number(static_cast<uchar>(b), 16).rightJustified(2, '0').toUpper();
        }
        return out;
    };
    QList<QByteArray> pairs;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) // QMap: sorted by name
        pairs.append(encode(it.key()) + '=' + encode(it.value()));
    return pairs.join('&');
}

std::optional<StoredTokens> GoogleAuth::previous() const { return tokens_.known(); }

QCoro::Task<StoredTokens> GoogleAuth::authorize(OpenFn openBrowser, ByHandFn byHand) {
    const auto client = client_ ? client_() : std::nullopt;
    if (!client) throw GmailError(GmailFailureKind::no_client);
    const PKCE pkce = PKCE::make();
    std::unique_ptr<LoopbackListener> listener = listen_(pkce.state);
    const QString redirect = QStringLiteral("http://127.0.0.1:%1/callback").arg(listener->port());
    const QString consent = consentURL(client->id, redirect, pkce);
    if (openBrowser && openBrowser(consent)) {
        VLOG(QStringLiteral("google: sign-in started, consent page opened"));
    } else if (byHand) {
        VLOG(QStringLiteral(
            "google: sign-in started, the browser did not open; the address is to be opened by hand"));
        byHand(consent);
    } else {
        VLOG(QStringLiteral("google: sign-in stopped, the browser did not open"));
        listener->stop();
        throw GmailError(GmailFailureKind::not_connected, QStringLiteral("the browser could not be opened"));
    }
    try {
        const QString code = co_await listener->waitForCode(consentTimeout_);
        StoredTokens record;
        // The browser learns the outcome only now: "connected" once the code was traded and
        // the tokens kept, the failure otherwise.
        try {
            record = co_await finish(code, redirect, pkce.verifier);
        } catch (const GmailError& e) {
            listener->conclude(e.sentence());
            throw;
        } catch (...) {
            listener->conclude(QStringLiteral("The sign-in could not be kept."));
            throw;
        }
        listener->conclude(std::nullopt);
        listener->stop();
        VLOG(QStringLiteral("google: signed in"));
        co_return record;
    } catch (...) {
        listener->stop();
        throw;
    }
}

QCoro::Task<StoredTokens> GoogleAuth::finish(QString code, QString redirectUri, QString verifier) {
    QMap<QString, QString> fields;
    fields.insert(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    fields.insert(QStringLiteral("code"), code);
    fields.insert(QStringLiteral("code_verifier"), verifier);
    fields.insert(QStringLiteral("redirect_uri"), redirectUri);
    StoredTokens fresh = co_await exchange(fields);
    const auto before = previous();
    if (!fresh.refresh_token && before) fresh.refresh_token = before->refresh_token;
    if (before && before->account) fresh.account = before->account;
    co_await tokens_.save(fresh);
    co_return fresh;
}

QCoro::Task<QString> GoogleAuth::accessToken(bool interactive) {
    const auto record = tokens_.read();
    if (record) {
        if (record->expires_at - now_() > refreshSkewMs) co_return record->access_token;
        if (record->refresh_token) {
            const StoredTokens fresh = co_await refreshOnce(*record->refresh_token);
            co_return fresh.access_token;
        }
        if (now_() < record->expires_at) co_return record->access_token;
        throw GmailError(GmailFailureKind::token_expired, QStringLiteral("no refresh token stored"));
    }
    OpenFn open;
    if (interactive) {
        std::lock_guard lock(browserMutex_);
        open = browser_;
    }
    if (!open) throw GmailError(GmailFailureKind::not_connected);
    const StoredTokens fresh = co_await authorize(open);
    co_return fresh.access_token;
}

QCoro::Task<QString> GoogleAuth::forceRefresh() {
    const auto record = tokens_.read();
    if (!record) throw GmailError(GmailFailureKind::not_connected);
    if (!record->refresh_token)
        throw GmailError(GmailFailureKind::token_expired, QStringLiteral("no refresh token stored"));
    const StoredTokens fresh = co_await refreshOnce(*record->refresh_token);
    co_return fresh.access_token;
}

QCoro::Task<void> GoogleAuth::fly(GoogleAuth* self, std::shared_ptr<detail::RefreshFlight> flight,
                                  QString token) {
    try {
        flight->result = co_await self->refresh(token);
    } catch (...) {
        flight->error = std::current_exception();
    }
    {
        std::lock_guard lock(self->refreshingMutex_);
        if (self->refreshing_ == flight) self->refreshing_.reset();
    }
    flight->done = true;
    emit flight->finished();
}

QCoro::Task<StoredTokens> GoogleAuth::refreshOnce(QString token) {
    std::shared_ptr<detail::RefreshFlight> flight;
    bool first = false;
    {
        std::lock_guard lock(refreshingMutex_);
        if (!refreshing_) {
            refreshing_ = std::make_shared<detail::RefreshFlight>();
            first = true;
        }
        flight = refreshing_;
    }
    // The flight runs as a task of its own: a caller that goes away does not cancel it.
    if (first) fly(this, flight, token);
    if (!flight->done) co_await nextSignal(flight.get(), &detail::RefreshFlight::finished);
    if (flight->error) std::rethrow_exception(flight->error);
    // A copy each: every caller's task takes its return value by moving it.
    StoredTokens shared = *flight->result;
    co_return shared;
}

QCoro::Task<StoredTokens> GoogleAuth::refresh(QString token) {
    const auto before = previous();
    QMap<QString, QString> fields;
    fields.insert(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    fields.insert(QStringLiteral("refresh_token"), token);
    StoredTokens fresh = co_await exchange(fields);
    if (!fresh.refresh_token) fresh.refresh_token = token;
    if (before && before->account) fresh.account = before->account;
    // Google leaves the scope out of some refresh answers: that grants nothing less than before.
    if (fresh.scope.trimmed().isEmpty() && before) fresh.scope = before->scope;
    co_await tokens_.save(fresh);
    VLOG(QStringLiteral("google: access token refreshed"));
    co_return fresh;
}

QCoro::Task<StoredTokens> GoogleAuth::exchange(QMap<QString, QString> fields) {
    const auto client = client_ ? client_() : std::nullopt;
    if (!client) throw GmailError(GmailFailureKind::no_client);
    fields.insert(QStringLiteral("client_id"), client->id);
    if (client->secret && !client->secret->isEmpty())
        fields.insert(QStringLiteral("client_secret"), *client->secret);

    HTTPRequest request{QStringLiteral("POST"), endpoints_.token, {}, form(fields), 30};
    request.headers.insert(QStringLiteral("content-type"),
                           QStringLiteral("application/x-www-form-urlencoded"));
    HTTPResponse response;
    try {
        response = co_await http_.send(std::move(request));
    } catch (const HTTPTransportError& e) {
        throw GmailError(GmailFailureKind::offline, e.code() ? *e.code() : e.message().left(60));
    } catch (const std::exception& e) {
        throw GmailError(GmailFailureKind::offline, QString::fromUtf8(e.what()).left(60));
    }

    const int s = response.status;
    const auto json = response.json();
    if (s < 200 || s > 299) {
        QString code;
        if (json && json->object())
            if (const auto e = (*json)[QStringLiteral("error")]; e && e->string()) code = *e->string();
        VLOG(QStringLiteral("google: token endpoint answered %1%2")
                 .arg(s)
                 .arg(code.isEmpty() ? QString() : " (" + code + ")"));
        const auto orAbsent = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
        const QString described = code.isEmpty() ? QStringLiteral("token endpoint %1").arg(s) : code;
        if (code == QLatin1String("invalid_grant"))
            throw GmailError(GmailFailureKind::consent_revoked, QStringLiteral("invalid_grant"), s);
        if (s == 429) throw GmailError(GmailFailureKind::rate_limited, orAbsent, 429);
        if (s >= 500) throw GmailError(GmailFailureKind::server, orAbsent, s);
        if (s == 400 || s == 401) throw GmailError(GmailFailureKind::token_expired, described, s);
        throw GmailError(GmailFailureKind::unknown, described, s);
    }

    // An answer without a token is a failure: storing it would pass for a sign-in that every
    // later request then fails with.
    const auto token = json && json->object() ? (*json)[QStringLiteral("access_token")] : std::nullopt;
    if (!token || !token->string() || token->string()->isEmpty()) {
        VLOG(QStringLiteral("google: token endpoint answered %1 without an access token").arg(s));
        throw GmailError(GmailFailureKind::unknown, QStringLiteral("token endpoint sent no access token"), s);
    }
    const auto text = [&](const char* key) -> std::optional<QString> {
        const auto m = (*json)[QLatin1String(key)];
        return m ? m->string() : std::nullopt;
    };
    StoredTokens t;
    t.access_token = *token->string();
    t.refresh_token = text("refresh_token");
    const auto expiresIn = (*json)[QStringLiteral("expires_in")];
    const auto seconds = expiresIn ? expiresIn->number() : std::nullopt;
    t.expires_at = now_() + (seconds ? *seconds : usualLifetimeSeconds) * 1000.0;
    t.scope = text("scope").value_or(QString());
    t.token_type = text("token_type").value_or(QStringLiteral("Bearer"));
    co_return t;
}

} // namespace vetra
