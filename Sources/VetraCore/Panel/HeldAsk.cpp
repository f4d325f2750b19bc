#include "VetraCore/Panel/HeldAsk.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/NextSignal.h"

#include <QTimer>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>

namespace vetra {

QCoro::Task<bool> HeldAsk::ask(TileContext* ctx, Card card) {
    if (!ctx) co_return false;
    const auto wait = std::make_shared<heldaskdetail::AskWait>();
    const std::weak_ptr<heldaskdetail::AskWait> weak = wait;
    const auto answer = [weak](bool yes) {
        if (const auto w = weak.lock()) w->decide(yes);
    };
    PeekAsk peek;
    peek.title = card.title;
    peek.sub = card.sub;
    peek.ms = card.seconds * 1000;
    peek.yes = card.yes;
    peek.no = card.no;
    peek.approve = [answer] { answer(true); };
    peek.deny = [answer] { answer(false); };
    peek.dropped = [answer] { answer(false); };
    peek.urgent = true;
    peek.id = card.idPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
    peek.hold = true;
    peek.tone = NoticeGlow::Tone::needsYou();
    peek.color = QStringLiteral("#F27BB5");
    if (!ctx->peekAsk(peek)) co_return false;
    // The card's own time-out drops it; this one also covers a notch that never answers.
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, wait.get(), [answer] { answer(false); });
    timeout.start(int(card.seconds * 1000) + 1000);
    if (!wait->done) co_await nextSignal(wait.get(), &heldaskdetail::AskWait::decided);
    timeout.stop();
    if (!wait->yes) ctx->retractAsk(peek.id);
    co_return wait->yes;
}

} // namespace vetra
