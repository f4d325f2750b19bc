#include "VetraCore/Mail/MailProposal.h"

#include "VetraCore/Mail/MailErrors.h"
#include "VetraCore/Support/EnumQText.h"

#include <QUuid>

namespace vetra {

namespace mailproposaldetail {
constexpr EnumRow<ProposalKind> kProposalKinds[] = {{ProposalKind::markRead, "mail.markRead"},
                                                    {ProposalKind::archive, "mail.archive"},
                                                    {ProposalKind::addLabel, "mail.addLabel"},
                                                    {ProposalKind::createDraft, "mail.createDraft"}};
} // namespace mailproposaldetail

QString rawValue(ProposalKind kind) { return rawText(mailproposaldetail::kProposalKinds, kind); }
std::optional<ProposalKind> parseProposalKind(const QString& text) {
    return parseText(mailproposaldetail::kProposalKinds, text);
}

MailProposal::MailProposal(ProposalKind kind_, QString title_, QString detail_, ProposalTarget target_,
                           std::optional<QString> preview_, bool reversible_, Execute execute_)
    : id(freshId()), kind(kind_), title(std::move(title_)), detail(std::move(detail_)),
      target(std::move(target_)), preview(std::move(preview_)), reversible(reversible_),
      execute(std::move(execute_)) {}

QString MailProposal::freshId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

ApprovalOutcome ApprovalOutcome::approved(MailProposal proposal, JSONObject result) {
    return ApprovalOutcome(State::approved, std::move(proposal), std::move(result), std::nullopt);
}
ApprovalOutcome ApprovalOutcome::denied(MailProposal proposal, std::optional<QString> reason) {
    return ApprovalOutcome(State::denied, std::move(proposal), {}, std::move(reason));
}
ApprovalOutcome ApprovalOutcome::pending(MailProposal proposal) {
    return ApprovalOutcome(State::pending, std::move(proposal), {}, std::nullopt);
}

QString ApprovalOutcome::status() const {
    switch (state_) {
    case State::approved:
        return QStringLiteral("approved");
    case State::denied:
        return QStringLiteral("denied");
    case State::pending:
        break;
    }
    return QStringLiteral("pending");
}

QCoro::Task<ApprovalOutcome> MailProposals::run(MailProposal proposal) {
    std::optional<JSONObject> result;
    std::exception_ptr error;
    try {
        if (!proposal.execute) throw MailFailure(QStringLiteral("This change has nothing to run."));
        result = co_await proposal.execute();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) co_return ApprovalOutcome::denied(std::move(proposal), describeError(error));
    const auto ok = lookupMember(*result, QStringLiteral("ok"));
    if (ok && ok->boolValue() == false) {
        const auto detail = lookupMember(*result, QStringLiteral("detail"));
        QString reason =
            detail && detail->string() ? *detail->string() : QStringLiteral("The change did not go through.");
        co_return ApprovalOutcome::denied(std::move(proposal), std::move(reason));
    }
    co_return ApprovalOutcome::approved(std::move(proposal), std::move(*result));
}

QCoro::Task<ApprovalOutcome> HoldForApproval::request(MailProposal proposal) {
    co_return ApprovalOutcome::pending(std::move(proposal));
}

QCoro::Task<ApprovalOutcome> DenyAll::request(MailProposal proposal) {
    co_return ApprovalOutcome::denied(std::move(proposal), reason_);
}

QCoro::Task<ApprovalOutcome> ApproveAll::request(MailProposal proposal) {
    co_return co_await MailProposals::run(std::move(proposal));
}

QCoro::Task<ApprovalOutcome> RecordingGate::request(MailProposal proposal) {
    {
        std::lock_guard lock(mutex_);
        list_.append(proposal);
    }
    co_return ApprovalOutcome::pending(std::move(proposal));
}

QList<MailProposal> RecordingGate::proposals() const {
    std::lock_guard lock(mutex_);
    return list_;
}

void RecordingGate::clear() {
    std::lock_guard lock(mutex_);
    list_.clear();
}

} // namespace vetra
