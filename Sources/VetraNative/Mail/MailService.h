#pragma once

#include "VetraCore/Mail/Dashboard.h"
#include "VetraCore/Mail/FixtureProvider.h"
#include "VetraCore/Mail/LanguageModel.h"
#include "VetraCore/Mail/MailModel.h"
#include "VetraCore/Mail/MailState.h"
#include "VetraCore/Mail/MailView.h"
#include "VetraCore/Mail/PanelGate.h"
#include "VetraCore/Mail/Reply.h"
#include "VetraCore/Support/ListenerList.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Mail/GmailProvider.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace vetra {

class Connections;
class VetraStore;

// The models of a live brain: triage by tier and the reply writer.
struct MailModels {
    QMap<ModelTier, std::shared_ptr<LanguageModel>> triage;
    std::shared_ptr<LanguageModel> reply;
};

// What sorts the mail and writes drafts: the language models when a key is set, the demo
// inbox's canned answers, or header rules and no drafts.
struct MailBrain {
    enum class Kind { live, demo, none };
    Kind kind = Kind::none;
    std::optional<MailModels> models;

    static MailBrain forInbox(bool demo, std::optional<MailModels> models);
    QString kindText() const; // "live", "demo" or "none"
    bool canDraft() const { return kind != Kind::none; }
    // Cards the header rules sorted get no proposal: rules are too coarse to act on.
    bool canPropose(const MailCard& card) const;
};

namespace mailservicedetail {
class Flight;
}

// The mail feature's one service: it resolves the mailbox (the signed-in Gmail account) and
// the models, runs triage one run at a time, keeps the dashboard (and its copy in the store),
// parks one proposed change per card on its panel gate and runs a change only when the user
// approves it. Lives on the main thread; its coroutines run there. See README.md.
class MailService : public QObject, public std::enable_shared_from_this<MailService> {
public:
    using RefreshFn = std::function<void(bool show)>;
    using NowFn = std::function<double()>;

    struct Parts {
        VetraStore* store = nullptr;
        Connections* connections = nullptr;
        HTTPClient* http = nullptr;
        std::function<QString()> fullName;
        // The demo inbox's folder (FixtureProvider::bundledDir when unset).
        std::function<std::optional<QString>()> fixtureDir;
        NowFn now;
        // Google's and Anthropic's addresses; tests point them at a local server.
        QString gmailAPI = GmailProvider::googleAPI;
        QString messagesURL;
        GmailProvider::SleepFn sleep;
    };

    struct Resolved {
        MailSource source = MailSource::none;
        std::shared_ptr<GmailProvider> gmail;
        std::shared_ptr<FixtureProvider> fixtures; // the demo inbox
        std::optional<MailProblem> problem;
        std::shared_ptr<MailProvider> provider() const {
            if (gmail) return gmail;
            return fixtures;
        }
    };

    struct Resolution {
        bool ok = true;
        QString message;
        QMap<QString, MailAction> actions;
    };

    struct DraftRequest {
        bool ok = false;
        std::optional<QString> message;
        std::optional<MailAction> action;
    };

    static inline const QString storeKey = QStringLiteral("mail");
    static inline const QString demoInboxKey = QStringLiteral("mailDemoInbox");
    static constexpr double demoLookbackHours = 336;
    static constexpr double gmailLookbackHours = 24;
    static constexpr int defaultMax = 40;
    static constexpr double minutesPerHidden = 1.5;
    static constexpr qsizetype draftDetailLimit = 400;
    static inline const QString needsKeySentence = QStringLiteral("Add an Anthropic key in Setup to draft replies.");
    static inline const QString degradedSentence = QStringLiteral(
        "The Anthropic key could not answer, so these rows are sorted by simple rules on this computer.");

    static std::shared_ptr<MailService> create(Parts parts);
    // What the app's service is made from: the app's store and the run's connections hub `hub`, the login
    // user's name, and the stand-in services when they are set.
    static Parts forApp(Connections& hub);
    // The login user's full name, trimmed, single-spaced, at most 80 UTF-16 units.
    static QString cleanFullName(const QString& raw);
    ~MailService() override;

    // Subscribes once to connection and demo-inbox changes; a later call does nothing.
    void start();
    // Tells `listener` whenever the service's data changed (show: bring the tile forward),
    // until the subscription goes.
    Subscription onRefresh(RefreshFn listener) { return refreshes_.add(std::move(listener)); }
    void reset(const QString& reason);
    // The setup's demo-inbox switch ("mailDemoInbox"): the sample mails stand in for Gmail.
    bool demoInboxOn() const;
    std::optional<MailModels> liveModels();
    void setModels(std::optional<MailModels> models) { cachedModels_ = std::move(models); }
    MailBrain currentBrain();
    Resolved resolve();
    // The mailbox to propose against; throws GmailError (no_client, not_connected).
    std::shared_ptr<MailProvider> currentProvider();
    MailState state();
    MailView view();
    void clearDashboard();

