#include "VetraNative/Mail/MailTools.h"

#include "VetraCore/Mail/PanelGate.h"
#include "VetraCore/Panel/HeldAsk.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Mail/MailService.h"

#include <algorithm>

namespace vetra {

VoiceMail::VoiceMail(MailService& mail, AskFn ask) : mail_(mail), ask_(std::move(ask)) {}

QCoro::Task<QString> VoiceMail::triage(std::optional<int> max) { co_return co_await mail_.toolTriage(max); }
QCoro::Task<QString> VoiceMail::readUrgent() { co_return co_await mail_.toolReadUrgent(); }
QCoro::Task<QString> VoiceMail::draftReply(QString thread, std::optional<QString> tone) {
    co_return co_await mail_.toolDraftReply(std::move(thread), std::move(tone));
}
QCoro::Task<QString> VoiceMail::archiveNewsletters() { co_return co_await mail_.toolArchiveNewsletters(); }

namespace mailtoolsaskdetail {

// The mail a parked proposal acts on, as the user knows it: sender and subject.
QString mailWords(const MailService& mail, const PanelGate::Entry& entry) {
    if (const auto& board = mail.dashboard())
        for (const MailCard& card : board->allCards())
            if (card.id == entry.cardId) return card.sender + QStringLiteral(", \"") + card.subject + u'"';
    return QString();
}

} // namespace mailtoolsaskdetail

QCoro::Task<QString> VoiceMail::approvePending(QString decision, QString kind) {
    if (decision != QStringLiteral("approve")) co_return co_await mail_.toolApprovePending(decision, kind);
    const QString filter = kind.toLower();
    // The set is fixed here: the ask names these mails, and a yes runs these and no others,
    // whatever a triage parks or drops while the card is up.
    QStringList ids, titles, mails;
    for (const PanelGate::Entry& entry : mail_.gate()->held()) {
        if (!rawValue(entry.proposal.kind).toLower().contains(filter)) continue;
        ids.append(entry.proposal.id);
        titles.append(entry.proposal.title);
        mails.append(mailtoolsaskdetail::mailWords(mail_, entry));
    }
    if (ids.isEmpty()) co_return QStringLiteral("Nothing is waiting for your approval.");
    const QString title = ids.size() == 1 ? QStringLiteral("Approve 1 mail action?")
                                          : QStringLiteral("Approve %1 mail actions?").arg(ids.size());
    const bool oneKind = titles.count(titles.first()) == titles.size();
    QStringList named;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, ids.size()); ++i) {
        const QString& what = mails[i].isEmpty() ? titles[i] : mails[i];
        named.append(oneKind || mails[i].isEmpty() ? what : titles[i] + QStringLiteral(": ") + what);
    }
    QString sub = named.join(QStringLiteral("; "));
    if (oneKind && !mails.first().isEmpty()) sub = titles.first() + QStringLiteral(": ") + sub;
    if (ids.size() > 2) sub += QStringLiteral(", and %1 more").arg(ids.size() - 2);
    bool yes = false;
    if (ask_) yes = co_await ask_(title, sub);
    if (!yes) co_return notApprovedSentence;
    co_return co_await mail_.toolApproveIds(ids);
}

VoiceMail::AskFn MailTools::notchAsk(TileContext& ctx, double seconds) {
    TileContext* context = &ctx;
    return [context, seconds](QString title, QString sub) {
        return HeldAsk::ask(context, {std::move(title), std::move(sub), QStringLiteral("Approve"),
                                      QStringLiteral("Leave it"), seconds, QStringLiteral("mail-approve-")});
    };
}

} // namespace vetra
