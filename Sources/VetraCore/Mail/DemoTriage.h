#pragma once

#include "VetraCore/Mail/MailModel.h"
#include "VetraCore/Mail/Triage.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vetra {

// Stands in for the language model when the demo inbox is sorted: it reads the very prompt a
// model would get, picks the mail blocks out of it and answers each with a fixed verdict
// chosen by an ordered list of rules written for the demo mail. Pure; any thread.
namespace DemoTriage {

struct Block {
    QString id;
    QString from;
    QString subject;
    QStringList signals_; // "signals" is a Qt keyword
    int threadSize = 1;
    QString body;
    bool operator==(const Block&) const = default;
};

struct Verdict {
    Urgency urgency = Urgency::this_week;
    Category category = Category::fyi;
    QString summary;
    bool needsReply = false;
    double confidence = 0.4;
    std::optional<ReplyTone> tone;
    QList<ExtractedTask> tasks;
};

struct Rule {
    std::function<bool(const Block&)> test;
    std::function<Verdict(const Block&)> verdict;
};

inline const QString id = QStringLiteral("demo-canned-triage");

const QList<Rule>& rules();
Verdict fallback();
// The canned answer for model triage's options.
Triage::Canned canned();

QList<MessageTriage> answer(const QList<MailMessage>& messages);
// The blocks of a triage prompt written with `fence`.
QList<Block> parseBlocks(const QString& prompt, const Triage::Fence& fence);
MessageTriage verdict(const Block& block);
// The first sentence of the folded body that holds the needle (any letter case), trimmed.
std::optional<QString> sentenceWith(const QString& body, const QString& needle);

} // namespace DemoTriage

} // namespace vetra
