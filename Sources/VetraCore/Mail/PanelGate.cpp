#include "VetraCore/Mail/PanelGate.h"

#include "VetraCore/Support/JSRegex.h"

namespace vetra {

namespace {
thread_local QString panelGateBoundCard;
}

PanelGate::CardScope::CardScope(QString cardId) : previous_(std::move(panelGateBoundCard)) {
    panelGateBoundCard = std::move(cardId);
}

PanelGate::CardScope::~CardScope() { panelGateBoundCard = std::move(previous_); }

QString PanelGate::boundCardId() { return panelGateBoundCard; }

QCoro::Task<ApprovalOutcome> PanelGate::request(MailProposal proposal) {
    {
        std::lock_guard lock(mutex_);
        held_.append(Entry{proposal, panelGateBoundCard});
    }
    co_return ApprovalOutcome::pending(std::move(proposal));
}

std::optional<PanelGate::Entry> PanelGate::take(const QString& id) {
    std::lock_guard lock(mutex_);
    for (qsizetype i = 0; i < held_.size(); ++i)
        if (held_[i].proposal.id == id) return held_.takeAt(i);
    return std::nullopt;
}

void PanelGate::putBack(Entry entry) {
    std::lock_guard lock(mutex_);
    for (const Entry& e : held_)
        if (e.proposal.id == entry.proposal.id) return;
    held_.prepend(std::move(entry));
}

bool PanelGate::tag(const QString& id, const QString& cardId) {
    std::lock_guard lock(mutex_);
    for (Entry& entry : held_)
        if (entry.proposal.id == id) {
            if (entry.cardId.isEmpty()) entry.cardId = cardId;
            return true;
        }
    return false;
}

QList<PanelGate::Entry> PanelGate::held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

void PanelGate::clear() {
    QList<Entry> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(held_);
    }
    // The proposals' actions are released outside the lock.
}

MailAction PanelGate::row(const Entry& entry) {
    const MailProposal& p = entry.proposal;
    std::optional<QString> preview = p.preview;
    if (preview) preview = jsPrefix(*preview, previewLimit);
    return MailAction{p.id, entry.cardId, rawValue(p.kind), p.title, p.detail, preview, p.reversible};
}

QMap<QString, MailAction> PanelGate::actions() const {
    QMap<QString, MailAction> rows;
    for (const Entry& entry : held())
        if (!rows.contains(entry.cardId)) rows.insert(entry.cardId, row(entry));
    return rows;
}

} // namespace vetra