    // Triage runs and the saved dashboard.
    QCoro::Task<MailView> runTriage(std::optional<int> max = std::nullopt,
                                    std::optional<double> sinceHours = std::nullopt);
    QCoro::Task<MailView> cached();

    QCoro::Task<std::pair<QList<TriagedMessage>, bool>> triageWith(MailBrain brain, QList<MailMessage> messages);
    QCoro::Task<DraftResult> draftWith(MailBrain brain, MailThread thread, ReplyTone tone, MailPersona persona);

    // Proposals.
    QCoro::Task<void> proposeFor(MailCard card, MailBrain brain);
    QCoro::Task<void> proposeAll(MailBrain brain);
    QCoro::Task<QString> approve(QString id);
    QString deny(const QString& id);
    QCoro::Task<Resolution> resolve(QString id, bool ok);

    // Reply drafts, in two approved steps: writing the reply, then saving it to the mailbox.
    std::optional<MailCard> findCard(const QString& query) const;
    static ReplyTone toTone(const std::optional<QString>& text);
    QCoro::Task<DraftRequest> draft(QString cardId, QString tone);
    QCoro::Task<std::optional<MailAction>> proposeDraft(MailCard card, ReplyTone tone, MailBrain brain);

    // The assistant's mail tools; each answers one sentence. See MailTools.h for the host.
    QCoro::Task<QString> toolTriage(std::optional<int> max);
    QCoro::Task<QString> toolReadUrgent();
    QCoro::Task<QString> toolDraftReply(QString thread, std::optional<QString> tone);
    QCoro::Task<QString> toolArchiveNewsletters();
    // Runs or drops what is parked. Only ever called after the user said yes or no through a
    // notch ask (MailTools); the decision must be exactly "approve" or "deny".
    QCoro::Task<QString> toolApprovePending(QString decision, QString kind);
    // Runs exactly these parked proposals (the set the user was shown and said yes to); one
    // that has gone meanwhile is counted as not applied, and nothing else runs in its place.
    QCoro::Task<QString> toolApproveIds(QStringList ids);
    QCoro::Task<std::optional<QString>> ensureTriaged();
    static std::optional<QString> blockedSentence(const MailView& view);
    static QString num(double value);

    const std::shared_ptr<PanelGate>& gate() const { return gate_; }
    const std::optional<MailDashboard>& dashboard() const { return dashboard_; }
    const std::optional<MailProblem>& lastProblem() const { return lastProblem_; }
    QString account() const { return account_; }
    bool degraded() const { return degraded_; }

private:
    explicit MailService(Parts parts);
    QCoro::Task<MailView> triageOnce(std::optional<int> max, std::optional<double> sinceHours);
    static QCoro::Task<void> fly(std::shared_ptr<MailService> self,
                                 std::shared_ptr<mailservicedetail::Flight> flight, std::optional<int> max,
                                 std::optional<double> sinceHours);
    // Runs one parked proposal: whether it went through, and the sentence.
    QCoro::Task<std::pair<bool, QString>> approveRun(QString id);
    QCoro::Task<JSONObject> writeDraft(QString cardId, QString threadId, ReplyTone tone);
    MailProposal draftProposal(const MailCard& card, ReplyTone tone);
    // The brain that writes a reply at approval: the models, the demo inbox's canned text, or none.
    MailBrain draftBrain();
    void saveEntry(const MailBrain& brain);
    void refreshHost(bool show);
    double now() const;

    Parts parts_;
    std::shared_ptr<PanelGate> gate_ = std::make_shared<PanelGate>();
    std::unique_ptr<QObject> anchor_;

    std::shared_ptr<GmailProvider> gmail_;
    std::shared_ptr<FixtureProvider> fixtures_;
    std::optional<MailProblem> lastProblem_;
    QString account_;
    std::optional<MailDashboard> dashboard_;
    bool degraded_ = false;
    bool emptyWindow_ = false;
    std::optional<QString> triagedAt_;
    MailSource dashboardSource_ = MailSource::none;
    std::optional<MailModels> cachedModels_;
    std::shared_ptr<mailservicedetail::Flight> running_;
    QList<Subscription> subs_;
    ListenerList<bool> refreshes_;
};

namespace mailservicedetail {
// One triage run in flight, shared by every caller that asks meanwhile.
class Flight : public QObject {
    Q_OBJECT
public:
    bool done = false;
    MailView view;
signals:
    void finished();
};
} // namespace mailservicedetail

} // namespace vetra
