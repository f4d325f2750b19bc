#include "VetraCore/Connections/Connections.h"

#include "VetraCore/Connections/KeyringWork.h"
#include "VetraCore/Connections/Probes.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/JSRegex.h"
#include "VetraCore/Support/SerialQueue.h"

#include <QDir>

namespace vetra {

JSONValue JSONCodec<ConnectionView::GoogleView>::encode(const ConnectionView::GoogleView& g) {
    return JSONObjectBuilder()
        .set("signedIn", g.signedIn)
        .set("gmail", g.gmail)
        .set("calendar", g.calendar)
        .set("account", g.account)
        .build();
}

std::optional<ConnectionView::GoogleView> JSONCodec<ConnectionView::GoogleView>::decode(const JSONValue& v) {
    JSONFields f(v);
    ConnectionView::GoogleView g;
    f.required("signedIn", g.signedIn);
    f.required("gmail", g.gmail);
    f.required("calendar", g.calendar);
    f.required("account", g.account);
    return f.finish(g);
}

JSONValue JSONCodec<ConnectionView>::encode(const ConnectionView& v) {
    return JSONObjectBuilder()
        .set("id", v.id)
        .set("name", v.name)
        .set("unlocks", v.unlocks)
        .set("state", v.state)
        .set("detail", v.detail)
        .set("fields", v.fields)
        .set("values", v.values)
        .set("sources", v.sources)
        .set("oauth", v.oauth)
        .set("passive", v.passive)
        .setIfPresent("testedAt", v.testedAt)
        .setIfPresent("google", v.google)
        .build();
}

std::optional<ConnectionView> JSONCodec<ConnectionView>::decode(const JSONValue& json) {
    JSONFields f(json);
    ConnectionView v;
    f.required("id", v.id);
    f.required("name", v.name);
    f.required("unlocks", v.unlocks);
    f.required("state", v.state);
    f.required("detail", v.detail);
    f.required("fields", v.fields);
    f.required("values", v.values);
    f.required("sources", v.sources);
    f.required("oauth", v.oauth);
    f.required("passive", v.passive);
    f.optional("testedAt", v.testedAt);
    f.optional("google", v.google);
    return f.finish(v);
}

namespace {
QString describe(const std::exception& e) {
    if (const auto* g = dynamic_cast<const GmailError*>(&e)) return g->description();
    if (const auto* l = dynamic_cast<const LoopbackFailure*>(&e)) return l->description();
    if (const auto* v = dynamic_cast<const VaultError*>(&e)) return v->description();
    if (const auto* t = dynamic_cast<const HTTPTransportError*>(&e)) return t->message();
    return QString::fromUtf8(e.what());
}

// What a row says of a keyring write that did not go in.
QString failureWords(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return describe(e);
    } catch (...) {
        return VaultError::saveFailed(QStringLiteral("unknown error")).description();
    }
}
} // namespace

Connections::Connections(Parts parts)
    : vault_(std::move(parts.vault)), store_(parts.store), http_(parts.http),
      google_(std::move(parts.google)), now_(std::move(parts.now)), home_(std::move(parts.home)) {}

std::optional<GoogleClient> Connections::googleClient(Vault& vault) {
    auto id = vault.get(SecretKey::gmailClientId);
    if (!id) id = vault.get(SecretKey::googleClientIdFallback);
    if (!id) return std::nullopt;
    auto secret = vault.get(SecretKey::gmailClientSecret);
    if (!secret) secret = vault.get(SecretKey::googleClientSecretFallback);
    return GoogleClient{*id, secret};
}

std::optional<ConnectionField> Connections::revealedFor(ConnectionId id) {
    std::lock_guard lock(revealedMutex_);
    const auto it = revealed_.constFind(id);
    if (it == revealed_.constEnd()) return std::nullopt;
    return *it;
}

