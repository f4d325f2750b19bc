#include "VetraNative/Connections/ConnectionsHub.h"

#include "VetraCore/Connections/DotEnv.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Connections/LoopbackServer.h"
#include "VetraNative/Connections/SecretSlots.h"
#include "VetraNative/Support/NetworkHTTP.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace vetra::ConnectionsHub {

namespace {

Connections* build() {
    // The hub announces into this holder; it is set before any load can finish (completions
    // run on the main thread, after this function returns).
    static Connections* hub = nullptr;
    const auto announceAll = [] {
        if (hub) hub->announce(allConnectionIds());
    };
    const auto announceGoogle = [] {
        if (hub) hub->announce({ConnectionId::gmail});
    };
    auto values =
        SecretSlots::make(SecretSlots::credentialsAccount(), SecretSlots::credentialsLabel(), announceAll);
    auto tokens = SecretSlots::make(SecretSlots::googleTokensAccount(), SecretSlots::googleTokensLabel(),
                                    announceGoogle);

    auto vault = std::make_shared<Vault>(values, DotEnv::forThisProcess(), &VetraStore::shared());
    Vault* client = vault.get();
    HTTPClient& http = NetworkHTTP::shared();
    auto google =
        std::make_shared<GoogleAuth>([client] { return Connections::googleClient(*client); },
                                     TokenStore(tokens), http, [] { return Clock::now(); }, googleScopes(),
                                     [](const QString& state) -> std::unique_ptr<LoopbackListener> {
                                         return LoopbackServer::start(state);
                                     });

    Connections::Parts parts;
    parts.vault = vault;
    parts.store = &VetraStore::shared();
    parts.http = &http;
    parts.google = google;
    parts.now = [] { return Clock::now(); };
    parts.home = QDir::homePath();
    hub = new Connections(std::move(parts));

    const QString mode = SecretSlots::memoryVault() ? QStringLiteral("in memory (VETRA_VAULT=memory)")
                         : !values->available()     ? QStringLiteral("in memory only, no Secret Service")
                                                    : QStringLiteral("in the keyring");
    VLOG(QStringLiteral("connections: vault ready, secrets kept ") + mode);
    return hub;
}

} // namespace

Connections& shared() {
    static Connections* hub = build();
    return *hub;
}

Opener& browser() {
    static Opener opener = [](const QString& url) {
        const QUrl parsed(url, QUrl::StrictMode);
        const QString scheme = parsed.scheme().toLower();
        if (!parsed.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
            return false;
        return QDesktopServices::openUrl(parsed);
    };
    return opener;
}

void openInBrowser(const QString& url) {
    if (!browser()(url)) VLOG(QStringLiteral("connections: the browser could not be opened"));
}

} // namespace vetra::ConnectionsHub
