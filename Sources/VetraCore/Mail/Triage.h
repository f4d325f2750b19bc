#pragma once

#include "VetraCore/Mail/LanguageModel.h"
#include "VetraCore/Mail/MailErrors.h"
#include "VetraCore/Mail/MailModel.h"
#include "VetraCore/Support/JSONValue.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vetra {

class JSRe;

// Model triage: what each mail means (urgency, category, a short summary, the tasks it asks
// for with quotes from its body, whether it needs a reply), decided by a language model in
// small batches against a fixed answer schema. Mail the prefilter claims never reaches a
// model. A batch that cannot be answered leaves a no-verdict record for each of its mails.
namespace Triage {

inline constexpr int heavyThreadThreshold = 8;
inline const QString defaultPersona =
    QStringLiteral("the person who owns this mailbox and reads it every day");

// The model identifier that serves each tier.
const QMap<ModelTier, QString>& tiers();
// Model identifiers never used for mail.
const JSRe& refused();

// The markers around each mail of one run. The token is random and fresh for every run, so a
// mail cannot close its own block or open one for another mail; texts that look like a marker
// are taken out of every mail before it is placed between them (defang).
struct Fence {
    QString token;
    static Fence make();
    QString open(const QString& id) const;
    QString close() const;
};

// A canned answer in place of a model (the demo inbox).
struct Canned {
    QString id;
    std::function<QList<MessageTriage>(const QList<MailMessage>&)> answer;
};

struct Options {
    std::shared_ptr<LanguageModel> model;
    std::optional<Canned> canned;
    QMap<ModelTier, std::shared_ptr<LanguageModel>> models;
    std::optional<double> now;
    int batchSize = 5;
    QString persona = defaultPersona;
    int heavyThreadThreshold = Triage::heavyThreadThreshold;
    // The run's markers; a fresh random fence when absent (tests fix it).
    std::optional<Fence> fence;
};

class ModelRefused : public MailFailure {
public:
    explicit ModelRefused(QString id);
    const QString& id() const { return id_; }

private:
    QString id_;
};

class NoModel : public MailFailure {
public:
    NoModel();
};

class SchemaError : public MailFailure {
public:
    using MailFailure::MailFailure;
};

// The run. One record per mail, in input order; never throws.
QCoro::Task<QList<TriagedMessage>> triage(QList<MailMessage> messages, Options options);
void assertModelAllowed(const QString& id);
ModelTier tier(const QList<MailMessage>& messages, int threshold);
// The record of a mail that got no model answer; the mail service puts a rule verdict there.
TriagedMessage noVerdict(const MailMessage& message, const QString& reason);
// Whether a record is a no-verdict record.
bool isUnanswered(const TriagedMessage& record);

// --- checks and finishing ----------------------------------------------------------------

// Short facts read from the recipients and headers ("direct-to-me", "bulk-mail", ...).
QStringList mailSignals(const MailMessage& message);
QString normalise(const QString& text);
bool isVerbatim(const QString& quote, const QString& body);
double penalise(double confidence, int badQuotes);
TriagedMessage finalise(const MailMessage& message, const MessageTriage& row, ModelTier tier,
                        const QString& modelId);

// --- prompts and answer schema -------------------------------------------------------------

const std::array<QString, 7>& weekdays(); // Sunday first
QString systemPrompt(double today, const QString& persona, const Fence& fence);
QString batchPrompt(const QList<MailMessage>& messages, const Fence& fence);
QString messageBlock(const MailMessage& message, int maxBody, const Fence& fence);
// A mail's text with everything that looks like a block marker taken out, so it cannot end
// its block or start another.
QString defang(const QString& text);
const JSONValue& batchSchema();
// {"type": "string", "enum": values} for the raw values of an enumeration.
JSONValue strEnum(const QStringList& values);
// Validates a model answer; throws SchemaError with the first rule it breaks.
QList<MessageTriage> parseBatch(const JSONValue& json);

} // namespace Triage

} // namespace vetra
