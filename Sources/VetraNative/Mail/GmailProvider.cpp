#include "VetraNative/Mail/GmailProvider.h"

#include "VetraCore/Mail/Eml.h"
#include "VetraCore/Mail/GmailError.h"
#include "VetraCore/Mail/GmailParse.h"
#include "VetraCore/Mail/MailErrors.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/JSRegex.h"
#include "VetraNative/Support/NetworkHTTP.h"

#include <QCoroTimer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vetra {

namespace gmailproviderdetail {

QCoro::Task<void> timerSleep(double ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(int(std::clamp(std::round(ms), 0.0, 3600000.0)));
    co_await timer;
}

const JSRe& throttle() {
    static const JSRe re(QStringLiteral("rateLimitExceeded|userRateLimitExceeded|quotaExceeded"),
                         QStringLiteral("i"));
    return re;
}

std::optional<QString> stringMember(const JSONValue& v, const char* key) {
    const auto m = v[QString::fromLatin1(key)];
    return m ? m->string() : std::nullopt;
}

// Parks the provider while the worker fetches run: one result thread per thread id.
struct Listing {
    QStringList ids;
    QList<std::optional<MailThread>> fetched;
    qsizetype next = 0;
    std::exception_ptr error;
};

QCoro::Task<void> fetchWorker(GmailProvider* provider, std::shared_ptr<Listing> run) {
    while (!run->error && run->next < run->ids.size()) {
        const qsizetype i = run->next++;
        try {
            run->fetched[i] = co_await provider->getThread(run->ids.at(i));
        } catch (...) {
            if (!run->error) run->error = std::current_exception();
        }
    }
}

// Whether a failed exchange never reached an answer (no route, refused, timed out), as
// opposed to one whose answer was refused: cut off at its cap, or redirected where it may
// not be followed.
bool noConnection(const HTTPTransportError& e) {
    static const QStringList refused{transportCode(TransportError::operationCanceled),
                                     transportCode(TransportError::tooManyRedirects),
                                     transportCode(TransportError::insecureRedirect),
                                     transportCode(TransportError::protocolUnknown)};
    return !e.code() || !refused.contains(*e.code());
}

} // namespace gmailproviderdetail

std::shared_ptr<GmailProvider> GmailProvider::create(GoogleAuth& auth, std::shared_ptr<ApprovalGate> gate,
                                                     HTTPClient& http, int concurrency, SleepFn sleep,
                                                     NowFn now, QString api) {
    return std::shared_ptr<GmailProvider>(new GmailProvider(
        auth, std::move(gate), http, concurrency, std::move(sleep), std::move(now), std::move(api)));
}

GmailProvider::GmailProvider(GoogleAuth& auth, std::shared_ptr<ApprovalGate> gate, HTTPClient& http,
                             int concurrency, SleepFn sleep, NowFn now, QString api)
    : auth_(auth), gate_(std::move(gate)), http_(http), concurrency_(std::max(0, concurrency)),
      sleep_(sleep ? std::move(sleep) : SleepFn(&gmailproviderdetail::timerSleep)),
      now_(now ? std::move(now) : NowFn(&Clock::now)), api_(std::move(api)) {}

MailAddress GmailProvider::selfAddress() const {
    std::lock_guard lock(meMutex_);
    return me_;
}

double GmailProvider::backoffMs(const HTTPResponse& response, int tries) {
    if (const auto retryAfter = response.header(QStringLiteral("retry-after"))) {
        bool ok = false;
        const double seconds = retryAfter->trimmed().toDouble(&ok);
        if (ok && std::isfinite(seconds) && seconds > 0) return std::min(seconds * 1000, 8000.0);
    }
    return std::min(400 * std::pow(2.0, tries), 4000.0);
}