ConnectionView Connections::view(const ConnectionDef& def) {
    ConnectionView v;
    v.id = def.id;
    v.name = def.name;
    v.unlocks = def.unlocks;
    v.oauth = def.oauth;
    v.passive = def.passive;
    v.fields = def.fields;
    if (const auto revealed = revealedFor(def.id)) {
        bool replaced = false;
        for (ConnectionField& f : v.fields)
            if (f.key == revealed->key) {
                f = *revealed;
                replaced = true;
            }
        if (!replaced) v.fields.append(*revealed);
    }
    QMap<QString, bool> present;
    for (const ConnectionField& f : v.fields) {
        present.insert(f.key, vault_->has(f.key));
        v.values.insert(f.key, vault_->display(f.key, f.kind == FieldKind::secret));
        v.sources.insert(f.key, vault_->source(f.key));
    }
    const auto all = records();
    const auto record = all.constFind(rawValue(def.id));
    const std::optional<TestRecord> last =
        record == all.constEnd() ? std::nullopt : std::optional<TestRecord>(*record);
    const auto status = Registry::status(def, present, last);
    v.state = status.state;
    v.detail = status.detail;
    if (!def.passive && vault_->waiting()) v.detail = VaultError::pending().description();
    else if (!def.passive && vault_->silent()) v.detail = VaultError::silent().description();
    // A key kept in a keyring the user did not unlock is not missing: the row says why it
    // cannot be read instead of asking for a key.
    else if (!def.passive && v.state == ConnectionState::not_set_up && vault_->locked())
        v.detail = keyringLockedSentence();
    if (def.id == ConnectionId::gmail) {
        ConnectionView::GoogleView g;
        const std::optional<StoredTokens> tokens = google_->tokens().known();
        if (tokens) {
            const auto grants = GoogleAuth::grantsOf(tokens->scope);
            g = {true, grants.gmail, grants.calendar, tokens->account.value_or(QString())};
        }
        v.google = g;
    }
    if (last) v.testedAt = last->at;
    return v;
}

QList<ConnectionView> Connections::list() {
    QList<ConnectionView> out;
    for (const ConnectionDef& def : Registry::connections())
        out.append(view(def));
    return out;
}

QMap<QString, TestRecord> Connections::records() {
    const auto value = store_->value(recordsKey);
    const auto members = value ? value->object() : std::nullopt;
    if (!members) return {};
    // Record by record: one that does not decode is left out, the others still count (and
    // the next save keeps them).
    QMap<QString, TestRecord> out;
    for (auto it = members->cbegin(); it != members->cend(); ++it)
        if (const auto record = fromJSON<TestRecord>(it.value())) out.insert(it.key(), *record);
    return out;
}

void Connections::writeRecords(const QMap<QString, TestRecord>& all) {
    const auto json = toJSON(all);
    if (!json) return;
    store_->write(JSONObject{{recordsKey, *json}});
}

TestRecord Connections::remember(ConnectionId id, const TestResult& result) {
    const TestRecord record{result.ok, result.message, now_()};
    std::lock_guard lock(recordsMutex_);
    auto all = records();
    all.insert(rawValue(id), record);
    writeRecords(all);
    return record;
}

void Connections::forget(ConnectionId id) {
    std::lock_guard lock(recordsMutex_);
    auto all = records();
    all.remove(rawValue(id));
    writeRecords(all);
}

void Connections::announce(const QList<ConnectionId>& ids) {
    QList<Listener> copy;
    {
        std::lock_guard lock(listeners_->mutex);
        copy = listeners_->map.values();
    }
    for (const Listener& fn : copy)
        fn(ids);
}

Subscription Connections::onChange(Listener fn) {
    quint64 key;
    {
        std::lock_guard lock(listeners_->mutex);
        key = ++listeners_->next;
        listeners_->map.insert(key, std::move(fn));
    }
    std::weak_ptr<Listeners> weak = listeners_;
    return Subscription([weak, key] {
        if (const auto box = weak.lock()) {
            std::lock_guard lock(box->mutex);
            box->map.remove(key);
        }
    });
}

std::optional<QString> Connections::saveFailure(ConnectionId id) const {
    std::lock_guard lock(failuresMutex_);
    const auto it = saveFailures_.constFind(id);
    if (it == saveFailures_.cend()) return std::nullopt;
    return *it;
}

void Connections::installProbe(ConnectionId id, Probe probe) {
    std::lock_guard lock(probesMutex_);
    probes_.insert(id, std::move(probe));
}

