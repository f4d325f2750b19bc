#pragma once

#include "VetraCore/Mail/MailErrors.h"
#include "VetraCore/Mail/MailModel.h"
#include "VetraCore/Support/JSONValue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vetra {

// No part of the system changes a mailbox directly: every change is first written down as a
// proposal (what will change, in words, plus a deferred action), and an approval gate decides
// whether the action runs.

enum class ProposalKind { markRead, archive, addLabel, createDraft };
QString rawValue(ProposalKind kind); // "mail.markRead", ...
std::optional<ProposalKind> parseProposalKind(const QString& text);
template <> struct JSONCodec<ProposalKind> : JSONTextEnumCodec<ProposalKind, rawValue, parseProposalKind> {};

// What a proposal acts on; each kind fills the fields it needs.
struct ProposalTarget {
    std::optional<QString> messageId;
    std::optional<QString> threadId;
    std::optional<QString> label;
    std::optional<QStringList> to;
    std::optional<QString> subject;
    bool operator==(const ProposalTarget&) const = default;
};

struct MailProposal {
    // The change itself. Returns an object saying what was done; throws when it failed. It is
    // a plain function that starts a coroutine, so what it captures stays alive while it runs.
    using Execute = std::function<QCoro::Task<JSONObject>()>;

    QString id; // a fresh lower-case UUID
    ProposalKind kind = ProposalKind::markRead;
    QString title;
    QString detail;
    ProposalTarget target;
    std::optional<QString> preview;
    bool reversible = true;
    Execute execute;

    MailProposal(ProposalKind kind, QString title, QString detail, ProposalTarget target,
                 std::optional<QString> preview, bool reversible, Execute execute);

    static QString freshId();
};

class ApprovalOutcome {
public:
    enum class State { approved, denied, pending };

    static ApprovalOutcome approved(MailProposal proposal, JSONObject result);
    static ApprovalOutcome denied(MailProposal proposal, std::optional<QString> reason);
    static ApprovalOutcome pending(MailProposal proposal);

    State state() const { return state_; }
    // "approved", "denied" or "pending".
    QString status() const;
    const MailProposal& proposal() const { return proposal_; }
    // What the change returned; empty unless approved.
    const JSONObject& result() const { return result_; }
    // Why it was denied, when known; absent unless denied.
    const std::optional<QString>& reason() const { return reason_; }

private:
    ApprovalOutcome(State state, MailProposal proposal, JSONObject result, std::optional<QString> reason)
        : state_(state), proposal_(std::move(proposal)), result_(std::move(result)),
          reason_(std::move(reason)) {}
    State state_;
    MailProposal proposal_;
    JSONObject result_;
    std::optional<QString> reason_;
};

namespace MailProposals {
// The error of a change whose mailbox was closed (replaced after a new sign-in, say) before it
// ran: a pending change never runs against another account.
class MailboxClosed;
// Runs `change` on the provider while it is open. Proposals hold their provider weakly (the
// provider holds the gate that holds the proposals), and the running change keeps it alive.
template <class Provider, class Fn>
QCoro::Task<JSONObject> whileOpen(std::weak_ptr<Provider> provider, Fn change);
// Runs a proposal's change once and says how it went: approved with the returned object, or
// denied when the change threw (the error's sentence as reason) or answered {"ok": false}
// (its "detail" as reason), so a change that did not happen is never reported as done.
QCoro::Task<ApprovalOutcome> run(MailProposal proposal);

class MailboxClosed : public MailFailure {
public:
    MailboxClosed() : MailFailure(QStringLiteral("This mailbox was closed before the change could run.")) {}
};

template <class Provider, class Fn>
QCoro::Task<JSONObject> whileOpen(std::weak_ptr<Provider> provider, Fn change) {
    const std::shared_ptr<Provider> open = provider.lock();
    if (!open) throw MailboxClosed();
    co_return co_await change(*open);
}
} // namespace MailProposals

// A decision policy. request() never fails.
class ApprovalGate {
public:
    virtual ~ApprovalGate() = default;
    virtual QString name() const = 0;
    virtual QCoro::Task<ApprovalOutcome> request(MailProposal proposal) = 0;
};

// Keeps nothing and runs nothing: every proposal waits for a decision elsewhere.
class HoldForApproval : public ApprovalGate {
public:
    QString name() const override { return QStringLiteral("hold"); }
    QCoro::Task<ApprovalOutcome> request(MailProposal proposal) override;
};

class DenyAll : public ApprovalGate {
public:
    explicit DenyAll(QString reason) : reason_(std::move(reason)) {}
    const QString& reason() const { return reason_; }
    QString name() const override { return QStringLiteral("deny-all"); }
    QCoro::Task<ApprovalOutcome> request(MailProposal proposal) override;

private:
    QString reason_;
};

// Runs every proposal at once (MailProposals::run).
class ApproveAll : public ApprovalGate {
public:
    QString name() const override { return QStringLiteral("approve-all"); }
    QCoro::Task<ApprovalOutcome> request(MailProposal proposal) override;
};

// Remembers every proposal it is asked about, oldest first, and leaves them pending. Shared by
// reference (hold it in a shared pointer); safe from any thread.
class RecordingGate : public ApprovalGate {
public:
    QString name() const override { return QStringLiteral("recording"); }
    QCoro::Task<ApprovalOutcome> request(MailProposal proposal) override;
    QList<MailProposal> proposals() const;
    void clear();

private:
    mutable std::mutex mutex_;
    QList<MailProposal> list_;
};

// A mailbox. The four changes never touch the mailbox themselves: each builds its proposal,
// asks the provider's gate and returns the gate's outcome.
class MailProvider {
public:
    virtual ~MailProvider() = default;
    virtual QString name() const = 0;
    virtual MailAddress selfAddress() const = 0;
    virtual QCoro::Task<QList<MailMessage>> listRecent(ListOptions options) = 0;
    virtual QCoro::Task<MailThread> getThread(QString id) = 0;
    virtual QCoro::Task<ApprovalOutcome> markRead(QString id) = 0;
    virtual QCoro::Task<ApprovalOutcome> archive(QString id) = 0;
    virtual QCoro::Task<ApprovalOutcome> addLabel(QString id, QString label) = 0;
    virtual QCoro::Task<ApprovalOutcome> createDraft(DraftInput input) = 0;
};

} // namespace vetra
