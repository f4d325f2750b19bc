#include "VetraNative/Mail/MailService.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Mail/DemoTriage.h"
#include "VetraCore/Mail/GmailError.h"
#include "VetraCore/Mail/MailErrors.h"
#include "VetraCore/Mail/MailState.h"
#include "VetraCore/Mail/RuleTriage.h"
#include "VetraCore/Mail/Triage.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/JSRegex.h"
#include "VetraCore/Support/NextSignal.h"
#include "VetraNative/Mail/AnthropicModel.h"
#include "VetraNative/Platform/LoginUser.h"
#include "VetraNative/Support/NetworkHTTP.h"

#include <QDateTime>
#include <QDir>
#include <QMetaObject>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <cmath>

namespace vetra {

namespace mailservicedetail {

MailProblem noClientProblem() {
    return MailProblem{GmailFailureKind::no_client,
                       QStringLiteral("No Google client yet. Add one in Setup, then tap Connect."), false};
}
MailProblem notConnectedProblem() {
    return MailProblem{GmailFailureKind::not_connected, QStringLiteral("Gmail is not connected yet."), true};
}
// The switch is on but the sample mails are not where the build put them (a VETRA_MAIL_FIXTURES
// folder that is gone): said plainly, never shown as an empty inbox.
MailProblem missingDemoProblem(const QString& dir) {
    return MailProblem{GmailFailureKind::unknown,
                       QStringLiteral("The demo inbox is not there: ") + QDir::toNativeSeparators(dir) + u'.', false};
}

QString toneWords(ReplyTone tone) { return rawValue(tone).replace(u'_', u' '); }

// Whether a proposal's result object says it did not happen, and the sentence for it.
std::optional<QString> failedResult(const JSONObject& result, const MailProposal& proposal) {
    const auto ok = result.value(QStringLiteral("ok"));
    if (ok.boolValue() != std::optional<bool>(false)) return std::nullopt;
    const auto detail = result.value(QStringLiteral("detail")).string();
    if (detail && !detail->isEmpty()) return *detail;
    return QStringLiteral("Could not ") + proposal.title.toLower() + u'.';
}

} // namespace mailservicedetail

using namespace mailservicedetail;

// --- the brain -------------------------------------------------------------------------------

MailBrain MailBrain::forInbox(bool demo, std::optional<MailModels> models) {
    if (models) return MailBrain{Kind::live, std::move(models)};
    return MailBrain{demo ? Kind::demo : Kind::none, std::nullopt};
}

QString MailBrain::kindText() const {
    switch (kind) {
    case Kind::live: return QStringLiteral("live");
    case Kind::demo: return QStringLiteral("demo");
    case Kind::none: break;
    }
    return QStringLiteral("none");
}

bool MailBrain::canPropose(const MailCard& card) const {
    return kind != Kind::none && card.source != VerdictSource::rules;
}

// --- creation and start -------------------------------------------------------------------

MailService::MailService(Parts parts) : parts_(std::move(parts)), anchor_(std::make_unique<QObject>()) {}

MailService::~MailService() {
    for (Subscription& s : subs_)
        s.cancel();
}

std::shared_ptr<MailService> MailService::create(Parts parts) {
    return std::shared_ptr<MailService>(new MailService(std::move(parts)));
}

MailService::Parts MailService::forApp(Connections& hub) {
    Parts parts;
    parts.store = &VetraStore::shared();
    parts.connections = &hub;
    parts.http = &hub.http();
    parts.fullName = [] { return cleanFullName(LoginUser::fullName()); };
    // Stand-ins for Google's and Anthropic's services; loopback only.
    if (const auto fake = Env::standIn(QStringLiteral("VETRA_FAKE_GMAIL"))) parts.gmailAPI = *fake + QStringLiteral("/gmail/v1");
    if (const auto fake = Env::standIn(QStringLiteral("VETRA_FAKE_ANTHROPIC")))
        parts.messagesURL = *fake + QStringLiteral("/v1/messages");
    return parts;
}

QString MailService::cleanFullName(const QString& raw) {
    static const JSRe spaces(QStringLiteral("\\s+"), QString());
    return jsPrefix(spaces.replaceAll(jsTrimmed(raw), QStringLiteral(" ")), 80);
}

double MailService::now() const {
    return parts_.now ? parts_.now() : double(QDateTime::currentMSecsSinceEpoch());
}

void MailService::start() {
    if (!subs_.isEmpty()) return;
    const std::weak_ptr<MailService> weak = weak_from_this();
    QObject* anchor = anchor_.get();
    // Both hubs may announce from any thread: the work hops to the service's thread.
    subs_.append(parts_.connections->onChange([weak, anchor](const QList<ConnectionId>& ids) {
        const bool anthropic = ids.contains(ConnectionId::anthropic);
        if (!anthropic && !ids.contains(ConnectionId::gmail)) return;
        QMetaObject::invokeMethod(
            anchor,
            [weak, anthropic] {
                const auto self = weak.lock();
                if (!self) return;
                if (anthropic) self->cachedModels_.reset();
                self->reset(QStringLiteral("connection changed"));
            },
            Qt::QueuedConnection);
    }));
    subs_.append(parts_.store->onWrite([weak, anchor](const JSONObject& patch) {
        if (!patch.contains(demoInboxKey)) return;
        const bool on = patch.value(demoInboxKey).boolValue() == std::optional<bool>(true);
        QMetaObject::invokeMethod(
            anchor,
            [weak, on] {
                if (const auto self = weak.lock())
                    self->reset(QStringLiteral("demo inbox turned ") + (on ? "on" : "off"));
            },
            Qt::QueuedConnection);
    }));
}

bool MailService::demoInboxOn() const {
    const auto on = (*parts_.store)[demoInboxKey];
    return on && on->boolValue() == std::optional<bool>(true);
}

void MailService::reset(const QString&) {
    gmail_.reset();
    fixtures_.reset();
    lastProblem_.reset();
    degraded_ = false;
    account_.clear();
    clearDashboard();
    refreshHost(false);
}

void MailService::clearDashboard() {
    dashboard_.reset();
    dashboardSource_ = MailSource::none;
    triagedAt_.reset();
    emptyWindow_ = false;
    gate_->clear();
}

void MailService::refreshHost(bool show) { refreshes_.call(show); }

// --- models and mailbox ---------------------------------------------------------------------

std::optional<MailModels> MailService::liveModels() {
    Vault& vault = parts_.connections->vault();
    const auto key = vault.get(QStringLiteral("ANTHROPIC_API_KEY"));
    if (!key) return std::nullopt;
    if (cachedModels_) return cachedModels_;
    const auto workspace = vault.get(QStringLiteral("ANTHROPIC_WORKSPACE_ID"));
    const QString url = parts_.messagesURL.isEmpty() ? AnthropicModel::messagesURL : parts_.messagesURL;
    const auto make = [&](ModelTier tier) -> std::shared_ptr<LanguageModel> {
        return std::make_shared<AnthropicModel>(Triage::tiers().value(tier), *key, workspace, *parts_.http,
                                                AnthropicModel::defaultMaxTokens, url);
    };
    MailModels models;
    models.triage.insert(ModelTier::light, make(ModelTier::light));
    models.triage.insert(ModelTier::heavy, make(ModelTier::heavy));
    models.reply = make(ModelTier::light);
    cachedModels_ = models;
    return models;
}

MailBrain MailService::currentBrain() { return MailBrain::forInbox(demoInboxOn(), liveModels()); }

MailService::Resolved MailService::resolve() {
    if (demoInboxOn()) {
        const std::optional<QString> dir = parts_.fixtureDir ? parts_.fixtureDir() : FixtureProvider::bundledDir();
        if (!dir || !QDir(*dir).exists())
            return Resolved{MailSource::none, nullptr, nullptr, missingDemoProblem(dir.value_or(QString()))};
        if (!fixtures_) fixtures_ = FixtureProvider::create(*dir, gate_, std::nullopt, parts_.now);
        return Resolved{MailSource::demo, nullptr, fixtures_, std::nullopt};
    }
    GoogleAuth& auth = parts_.connections->google();
    if (!auth.configured()) return Resolved{MailSource::none, nullptr, nullptr, noClientProblem()};
    if (!auth.connected()) return Resolved{MailSource::none, nullptr, nullptr, notConnectedProblem()};
    if (!gmail_)
        gmail_ = GmailProvider::create(auth, gate_, *parts_.http, 4, parts_.sleep, parts_.now,
                                       parts_.gmailAPI.isEmpty() ? GmailProvider::googleAPI : parts_.gmailAPI);
    return Resolved{MailSource::gmail, gmail_, nullptr, std::nullopt};
}

std::shared_ptr<MailProvider> MailService::currentProvider() {
    const Resolved r = resolve();
    if (r.problem) throw GmailError(r.problem->kind);
    return r.provider();
}

MailState MailService::state() {
    GoogleAuth& auth = parts_.connections->google();
    MailStateInput input;
    input.demo = demoInboxOn();
    input.configured = auth.configured();
    input.connected = auth.connected();
    input.problem = lastProblem_;
    QString account = account_;
    if (account.isEmpty()) {
        // An unreadable slot only leaves the account empty.
        if (const auto tokens = auth.tokens().known(); tokens && tokens->account) account = *tokens->account;
    }
    input.account = account;
    MailState st = MailStateRule::state(input);
    // A demo inbox that cannot be read (its folder gone) says so instead of passing for empty.
    if (input.demo) {
        if (const Resolved r = resolve(); r.problem) {
            st.problem = r.problem;
            st.connection = MailConnection::error;
        }
    }
    return st;
}

MailView MailService::view() {
    const MailState st = state();
    const bool live = liveModels().has_value();
    MailView v;
    v.source = rawValue(st.source);
    v.account = st.account;
    v.connection = rawValue(st.connection);
    v.demo = st.source == MailSource::demo;
    v.liveModel = live && !degraded_;
    v.needsKey = !live;
    v.gmailAvailable = parts_.connections->google().configured();
    v.lookbackHours = st.source == MailSource::demo ? demoLookbackHours : gmailLookbackHours;
    v.emptyWindow = emptyWindow_;
    if (st.problem) {
        v.problem = st.problem->message;
        v.canConnect = st.problem->canConnect;
    }
    if (degraded_) v.error = degradedSentence;
    if (dashboard_) v.dashboard = toJSON(*dashboard_).value_or(JSONValue());
    const QMap<QString, MailAction> actions = gate_->actions();
    for (auto it = actions.begin(); it != actions.end(); ++it)
        v.actions.insert(it.key(), toJSON(it.value()).value_or(JSONValue()));
    v.triagedAt = triagedAt_;
    return v;
}

// --- triage and drafting ---------------------------------------------------------------------

QCoro::Task<std::pair<QList<TriagedMessage>, bool>> MailService::triageWith(MailBrain brain,
                                                                           QList<MailMessage> messages) {
    if (brain.kind == MailBrain::Kind::none) co_return std::make_pair(RuleTriage::triage(messages), false);
    Triage::Options options;
    if (brain.kind == MailBrain::Kind::demo) {
        options.canned = DemoTriage::canned();
        co_return std::make_pair(co_await Triage::triage(std::move(messages), std::move(options)), false);
    }
    options.models = brain.models->triage;
    QList<TriagedMessage> results = co_await Triage::triage(messages, std::move(options));
    int sent = 0;
    int fellBack = 0;
    for (TriagedMessage& record : results) {
        if (record.source != VerdictSource::llm) continue;
        ++sent;
        if (record.modelId) continue;
        ++fellBack;
        record.verdict = RuleTriage::verdict(record.message);
        record.source = VerdictSource::rules;
        record.tier = QStringLiteral("none");
        record.quoteChecks.clear();
        record.rawConfidence = record.verdict.confidence;
    }
    co_return std::make_pair(std::move(results), sent > 0 && fellBack * 2 > sent);
}

QCoro::Task<DraftResult> MailService::draftWith(MailBrain brain, MailThread thread, ReplyTone tone,
                                                MailPersona persona) {
    if (brain.kind == MailBrain::Kind::demo) co_return Reply::demoDraft(thread, tone, persona);
    if (brain.kind == MailBrain::Kind::none) throw MailFailure(needsKeySentence);
    QMap<ModelTier, std::shared_ptr<LanguageModel>> models{{ModelTier::light, brain.models->reply},
                                                           {ModelTier::heavy, brain.models->reply}};
    co_return co_await Reply::draft(std::move(thread), tone, std::move(persona), std::move(models), std::nullopt,
                                    Triage::heavyThreadThreshold);
}

// --- triage runs and the saved dashboard ----------------------------------------------------

QCoro::Task<void> MailService::fly(std::shared_ptr<MailService> self, std::shared_ptr<Flight> flight,
                                   std::optional<int> max, std::optional<double> sinceHours) {
    flight->view = co_await self->triageOnce(max, sinceHours);
    if (self->running_ == flight) self->running_.reset();
    flight->done = true;
    emit flight->finished();
}

QCoro::Task<MailView> MailService::runTriage(std::optional<int> max, std::optional<double> sinceHours) {
    std::shared_ptr<Flight> flight = running_;
    if (!flight) {
        flight = std::make_shared<Flight>();
        running_ = flight;
        // The run is a task of its own: a caller that goes away does not stop it.
        fly(shared_from_this(), flight, max, sinceHours);
    }
    if (!flight->done) co_await nextSignal(flight.get(), &Flight::finished);
    MailView view = flight->view;
    co_return view;
}

QCoro::Task<MailView> MailService::triageOnce(std::optional<int> max, std::optional<double> sinceHours) {
    const Resolved r = resolve();
    if (r.problem) {
        lastProblem_ = r.problem;
        clearDashboard();
        co_return view();
    }
    const MailBrain brain = MailBrain::forInbox(r.source == MailSource::demo, liveModels());
    const std::shared_ptr<MailProvider> provider = r.provider();
    ListOptions options;
    options.sinceHours = sinceHours.value_or(r.source == MailSource::demo ? demoLookbackHours : gmailLookbackHours);
    options.max = max.value_or(defaultMax);
    QList<MailMessage> messages;
    try {
        messages = co_await provider->listRecent(options);
    } catch (...) {
        lastProblem_ = MailStateRule::problemFrom(std::current_exception());
        co_return view();
    }
    // The demo mailbox's owner is made up: the account stays the state's "demo inbox" words.
    if (const QString me = provider->selfAddress().email; r.gmail && !me.isEmpty()) account_ = me;
    const QStringList vips = r.source == MailSource::demo ? Dashboard::defaultVips() : QStringList();
    lastProblem_.reset();
    emptyWindow_ = messages.isEmpty();
    auto [triaged, degraded] = co_await triageWith(brain, messages);
    degraded_ = degraded;
    dashboard_ = Dashboard::build(triaged, vips, now(), minutesPerHidden);
    dashboardSource_ = r.source;
    triagedAt_ = JSDate::iso(now());
    co_await proposeAll(brain);
    saveEntry(brain);
    co_return view();
}

void MailService::saveEntry(const MailBrain& brain) {
    JSONObject entry{{QStringLiteral("degraded"), degraded_},
                     {QStringLiteral("source"), rawValue(dashboardSource_)},
                     {QStringLiteral("brain"), brain.kindText()},
                     {QStringLiteral("dashboard"), dashboard_ ? toJSON(*dashboard_).value_or(JSONValue()) : JSONValue()},
                     {QStringLiteral("triagedAt"), triagedAt_ ? JSONValue(*triagedAt_) : JSONValue()}};
    parts_.store->write(JSONObject{{storeKey, JSONValue(std::move(entry))}});
}

QCoro::Task<MailView> MailService::cached() {
    const Resolved r = resolve();
    // A saved demo run was sorted by the demo's canned triage; it comes back under that brain.
    const MailBrain brain = MailBrain::forInbox(r.source == MailSource::demo, liveModels());
    if (dashboard_) {
        if (dashboardSource_ != r.source) clearDashboard();
    } else if (r.source != MailSource::none) {
        const auto entry = (*parts_.store)[storeKey];
        const auto object = entry ? entry->object() : std::nullopt;
        const auto saved = object ? object->value(QStringLiteral("dashboard")) : JSONValue();
        const auto restored = object ? fromJSON<MailDashboard>(saved) : std::nullopt;
        if (restored && object->value(QStringLiteral("source")).string() == std::optional(rawValue(r.source)) &&
            object->value(QStringLiteral("brain")).string() == std::optional(brain.kindText())) {
            dashboard_ = restored;
            dashboardSource_ = r.source;
            triagedAt_ = object->value(QStringLiteral("triagedAt")).string();
            degraded_ = object->value(QStringLiteral("degraded")).boolValue().value_or(false);
            co_await proposeAll(brain);
        }
    }
    if (r.gmail && account_.isEmpty()) {
        try {
            const MailAddress me = co_await r.gmail->profile();
            account_ = me.email;
            lastProblem_.reset();
        } catch (...) {
            lastProblem_ = MailStateRule::problemFrom(std::current_exception());
        }
    }
    co_return view();
}

// --- proposals ------------------------------------------------------------------------------

QCoro::Task<void> MailService::proposeFor(MailCard card, MailBrain brain) {
    if (!brain.canPropose(card)) co_return;
    const std::shared_ptr<MailProvider> provider = currentProvider();
    if (card.category == Category::suspicious || card.category == Category::newsletter ||
        card.category == Category::notification || card.urgency == Urgency::ignore || !card.needsReply) {
        std::optional<QCoro::Task<ApprovalOutcome>> call;
        {
            const PanelGate::CardScope scope(card.id);
            if (card.category == Category::suspicious)
                call.emplace(provider->addLabel(card.id, QStringLiteral("Suspicious")));
            else if (card.category == Category::newsletter || card.category == Category::notification ||
                     card.urgency == Urgency::ignore)
                call.emplace(provider->archive(card.id));
            else
                call.emplace(provider->markRead(card.id));
        }
        const ApprovalOutcome outcome = co_await std::move(*call);
        // A mailbox that waited before parking parked outside the scope: tag it now.
        gate_->tag(outcome.proposal().id, card.id);
        co_return;
    }
    co_await proposeDraft(card, card.suggestedReplyTone.value_or(ReplyTone::quick_ack), brain);
}

QCoro::Task<void> MailService::proposeAll(MailBrain brain) {
    gate_->clear();
    const QList<MailCard> cards = dashboard_ ? dashboard_->allCards() : QList<MailCard>();
    for (const MailCard& card : cards) {
        try {
            co_await proposeFor(card, brain);
        } catch (...) {
            co_return; // the mailbox cannot be resolved: the cards show no actions
        }
    }
}

QCoro::Task<QString> MailService::approve(QString id) { co_return (co_await approveRun(std::move(id))).second; }

QCoro::Task<std::pair<bool, QString>> MailService::approveRun(QString id) {
    // The run waits on the mail server; the service lives until it is back, however soon its
    // owner lets it go.
    const std::shared_ptr<MailService> keep = shared_from_this();
    std::optional<PanelGate::Entry> entry = gate_->take(id);
    if (!entry) co_return std::make_pair(false, QStringLiteral("That action has already been dealt with."));
    const MailProposal proposal = entry->proposal;
    JSONObject result;
    // A run that failed changed nothing the user asked for: the proposal goes back on its
    // card for another try.
    try {
        result = co_await proposal.execute();
    } catch (...) {
        const MailProblem problem = MailStateRule::problemFrom(std::current_exception());
        lastProblem_ = problem;
        gate_->putBack(*entry);
        co_return std::make_pair(false, problem.message);
    }
    if (const auto failed = failedResult(result, proposal)) {
        gate_->putBack(*entry);
        co_return std::make_pair(false, *failed);
    }
    if (result.contains(QStringLiteral("next")))
        co_return std::make_pair(
            true, proposal.title + QStringLiteral(": written. Read it on the card, then approve saving it as a draft."));
    co_return std::make_pair(true, proposal.title + QStringLiteral(": done."));
}

QString MailService::deny(const QString& id) {
    const std::optional<PanelGate::Entry> entry = gate_->take(id);
    if (!entry) return QStringLiteral("Nothing to deny.");
    return QStringLiteral("Left it alone: ") + entry->proposal.title.toLower() + u'.';
}

QCoro::Task<MailService::Resolution> MailService::resolve(QString id, bool ok) {
    const std::shared_ptr<MailService> keep = shared_from_this(); // as in approveRun
    // (Kept apart: GCC mishandles a co_await inside a conditional expression.)
    std::pair<bool, QString> outcome{true, QString()};
    if (ok)
        outcome = co_await approveRun(id);
    else
        outcome.second = deny(id);
    co_return Resolution{outcome.first, outcome.second, gate_->actions()};
}

// --- reply drafts -----------------------------------------------------------------------------

std::optional<MailCard> MailService::findCard(const QString& query) const {
    const QList<MailCard> cards = dashboard_ ? dashboard_->allCards() : QList<MailCard>();
    for (const MailCard& c : cards)
        if (c.id == query || c.threadId == query) return c;
    const QString lower = query.toLower();
    for (const MailCard& c : cards)
        if (c.sender.toLower().contains(lower)) return c;
    for (const MailCard& c : cards)
        if (c.subject.toLower().contains(lower)) return c;
    return std::nullopt;
}

ReplyTone MailService::toTone(const std::optional<QString>& text) {
    static const JSRe joiners(QStringLiteral("[\\s-]+"), QString());
    return parseReplyTone(joiners.replaceAll(text.value_or(QString()).toLower(), QStringLiteral("_")))
        .value_or(ReplyTone::quick_ack);
}

MailBrain MailService::draftBrain() {
    // The demo inbox answers with its canned replies when no key is set; real mail needs one.
    return MailBrain::forInbox(demoInboxOn() && resolve().source == MailSource::demo, liveModels());
}

QCoro::Task<MailService::DraftRequest> MailService::draft(QString cardId, QString tone) {
    const std::optional<MailCard> card = findCard(cardId);
    if (!card) co_return DraftRequest{false, QStringLiteral("I cannot find that mail."), std::nullopt};
    const MailBrain brain = draftBrain();
    if (brain.kind == MailBrain::Kind::none) co_return DraftRequest{false, needsKeySentence, std::nullopt};
    try {
        const std::optional<MailAction> action = co_await proposeDraft(*card, toTone(tone), brain);
        co_return DraftRequest{true, std::nullopt, action};
    } catch (...) {
        co_return DraftRequest{false, describeError(std::current_exception()), std::nullopt};
    }
}

MailProposal MailService::draftProposal(const MailCard& card, ReplyTone tone) {
    ProposalTarget target;
    target.messageId = card.id;
    target.threadId = card.threadId;
    const std::weak_ptr<MailService> weak = weak_from_this();
    const QString cardId = card.id;
    const QString threadId = card.threadId;
    return MailProposal(
        ProposalKind::createDraft,
        QStringLiteral("Draft a ") + toneWords(tone) + QStringLiteral(" reply to ") + card.sender,
        QStringLiteral("Write a reply to \"") + card.subject +
            QStringLiteral("\" for you to read. Saving it as an unsent draft is a second step. Pindle never sends mail."),
        target, std::nullopt, true, [weak, cardId, threadId, tone]() -> QCoro::Task<JSONObject> {
            const auto self = weak.lock();
            if (!self)
                return []() -> QCoro::Task<JSONObject> {
                    co_return JSONObject{{QStringLiteral("ok"), false},
                                         {QStringLiteral("detail"), QStringLiteral("Mail is gone.")}};
                }();
            return self->writeDraft(cardId, threadId, tone);
        });
}

QCoro::Task<std::optional<MailAction>> MailService::proposeDraft(MailCard card, ReplyTone tone, MailBrain brain) {
    if (brain.kind == MailBrain::Kind::none) co_return std::nullopt;
    {
        const PanelGate::CardScope scope(card.id);
        co_await gate_->request(draftProposal(card, tone));
    }
    for (const PanelGate::Entry& entry : gate_->held())
        if (entry.cardId == card.id) co_return PanelGate::row(entry);
    co_return std::nullopt;
}

QCoro::Task<JSONObject> MailService::writeDraft(QString cardId, QString threadId, ReplyTone tone) {
    // Keeps the service alive while the reply is written.
    const std::shared_ptr<MailService> self = shared_from_this();
    const MailBrain brain = draftBrain();
    if (brain.kind == MailBrain::Kind::none)
        co_return JSONObject{{QStringLiteral("ok"), false}, {QStringLiteral("detail"), needsKeySentence}};
    const std::shared_ptr<MailProvider> provider = currentProvider();
    const MailThread thread = co_await provider->getThread(threadId);
    const MailPersona persona =
        Reply::ownerPersona(parts_.fullName ? parts_.fullName() : QString());
    const DraftResult result = co_await draftWith(brain, thread, tone, persona);
    // Saving is its own proposal: the user reads the reply on the card, then approves saving
    // it (or denies it). Nothing reaches the mailbox with this step.
    const ApprovalOutcome outcome = co_await provider->createDraft(result.draft);
    if (outcome.state() == ApprovalOutcome::State::denied)
        co_return JSONObject{{QStringLiteral("ok"), false},
                             {QStringLiteral("detail"),
                              outcome.reason().value_or(QStringLiteral("This reply cannot be saved as a draft."))}};
    gate_->tag(outcome.proposal().id, cardId);
    co_return JSONObject{{QStringLiteral("ok"), true},
                         {QStringLiteral("detail"), jsPrefix(result.draft.body, draftDetailLimit)},
                         {QStringLiteral("next"), outcome.proposal().id}};
}

} // namespace vetra
