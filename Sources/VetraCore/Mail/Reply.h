#pragma once

#include "VetraCore/Mail/LanguageModel.h"
#include "VetraCore/Mail/MailErrors.h"
#include "VetraCore/Mail/MailModel.h"

#include <QMap>
#include <QString>

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vetra {

struct MailPersona {
    QString name;
    QString role;
    QString voice;
    QString signOff; // empty: sign off without a name
    bool operator==(const MailPersona&) const = default;
};

struct DraftResult {
    DraftInput draft;
    QString rationale;
    ReplyTone tone = ReplyTone::quick_ack;
    QString modelId;
    ModelTier tier = ModelTier::light;
    bool operator==(const DraftResult&) const = default;
};

// Reply drafting: a thread becomes a reply body in one of the four tones and the voice of a
// persona, plus one sentence on the choice it makes. The text comes from one model call, or,
// for the demo inbox, from canned bodies.
namespace Reply {

class EmptyThread : public MailFailure {
public:
    explicit EmptyThread(const QString& id);
};
// A thread that holds a one-time code, bank, card or UPI mail: it never goes to a model.
class Protected : public MailFailure {
public:
    Protected();
};
// The model answered without a reply body.
class EmptyDraft : public MailFailure {
public:
    EmptyDraft();
};

inline const QString rationaleMarker = QStringLiteral("---RATIONALE---");
inline const QString demoReplyId = QStringLiteral("demo-canned-reply");
inline const QString noRationale = QStringLiteral("No rationale returned by the model.");

const QMap<ReplyTone, QString>& toneBrief();
const MailPersona& demoPersona();

struct Prompts {
    QString system;
    QString prompt;
};
struct Split {
    QString body;
    QString rationale;
};

QCoro::Task<DraftResult> draft(MailThread thread, ReplyTone tone, MailPersona persona,
                               QMap<ModelTier, std::shared_ptr<LanguageModel>> models,
                               std::optional<QString> instruction, int heavyThreshold);
Prompts prompts(const MailThread& thread, ReplyTone tone, const MailPersona& persona,
                const std::optional<QString>& instruction);
QString renderThread(const MailThread& thread, int maxPer);
Split splitDraft(const QString& text);
QString replySubject(const QString& subject);
MailPersona ownerPersona(const QString& fullName);
DraftResult demoDraft(const MailThread& thread, ReplyTone tone, const MailPersona& persona);
// The draft that answers the thread's last message: to its sender, "Re:" subject, the thread
// id, and the answered message's Message-ID in In-Reply-To and at the end of References.
DraftInput answerTo(const MailThread& thread, const QString& body);

} // namespace Reply

} // namespace vetra
