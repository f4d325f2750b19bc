#pragma once

#include "VetraCore/Mail/LanguageModel.h"
#include "VetraCore/Mail/MailErrors.h"

#include <QList>
#include <QString>

#include <functional>

namespace vetra::test {

// A language model that answers from a function of the prompt and remembers every call.
class FakeModel : public LanguageModel {
public:
    struct Call {
        QString system, prompt;
        JSONValue schema;
    };
    explicit FakeModel(QString id, std::function<JSONValue(const Call&)> object = {},
                       std::function<QString(const Call&)> text = {})
        : id_(std::move(id)), object_(std::move(object)), text_(std::move(text)) {}

    QString modelId() const override { return id_; }
    QCoro::Task<JSONValue> generateObject(QString system, QString prompt, JSONValue schema) override {
        calls.append({system, prompt, schema});
        if (!object_) throw MailFailure(QStringLiteral("no object scripted"));
        co_return object_(calls.last());
    }
    QCoro::Task<QString> generateText(QString system, QString prompt) override {
        calls.append({system, prompt, JSONValue()});
        if (!text_) throw MailFailure(QStringLiteral("no text scripted"));
        co_return text_(calls.last());
    }

    QList<Call> calls;

private:
    QString id_;
    std::function<JSONValue(const Call&)> object_;
    std::function<QString(const Call&)> text_;
};

} // namespace vetra::test