QCoro::Task<JSONValue> GmailProvider::call(QString path, QString method, std::optional<JSONValue> body,
                                           bool refreshed, int tries) {
    const QString token = co_await auth_.accessToken(false);
    HTTPRequest request;
    request.method = method;
    request.url = api_ + path;
    request.headers = {{QStringLiteral("authorization"), QStringLiteral("Bearer ") + token},
                       {QStringLiteral("content-type"), QStringLiteral("application/json")}};
    if (body) {
        const auto bytes = body->write();
        if (!bytes) throw MailFailure(QStringLiteral("The request to Gmail could not be written as JSON."));
        request.body = *bytes;
    }
    request.timeout = requestTimeout;

    HTTPResponse response;
    std::exception_ptr failure;
    try {
        response = co_await http_.send(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        QString detail;
        try {
            std::rethrow_exception(failure);
        } catch (const HTTPTransportError& e) {
            // An answer that came but was refused (too large, sent on where it may not go)
            // is no missing network: the user is told what was wrong with it.
            if (!gmailproviderdetail::noConnection(e)) throw GmailError(GmailFailureKind::unknown, e.message());
            detail = e.code() ? *e.code() : jsPrefix(e.message(), 60);
        } catch (...) {
            detail = jsPrefix(describeError(failure), 60);
        }
        throw GmailError(GmailFailureKind::offline, detail);
    }

    const int status = response.status;
    if (status == 401 && !refreshed) {
        co_await auth_.forceRefresh();
        co_return co_await call(path, method, body, true, tries);
    }
    if (status >= 200 && status < 300) {
        if (status == 204 || response.body.isEmpty()) co_return JSONValue();
        // A page, broken bytes or nesting past the parser: no answer of Gmail's.
        const auto parsed = JSONValue::parse(response.body);
        if (!parsed)
            throw GmailError(GmailFailureKind::unknown,
                             method + u' ' + path.section(u'?', 0, 0) + QStringLiteral(" -> unreadable answer"));
        co_return *parsed;
    }

    const QString text = response.text();
    const QString reason = GmailParse::googleReason(text);
    if (status == 401) throw GmailError(GmailFailureKind::token_expired, reason, status);
    const bool throttled = status == 403 && gmailproviderdetail::throttle().test(text);
    if (status == 403 && !throttled) throw GmailError(GmailFailureKind::forbidden, reason, status);
    if (status == 429 || throttled || status >= 500) {
        if (tries <= 1) {
            co_await sleep_(backoffMs(response, tries));
            co_return co_await call(path, method, body, refreshed, tries + 1);
        }
        throw GmailError(status >= 500 ? GmailFailureKind::server : GmailFailureKind::rate_limited, reason,
                         status);
    }
    throw GmailError(GmailFailureKind::unknown,
                     method + u' ' + path.section(u'?', 0, 0) + QStringLiteral(" -> ") +
                         QString::number(status) + u' ' + reason,
                     status);
}

QCoro::Task<MailAddress> GmailProvider::profile() {
    {
        std::lock_guard lock(meMutex_);
        // A copy: GCC moves from a member named in co_return.
        const MailAddress known = me_;
        if (!known.email.isEmpty()) co_return known;
    }
    const JSONValue json =
        co_await call(QStringLiteral("/users/me/profile"), QStringLiteral("GET"), std::nullopt);
    const QString email =
        gmailproviderdetail::stringMember(json, "emailAddress").value_or(QString()).toLower();
    {
        std::lock_guard lock(meMutex_);
        me_ = MailAddress{std::nullopt, email};
    }
    if (!email.isEmpty()) auth_.rememberAccount(email);
    co_return MailAddress{std::nullopt, email};
}

QCoro::Task<QList<MailMessage>> GmailProvider::listRecent(ListOptions options) {
    co_await profile();
    const double window = options.sinceHours ? *options.sinceHours * 3600000.0 : 24 * 3600000.0;
    const auto after = qint64(std::floor((now_() - window) / 1000));
    const QString query = QStringLiteral("in:inbox after:") + QString::number(after);
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(query, "!*'()"));
    const int n = options.max ? std::clamp(*options.max, 1, 100) : 40;
    const JSONValue answer = co_await call(QStringLiteral("/users/me/threads?q=") + encoded +
                                               QStringLiteral("&maxResults=") + QString::number(n),
                                           QStringLiteral("GET"), std::nullopt);

    auto run = std::make_shared<gmailproviderdetail::Listing>();
    // A thread id that could not stand in a path is refused on its own: the rest of the
    // inbox still lists.
    if (const auto threads = answer[QStringLiteral("threads")])
        for (const JSONValue& t : threads->items())
            if (const auto id = gmailproviderdetail::stringMember(t, "id");
                id && MailIds::valid(*id) && run->ids.size() < n)
                run->ids.append(*id);
    if (run->ids.isEmpty()) co_return QList<MailMessage>{};

    // At most `concurrency` fetches in flight: each worker takes the next id when its fetch
    // ends. After the first failure no new fetch starts; the ones in flight are waited for.
    run->fetched.resize(run->ids.size());
    std::vector<QCoro::Task<void>> workers;
    const qsizetype count = std::min<qsizetype>(concurrency_, run->ids.size());
    for (qsizetype i = 0; i < count; ++i)
        workers.push_back(gmailproviderdetail::fetchWorker(this, run));
    for (auto& worker : workers)
        co_await worker;
    if (run->error) std::rethrow_exception(run->error);

    QList<MailMessage> picked;
    for (const auto& thread : run->fetched) {
        if (!thread || thread->messages.isEmpty()) continue;
        QList<MailMessage> inbox;
        for (const MailMessage& m : thread->messages)
            if (m.labels.contains(QStringLiteral("INBOX"))) inbox.append(m);
        picked.append(inbox.isEmpty() ? thread->messages.last() : inbox.last());
    }
    std::stable_sort(picked.begin(), picked.end(),
                     [](const MailMessage& a, const MailMessage& b) { return b.date < a.date; });
    co_return picked;
}

