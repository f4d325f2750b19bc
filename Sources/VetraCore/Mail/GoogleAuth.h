#pragma once

#include "VetraCore/Connections/SecretSlot.h"
#include "VetraCore/Mail/GmailError.h"
#include "VetraCore/Mail/Loopback.h"
#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Support/HTTPClient.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vetra {

// The user's own OAuth client, kept in the vault.
struct GoogleClient {
    QString id;
    std::optional<QString> secret;
    bool operator==(const GoogleClient&) const = default;
};

// What the token slot holds, as one JSON object with exactly these keys.
struct StoredTokens {
    QString access_token;
    std::optional<QString> refresh_token;
    double expires_at = 0; // ms since 1970
    QString scope;
    QString token_type = QStringLiteral("Bearer");
    std::optional<QString> account;
    bool operator==(const StoredTokens&) const = default;
};
template <> struct JSONCodec<StoredTokens> {
    static JSONValue encode(const StoredTokens& t);
    static std::optional<StoredTokens> decode(const JSONValue& v);
};

// The Google tokens' secret slot; the record is one sorted-keys JSON blob.
class TokenStore {
public:
    explicit TokenStore(std::shared_ptr<SecretSlot> slot) : slot_(std::move(slot)) {}
    const std::shared_ptr<SecretSlot>& slot() const { return slot_; }
    // The record, or nothing; slot errors are thrown, a blob that does not decode reads as nothing.
    std::optional<StoredTokens> read() const;
    // The record, or nothing when there is none or the slot cannot give it now; throws
    // nothing, for the readers that ask only to show or choose.
    std::optional<StoredTokens> known() const;
    bool exists() const;
    void write(const StoredTokens& tokens) const;
    void clear() const;
    // The same write on the slot's keyring queue (KeyringWork), awaited; its error is thrown
    // here. The app's writes go this way or the two below, so no thread that asks waits for
    // a keyring's unlock prompt.
    QCoro::Task<void> save(StoredTokens tokens) const;
    // Handed to the slot's keyring queue without waiting; a failure is dropped as `clear`'s is.
    void writeSoon(const StoredTokens& tokens) const;
    void clearSoon() const;

private:
    std::shared_ptr<SecretSlot> slot_;
};

struct GoogleGrants {
    bool gmail = false;
    bool calendar = false;
    bool operator==(const GoogleGrants&) const = default;
};

// Google's scope identifiers asked for on the consent page.
const QStringList& gmailScopes();
const QStringList& calendarScopes();
const QStringList& googleScopes();

namespace detail {
// One refresh in flight, shared by every caller that finds the token stale meanwhile.
class RefreshFlight : public QObject {
    Q_OBJECT
public:
    bool done = false;
    std::optional<StoredTokens> result;
    std::exception_ptr error;
signals:
    void finished();
};
} // namespace detail

// Signs the user in to Google (authorization code with PKCE, consent in the browser, the
// redirect caught on 127.0.0.1), keeps the tokens in one secret slot and hands out fresh
// access tokens. Its coroutines run on the thread that awaits them (the main thread in the app).
// No token, code or client secret ever reaches the log or an error's text.
class GoogleAuth {
public:
    using ClientFn = std::function<std::optional<GoogleClient>()>;
    using NowFn = std::function<double()>;
    // Starts the redirect listener of one sign-in; throws when it cannot listen.
    using ListenFn = std::function<std::unique_ptr<LoopbackListener>(const QString& state)>;
    // Opens a URL in the user's browser; false when no browser could be started.
    using OpenFn = std::function<bool(const QString& url)>;
    // Tells the user, at once, the consent address to open by hand when the browser did not open.
    using ByHandFn = std::function<void(const QString& url)>;

    struct Endpoints {
        QString auth;  // the consent page
        QString token; // code and refresh exchanges
        // Google's own addresses; the app never takes others.
        static Endpoints google();
    };

    struct PKCE {
        QString verifier;
        QString challenge;
        QString state;
        static PKCE make();
        static QByteArray random(int count);
    };

    static constexpr double refreshSkewMs = 60000;
    // How long an access token lives when Google's answer does not say: Google's tokens last
    // an hour, and taking the missing figure as none would refresh before every request.
    static constexpr double usualLifetimeSeconds = 3600;
    static constexpr double consentTimeoutSeconds = 600;

    // `endpoints` and `consentTimeout` are for tests against a local fake only.
    GoogleAuth(ClientFn client, TokenStore tokens, HTTPClient& http, NowFn now, QStringList scopes,
               ListenFn listen, Endpoints endpoints = Endpoints::google(),
               double consentTimeout = consentTimeoutSeconds);

    const TokenStore& tokens() const { return tokens_; }

    bool configured() const;
    bool connected() const;
    GoogleGrants grants() const;
    QString account() const;
    static GoogleGrants grantsOf(const std::optional<QString>& scope);
    void rememberAccount(const QString& address);
    void signOut();
    // Installs the opener interactive token requests use.
    void setBrowser(OpenFn open);

    // The whole sign-in; returns the stored record. Throws GmailError or LoopbackFailure.
    // When the browser cannot be opened, `byHand` gets the consent address at once and the
    // sign-in goes on waiting for it to be opened by hand; without `byHand` the sign-in fails
    // at once instead of waiting for a page nobody sees.
    QCoro::Task<StoredTokens> authorize(OpenFn openBrowser, ByHandFn byHand = {});
    QCoro::Task<StoredTokens> finish(QString code, QString redirectUri, QString verifier);
    QCoro::Task<QString> accessToken(bool interactive = false);
    QCoro::Task<QString> forceRefresh();

    QString consentURL(const QString& clientId, const QString& redirectUri, const PKCE& pkce) const;
    static QByteArray form(const QMap<QString, QString>& fields);
    static QString base64url(const QByteArray& bytes);

private:
    QCoro::Task<StoredTokens> refreshOnce(QString token);
    QCoro::Task<StoredTokens> refresh(QString token);
    QCoro::Task<StoredTokens> exchange(QMap<QString, QString> fields);
    static QCoro::Task<void> fly(GoogleAuth* self, std::shared_ptr<detail::RefreshFlight> flight,
                                 QString token);
    std::optional<StoredTokens> previous() const;

    ClientFn client_;
    TokenStore tokens_;
    HTTPClient& http_;
    NowFn now_;
    QStringList scopes_;
    ListenFn listen_;
    Endpoints endpoints_;
    double consentTimeout_;

    std::mutex refreshingMutex_;
    std::shared_ptr<detail::RefreshFlight> refreshing_;
    std::mutex browserMutex_;
    OpenFn browser_;
};

} // namespace vetra