QString Connections::keyringLockedSentence() {
    return QStringLiteral("The desktop keyring is locked, so Pindle cannot read the keys kept there. Unlock it, and "
                          "Pindle reads them when it next starts or saves a key.");
}

QCoro::Task<QList<ConnectionView>> Connections::save(ConnectionId id, QMap<QString, QString> values,
                                                    std::function<void(bool waiting)> keyring) {
    const ConnectionDef* def = Registry::find(id);
    if (!def) co_return list();
    const auto patch = Registry::cleanPatch(*def, revealedFor(id), values);
    if (patch.isEmpty()) co_return list();
    // The whole write goes to the keyring's queue: an unlock prompt may hold it for as long as
    // the user leaves the prompt up, and the app goes on meanwhile. The plain keys' store
    // patch comes back to be written here, on the caller's thread, as the store's listeners
    // expect.
    auto storePatch = std::make_shared<JSONObject>();
    if (keyring) keyring(true);
    const std::shared_ptr<Vault> vault = vault_;
    // Named, not a temporary inside the await: g++ 12 destroys such temporaries twice.
    const std::function<void()> write = [vault, patch, storePatch] { vault->setMany(patch, storePatch.get()); };
    const KeyringWork::Outcome written = co_await KeyringWork::run(vault->slot(), write);
    const std::exception_ptr failure = written.failure;
    if (keyring) keyring(false);
    if (failure) {
        const QString why = failureWords(failure);
        VLOG(QStringLiteral("connections: saving %1 failed").arg(rawValue(id)));
        {
            std::lock_guard lock(failuresMutex_);
            saveFailures_.insert(id, why);
        }
        remember(id, TestResult::fail(why));
        announce({id});
        co_return list();
    }
    vault->keepPlain(*storePatch);
    {
        std::lock_guard lock(failuresMutex_);
        saveFailures_.remove(id);
    }
    VLOG(QStringLiteral("connections: saved %1").arg(rawValue(id)));
    forget(id);
    announce({id});
    co_await test(id);
    announce({id});
    co_return list();
}

QCoro::Task<QList<ConnectionView>> Connections::disconnect(ConnectionId id) {
    // The clearing goes to the keyring's queue, as every keyring write does. A refused one
    // leaves the values, as a refused disconnect always has.
    std::exception_ptr failure;
    if (id == ConnectionId::gmail) {
        const TokenStore tokens = google_->tokens();
        // The slot's own write, not the store's quiet clear: a keyring that refused must be
        // heard, or the sign-in would be called gone while it stays.
        const std::shared_ptr<SecretSlot> slot = tokens.slot();
        const std::function<void()> clear = [slot] { slot->write(std::nullopt); };
        const KeyringWork::Outcome cleared = co_await KeyringWork::run(*slot, clear);
        failure = cleared.failure;
        forget(id);
    } else if (const ConnectionDef* def = Registry::find(id)) {
        QMap<QString, QString> empty;
        for (const ConnectionField& f : def->fields)
            empty.insert(f.key, QString());
        if (vault_->available()) {
            const std::shared_ptr<Vault> vault = vault_;
            auto storePatch = std::make_shared<JSONObject>();
            const std::function<void()> clear = [vault, empty, storePatch] { vault->setMany(empty, storePatch.get()); };
            const KeyringWork::Outcome cleared = co_await KeyringWork::run(vault->slot(), clear);
            failure = cleared.failure;
            if (!failure) vault->keepPlain(*storePatch);
        }
        forget(id);
    }
    {
        std::lock_guard lock(failuresMutex_);
        if (failure) saveFailures_.insert(id, failureWords(failure));
        else saveFailures_.remove(id);
    }
    if (failure) VLOG(QStringLiteral("connections: the keyring kept %1").arg(rawValue(id)));
    {
        std::lock_guard lock(revealedMutex_);
        revealed_.remove(id);
    }
    if (!failure) VLOG(QStringLiteral("connections: disconnected %1").arg(rawValue(id)));
    announce({id});
    co_return list();
}

