#include "VetraCore/Mail/MailState.h"
#include "VetraNative/Mail/MailService.h"

#include <QLocale>

#include <cmath>

namespace vetra {

namespace mailtoolsdetail {
QString plural(qsizetype n, const QString& one, const QString& many) { return n == 1 ? one : many; }
QString quoted(const QString& text) { return u'"' + text + u'"'; }
} // namespace mailtoolsdetail

using namespace mailtoolsdetail;

std::optional<QString> MailService::blockedSentence(const MailView& view) {
    if (view.connection == rawValue(MailConnection::needs_client))
        return QStringLiteral(
            "Gmail is not set up yet. Add a Google client in Setup, then tap Connect, and I will read your real inbox.");
    if (view.connection == rawValue(MailConnection::not_connected))
        return QStringLiteral("Gmail is not connected yet. Open Setup and tap Connect on the Gmail row.");
    return view.problem;
}

QString MailService::num(double value) {
    if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 9e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QCoro::Task<std::optional<QString>> MailService::ensureTriaged() {
    if (dashboard_) co_return std::nullopt;
    const MailView v = co_await runTriage();
    co_return blockedSentence(v);
}

QCoro::Task<QString> MailService::toolTriage(std::optional<int> max) {
    const MailView v = co_await runTriage(max, std::nullopt);
    refreshHost(true);
    if (const auto blocked = blockedSentence(v)) co_return *blocked;
    if (v.emptyWindow)
        co_return QStringLiteral("Nothing arrived in ") + v.account + QStringLiteral(" in the last ") +
            num(v.lookbackHours) + QStringLiteral(" hours.");
    const auto board = fromJSON<MailDashboard>(v.dashboard);
    if (!board) co_return QStringLiteral("Triage returned nothing.");
    co_return QStringLiteral("Triaged %1 mails from %2. %3 need you now, %4 today, %5 this week, %6 look "
                             "suspicious. %7 were filed away, which is about %8 minutes you did not spend.")
        .arg(board->stats.total)
        .arg(v.account)
        .arg(board->now.size())
        .arg(board->today.size())
        .arg(board->thisWeek.size())
        .arg(board->suspicious.size())
        .arg(board->stats.hidden)
        .arg(board->stats.minutesSaved);
}

QCoro::Task<QString> MailService::toolReadUrgent() {
    if (const auto blocked = co_await ensureTriaged()) co_return *blocked;
    refreshHost(false);
    const QList<MailCard> cards = dashboard_ ? dashboard_->now : QList<MailCard>();
    if (cards.isEmpty()) co_return QStringLiteral("Nothing in your inbox needs you in the next hour.");
    QStringList pieces;
    for (const MailCard& c : cards)
        pieces.append(c.sender + QStringLiteral(": ") + c.summary);
    co_return QString::number(cards.size()) + u' ' +
        plural(cards.size(), QStringLiteral("mail needs"), QStringLiteral("mails need")) +
        QStringLiteral(" you now. ") + pieces.join(u' ');
}

QCoro::Task<QString> MailService::toolDraftReply(QString thread, std::optional<QString> tone) {
    if (const auto blocked = co_await ensureTriaged()) co_return *blocked;
    const MailBrain brain = draftBrain();
    if (brain.kind == MailBrain::Kind::none) co_return needsKeySentence;
    const std::optional<MailCard> card = findCard(thread);
    if (!card) co_return QStringLiteral("I cannot find a mail matching ") + quoted(thread) + u'.';
    const ReplyTone chosen = toTone(tone);
    try {
        co_await proposeDraft(*card, chosen, brain);
    } catch (...) {
        // Parking on the panel gate does not fail; the sentence stays the same.
    }
    refreshHost(true);
    co_return QStringLiteral("Queued a ") + rawValue(chosen).replace(u'_', u' ') + QStringLiteral(" reply to ") +
        card->sender + QStringLiteral(" about ") + quoted(card->subject) +
        QStringLiteral(". Approve it on the Mail card and I will write it for you to read.");
}

QCoro::Task<QString> MailService::toolArchiveNewsletters() {
    if (const auto blocked = co_await ensureTriaged()) co_return *blocked;
    QList<MailCard> list;
    for (const MailCard& c : dashboard_ ? dashboard_->allCards() : QList<MailCard>())
        if (c.category == Category::newsletter || c.category == Category::notification) list.append(c);
    if (list.isEmpty()) co_return QStringLiteral("There are no newsletters to clear.");
    std::shared_ptr<MailProvider> provider;
    try {
        provider = currentProvider();
    } catch (...) {
        // The mailbox is out of reach: say why rather than pretend there is nothing to clear.
        co_return blockedSentence(view()).value_or(MailStateRule::problemFrom(std::current_exception()).message);
    }
    for (const MailCard& c : list) {
        const auto row = gate_->actions().value(c.id);
        if (row.kind == rawValue(ProposalKind::archive)) continue;
        std::optional<QCoro::Task<ApprovalOutcome>> call;
        {
            const PanelGate::CardScope scope(c.id);
            call.emplace(provider->archive(c.id));
        }
        const ApprovalOutcome outcome = co_await std::move(*call);
        gate_->tag(outcome.proposal().id, c.id);
    }
    refreshHost(true);
    QStringList senders;
    for (qsizetype i = 0; i < std::min<qsizetype>(3, list.size()); ++i)
        senders.append(list[i].sender);
    co_return QStringLiteral("Queued %1 newsletters to archive, including %2. Say approve, or tap Approve on the "
                             "Mail card, and I will file them.")
        .arg(list.size())
        .arg(senders.join(QStringLiteral(", ")));
}

QCoro::Task<QString> MailService::toolApprovePending(QString decision, QString kind) {
    const bool approving = decision == QStringLiteral("approve");
    if (!approving && decision != QStringLiteral("deny"))
        co_return QStringLiteral("I need a plain approve or deny for that. Nothing changed.");
    const QString filter = kind.toLower();
    QStringList ids;
    for (const PanelGate::Entry& entry : gate_->held())
        if (rawValue(entry.proposal.kind).toLower().contains(filter)) ids.append(entry.proposal.id);
    if (ids.isEmpty()) co_return QStringLiteral("Nothing is waiting for your approval.");
    const qsizetype n = ids.size();
    if (!approving) {
        for (const QString& id : ids)
            gate_->take(id);
        refreshHost(false);
        co_return QStringLiteral("Left %1 mail actions alone. Nothing changed.").arg(n);
    }
    co_return co_await toolApproveIds(ids);
}

QCoro::Task<QString> MailService::toolApproveIds(QStringList ids) {
    if (ids.isEmpty()) co_return QStringLiteral("Nothing is waiting for your approval.");
    const qsizetype n = ids.size();
    qsizetype failed = 0;
    QString firstFailure;
    for (const QString& id : ids) {
        const auto [ok, sentence] = co_await approveRun(id);
        if (ok) continue;
        ++failed;
        if (firstFailure.isEmpty()) firstFailure = sentence;
    }
    refreshHost(false);
    const qsizetype applied = n - failed;
    if (failed == 0)
        co_return QStringLiteral("Done: %1 mail %2 applied. No mail was sent.")
            .arg(n)
            .arg(plural(n, QStringLiteral("action"), QStringLiteral("actions")));
    if (applied == 0)
        co_return QStringLiteral("That did not go through: %1 No mail was sent.").arg(firstFailure);
    co_return QStringLiteral("Applied %1 of %2 mail actions; the rest failed: %3 No mail was sent.")
        .arg(applied)
        .arg(n)
        .arg(firstFailure);
}

} // namespace vetra
