#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <QString>

#include <optional>
#include <qcoro/qcorotask.h>

namespace vetra {

// The two classes of model the mail features ask for.
enum class ModelTier { light, heavy };
QString rawValue(ModelTier tier); // "light", "heavy"
std::optional<ModelTier> parseModelTier(const QString& text);

// How mail triage and reply drafting reach a language model, whoever serves it. Calls are
// independent; an implementation keeps no state between them.
class LanguageModel {
public:
    virtual ~LanguageModel() = default;
    virtual QString modelId() const = 0;
    // A JSON object shaped by `schema` (a JSON Schema object). Throws when none came back.
    virtual QCoro::Task<JSONValue> generateObject(QString system, QString prompt, JSONValue schema) = 0;
    // Plain text. Throws when no text came back: an empty answer is never a reply.
    virtual QCoro::Task<QString> generateText(QString system, QString prompt) = 0;
};

} // namespace vetra
