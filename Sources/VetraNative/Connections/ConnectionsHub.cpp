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

// The first hub made while none is alive: the one the readers not handed a hub take.
std::weak_ptr<Connections>& firstHub() {
    static std::weak_ptr<Connections> hub;
    return hub;
}

} // namespace

std::shared_ptr<Connections> forApp() {
    // The keyring loads announce into the hub they belong to, which they hold weakly: a load
    // that ends after its run's hub is gone announces to no one. Completions run on the main
    // thread, after this function has set the holder.
    auto holder = std::make_shared<std::weak_ptr<Connections>>();
    const auto announceAll = [holder] {
        if (const auto hub = holder->lock()) hub->announce(allConnectionIds());
    };
    const auto announceGoogle = [holder] {
        if (const auto hub = holder->lock()) hub->announce({ConnectionId::gmail});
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
    auto hub = std::make_shared<Connections>(std::move(parts));
    *holder = hub;
    if (firstHub().expired()) firstHub() = hub;

    const QString mode = SecretSlots::memoryVault() ? QStringLiteral("in memory (VETRA_VAULT=memory)")
                         : !values->available()     ? QStringLiteral("in memory only, no Secret Service")
                                                    : QStringLiteral("in the keyring");
    VLOG(QStringLiteral("connections: vault ready, secrets kept ") + mode);
    return hub;
}

Connections& shared() {
    if (const auto hub = firstHub().lock()) return *hub;
    static std::shared_ptr<Connections> own;
    own = forApp();
    return *own;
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