QCoro::Task<bool> Connections::eraseKeys() {
    // The Google sign-in goes the way Setup's own disconnect takes it. A refused one still
    // lets the saved keys go, but the erase is not done.
    const QList<ConnectionView> signedOut = co_await disconnect(ConnectionId::gmail);
    Q_UNUSED(signedOut);
    const bool signedOff = !saveFailure(ConnectionId::gmail);
    const std::shared_ptr<Vault> vault = vault_;
    QMap<QString, QString> cleared;
    for (const QString& key : vault->keys())
        if (vault->source(key) == ValueSource::vault) cleared.insert(key, QString());
    if (cleared.isEmpty()) co_return signedOff;
    auto storePatch = std::make_shared<JSONObject>();
    // Named, not a temporary inside the await: g++ 12 destroys such temporaries twice.
    const std::function<void()> clear = [vault, cleared, storePatch] { vault->setMany(cleared, storePatch.get()); };
    const KeyringWork::Outcome outcome = co_await KeyringWork::run(vault->slot(), clear);
    if (outcome.failure) {
        VLOG(QStringLiteral("connections: the keyring kept the saved keys"));
        co_return false;
    }
    vault->keepPlain(*storePatch);
    announce(allConnectionIds());
    co_return signedOff;
}

// A reset's clearing goes to the keyring's queue, as every keyring write does; the rows hear
// of it once it is done.
void Connections::clearSoon(const QMap<QString, QString>& empty, const QList<ConnectionId>& ids) {
    const std::shared_ptr<Vault> vault = vault_;
    if (!vault->slot().queue()) {
        // A slot that never waits (in memory) is cleared at once; the caller announces.
        try {
            vault->setMany(empty);
        } catch (...) {
        }
        return;
    }
    auto storePatch = std::make_shared<JSONObject>();
    std::weak_ptr<Listeners> listeners = listeners_;
    KeyringWork::soon(vault->slot(), [vault, empty, storePatch, listeners, ids] {
        vault->setMany(empty, storePatch.get());
        // The plain keys' patch goes to the store on the main thread, where its listeners live.
        SerialQueue::onMain([vault, storePatch, listeners, ids] {
            vault->keepPlain(*storePatch);
            announceTo(listeners, ids);
        });
    });
}

void Connections::clearTokensSoon() {
    const TokenStore tokens = google_->tokens();
    if (!tokens.slot()->queue()) {
        tokens.clear();
        return;
    }
    std::weak_ptr<Listeners> listeners = listeners_;
    KeyringWork::soon(*tokens.slot(), [tokens, listeners] {
        tokens.clear();
        announceTo(listeners, {ConnectionId::gmail});
    });
}

void Connections::announceTo(const std::weak_ptr<Listeners>& weak, const QList<ConnectionId>& ids) {
    const auto box = weak.lock();
    if (!box) return;
    QList<Listener> copy;
    {
        std::lock_guard lock(box->mutex);
        copy = box->map.values();
    }
    for (const Listener& fn : copy)
        fn(ids);
}

QCoro::Task<QList<ConnectionView>> Connections::chooseVault(QString folder) {
    // Linux asks for no grant before a folder is read: the chosen folder is simply saved.
    QString path = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    if (path.startsWith(QLatin1String("~"))) path = home_ + path.mid(1);
    QMap<QString, QString> values;
    values.insert(SecretKey::obsidianVault, path);
    co_return co_await save(ConnectionId::obsidian, values);
}

QString Connections::notesVaultDir() {
    const auto stored = vault_->get(SecretKey::obsidianVault);
    if (!stored) return QDir(home_).filePath(QStringLiteral("Documents/Obsidian Vault"));
    if (*stored == QLatin1String("~")) return home_;
    if (stored->startsWith(QLatin1String("~/"))) return home_ + stored->mid(1);
    return *stored;
}

