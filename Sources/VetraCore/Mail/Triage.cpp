#include "VetraCore/Mail/Triage.h"

#include "VetraCore/Mail/Prefilter.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/JSRegex.h"

#include <QHash>

#include <algorithm>

namespace vetra {

namespace triagedetail {

struct Job {
    ModelTier tier;
    QList<MailMessage> mails;
};

QList<QList<MailMessage>> chunk(const QList<MailMessage>& list, int size) {
    QList<QList<MailMessage>> out;
    for (qsizetype i = 0; i < list.size(); i += size)
        out.append(list.mid(i, size));
    return out;
}

// The rows of one job: the canned answer or the model's, validated.
QCoro::Task<QList<MessageTriage>> answerJob(const Triage::Options& options, const triagedetail::Job& job,
                                            const QString& system, const Triage::Fence& fence,
                                            QString& modelId) {
    if (options.canned) {
        modelId = options.canned->id;
        Triage::assertModelAllowed(modelId);
        JSONArray rows;
        for (const MessageTriage& row : options.canned->answer(job.mails))
            rows.append(JSONCodec<MessageTriage>::encode(row));
        const JSONValue wrapped = JSONValue::object({{"results", rows}});
        // Through JSON text and back, exactly as a model's answer travels.
        const auto text = wrapped.write();
        const auto reread = text ? JSONValue::parse(*text) : std::nullopt;
        co_return Triage::parseBatch(reread.value_or(JSONValue()));
    }
    std::shared_ptr<LanguageModel> model = options.model ? options.model : options.models.value(job.tier);
    if (!model) throw Triage::NoModel();
    modelId = model->modelId();
    Triage::assertModelAllowed(modelId);
    const JSONValue answer =
        co_await model->generateObject(system, Triage::batchPrompt(job.mails, fence), Triage::batchSchema());
    co_return Triage::parseBatch(answer);
}

} // namespace triagedetail

const QMap<ModelTier, QString>& Triage::tiers() {
    static const QMap<ModelTier, QString> map = {{ModelTier::light, QStringLiteral("claude-sonnet-5")},
                                                 {ModelTier::heavy, QStringLiteral("claude-opus-5")}};
    return map;
}

const JSRe& Triage::refused() {
    static const JSRe re(QStringLiteral("fable|mythos"), QStringLiteral("i"));
    return re;
}

Triage::ModelRefused::ModelRefused(QString id)
    : MailFailure(QStringLiteral("model \"") + id +
                  QStringLiteral("\" is not allowed for mail triage. Use ") +
                  tiers().value(ModelTier::light) + QStringLiteral(" (light) or ") +
                  tiers().value(ModelTier::heavy) + QStringLiteral(" (heavy).")),
      id_(std::move(id)) {}

Triage::NoModel::NoModel()
    : MailFailure(QStringLiteral(
          "ANTHROPIC_API_KEY is not set. With no key, real mail is sorted by triageByRules() instead.")) {}

void Triage::assertModelAllowed(const QString& id) {
    if (refused().test(id)) throw ModelRefused(id);
}

ModelTier Triage::tier(const QList<MailMessage>& messages, int threshold) {
    for (const MailMessage& m : messages)
        if (m.threadSize > threshold) return ModelTier::heavy;
    return ModelTier::light;
}

TriagedMessage Triage::noVerdict(const MailMessage& message, const QString& reason) {
    TriagedMessage out;
    out.message = message;
    out.verdict = TriageVerdict{Urgency::this_week,
                                Category::fyi,
                                QStringLiteral("Triage did not return a verdict for this mail (") + reason +
                                    QStringLiteral("). Read it yourself."),
                                {},
                                false,
                                std::nullopt,
                                0.1};
    out.source = VerdictSource::llm;
    out.modelId.reset();
    out.tier = QStringLiteral("none");
    out.rawConfidence = 0.1;
    return out;
}

bool Triage::isUnanswered(const TriagedMessage& record) {
    return record.source == VerdictSource::llm && !record.modelId;
}

QCoro::Task<QList<TriagedMessage>> Triage::triage(QList<MailMessage> messages, Options options) {
    // 1. The date line: the given time, else the newest mail's date, else now.
    double reference = 0;
    if (options.now) {
        reference = *options.now;
    } else {
        QStringList dates;
        for (const MailMessage& m : messages)
            dates.append(m.date);
        std::sort(dates.begin(), dates.end());
        const auto parsed = dates.isEmpty() ? std::nullopt : Clock::parseISO(dates.last());
        reference = parsed ? *parsed : Clock::now();
    }

    // 2. Mail the prefilter claims is answered here and goes no further.
    QHash<QString, TriagedMessage> results;
    QList<MailMessage> remote;
    for (const MailMessage& m : messages) {
        if (const auto local = Prefilter::classify(m))
            results.insert(m.id, Prefilter::localVerdict(m, *local));
        else
            remote.append(m);
    }

    // 3-4. Light batches first, then heavy ones.
    QList<MailMessage> light, heavy;
    for (const MailMessage& m : remote)
        (m.threadSize > options.heavyThreadThreshold ? heavy : light).append(m);
    const int size = std::max(1, options.batchSize);
    QList<triagedetail::Job> jobs;
    for (const auto& piece : triagedetail::chunk(light, size))
        jobs.append({ModelTier::light, piece});
    for (const auto& piece : triagedetail::chunk(heavy, size))
        jobs.append({ModelTier::heavy, piece});

    const Fence fence = options.fence ? *options.fence : Fence::make();
    const QString system = systemPrompt(reference, options.persona, fence);

    // 6. One call at a time. Rows are matched to mails by id only: a row that names no mail
    // of the batch, or a second row for one, is ignored, so a mail that talks the model into
    // extra or reordered rows cannot change its batch mates' verdicts.
    for (const triagedetail::Job& job : jobs) {
        QString modelId;
        QList<MessageTriage> rows;
        std::exception_ptr failure;
        try {
            rows = co_await triagedetail::answerJob(options, job, system, fence, modelId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            const QString reason = jsPrefix(describeError(failure), 80);
            for (const MailMessage& m : job.mails)
                results.insert(m.id, noVerdict(m, reason));
            continue;
        }
        QHash<QString, MessageTriage> byId;
        for (const MessageTriage& row : rows)
            if (!byId.contains(row.id)) byId.insert(row.id, row);
        for (const MailMessage& m : job.mails) {
            const auto found = byId.constFind(m.id);
            if (found != byId.constEnd())
                results.insert(m.id, finalise(m, *found, job.tier, modelId));
            else
                results.insert(m.id, noVerdict(m, QStringLiteral("no result for this id")));
        }
    }

    QList<TriagedMessage> out;
    out.reserve(messages.size());
    for (const MailMessage& m : messages) {
        const auto found = results.constFind(m.id);
        out.append(found != results.constEnd() ? *found : noVerdict(m, QStringLiteral("dropped")));
    }
    co_return out;
}

} // namespace vetra