QCoro::Task<MailThread> GmailProvider::getThread(QString id) {
    const QString path = QStringLiteral("/users/me/threads/") +
                         MailIds::pathPart(QStringLiteral("thread"), id) + QStringLiteral("?format=full");
    const JSONValue answer = co_await call(path, QStringLiteral("GET"), std::nullopt);
    QList<MailMessage> messages;
    if (const auto list = answer[QStringLiteral("messages")]) {
        const int size = int(list->items().size());
        for (const JSONValue& m : list->items())
            messages.append(GmailParse::message(m, size, now_()));
    }
    std::stable_sort(messages.begin(), messages.end(),
                     [](const MailMessage& a, const MailMessage& b) { return a.date < b.date; });
    MailThread thread;
    thread.id = gmailproviderdetail::stringMember(answer, "id").value_or(id);
    thread.subject = messages.isEmpty() ? QStringLiteral("(no subject)") : messages.first().subject;
    thread.messages = messages;
    co_return thread;
}

QCoro::Task<JSONObject> GmailProvider::modify(QString id, JSONValue body) {
    const QString path = QStringLiteral("/users/me/messages/") +
                         MailIds::pathPart(QStringLiteral("message"), id) + QStringLiteral("/modify");
    const JSONValue answer = co_await call(path, QStringLiteral("POST"), body);
    const auto answered =
        answer.kind() == JSONValue::Kind::Object ? answer[QStringLiteral("id")] : std::nullopt;
    co_return JSONObject{{QStringLiteral("ok"), true},
                         {QStringLiteral("id"), answered ? *answered : JSONValue(id)}};
}