QCoro::Task<TestResult> Connections::runTest(const ConnectionDef& def, QMap<QString, QString> typed) {
    // What the user typed wins over what is stored, field by field.
    const auto value = [this, &typed](const QString& key) -> std::optional<QString> {
        const QString now = typed.value(key).trimmed();
        if (!now.isEmpty()) return now;
        return vault_->get(key);
    };
    switch (def.id) {
    // Arguments are named first: temporaries inside a co_await operand are not safe with g++ 12.
    case ConnectionId::anthropic: {
        std::optional<QString> model = vault_->get(SecretKey::assistantModel);
        if (!model) model = Probes::defaultModel;
        const auto key = value(SecretKey::anthropicKey);
        const auto workspace = value(SecretKey::anthropicWorkspace);
        co_return co_await Probes::testAnthropic(key, workspace, model, *http_);
    }
    case ConnectionId::github: {
        const auto user = value(SecretKey::githubUser);
        co_return co_await Probes::testGithub(user, *http_);
    }
    case ConnectionId::gmail:
        co_return co_await checkGoogle();
    case ConnectionId::home_assistant: {
        const auto url = value(SecretKey::homeAssistantURL);
        const auto token = value(SecretKey::homeAssistantToken);
        const auto certificate = value(SecretKey::homeAssistantCertificate);
        const auto plain = value(SecretKey::homeAssistantPlainHTTP);
        co_return co_await Probes::testHomeAssistant(url, token, certificate, plain, *http_);
    }
    case ConnectionId::obsidian: {
        co_return Probes::testObsidian(notesVaultDir());
    }
    default: {
        Probe probe;
        {
            std::lock_guard lock(probesMutex_);
            probe = probes_.value(def.id);
        }
        if (!probe) co_return TestResult::fail(QStringLiteral("No test for ") + rawValue(def.id) + u'.');
        co_return co_await probe();
    }
    }
}

QCoro::Task<TestResult> Connections::test(ConnectionId id, QMap<QString, QString> typed) {
    const ConnectionDef* def = Registry::find(id);
    if (!def) co_return TestResult::fail(QStringLiteral("No connection called ") + rawValue(id) + u'.');
    // Settling may ask the keyring again (and it may ask the user to unlock it): off this thread.
    const std::shared_ptr<Vault> vault = vault_;
    const std::function<void()> settle = [vault] { vault->settle(); };
    const KeyringWork::Outcome unsettled = co_await KeyringWork::run(vault->slot(), settle);
    Q_UNUSED(unsettled); // a read that failed again reads as no values, as ever
    if (def->passive) co_return TestResult::pass(def->readyDetail.value_or(QStringLiteral("Ready.")));
    TestResult result;
    try {
        result = co_await runTest(*def, typed);
    } catch (const std::exception& e) {
        result = TestResult::fail(describe(e)); // a probe of another subsystem that threw
    }
    {
        std::lock_guard lock(revealedMutex_);
        if (result.reveal)
            revealed_.insert(id, *result.reveal);
        else if (result.ok)
            revealed_.remove(id);
    }
    // Typed values that were not saved say nothing of the row as it stands.
    bool anyTyped = false;
    for (const QString& value : std::as_const(typed)) anyTyped = anyTyped || !value.trimmed().isEmpty();
    if (!anyTyped) remember(id, result);
    VLOG(QStringLiteral("connections: tested %1, %2")
             .arg(rawValue(id), result.ok ? "working" : "not working"));
    co_return result;
}

QString Connections::statusSentence() {
    QList<Registry::NarrateRow> rows;
    for (const ConnectionView& v : list())
        rows.append({v.name, v.state, v.detail});
    return Registry::narrate(rows);
}

QCoro::Task<QString> Connections::testSentence(QString text) {
    const auto id = Registry::resolveSpoken(text);
    if (!id) co_return QStringLiteral("Pindle has no connection called \"") + text + QStringLiteral("\".");
    const TestResult result = co_await test(*id);
    announce({*id});
    const ConnectionDef* def = Registry::find(*id);
    co_return (def ? def->name : rawValue(*id)) + QStringLiteral(": ") +
        (result.ok ? QStringLiteral("working") : QStringLiteral("not working")) + QStringLiteral(". ") +
        result.message;
}

bool Connections::ownValuePresent(const QString& key) { return vault_->source(key) == ValueSource::vault; }

std::pair<int, bool> Connections::vaultFacts() {
    int count = 0;
    for (const QString& key : Registry::allKeys())
        if (ownValuePresent(key)) ++count;
    return {count, vault_->available()};
}

