#pragma once

#include "VetraCore/Mail/MailModel.h"
#include "VetraCore/Mail/MailProposal.h"

#include <QList>
#include <QMap>
#include <QString>

#include <mutex>
#include <optional>

namespace vetra {

// The gate of the panel: it never decides. Every proposal a mailbox makes is parked here,
// tagged with the dashboard card it was made for, until the user approves or denies it on the
// card (or through the assistant). Safe from any thread: the list has one mutex, held only to
// append, remove, replace or copy, never while a proposal runs.
class PanelGate : public ApprovalGate {
public:
    struct Entry {
        MailProposal proposal;
        QString cardId;
    };

    // Binds the card id that proposals parked on this thread are tagged with, for as long as
    // the scope lives (the mailbox's call up to its first wait). Mailboxes that wait before
    // they park are tagged afterwards with tag(); CardScope covers those that do not.
    class CardScope {
    public:
        explicit CardScope(QString cardId);
        ~CardScope();
        CardScope(const CardScope&) = delete;
        CardScope& operator=(const CardScope&) = delete;

    private:
        QString previous_;
    };
    // The card id bound on this thread; "" when none.
    static QString boundCardId();

    static constexpr qsizetype previewLimit = 600;

    QString name() const override { return QStringLiteral("notch"); }
    // Parks the proposal under the bound card id and answers pending; runs nothing.
    QCoro::Task<ApprovalOutcome> request(MailProposal proposal) override;

    // Removes and hands out the entry of that proposal id; nothing when it is not parked.
    std::optional<Entry> take(const QString& id);
    // Parks a taken entry again, first of its card, so a proposal whose run failed can be
    // tried once more. Nothing when that proposal id is parked already.
    void putBack(Entry entry);
    // Tags a parked proposal that was parked with no card bound; false when it is gone.
    bool tag(const QString& id, const QString& cardId);
    // One row per card: the oldest parked proposal of each card; entries with no card under "".
    QMap<QString, MailAction> actions() const;
    QList<Entry> held() const;
    void clear();

    static MailAction row(const Entry& entry);

private:
    mutable std::mutex mutex_;
    QList<Entry> held_;
};

} // namespace vetra