QCoro::Task<QString> GmailProvider::labelId(QString name) {
    bool fetch = false;
    {
        std::lock_guard lock(labelsMutex_);
        if (labelCache_ && labelCache_->contains(name))
            co_return MailIds::checked(QStringLiteral("label"), labelCache_->value(name));
        fetch = !labelCache_;
    }
    if (fetch) {
        const JSONValue answer =
            co_await call(QStringLiteral("/users/me/labels"), QStringLiteral("GET"), std::nullopt);
        QMap<QString, QString> map;
        if (const auto labels = answer[QStringLiteral("labels")])
            for (const JSONValue& l : labels->items()) {
                const auto n = gmailproviderdetail::stringMember(l, "name");
                const auto i = gmailproviderdetail::stringMember(l, "id");
                if (n && i) map.insert(*n, *i);
            }
        std::lock_guard lock(labelsMutex_);
        labelCache_ = map;
        if (map.contains(name)) co_return MailIds::checked(QStringLiteral("label"), map.value(name));
    }
    // (Built apart from the co_await: GCC mishandles braced literals inside one.)
    const JSONValue createBody = JSONValue::object(
        {{"name", name}, {"labelListVisibility", "labelShow"}, {"messageListVisibility", "show"}});
    const JSONValue created =
        co_await call(QStringLiteral("/users/me/labels"), QStringLiteral("POST"), createBody);
    const QString id = gmailproviderdetail::stringMember(created, "id").value_or(QString());
    {
        std::lock_guard lock(labelsMutex_);
        if (labelCache_)
            labelCache_->insert(gmailproviderdetail::stringMember(created, "name").value_or(name), id);
    }
    // A label without a usable id would put the mail under nothing and still look done.
    co_return MailIds::checked(QStringLiteral("label"), id);
}

QCoro::Task<JSONObject> GmailProvider::labelAndModify(QString id, QString label) {
    const QString labelId = co_await this->labelId(label);
    const JSONValue body = JSONValue::object({{"addLabelIds", JSONValue::array({labelId})}});
    co_return co_await modify(id, body);
}

QCoro::Task<ApprovalOutcome> GmailProvider::propose(MailProposal proposal, std::optional<QString> refusal) {
    if (refusal) co_return ApprovalOutcome::denied(std::move(proposal), refusal);
    co_return co_await gate_->request(std::move(proposal));
}

MailProposal GmailProvider::labelsProposal(ProposalKind kind, QString title, QString detail, QString id,
                                           QString remove) {
    ProposalTarget target;
    target.messageId = id;
    const std::weak_ptr<GmailProvider> self = weak_from_this();
    return MailProposal(
        kind, std::move(title), std::move(detail), target, std::nullopt, true, [self, id, remove] {
            return MailProposals::whileOpen(self, [id, remove](GmailProvider& gmail) {
                return gmail.modify(id, JSONValue::object({{"removeLabelIds", JSONValue::array({remove})}}));
            });
        });
}

namespace gmailproviderdetail {
std::optional<QString> refusedId(const QString& what, const QString& id) {
    if (MailIds::valid(id)) return std::nullopt;
    return MailIdError(what, id).description();
}
} // namespace gmailproviderdetail

QCoro::Task<ApprovalOutcome> GmailProvider::markRead(QString id) {
    MailProposal p = labelsProposal(ProposalKind::markRead, QStringLiteral("Mark this mail as read"),
                                    QStringLiteral("Remove the UNREAD label from Gmail message ") + id + u'.',
                                    id, QStringLiteral("UNREAD"));
    co_return co_await propose(std::move(p), gmailproviderdetail::refusedId(QStringLiteral("message"), id));
}

QCoro::Task<ApprovalOutcome> GmailProvider::archive(QString id) {
    MailProposal p = labelsProposal(ProposalKind::archive, QStringLiteral("Archive this mail"),
                                    QStringLiteral("Remove the INBOX label from Gmail message ") + id +
                                        QStringLiteral(". The mail stays in All Mail."),
                                    id, QStringLiteral("INBOX"));
    co_return co_await propose(std::move(p), gmailproviderdetail::refusedId(QStringLiteral("message"), id));
}