void Connections::reset() {
    if (vault_->available()) {
        QMap<QString, QString> empty;
        for (const QString& key : Registry::allKeys())
            empty.insert(key, QString());
        {
            std::lock_guard lock(revealedMutex_);
            for (const ConnectionField& f : revealed_)
                empty.insert(f.key, QString());
        }
        clearSoon(empty, allConnectionIds());
    }
    {
        std::lock_guard lock(revealedMutex_);
        revealed_.clear();
    }
    clearTokensSoon();
    {
        std::lock_guard lock(recordsMutex_);
        store_->write(JSONObject{{recordsKey, JSONObject()}});
    }
    {
        std::lock_guard lock(sweptMutex_);
        swept_ = false;
    }
    announce(allConnectionIds());
}

void Connections::sweep() {
    {
        std::lock_guard lock(sweptMutex_);
        if (swept_) return;
        swept_ = true;
    }
    const auto all = records();
    QList<ConnectionId> due;
    for (const ConnectionDef& def : Registry::connections()) {
        if (def.passive || all.contains(rawValue(def.id))) continue;
        bool complete = true;
        for (const ConnectionField& f : Registry::requiredFields(def))
            if (!ownValuePresent(f.key)) complete = false;
        if (complete) due.append(def.id);
    }
    sweepTask(this, due);
}

QCoro::Task<void> Connections::sweepTask(Connections* self, QList<ConnectionId> ids) {
    for (ConnectionId id : ids)
        co_await self->test(id);
    self->announce(ids);
}

QCoro::Task<TestResult> Connections::checkGoogle() {
    if (!vault_->has(SecretKey::gmailClientId) || !vault_->has(SecretKey::gmailClientSecret))
        co_return TestResult::fail(QStringLiteral("Needs the client ID and secret."));
    const std::shared_ptr<SecretSlot> tokenSlot = google_->tokens().slot();
    const std::function<void()> settle = [tokenSlot] { tokenSlot->settle(); };
    const KeyringWork::Outcome unsettled = co_await KeyringWork::run(*tokenSlot, settle);
    Q_UNUSED(unsettled); // a read that failed again reads as not connected
    std::optional<StoredTokens> record;
    try {
        record = google_->tokens().read();
    } catch (...) {
    }
    if (!record) co_return TestResult::fail(QStringLiteral("Not connected yet. Tap Connect."));
    QString token;
    try {
        token = co_await google_->accessToken(false);
    } catch (const std::exception& e) {
        co_return TestResult::fail(describe(e));
    }
    try {
        if (const auto again = google_->tokens().read()) record = again;
    } catch (...) {
    }
    const GoogleGrants grants = GoogleAuth::grantsOf(record->scope);
    co_return co_await googleCheck(token, grants, true);
}

QString Connections::openByHandSentence(const QString& url) {
    return QStringLiteral("Your browser did not open. To sign in, open this address in a browser: ") + url;
}

QCoro::Task<TestResult> Connections::connectGoogle(GoogleAuth::OpenFn openBrowser,
                                                   std::function<void(const QString& sentence)> byHand) {
    TestResult result;
    GoogleAuth::ByHandFn tell;
    if (byHand) tell = [byHand](const QString& url) { byHand(openByHandSentence(url)); };
    try {
        const StoredTokens record = co_await google_->authorize(std::move(openBrowser), std::move(tell));
        const GoogleGrants grants = GoogleAuth::grantsOf(record.scope);
        result = co_await googleCheck(record.access_token, grants);
    } catch (const std::exception& e) {
        result = TestResult::fail(describe(e));
    }
    VLOG(QStringLiteral("connections: Google sign-in %1").arg(result.ok ? "working" : "not working"));
    remember(ConnectionId::gmail, result);
    announce({ConnectionId::gmail});
    co_return result;
}

