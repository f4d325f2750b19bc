#pragma once

#include "VetraCore/Connections/Registry.h"
#include "VetraCore/Connections/Vault.h"
#include "VetraCore/Mail/GoogleAuth.h"
#include "VetraCore/Support/HTTPClient.h"
#include "VetraCore/Support/Subscription.h"

#include <QList>
#include <QMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace vetra {

class VetraStore;

// What Setup shows of one connection: values masked for secrets, where each comes from, the
// state and its sentence, and for Google the sign-in facts.
struct ConnectionView {
    struct GoogleView {
        bool signedIn = false;
        bool gmail = false;
        bool calendar = false;
        QString account;
        bool operator==(const GoogleView&) const = default;
    };

    ConnectionId id = ConnectionId::anthropic;
    QString name;
    QString unlocks;
    ConnectionState state = ConnectionState::not_set_up;
    QString detail;
    QList<ConnectionField> fields;
    QMap<QString, QString> values;
    QMap<QString, ValueSource> sources;
    bool oauth = false;
    bool passive = false;
    std::optional<double> testedAt;
    std::optional<GoogleView> google;
    bool operator==(const ConnectionView&) const = default;
};
template <> struct JSONCodec<ValueSource> : JSONTextEnumCodec<ValueSource, rawValue, parseValueSource> {};
template <> struct JSONCodec<ConnectionView::GoogleView> {
    static JSONValue encode(const ConnectionView::GoogleView& g);
    static std::optional<ConnectionView::GoogleView> decode(const JSONValue& v);
};
template <> struct JSONCodec<ConnectionView> {
    static JSONValue encode(const ConnectionView& v);
    static std::optional<ConnectionView> decode(const JSONValue& v);
};

// The one hub through which the application reads and changes its connections: it owns the
// secret vault, the Google sign-in and the web client the probes use, remembers the last
// test of every connection in the store ("connectionTests") and tells listeners what changed.
// Safe from any thread; its coroutines run on the thread that awaits them. Its three maps each
// have a lock that is never held while calling out. Secrets never reach the log or a sentence.
class Connections {
public:
    using Probe = std::function<QCoro::Task<TestResult>()>;
    using Listener = std::function<void(const QList<ConnectionId>&)>;
    using NowFn = std::function<double()>;

    struct Parts {
        std::shared_ptr<Vault> vault;
        VetraStore* store = nullptr;
        HTTPClient* http = nullptr;
        std::shared_ptr<GoogleAuth> google;
        NowFn now;
        QString home; // the user's home folder, for the notes vault's default place
    };

    // Where the check of the Google connection sends its two calls.
    static inline const QString gmailProfileURL =
        QStringLiteral("https://gmail.googleapis.com/gmail/v1/users/me/profile");
    static inline const QString calendarPrimaryURL =
        QStringLiteral("https://www.googleapis.com/calendar/v3/users/me/calendarList/primary");
    static inline const QString recordsKey = QStringLiteral("connectionTests");

    explicit Connections(Parts parts);

    // The OAuth client the Google sign-in uses: the Google fields of Setup, else the machine-wide
    // fallback names (SecretKey::googleClient…Fallback); none without an id.
    static std::optional<GoogleClient> googleClient(Vault& vault);

    Vault& vault() const { return *vault_; }
    VetraStore& store() const { return *store_; }
    HTTPClient& http() const { return *http_; }
    GoogleAuth& google() const { return *google_; }

