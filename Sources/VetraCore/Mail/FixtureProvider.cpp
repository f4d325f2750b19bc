#include "VetraCore/Mail/FixtureProvider.h"

#include "VetraCore/Mail/Eml.h"
#include "VetraCore/Mail/GmailError.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QUuid>

#include <algorithm>

namespace vetra {

namespace fixturedetail {
QCoro::Task<JSONObject> done(JSONObject result) { co_return result; }
QCoro::Task<ApprovalOutcome> ask(std::shared_ptr<ApprovalGate> gate, MailProposal proposal) {
    co_return co_await gate->request(std::move(proposal));
}
} // namespace fixturedetail

const MailAddress& fixtureSelf() {
    static const MailAddress self{QStringLiteral("Arjun Mehta"), QStringLiteral("arjun@northbeam.example")};
    return self;
}

std::shared_ptr<FixtureProvider> FixtureProvider::create(QString dir, std::shared_ptr<ApprovalGate> gate,
                                                         std::optional<double> now, NowFn clock) {
    return std::shared_ptr<FixtureProvider>(
        new FixtureProvider(std::move(dir), std::move(gate), now, std::move(clock)));
}

FixtureProvider::FixtureProvider(QString dir, std::shared_ptr<ApprovalGate> gate, std::optional<double> now,
                                 NowFn clock)
    : dir_(std::move(dir)), gate_(std::move(gate)), nowOverride_(now),
      clock_(clock ? std::move(clock) : NowFn(&Clock::now)) {}

std::optional<QString> FixtureProvider::bundledDir() {
    if (const auto env = Env::value(QStringLiteral("VETRA_MAIL_FIXTURES"))) return env;
    const QString bundled = QStringLiteral(":/MailFixtures");
    if (QDir(bundled).exists()) return bundled;
    return std::nullopt;
}

QList<DraftInput> FixtureProvider::createdDrafts() const {
    std::lock_guard lock(draftsMutex_);
    return drafts_.values();
}

QList<MailMessage> FixtureProvider::all() {
    std::lock_guard lock(cacheMutex_);
    if (cache_) return *cache_;
    QStringList names = QDir(dir_).entryList(QDir::Files | QDir::Hidden);
    names.erase(std::remove_if(
                    names.begin(), names.end(),
                    [](const QString& n) { return !n.endsWith(QLatin1String(".eml"), Qt::CaseSensitive); }),
                names.end());
    std::sort(names.begin(), names.end());
    QList<MailMessage> messages;
    for (const QString& name : names) {
        QFile file(QDir(dir_).filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(file.readAll());
        if (utf8.hasError()) continue;
        messages.append(Eml::message(text, name.chopped(4)));
    }
    std::stable_sort(messages.begin(), messages.end(),
                     [](const MailMessage& a, const MailMessage& b) { return b.date < a.date; });
    cache_ = messages;
    return messages;
}

double FixtureProvider::now() {
    if (nowOverride_) return *nowOverride_;
    const QList<MailMessage> messages = all();
    if (!messages.isEmpty())
        if (const auto newest = Clock::parseISO(messages.first().date)) return *newest;
    return clock_();
}

QCoro::Task<QList<MailMessage>> FixtureProvider::listRecent(ListOptions options) {
    const double cutoff = now() - (options.sinceHours ? *options.sinceHours * 3600000.0 : 172800000.0);
    QList<MailMessage> out;
    for (const MailMessage& m : all()) {
        if (options.max && out.size() >= *options.max) break;
        if (Clock::parseISO(m.date).value_or(0) >= cutoff) out.append(m);
    }
    co_return out;
}

QCoro::Task<MailThread> FixtureProvider::getThread(QString id) {
    QList<MailMessage> messages;
    for (const MailMessage& m : all())
        if (m.threadId == id || m.id == id) messages.append(m);
    if (messages.isEmpty())
        throw GmailError(GmailFailureKind::unknown, QStringLiteral("no fixture thread ") + id);
    std::stable_sort(messages.begin(), messages.end(),
                     [](const MailMessage& a, const MailMessage& b) { return a.date < b.date; });
    co_return MailThread{id, messages.first().subject, messages};
}

JSONObject FixtureProvider::saveDraft(const DraftInput& input) {
    const QString id =
        QStringLiteral("draft-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().left(8);
    {
        std::lock_guard lock(draftsMutex_);
        drafts_.insert(id, input);
    }
    JSONObject result{{QStringLiteral("draftId"), id},
                      {QStringLiteral("messageId"), id + QStringLiteral("-msg")}};
    if (input.threadId) result.insert(QStringLiteral("threadId"), *input.threadId);
    return result;
}

JSONObject FixtureProvider::mutate(const QString& id, const std::function<void(MailMessage&)>& change) {
    std::lock_guard lock(cacheMutex_);
    if (cache_)
        for (MailMessage& m : *cache_)
            if (m.id == id) {
                change(m);
                return JSONObject{{QStringLiteral("ok"), true}, {QStringLiteral("id"), id}};
            }
    return JSONObject{{QStringLiteral("ok"), false},
                      {QStringLiteral("id"), id},
                      {QStringLiteral("detail"), QStringLiteral("no such fixture")}};
}

MailProposal FixtureProvider::changeProposal(ProposalKind kind, QString title, QString detail,
                                             ProposalTarget target, std::optional<QString> preview,
                                             const QString& id, std::function<void(MailMessage&)> change) {
    const std::weak_ptr<FixtureProvider> self = weak_from_this();
    return MailProposal(kind, std::move(title), std::move(detail), std::move(target), std::move(preview),
                        true, [self, id, change = std::move(change)] {
                            return MailProposals::whileOpen(self, [id, change](FixtureProvider& inbox) {
                                return fixturedetail::done(inbox.mutate(id, change));
                            });
                        });
}

QCoro::Task<ApprovalOutcome> FixtureProvider::markRead(QString id) {
    all();
    ProposalTarget target;
    target.messageId = id;
    MailProposal p = changeProposal(ProposalKind::markRead, QStringLiteral("Mark this mail as read"),
                                    QStringLiteral("Drop the UNREAD label on ") + id +
                                        QStringLiteral(". Sample inbox, in memory only."),
                                    target, std::nullopt, id, [](MailMessage& m) {
                                        m.unread = false;
                                        m.labels.removeAll(QStringLiteral("UNREAD"));
                                    });
    co_return co_await fixturedetail::ask(gate_, std::move(p));
}

QCoro::Task<ApprovalOutcome> FixtureProvider::archive(QString id) {
    all();
    ProposalTarget target;
    target.messageId = id;
    MailProposal p = changeProposal(
        ProposalKind::archive, QStringLiteral("Archive this mail"),
        QStringLiteral("Drop the INBOX label on ") + id + QStringLiteral(". Sample inbox, in memory only."),
        target, std::nullopt, id, [](MailMessage& m) { m.labels.removeAll(QStringLiteral("INBOX")); });
    co_return co_await fixturedetail::ask(gate_, std::move(p));
}

QCoro::Task<ApprovalOutcome> FixtureProvider::addLabel(QString id, QString label) {
    all();
    ProposalTarget target;
    target.messageId = id;
    target.label = label;
    MailProposal p = changeProposal(ProposalKind::addLabel, QStringLiteral("Label this mail ") + label,
                                    QStringLiteral("Add the label \"") + label + QStringLiteral("\" to ") +
                                        id + QStringLiteral(". Sample inbox, in memory only."),
                                    target, label, id, [label](MailMessage& m) {
                                        if (!m.labels.contains(label)) m.labels.append(label);
                                    });
    co_return co_await fixturedetail::ask(gate_, std::move(p));
}

QCoro::Task<ApprovalOutcome> FixtureProvider::createDraft(DraftInput input) {
    all();
    ProposalTarget target;
    target.threadId = input.threadId;
    target.to = input.to;
    target.subject = input.subject;
    const std::weak_ptr<FixtureProvider> self = weak_from_this();
    MailProposal p(ProposalKind::createDraft, QStringLiteral("Save this reply as a draft"),
                   QStringLiteral("Create an unsent draft to ") + input.to.join(QStringLiteral(", ")) +
                       QStringLiteral(" with subject \"") + input.subject +
                       QStringLiteral("\". Pindle never sends mail."),
                   target, input.body, true, [self, input] {
                       return MailProposals::whileOpen(self, [input](FixtureProvider& inbox) {
                           return fixturedetail::done(inbox.saveDraft(input));
                       });
                   });
    co_return co_await fixturedetail::ask(gate_, std::move(p));
}

} // namespace vetra
