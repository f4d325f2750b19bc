#pragma once

#include "VetraCore/Mail/MailModel.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace vetra {

// One triaged mail as the dashboard shows it.
struct MailCard {
    QString id;
    QString threadId;
    QString sender;
    QString senderEmail;
    bool vip = false;
    QString subject;
    QString date;
    Urgency urgency = Urgency::this_week;
    Category category = Category::fyi;
    QString summary;
    QList<ExtractedTask> tasks;
    bool needsReply = false;
    std::optional<ReplyTone> suggestedReplyTone;
    double confidence = 0;
    VerdictSource source = VerdictSource::llm;
    bool quotesVerified = true;
    QString snippet;
    bool operator==(const MailCard&) const = default;
};

struct MailStats {
    int total = 0;
    int actionable = 0;
    int hidden = 0;
    qint64 minutesSaved = 0;
    int handledLocally = 0;
    QMap<QString, int> byUrgency; // the five urgency raw values, 0 where none
    bool operator==(const MailStats&) const = default;
};

struct MailDashboard {
    QString generatedAt;
    QList<MailCard> now;
    QList<MailCard> today;
    QList<MailCard> thisWeek;
    QList<MailCard> waitingOnMe;
    QList<MailCard> fyi;
    QList<MailCard> suspicious;
    MailStats stats;

    // The list of one section by its key ("now", "today", "thisWeek", "waitingOnMe", "fyi",
    // "suspicious"); empty for any other text.
    QList<MailCard> section(const QString& key) const;
    // Every card once, at the first place its id occurs.
    QList<MailCard> allCards() const;
    bool operator==(const MailDashboard&) const = default;
};

template <> struct JSONCodec<MailCard> {
    static JSONValue encode(const MailCard& v);
    static std::optional<MailCard> decode(const JSONValue& v);
};
template <> struct JSONCodec<MailStats> {
    static JSONValue encode(const MailStats& v);
    static std::optional<MailStats> decode(const JSONValue& v);
};
template <> struct JSONCodec<MailDashboard> {
    static JSONValue encode(const MailDashboard& v);
    static std::optional<MailDashboard> decode(const JSONValue& v);
};

// Builds the dashboard: one card per triaged mail, sorted, placed in six sections, counted.
namespace Dashboard {

const QMap<Urgency, int>& urgencyRank();
// The important senders of the demo mailbox: three addresses and one "@" domain entry.
const QStringList& defaultVips();

// Card snippets are kept in the store, so one-time codes and account numbers are masked in
// them (Prefilter::redactCodes); a card the prefilter sorted also has its subject masked.
MailDashboard build(const QList<TriagedMessage>& messages, const QStringList& vips, double generatedAt,
                    double minutesPerHidden);
bool isVip(const QString& email, const QStringList& vips);
int compare(const MailCard& a, const MailCard& b);
bool isActionable(const MailCard& card);
MailCard card(const TriagedMessage& triaged, const QStringList& vips);

} // namespace Dashboard

} // namespace vetra