    QList<ConnectionView> list();
    ConnectionView view(const ConnectionDef& def);
    // The vault's write runs on the keyring's queue, so a keyring that asks to be unlocked
    // holds only this save; `keyring` hears true as the write goes to the keyring and false
    // once it has answered, on the caller's thread.
    QCoro::Task<QList<ConnectionView>> save(ConnectionId id, QMap<QString, QString> values,
                                            std::function<void(bool waiting)> keyring = {});
    // What a row says when the keyring refused to be read (its unlock declined).
    static QString keyringLockedSentence();
    // Why the last save of the connection kept nothing, or its last disconnect cleared
    // nothing (the vault's sentence); nothing once a save or a disconnect went in.
    std::optional<QString> saveFailure(ConnectionId id) const;
    // The values are cleared on the keyring's queue; the views come once it is done.
    QCoro::Task<QList<ConnectionView>> disconnect(ConnectionId id);
    // Clears every key the vault itself holds and the Google sign-in, as an erase of the
    // user's data takes them: on the keyring's queue, so an unlock prompt holds only this;
    // false when the keyring refused.
    QCoro::Task<bool> eraseKeys();
    QCoro::Task<QList<ConnectionView>> chooseVault(QString folder);
    // Tests the stored values, or in their place the ones the user typed and did not save yet
    // (`typed`, by field key): a test of typed values is not remembered as the row's state.
    QCoro::Task<TestResult> test(ConnectionId id, QMap<QString, QString> typed = {});
    void installProbe(ConnectionId id, Probe probe);
    Subscription onChange(Listener fn);
    QString statusSentence();
    QCoro::Task<QString> testSentence(QString text);

    // Checks the stored sign-in; a request Google answers 401 (the token revoked or expired
    // early) refreshes the token once and is sent again.
    QCoro::Task<TestResult> checkGoogle();
    // Signs in to Google. When the browser cannot be opened, `byHand` gets a sentence with the
    // address to open by hand at once, and the sign-in waits for it; without `byHand` it fails
    // at once.
    QCoro::Task<TestResult> connectGoogle(GoogleAuth::OpenFn openBrowser,
                                          std::function<void(const QString& sentence)> byHand = {});
    // What the user reads when the browser did not open for the sign-in.
    static QString openByHandSentence(const QString& url);
    // With `refreshOn401`, the first 401 trades the stored refresh token for a new access
    // token and sends that request again; the later request uses the new token too.
    QCoro::Task<TestResult> googleCheck(QString token, GoogleGrants grants, bool refreshOn401 = false);

    std::optional<QString> get(const QString& key) { return vault_->get(key); }
    bool has(const QString& key) { return vault_->has(key); }
    // How many registry keys the vault's own item holds (not counting the environment), and
    // whether the slot can be written.
    std::pair<int, bool> vaultFacts();
    void reset();
    void sweep();

    TestRecord remember(ConnectionId id, const TestResult& result);
    void forget(ConnectionId id);
    void announce(const QList<ConnectionId>& ids);
    QMap<QString, TestRecord> records();

    // The notes vault folder of this hub: its "OBSIDIAN_VAULT_PATH" ("~" expanded), else
    // "Documents/Obsidian Vault" in the home folder.
    QString notesVaultDir();

private:
    struct Listeners {
        std::mutex mutex;
        quint64 next = 0;
        QMap<quint64, Listener> map;
    };

    std::optional<ConnectionField> revealedFor(ConnectionId id);
    void clearSoon(const QMap<QString, QString>& empty, const QList<ConnectionId>& ids);
    void clearTokensSoon();
    static void announceTo(const std::weak_ptr<Listeners>& listeners, const QList<ConnectionId>& ids);
    bool ownValuePresent(const QString& key);
    void writeRecords(const QMap<QString, TestRecord>& records);
    QCoro::Task<TestResult> runTest(const ConnectionDef& def, QMap<QString, QString> typed);
    static QCoro::Task<void> sweepTask(Connections* self, QList<ConnectionId> ids);

    std::shared_ptr<Vault> vault_;
    VetraStore* store_;
    HTTPClient* http_;
    std::shared_ptr<GoogleAuth> google_;
    NowFn now_;
    QString home_;

    std::mutex probesMutex_;
    QMap<ConnectionId, Probe> probes_;
    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
    std::mutex revealedMutex_;
    QMap<ConnectionId, ConnectionField> revealed_;
    // Serialises the read-change-write of the records, so overlapping tests keep each other's.
    std::mutex recordsMutex_;
    mutable std::mutex failuresMutex_;
    QMap<ConnectionId, QString> saveFailures_;
    std::mutex sweptMutex_;
    bool swept_ = false;
};

} // namespace vetra
