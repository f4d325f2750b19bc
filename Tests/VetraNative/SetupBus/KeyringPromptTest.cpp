// A keyring that asks to be unlocked, on a private session bus: a stand-in for the desktop's
// Secret Service, on a thread and a bus connection of its own, whose unlock prompt stays up as
// long as a user leaves it. The app's keyring slot, its vault and hub, Setup's model and the
// approval service with the real hook tool meet it as the app wires them.
#include "Support/ContextStandIns.h"
#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Connections/MemorySlot.h"
#include "VetraCore/Connections/Probes.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Approve/ApprovalService.h"
#include "VetraNative/Connections/SecretSlots.h"
#include "VetraNative/Setup/DataFilesPage.h"
#include "VetraNative/Setup/SetupModel.h"
#include "../../VetraCore/Connections/FakeHTTP.h"

#include <gtest/gtest.h>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <optional>

using namespace vetra;
using vetra::test::waitFor;

namespace {

const QString kRoot = QStringLiteral("/org/freedesktop/secrets");
const QString kLogin = QStringLiteral("/org/freedesktop/secrets/collection/login");
const QString kItem = QStringLiteral("/org/freedesktop/secrets/collection/login/1");
const QString kPrompt = QStringLiteral("/org/freedesktop/secrets/prompt/p");

// The Secret Service as libsecret meets it, in its plain session: one "login" keyring, locked,
// whose unlock prompt the user leaves up for `holdMs` and then answers (a save goes in, a
// removal may go on) or declines (`declined`: a read finds the item it cannot open).
class HeldKeyring : public QDBusVirtualObject {
public:
    // How long the next prompt stays up.
    std::atomic<int> holdMs{30000};
    bool declined = false;
    // Whether the keyring's item is there (locked) for reads to find; a save answered makes
    // it, a removal answered takes it.
    std::atomic<bool> hasItem{false};
    std::atomic<bool> prompting{false};
    std::atomic<int> prompts{0};
    std::atomic<int> saves{0};
    std::atomic<int> removals{0};
    // Whether an unlock of the item was answered (it is locked again once removed).
    std::atomic<bool> itemUnlocked{false};

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        const QString member = m.member();
        const auto reply = [&](const QVariantList& args) { bus.send(m.createReply(args)); };
        const auto paths = [](const QStringList& list) {
            QList<QDBusObjectPath> out;
            for (const QString& p : list) out << QDBusObjectPath(p);
            return QVariant::fromValue(out);
        };
        if (member == QLatin1String("GetAll")) {
            QVariantMap props;
            if (m.path() == kRoot) props.insert(QStringLiteral("Collections"), paths({kLogin}));
            reply({props});
        } else if (member == QLatin1String("OpenSession")) {
            if (m.arguments().value(0).toString() != QLatin1String("plain")) {
                bus.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                            QStringLiteral("plain sessions only")));
                return true;
            }
            reply({QVariant::fromValue(QDBusVariant(QString())),
                   QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/session/s1")))});
        } else if (member == QLatin1String("SearchItems")) {
            const QStringList found = hasItem ? QStringList{kItem} : QStringList{};
            reply({paths(itemUnlocked ? found : QStringList{}), paths(itemUnlocked ? QStringList{} : found)});
        } else if (member == QLatin1String("ReadAlias")) {
            reply({QVariant::fromValue(QDBusObjectPath(kLogin))});
        } else if (member == QLatin1String("Delete") && m.path() == kItem) {
            // An unlocked item goes at once; a locked one cannot.
            if (!itemUnlocked) {
                bus.send(m.createErrorReply(QStringLiteral("org.freedesktop.Secret.Error.IsLocked"), kItem));
                return true;
            }
            hasItem = false;
            itemUnlocked = false;
            ++removals;
            reply({QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))});
        } else if (member == QLatin1String("Unlock") || member == QLatin1String("CreateItem")) {
            // The keyring is locked: the answer is a prompt, and the call's outcome comes
            // when the user answers it.
            const bool item = member == QLatin1String("Unlock") &&
                qdbus_cast<QList<QDBusObjectPath>>(m.arguments().value(0)).contains(QDBusObjectPath(kItem));
            if (member == QLatin1String("CreateItem")) pendingResult_ = QVariant::fromValue(QDBusObjectPath(kItem));
            else pendingResult_ = paths(item ? QStringList{kItem} : QStringList{});
            pendingEffect_ = member == QLatin1String("CreateItem") ? 1 : item ? 2 : 0;
            reply(member == QLatin1String("Unlock") ? QVariantList{paths({}), QVariant::fromValue(QDBusObjectPath(kPrompt))}
                                                    : QVariantList{QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))),
                                                                   QVariant::fromValue(QDBusObjectPath(kPrompt))});
            if (member == QLatin1String("CreateItem")) ++saves;
        } else if (member == QLatin1String("Prompt") && m.path() == kPrompt) {
            reply({});
            ++prompts;
            prompting = true;
            QDBusConnection on = bus;
            const bool dismissed = declined;
            // A declined unlock opened nothing.
            const QVariant result = dismissed && pendingEffect_ == 2 ? paths({}) : pendingResult_;
            const int effect = pendingEffect_;
            QTimer::singleShot(holdMs.load(), this, [this, on, result, dismissed, effect]() mutable {
                if (!dismissed && effect == 1) hasItem = true;
                if (!dismissed && effect == 2) itemUnlocked = true;
                QDBusMessage done = QDBusMessage::createSignal(kPrompt, QStringLiteral("org.freedesktop.Secret.Prompt"),
                                                               QStringLiteral("Completed"));
                done.setArguments({dismissed, QVariant::fromValue(QDBusVariant(result))});
                on.send(done);
                prompting = false;
            });
        } else if (member == QLatin1String("Close")) {
            reply({});
        } else {
            bus.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member));
        }
        return true;
    }

