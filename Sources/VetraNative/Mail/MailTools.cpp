#include "VetraNative/Mail/MailTools.h"

#include "VetraCore/Mail/PanelGate.h"
#include "VetraCore/Panel/HeldAsk.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Mail/MailService.h"

namespace vetra {

VoiceMail::VoiceMail(MailService& mail, AskFn ask) : mail_(mail), ask_(std::move(ask)) {}

QCoro::Task<QString> VoiceMail::triage(std::optional<int> max) { co_return co_await mail_.toolTriage(max); }
QCoro::Task<QString> VoiceMail::readUrgent() { co_return co_await mail_.toolReadUrgent(); }
QCoro::Task<QString> VoiceMail::draftReply(QString thread, std::optional<QString> tone) {
    co_return co_await mail_.toolDraftReply(std::move(thread), std::move(tone));
}
QCoro::Task<QString> VoiceMail::archiveNewsletters() { co_return co_await mail_.toolArchiveNewsletters(); }

QCoro::Task<QString> VoiceMail::approvePending(QString decision, QString kind) {
    if (decision != QStringLiteral("approve")) co_return co_await mail_.toolApprovePending(decision, kind);
    const QString filter = kind.toLower();
    QStringList titles;
    for (const PanelGate::Entry& entry : mail_.gate()->held())
        if (rawValue(entry.proposal.kind).toLower().contains(filter)) titles.append(entry.proposal.title);
    if (titles.isEmpty()) co_return QStringLiteral("Nothing is waiting for your approval.");
    const QString title = titles.size() == 1 ? QStringLiteral("Approve 1 mail action?")
                                             : QStringLiteral("Approve %1 mail actions?").arg(titles.size());
    QString sub = titles.mid(0, 2).join(QStringLiteral(", "));
    if (titles.size() > 2) sub += QStringLiteral(", and %1 more").arg(titles.size() - 2);
    bool yes = false;
    if (ask_) yes = co_await ask_(title, sub);
    if (!yes) co_return notApprovedSentence;
    co_return co_await mail_.toolApprovePending(decision, kind);
}

VoiceMail::AskFn MailTools::notchAsk(TileContext& ctx, double seconds) {
    TileContext* context = &ctx;
    return [context, seconds](QString title, QString sub) {
        return HeldAsk::ask(context, {std::move(title), std::move(sub), QStringLiteral("Approve"),
                                      QStringLiteral("Leave it"), seconds, QStringLiteral("mail-approve-")});
    };
}

MailHost& MailTools::host() {
    static VoiceMail voice(MailService::shared(), notchAsk(TileContext::shared()));
    return voice;
}

} // namespace vetra
