#pragma once

#include "VetraCore/Mail/MailProposal.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vetra {

// The owner of the demo mailbox.
const MailAddress& fixtureSelf();

// The demo mailbox: a folder of .eml files listed as messages and grouped into threads. Every
// change is a proposal that, once approved, edits only the copy in memory; the folder is never
// written and nothing is sent. The folder is read once, on the first call that needs it.
// Create it with create(); its proposals hold it weakly and fail once it is gone.
class FixtureProvider : public MailProvider, public std::enable_shared_from_this<FixtureProvider> {
public:
    using NowFn = std::function<double()>;

    // `now` fixes the current time; without it the demo clock stands at the newest mail.
    // `clock` is the last resort when there is no mail (the wall clock by default).
    static std::shared_ptr<FixtureProvider> create(QString dir, std::shared_ptr<ApprovalGate> gate,
                                                   std::optional<double> now = std::nullopt,
                                                   NowFn clock = {});

    // VETRA_MAIL_FIXTURES when set (even empty), else the application's bundled "MailFixtures"
    // when it is there, else nothing.
    static std::optional<QString> bundledDir();

    QList<DraftInput> createdDrafts() const;

    QString name() const override { return QStringLiteral("fixtures"); }
    MailAddress selfAddress() const override { return fixtureSelf(); }
    QCoro::Task<QList<MailMessage>> listRecent(ListOptions options) override;
    QCoro::Task<MailThread> getThread(QString id) override;
    QCoro::Task<ApprovalOutcome> markRead(QString id) override;
    QCoro::Task<ApprovalOutcome> archive(QString id) override;
    QCoro::Task<ApprovalOutcome> addLabel(QString id, QString label) override;
    QCoro::Task<ApprovalOutcome> createDraft(DraftInput input) override;

private:
    FixtureProvider(QString dir, std::shared_ptr<ApprovalGate> gate, std::optional<double> now, NowFn clock);
    QList<MailMessage> all();
    double now();
    JSONObject mutate(const QString& id, const std::function<void(MailMessage&)>& change);
    JSONObject saveDraft(const DraftInput& input);
    MailProposal changeProposal(ProposalKind kind, QString title, QString detail, ProposalTarget target,
                                std::optional<QString> preview, const QString& id,
                                std::function<void(MailMessage&)> change);

    const QString dir_;
    const std::shared_ptr<ApprovalGate> gate_;
    const std::optional<double> nowOverride_;
    const NowFn clock_;
    std::mutex cacheMutex_;
    std::optional<QList<MailMessage>> cache_;
    mutable std::mutex draftsMutex_;
    QMap<QString, DraftInput> drafts_;
};

} // namespace vetra