QCoro::Task<TestResult> Connections::googleCheck(QString token, GoogleGrants grants, bool refreshOn401) {
    const auto request = [&](const QString& url) {
        HTTPRequest r{QStringLiteral("GET"), url, {}, std::nullopt, 30};
        r.headers.insert(QStringLiteral("authorization"), QStringLiteral("Bearer ") + token);
        return r;
    };
    bool mayRefresh = refreshOn401;
    // One send; a 401 while a refresh is still allowed trades the refresh token for a new
    // access token and sends again. A refresh that fails leaves the 401 as the answer.
    const auto send = [&](QString url) -> QCoro::Task<HTTPResponse> {
        HTTPResponse r = co_await http_->send(request(url));
        if (r.status != 401 || !mayRefresh) co_return r;
        mayRefresh = false;
        std::optional<QString> fresh;
        try {
            fresh = co_await google_->forceRefresh();
        } catch (const std::exception&) {
            VLOG(QStringLiteral("connections: Google answered 401 and the token could not be refreshed"));
        }
        if (!fresh) co_return r;
        token = *fresh;
        co_return co_await http_->send(request(url));
    };
    QString account, gmailProblem, calendarProblem;
    bool gmailOk = false, calendarOk = false;

    if (!grants.gmail) {
        gmailProblem = QStringLiteral("Gmail was not granted.");
    } else {
        std::optional<HTTPResponse> r;
        try {
            r = co_await send(gmailProfileURL);
        } catch (const std::exception& e) {
            gmailProblem = QStringLiteral("Gmail failed: ") + describe(e) + u'.';
        }
        if (r && !r->ok()) {
            gmailProblem = QStringLiteral("Gmail failed: ") + QStringLiteral("Gmail answered ") +
                           QString::number(r->status) + u'.';
        } else if (r) {
            gmailOk = true;
            const auto json = r->json();
            const auto address =
                json && json->object() ? (*json)[QStringLiteral("emailAddress")] : std::nullopt;
            if (address && address->string()) {
                account = *address->string();
                if (account != QLatin1String("connected")) google_->rememberAccount(account);
            } else {
                account = QStringLiteral("connected");
            }
        }
    }

    if (!grants.calendar) {
        calendarProblem = QStringLiteral("Calendar not added yet. Tap Add Calendar.");
    } else {
        std::optional<HTTPResponse> r;
        try {
            r = co_await send(calendarPrimaryURL);
        } catch (const std::exception& e) {
            calendarProblem = QStringLiteral("Calendar: ") + describe(e);
        }
        if (r && r->status == 403) {
            const QString body = r->text();
            const bool off = body.contains(QStringLiteral("accessNotConfigured"), Qt::CaseInsensitive) ||
                             body.contains(QStringLiteral("SERVICE_DISABLED"), Qt::CaseInsensitive);
            calendarProblem =
                QStringLiteral("Calendar: ") +
                (off ? QStringLiteral(
                           "the Calendar API is off in your Cloud project. Enable it, then tap Test.")
                     : QStringLiteral("Google refused Calendar. Tap Add Calendar and approve it."));
        } else if (r && !r->ok()) {
            calendarProblem = QStringLiteral("Calendar: Calendar answered ") + QString::number(r->status);
        } else if (r) {
            calendarOk = true;
            const auto json = r->json();
            const auto id = json && json->object() ? (*json)[QStringLiteral("id")] : std::nullopt;
            const QString calendarId = id && id->string() ? *id->string() : QString();
            if (account.isEmpty() && calendarId.contains(u'@')) {
                account = calendarId;
                google_->rememberAccount(account);
            }
        }
    }

    QStringList parts;
    if (!account.isEmpty()) parts.append(account + u'.');
    if (gmailOk && calendarOk)
        parts.append(QStringLiteral("Gmail and Calendar connected."));
    else if (gmailOk)
        parts.append(QStringLiteral("Gmail connected."));
    else if (calendarOk)
        parts.append(QStringLiteral("Calendar connected."));
    if (!gmailProblem.isEmpty()) parts.append(gmailProblem);
    if (!calendarProblem.isEmpty()) parts.append(calendarProblem);
    const QString sentence = parts.isEmpty() ? QStringLiteral("Google did not answer.") : parts.join(u' ');
    co_return TestResult{gmailOk || calendarOk, sentence, std::nullopt};
}

} // namespace vetra
