#pragma once

#include "VetraCore/Mail/GoogleAuth.h"
#include "VetraCore/Mail/MailProposal.h"
#include "VetraCore/Support/HTTPClient.h"

#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vetra {

// The mailbox of the signed-in Google account over the Gmail REST interface, version 1. Reads
// the recent inbox (the newest inbox message of each recent thread) and whole threads; every
// change (mark read, archive, add a label, save a draft) is a proposal its gate decides, and
// runs only inside the proposal's action. It never sends mail.
//
// Every request goes through one wrapper: a bearer token from the Google sign-in, one forced
// refresh on a 401, up to three attempts against rate limits and server errors with back-off,
// and every failure as a GmailError. Ids are checked before they reach a path (MailIds).
// Its coroutines run on the thread that awaits them. Create it with create(); its proposals
// hold it weakly, so a change still pending when the provider is replaced (a new sign-in)
// fails instead of running against another account.
class GmailProvider : public MailProvider, public std::enable_shared_from_this<GmailProvider> {
public:
    using SleepFn = std::function<QCoro::Task<void>(double ms)>;
    using NowFn = std::function<double()>;

    // Google's Gmail interface; the app never talks to another.
    static inline const QString googleAPI = QStringLiteral("https://gmail.googleapis.com/gmail/v1");
    static constexpr double requestTimeout = 30;

    // `sleep` waits between retries (an owned timer by default), `now` is the wall clock by
    // default. `api` is for tests against a local server only.
    static std::shared_ptr<GmailProvider> create(GoogleAuth& auth, std::shared_ptr<ApprovalGate> gate,
                                                 HTTPClient& http, int concurrency, SleepFn sleep = {},
                                                 NowFn now = {}, QString api = googleAPI);

    // The account's own address, asked once and then kept.
    QCoro::Task<MailAddress> profile();
    // The wait before retry `tries` + 1: Retry-After when it is a positive number of seconds
    // (at most 8 s), else 400 ms doubled per try (at most 4 s).
    static double backoffMs(const HTTPResponse& response, int tries);

    QString name() const override { return QStringLiteral("gmail"); }
    MailAddress selfAddress() const override;
    QCoro::Task<QList<MailMessage>> listRecent(ListOptions options) override;
    QCoro::Task<MailThread> getThread(QString id) override;
    QCoro::Task<ApprovalOutcome> markRead(QString id) override;
    QCoro::Task<ApprovalOutcome> archive(QString id) override;
    QCoro::Task<ApprovalOutcome> addLabel(QString id, QString label) override;
    QCoro::Task<ApprovalOutcome> createDraft(DraftInput input) override;

private:
    GmailProvider(GoogleAuth& auth, std::shared_ptr<ApprovalGate> gate, HTTPClient& http, int concurrency,
                  SleepFn sleep, NowFn now, QString api);

    QCoro::Task<JSONValue> call(QString path, QString method, std::optional<JSONValue> body,
                                bool refreshed = false, int tries = 0);
    QCoro::Task<JSONObject> modify(QString id, JSONValue body);
    QCoro::Task<QString> labelId(QString name);
    QCoro::Task<JSONObject> labelAndModify(QString id, QString label);
    QCoro::Task<JSONObject> saveDraft(DraftInput input, QString sender);
    QCoro::Task<ApprovalOutcome> propose(MailProposal proposal, std::optional<QString> refusal);
    MailProposal labelsProposal(ProposalKind kind, QString title, QString detail, QString id, QString remove);

    GoogleAuth& auth_;
    const std::shared_ptr<ApprovalGate> gate_;
    HTTPClient& http_;
    const int concurrency_;
    const SleepFn sleep_;
    const NowFn now_;
    const QString api_;

    mutable std::mutex meMutex_;
    MailAddress me_;
    std::mutex labelsMutex_;
    std::optional<QMap<QString, QString>> labelCache_;
};

} // namespace vetra