private:
    QVariant pendingResult_;
    // What the prompt's answer does to the item: makes it (1), unlocks it (2), nothing (0).
    int pendingEffect_ = 0;
};

// The stand-in on a thread of its own, so it answers whatever the test's main thread does.
class KeyringOnItsThread {
public:
    explicit KeyringOnItsThread(int holdMs, bool declined, bool hasItem) {
        keyring_.holdMs = holdMs;
        keyring_.declined = declined;
        keyring_.hasItem = hasItem;
        thread_.start();
        keyring_.moveToThread(&thread_);
        QMetaObject::invokeMethod(
            &keyring_,
            [this] {
                QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("held-keyring"));
                ok_ = bus.isConnected() && bus.registerVirtualObject(kRoot, &keyring_, QDBusConnection::SubPath) &&
                      bus.registerService(QStringLiteral("org.freedesktop.secrets"));
            },
            Qt::BlockingQueuedConnection);
    }
    ~KeyringOnItsThread() {
        QThread* home = QThread::currentThread();
        QMetaObject::invokeMethod(
            &keyring_,
            [this, home] {
                QDBusConnection bus(QStringLiteral("held-keyring"));
                bus.unregisterService(QStringLiteral("org.freedesktop.secrets"));
                bus.unregisterObject(kRoot);
                QDBusConnection::disconnectFromBus(QStringLiteral("held-keyring"));
                keyring_.moveToThread(home);
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    bool ok() const { return ok_; }
    HeldKeyring& keyring() { return keyring_; }

private:
    QThread thread_;
    HeldKeyring keyring_;
    bool ok_ = false;
};

// The connections hub over the app's own keyring slots, with a web client of the test's.
struct KeyringHub {
    test::TempDir dir;
    VetraStore store{dir.path()};
    test::FakeHTTP http;
    std::shared_ptr<SecretSlot> values;
    std::shared_ptr<Vault> vault;
    std::shared_ptr<GoogleAuth> google;
    std::unique_ptr<Connections> hub;
    SetupModel model;
    bool loaded = false;
    KeyringHub() {
        values = SecretSlots::make(SecretSlots::credentialsAccount(), SecretSlots::credentialsLabel(), [this] { loaded = true; });
        vault = std::make_shared<Vault>(values, QMap<QString, QString>(), &store);
        Vault* v = vault.get();
        google = std::make_shared<GoogleAuth>([v] { return Connections::googleClient(*v); },
                                              TokenStore(std::make_shared<MemorySlot>()), http, [] { return 5000.0; },
                                              googleScopes(), [](const QString&) -> std::unique_ptr<LoopbackListener> { return nullptr; });
        hub = std::make_unique<Connections>(Connections::Parts{vault, &store, &http, google, [] { return 5000.0; }, dir.path()});
        model.hub = [this]() -> Connections& { return *hub; };
        model.loadViews = [this] { return hub->list(); };
        model.loadConnections = [this] { return setupConnectionViews(hub->list()); };
        model.watchConnections = {};
        model.hookTimeoutMs = 200;
    }
    QString row(Setup::RowId id) {
        model.reloadConnections();
        return model.status(id).detail;
    }
};

// One run of the real hook tool asking for an approval.
class HookTool {
public:
    explicit HookTool(const QString& socket) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PINDLE_APPROVE_SOCKET"), socket);
        p_.setProcessEnvironment(env);
        p_.start(test::builtProgram("PINDLE_APPROVE_BIN"), {QStringLiteral("claude")});
        p_.waitForStarted();
        const QJsonObject hook{{QStringLiteral("tool_name"), QStringLiteral("Bash")},
                               {QStringLiteral("tool_input"), QJsonObject{{QStringLiteral("command"), QStringLiteral("make")}}},
                               {QStringLiteral("cwd"), QStringLiteral("/w/pindle")},
                               {QStringLiteral("session_id"), QStringLiteral("held-keyring")}};
        p_.write(QJsonDocument(hook).toJson(QJsonDocument::Compact));
        p_.closeWriteChannel();
    }
    ~HookTool() {
        if (p_.state() == QProcess::NotRunning) return;
        p_.kill();
        p_.waitForFinished();
    }
    bool done() const { return p_.state() == QProcess::NotRunning; }
    QString out() { return QString::fromUtf8(p_.readAllStandardOutput()).trimmed(); }

private:
    QProcess p_;
};

const QString allowOut =
    QStringLiteral(R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})");

