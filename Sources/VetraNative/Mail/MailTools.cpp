#include "VetraNative/Mail/MailTools.h"

#include "VetraCore/Mail/PanelGate.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Mail/MailService.h"

#include <QTimer>
#include <QUuid>

#include <qcoro/qcorosignal.h>

#include <memory>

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

namespace mailtoolsdetail {
// A coroutine of its own (not a capturing lambda): a lambda's captures die with the function
// object, while the ask goes on waiting.
QCoro::Task<bool> askOnNotch(TileContext* ctx, double seconds, QString title, QString sub) {
    if (!ctx->onPeekAsk) co_return false;
    const auto wait = std::make_shared<AskWait>();
    const std::weak_ptr<AskWait> weak = wait;
    const auto answer = [weak](bool yes) {
        if (const auto w = weak.lock()) w->decide(yes);
    };
    PeekAsk ask;
    ask.title = title;
    ask.sub = sub;
    ask.ms = seconds * 1000;
    ask.yes = QStringLiteral("Approve");
    ask.no = QStringLiteral("Leave it");
    ask.approve = [answer] { answer(true); };
    ask.deny = [answer] { answer(false); };
    ask.dropped = [answer] { answer(false); };
    ask.id = QStringLiteral("mail-approve-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    ask.hold = true;
    ask.tone = NoticeGlow::Tone::needsYou();
    ask.color = QStringLiteral("#F27BB5");
    if (!ctx->onPeekAsk(ask)) co_return false;
    // The card's own time-out drops it; this one also covers a notch that never answers.
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, wait.get(), [answer] { answer(false); });
    timeout.start(int(seconds * 1000) + 1000);
    if (!wait->done) co_await qCoro(wait.get(), &AskWait::decided);
    timeout.stop();
    if (!wait->yes && ctx->onRetractAsk) ctx->onRetractAsk(ask.id);
    co_return wait->yes;
}
} // namespace mailtoolsdetail

VoiceMail::AskFn MailTools::notchAsk(TileContext& ctx, double seconds) {
    TileContext* context = &ctx;
    return [context, seconds](QString title, QString sub) {
        return mailtoolsdetail::askOnNotch(context, seconds, std::move(title), std::move(sub));
    };
}

MailHost& MailTools::host() {
    static VoiceMail voice(MailService::shared(), notchAsk(TileContext::shared()));
    return voice;
}

} // namespace vetra
