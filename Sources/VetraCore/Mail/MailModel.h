#pragma once

#include "VetraCore/Mail/GmailError.h"
#include "VetraCore/Support/JSONValue.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace vetra {

// The vocabulary every part of the mail feature speaks: messages as the mailboxes deliver
// them, triage verdicts, and the records the mail tile shows. Plain values; the JSON forms
// write optional members only when present and read a missing or null member as absent.

struct MailAddress {
    std::optional<QString> name;
    QString email;
    bool operator==(const MailAddress&) const = default;
};
size_t qHash(const MailAddress& address, size_t seed = 0) noexcept;

struct MailMessage {
    QString id;
    QString threadId;
    MailAddress from;
    QList<MailAddress> to;
    QList<MailAddress> cc;
    QString subject;
    QString date; // ISO-8601 UTC with milliseconds and "Z", so text order is time order
    QString snippet;
    QString body;
    QStringList labels;
    bool unread = false;
    bool hasAttachments = false;
    int threadSize = 1;
    QMap<QString, QString> headers; // lower-case names
    bool operator==(const MailMessage&) const = default;
};

struct MailThread {
    QString id;
    QString subject;
    QList<MailMessage> messages;
    bool operator==(const MailThread&) const = default;
};

// What a reply draft holds. `inReplyTo` and `references` are the Message-IDs (without angle
// brackets) that make a mail program file the draft under the message it answers.
struct DraftInput {
    QStringList to;
    QString subject;
    QString body;
    std::optional<QString> threadId;
    std::optional<QString> inReplyTo;
    QStringList references;
    bool operator==(const DraftInput&) const = default;
};

struct ListOptions {
    std::optional<double> sinceHours;
    std::optional<int> max;
};

enum class Urgency { now, today, this_week, someday, ignore };
enum class Category { action_needed, waiting_on_me, fyi, newsletter, notification, personal, suspicious };
enum class ReplyTone { quick_ack, detailed, decline, schedule };
enum class MailSource { gmail, demo, none };
enum class MailConnection { connected, not_connected, needs_client, demo, error };
// Which path made a verdict: a language model, the on-device prefilter or the header rules.
enum class VerdictSource { llm, local, rules };

QString rawValue(Urgency value);
QString rawValue(Category value);
QString rawValue(ReplyTone value);
QString rawValue(MailSource value);
QString rawValue(MailConnection value);
QString rawValue(VerdictSource value);
std::optional<Urgency> parseUrgency(const QString& text);
std::optional<Category> parseCategory(const QString& text);
std::optional<ReplyTone> parseReplyTone(const QString& text);
std::optional<MailSource> parseMailSource(const QString& text);
std::optional<MailConnection> parseMailConnection(const QString& text);
std::optional<VerdictSource> parseVerdictSource(const QString& text);
const QList<Urgency>& allUrgencies();
const QList<Category>& allCategories();
const QList<ReplyTone>& allReplyTones();

struct ExtractedTask {
    QString title;
    std::optional<QString> due;
    std::optional<QString> owner;
    QString quote; // copied out of the body; checked before it is trusted
    bool operator==(const ExtractedTask&) const = default;
};

struct TriageVerdict {
    Urgency urgency = Urgency::this_week;
    Category category = Category::fyi;
    QString summary;
    QList<ExtractedTask> tasks;
    bool needsReply = false;
    std::optional<ReplyTone> suggestedReplyTone;
    double confidence = 0;
    bool operator==(const TriageVerdict&) const = default;
};

// One row of a batch answer: the verdict of the message whose id it names.
struct MessageTriage {
    QString id;
    Urgency urgency = Urgency::this_week;
    Category category = Category::fyi;
    QString summary;
    QList<ExtractedTask> tasks;
    bool needsReply = false;
    std::optional<ReplyTone> suggestedReplyTone;
    double confidence = 0;
    bool operator==(const MessageTriage&) const = default;
};

struct QuoteCheck {
    QString quote;
    bool verbatim = false;
    bool operator==(const QuoteCheck&) const = default;
};

struct TriagedMessage {
    using Source = VerdictSource;
    MailMessage message;
    TriageVerdict verdict;
    Source source = Source::llm;
    std::optional<QString> modelId;
    QString tier; // "light", "heavy" or "none"
    QList<QuoteCheck> quoteChecks;
    double rawConfidence = 0;
    bool operator==(const TriagedMessage&) const = default;
};

struct MailProblem {
    GmailFailureKind kind = GmailFailureKind::unknown;
    QString message;
    bool canConnect = false;
    bool operator==(const MailProblem&) const = default;
};

// A pending proposal as its card shows it.
struct MailAction {
    QString id;
    QString cardId;
    QString kind;
    QString title;
    QString detail;
    std::optional<QString> preview;
    bool reversible = false;
    bool operator==(const MailAction&) const = default;
};

template <> struct JSONCodec<Urgency> : JSONTextEnumCodec<Urgency, rawValue, parseUrgency> {};
template <> struct JSONCodec<Category> : JSONTextEnumCodec<Category, rawValue, parseCategory> {};
template <> struct JSONCodec<ReplyTone> : JSONTextEnumCodec<ReplyTone, rawValue, parseReplyTone> {};
template <> struct JSONCodec<MailSource> : JSONTextEnumCodec<MailSource, rawValue, parseMailSource> {};
template <>
struct JSONCodec<MailConnection> : JSONTextEnumCodec<MailConnection, rawValue, parseMailConnection> {};
template <>
struct JSONCodec<VerdictSource> : JSONTextEnumCodec<VerdictSource, rawValue, parseVerdictSource> {};
template <>
struct JSONCodec<GmailFailureKind> : JSONTextEnumCodec<GmailFailureKind, rawValue, parseGmailFailureKind> {};

template <> struct JSONCodec<MailAddress> {
    static JSONValue encode(const MailAddress& v);
    static std::optional<MailAddress> decode(const JSONValue& v);
};
template <> struct JSONCodec<MailMessage> {
    static JSONValue encode(const MailMessage& v);
    static std::optional<MailMessage> decode(const JSONValue& v);
};
template <> struct JSONCodec<ExtractedTask> {
    static JSONValue encode(const ExtractedTask& v);
    static std::optional<ExtractedTask> decode(const JSONValue& v);
};
template <> struct JSONCodec<TriageVerdict> {
    static JSONValue encode(const TriageVerdict& v);
    static std::optional<TriageVerdict> decode(const JSONValue& v);
};
template <> struct JSONCodec<MessageTriage> {
    static JSONValue encode(const MessageTriage& v);
    static std::optional<MessageTriage> decode(const JSONValue& v);
};
template <> struct JSONCodec<QuoteCheck> {
    static JSONValue encode(const QuoteCheck& v);
    static std::optional<QuoteCheck> decode(const JSONValue& v);
};
template <> struct JSONCodec<MailProblem> {
    static JSONValue encode(const MailProblem& v);
    static std::optional<MailProblem> decode(const JSONValue& v);
};
template <> struct JSONCodec<MailAction> {
    static JSONValue encode(const MailAction& v);
    static std::optional<MailAction> decode(const JSONValue& v);
};

} // namespace vetra