// A case's keyring: the app's vault switched to the desktop keyring, the stand-in's prompt
// held `holdMs` at first, and the hub over it once its first read has ended. The switches are
// read again once the case has put the vault's back.
struct KeyringCase {
    struct ReadAgain {
        ~ReadAgain() { Env::resetForTesting(); }
    } readAgain;
    test::ScopedEnv keyringVault{"VETRA_VAULT", QByteArray("keyring")};
    bool reset = (Env::resetForTesting(), true);
    KeyringOnItsThread standIn;
    std::optional<KeyringHub> hub;

    KeyringCase(int holdMs, bool declined, bool hasItem) : standIn(holdMs, declined, hasItem) {}
    // False, with the reason said, when the stand-in did not come up or the first read never ended.
    bool ready() {
        if (!standIn.ok()) {
            ADD_FAILURE() << "the keyring stand-in did not come up";
            return false;
        }
        hub.emplace();
        if (!waitFor([&] { return hub->loaded; }, 30000)) {
            ADD_FAILURE() << "the keyring's first read never ended";
            return false;
        }
        return true;
    }
};

// The approval service as the app runs it, on the same main thread, with its cards on a pill.
struct ApprovalsHere {
    test::TempDir run;
    QString socket = run.file(QStringLiteral("approve.sock"));
    TileContext ctx;
    test::RecordingPill pill{ctx};
    std::optional<ApprovalService> approvals;

    bool start() {
        ApprovalService::Deps deps;
        deps.ctx = &ctx;
        deps.socketPath = [s = socket] { return s; };
        deps.showTerminal = [](qint32, const QString&) -> std::optional<QString> { return std::nullopt; };
        approvals.emplace(deps);
        return approvals->start();
    }
    ~ApprovalsHere() {
        if (approvals) approvals->stop();
    }