QCoro::Task<ApprovalOutcome> GmailProvider::addLabel(QString id, QString label) {
    ProposalTarget target;
    target.messageId = id;
    target.label = label;
    const std::weak_ptr<GmailProvider> self = weak_from_this();
    MailProposal p(ProposalKind::addLabel, QStringLiteral("Label this mail ") + label,
                   QStringLiteral("Add the Gmail label \"") + label + QStringLiteral("\" to message ") + id +
                       QStringLiteral(", creating it if it does not exist."),
                   target, label, true, [self, id, label] {
                       return MailProposals::whileOpen(self, [id, label](GmailProvider& gmail) {
                           return gmail.labelAndModify(id, label);
                       });
                   });
    co_return co_await propose(std::move(p), gmailproviderdetail::refusedId(QStringLiteral("message"), id));
}

QCoro::Task<ApprovalOutcome> GmailProvider::createDraft(DraftInput input) {
    QString sender;
    try {
        sender = (co_await profile()).email;
    } catch (...) {
        sender.clear(); // the draft is still proposed; Gmail fills in the sender
    }
    ProposalTarget target;
    target.threadId = input.threadId;
    target.to = input.to;
    target.subject = input.subject;
    std::optional<QString> refusal;
    try {
        if (input.threadId) MailIds::checked(QStringLiteral("thread"), *input.threadId);
        GmailParse::rawMessageText(input, sender);
    } catch (const MailFailure& e) {
        refusal = e.description();
    }
    const std::weak_ptr<GmailProvider> self = weak_from_this();
    MailProposal p(ProposalKind::createDraft, QStringLiteral("Save this reply as a draft"),
                   QStringLiteral("Create an unsent Gmail draft to ") + input.to.join(QStringLiteral(", ")) +
                       QStringLiteral(" with subject \"") + input.subject +
                       QStringLiteral("\". Pindle never sends mail."),
                   target, input.body, true, [self, input, sender] {
                       return MailProposals::whileOpen(self, [input, sender](GmailProvider& gmail) {
                           return gmail.saveDraft(input, sender);
                       });
                   });
    co_return co_await propose(std::move(p), refusal);
}

QCoro::Task<JSONObject> GmailProvider::saveDraft(DraftInput input, QString sender) {
    if (input.threadId) {
        MailIds::checked(QStringLiteral("thread"), *input.threadId);
        // A reply needs the answered message's ids to be filed under it.
        if (!input.inReplyTo) {
            const MailThread thread = co_await getThread(*input.threadId);
            if (!thread.messages.isEmpty()) {
                const MailMessage& last = thread.messages.last();
                const QStringList answered =
                    Eml::parseReferences(last.headers.value(QStringLiteral("message-id")));
                input.references = Eml::parseReferences(last.headers.value(QStringLiteral("references")));
                if (!answered.isEmpty()) {
                    input.inReplyTo = answered.first();
                    input.references.append(answered.first());
                }
            }
        }
    }
    JSONObject message{{QStringLiteral("raw"), GmailParse::buildRawMessage(input, sender)}};
    if (input.threadId) message.insert(QStringLiteral("threadId"), *input.threadId);
    const JSONValue body = JSONValue::object({{"message", message}});
    const JSONValue answer = co_await call(QStringLiteral("/users/me/drafts"), QStringLiteral("POST"), body);
    if (answer.kind() != JSONValue::Kind::Object)
        co_return JSONObject{{QStringLiteral("draftId"), JSONValue()},
                             {QStringLiteral("messageId"), JSONValue()}};
    const JSONValue draftId = answer[QStringLiteral("id")].value_or(JSONValue());
    if (const auto text = draftId.string()) MailIds::checked(QStringLiteral("draft"), *text);
    const auto saved = answer[QStringLiteral("message")];
    JSONObject result{{QStringLiteral("draftId"), draftId},
                      {QStringLiteral("messageId"),
                       saved ? (*saved)[QStringLiteral("id")].value_or(JSONValue()) : JSONValue()}};
    if (saved)
        if (const auto thread = (*saved)[QStringLiteral("threadId")])
            result.insert(QStringLiteral("threadId"), *thread);
    co_return result;
}

} // namespace vetra