    // An ask from the real hook tool while the keyring's prompt is up: it gets its card, the
    // card's Approve, and the agent its answer, all before the prompt goes.
    void answeredWhilePrompting(const HeldKeyring& keyring) {
        HookTool tool(socket);
        ASSERT_TRUE(waitFor([&] { return !pill.asks.isEmpty(); }, 20000)) << "the ask got no card";
        pill.asks.first().approve();
        ASSERT_TRUE(waitFor([&] { return tool.done(); }, 20000)) << "the agent got no answer";
        EXPECT_EQ(tool.out(), allowOut);
        EXPECT_TRUE(keyring.prompting.load()) << "the ask was answered only once the keyring's prompt had gone";
    }
};

} // namespace

// Setup › AI, a key pasted, Save and test, and the keyring asks to be unlocked: while its
// prompt stays up (30 s) the row says it waits for the keyring, and the app goes on: an ask
// from the real hook tool gets its card and its answer. Once the prompt is answered the key
// is kept and the row's test result lands.
TEST(KeyringPrompt, AWriteTheKeyringHoldsFreezesNothingAndItsResultLandsWhenAnswered) {
    KeyringCase c(30000, false, false);
    ASSERT_TRUE(c.ready());
    HeldKeyring& keyring = c.standIn.keyring();
    KeyringHub& h = *c.hub;
    h.model.reloadConnections();
    h.http.onJSON(Probes::anthropicAPI, 200, JSONValue::object({{"id", "msg"}}));
    ApprovalsHere approvals;
    ASSERT_TRUE(approvals.start());

    // The row's Save and test, as its button starts it.
    const QString key = QStringLiteral("anthropic");
    h.model.setDraft(key + QStringLiteral(":") + SecretKey::anthropicKey, QStringLiteral("sk-ant-held-by-the-keyring"));
    std::optional<SetupModel::Result> saved;
    [](KeyringHub& h, QString key, std::optional<SetupModel::Result>& saved) -> QCoro::Task<> {
        QPointer<SetupModel> m(&h.model);
        // Named, not temporaries inside the await: g++ 12 destroys such temporaries twice.
        const QString pending = QStringLiteral("Saving and testing");
        const SetupModel::Work work = [m, key]() -> QCoro::Task<std::optional<SetupModel::Result>> {
            const SetupModel::Result r = co_await m->saveRow(key);
            co_return r;
        };
        saved = co_await h.model.act(key, pending, work);
    }(h, key, saved);

    // The save hands its write to the keyring and gives the main thread back while the prompt
    // is up; held, the main thread would come back only once the prompt had gone.
    ASSERT_TRUE(waitFor([&] { return keyring.prompting.load(); }, 30000))
        << "no prompt up once the save gave the main thread back (" << keyring.prompts.load() << " prompts so far)";
    EXPECT_EQ(h.model.results().value(key).message, SetupModel::keyringWaitSentence());
    EXPECT_TRUE(h.model.results().value(key).pending);
    ASSERT_NO_FATAL_FAILURE(approvals.answeredWhilePrompting(keyring));

    // The prompt answered, the key is kept and the test's result lands on the row.
    ASSERT_TRUE(waitFor([&] { return saved.has_value(); }, 90000)) << "the save never ended";
    EXPECT_FALSE(keyring.prompting.load());
    EXPECT_EQ(keyring.saves.load(), 1);
    EXPECT_TRUE(saved->ok) << saved->message.toStdString();
    EXPECT_EQ(h.model.results().value(key).message, QStringLiteral("Key works.")) << h.model.results().value(key).message.toStdString();
    EXPECT_EQ(h.vault->get(SecretKey::anthropicKey), QStringLiteral("sk-ant-held-by-the-keyring"));
}

// An unlock declined at start: the key kept in the keyring cannot be read, and the rows say the
// keyring is locked instead of asking for a key that is there.
TEST(KeyringPrompt, AnUnlockDeclinedAtStartSaysTheKeyringIsLocked) {
    KeyringCase c(0, true, true);
    ASSERT_TRUE(c.ready());
    KeyringHub& h = *c.hub;
    EXPECT_GE(c.standIn.keyring().prompts.load(), 1) << "the read never asked to unlock";
    EXPECT_EQ(h.row(Setup::RowId::anthropic).toStdString(), Connections::keyringLockedSentence().toStdString());
    EXPECT_EQ(h.row(Setup::RowId::github).toStdString(), Connections::keyringLockedSentence().toStdString());
}

// Setup › Your data, a key kept in the keyring, and the held Erase: the keyring asks to be
// unlocked before it lets the key go. While its prompt stays up (30 s) the page says it waits
// for the keyring and the app goes on: an ask from the real hook tool gets its card and its
// answer. Once the prompt is answered the key is gone from the keyring and the vault, the
// store is emptied and the page says it is erased.
TEST(KeyringPrompt, AnEraseTheKeyringHoldsFreezesNothingAndEndsWhenAnswered) {
    KeyringCase c(0, false, false);
    ASSERT_TRUE(c.ready());
    HeldKeyring& keyring = c.standIn.keyring();
    KeyringHub& h = *c.hub;
    h.http.onJSON(Probes::anthropicAPI, 200, JSONValue::object({{"id", "msg"}}));
    // A key saved at once: the prompt is answered as soon as it is up.
    const QMap<QString, QString> values{{SecretKey::anthropicKey, QStringLiteral("sk-ant-kept-in-the-keyring")}};
    QCoro::waitFor(h.hub->save(ConnectionId::anthropic, values));
    ASSERT_FALSE(h.hub->saveFailure(ConnectionId::anthropic).has_value()) << h.hub->saveFailure(ConnectionId::anthropic)->toStdString();
    ASSERT_EQ(h.vault->get(SecretKey::anthropicKey), QStringLiteral("sk-ant-kept-in-the-keyring"));
    ASSERT_TRUE(keyring.hasItem.load());
    keyring.holdMs = 30000;
    ApprovalsHere approvals;
    ASSERT_TRUE(approvals.start());

    // The app's data page over the hub, its files in the case's folders.
    int restarts = 0;
    DataFilesModel::Deps d = DataFilesModel::forApp(*h.hub, h.store);
    d.facts = [&h] {
        DataFacts f;
        f.home = h.dir.path();
        f.dataDir = h.dir.path();
        f.store = {h.store.file(), true, 0};
        return f;
    };
    d.stateHome = approvals.run.file(QStringLiteral("state"));
    d.pointerPath = approvals.run.file(QStringLiteral("config/data-folder.json"));
    d.restart = [&restarts] { ++restarts; };
    DataFilesModel model(std::move(d));
    DataFilesPage page(model);
    const auto says = [&page](const QString& words) {
        for (const QLabel* l : page.findChildren<QLabel*>())
            if (l->text() == words) return true;
        return false;
    };
    ASSERT_NE(page.eraseButton(), nullptr);
    emit page.eraseButton()->pressed();

    // The erase hands the clearing to the keyring and gives the main thread back while the
    // prompt is up; held, the main thread would come back only once the prompt had gone.
    ASSERT_TRUE(waitFor([&] { return keyring.prompting.load(); }, 30000))
        << "no prompt up once the erase gave the main thread back (" << keyring.prompts.load() << " prompts so far)";
    EXPECT_TRUE(model.erasing());
    EXPECT_FALSE(model.erased());
    ASSERT_TRUE(waitFor([&] { return says(DataFilesModel::keyringWaitSentence()); }, 5000))
        << "the page does not say it waits for the keyring";
    EXPECT_EQ(page.eraseButton(), nullptr) << "a second erase could be held while the first waits";
    ASSERT_NO_FATAL_FAILURE(approvals.answeredWhilePrompting(keyring));

    // The prompt answered, the key is gone and the erase ends as it says.
    ASSERT_TRUE(waitFor([&] { return model.erased(); }, 90000)) << "the erase never ended";
    EXPECT_FALSE(keyring.hasItem.load()) << "the keyring still holds the key";
    EXPECT_EQ(keyring.removals.load(), 1);
    EXPECT_FALSE(h.vault->get(SecretKey::anthropicKey).has_value());
    EXPECT_EQ(model.erasedSaid(), QStringLiteral("Erased. Pindle starts again now, from the welcome."));
    EXPECT_TRUE(waitFor([&] { return says(model.erasedSaid()); }, 5000));
    EXPECT_TRUE(h.store.read().isEmpty());
}
