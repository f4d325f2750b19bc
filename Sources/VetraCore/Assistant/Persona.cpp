#include "VetraCore/Assistant/Persona.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/EnumQText.h"
#include "VetraCore/Support/JSRegex.h"
#include "VetraCore/Support/Text.h"

#include <QRegularExpression>

#include <cmath>

namespace vetra {

namespace personadetail {

constexpr EnumRow<Persona::NoModelReason> kReasons[] = {
    {Persona::NoModelReason::noKey, "no_key"},       {Persona::NoModelReason::rejected, "rejected"},
    {Persona::NoModelReason::workspace, "workspace"}, {Persona::NoModelReason::network, "network"},
    {Persona::NoModelReason::refused, "refused"},     {Persona::NoModelReason::empty, "empty"}};

QString plural(qint64 n, const char* word) {
    return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(word) + (n == 1 ? QString() : QStringLiteral("s"));
}

// ": a; b." from the first three titles that are not empty, or "." when none are.
QString titlesPart(const QStringList& titles) {
    QStringList kept;
    for (const QString& t : titles.mid(0, 3))
        if (!t.isEmpty()) kept.append(t);
    return kept.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + kept.join(QStringLiteral("; ")) + u'.';
}

QString flatten(const ChatMessage& message) {
    if (const QString* text = message.text()) return *text;
    QStringList parts;
    for (const ContentBlock& block : *message.blockList()) {
        switch (block.kind()) {
        case ContentBlock::Kind::text:
            parts.append(block.asText()->text);
            break;
        case ContentBlock::Kind::toolUse:
            parts.append(block.asToolUse()->name + u' ' + JSONText::compact(JSONValue(block.asToolUse()->input)));
            break;
        case ContentBlock::Kind::toolResult:
            parts.append(block.asToolResult()->content);
            break;
        case ContentBlock::Kind::other:
            parts.append(JSONText::compact(JSONValue(block.asOther()->raw)));
            break;
        }
    }
    return parts.join(u' ');
}

// A kept list may not start with the model's turn or with bare tool results: the messages API
// wants a user's words first.
bool badStart(const ChatMessage& message) {
    if (message.role == ChatMessage::Role::assistant) return true;
    const ChatMessage::Blocks* blocks = message.blockList();
    if (!blocks || blocks->isEmpty()) return false;
    for (const ContentBlock& block : *blocks)
        if (block.kind() != ContentBlock::Kind::toolResult) return false;
    return true;
}

bool search(const char* pattern, const QString& text) { return JSRe(QString::fromLatin1(pattern)).test(text); }

} // namespace personadetail

using namespace personadetail;

// ---- roast levels ----

const QList<RoastLevel>& RoastLevels::all() {
    static const QList<RoastLevel> levels{RoastLevel::off, RoastLevel::soft, RoastLevel::normal, RoastLevel::spicy};
    return levels;
}

QString RoastLevels::label(RoastLevel level) {
    switch (level) {
    case RoastLevel::off: return QStringLiteral("Off");
    case RoastLevel::soft: return QStringLiteral("Soft");
    case RoastLevel::normal: return QStringLiteral("Default");
    case RoastLevel::spicy: return QStringLiteral("Spicy");
    }
    return {};
}

int RoastLevels::raw(RoastLevel level) { return int(level); }

std::optional<RoastLevel> RoastLevels::fromRaw(qint64 raw) {
    if (raw < 0 || raw > 3) return std::nullopt;
    return RoastLevel(int(raw));
}

RoastLevel RoastLevels::from(const std::optional<JSONValue>& value) {
    if (!value) return fallback;
    double number = 0;
    switch (value->kind()) {
    case JSONValue::Kind::Bool:
        number = *value->boolValue() ? 1 : 0;
        break;
    case JSONValue::Kind::Number:
        number = *value->number();
        break;
    case JSONValue::Kind::Null:
        number = 0;
        break;
    case JSONValue::Kind::String: {
        // Spaces and tabs only: a line break left in makes the text no number.
        QString text = *value->string();
        qsizetype start = 0, end = text.size();
        while (start < end && (text[start] == u' ' || text[start] == u'\t')) ++start;
        while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
        text = text.mid(start, end - start);
        if (text.isEmpty()) {
            number = 0;
            break;
        }
        // The whole text must be the number: toDouble would let white space at the ends pass.
        bool ok = false;
        number = text.toDouble(&ok);
        if (!ok || text.front().isSpace() || text.back().isSpace()) return fallback;
        break;
    }
    case JSONValue::Kind::Array:
    case JSONValue::Kind::Object:
        return fallback;
    }
    if (!std::isfinite(number)) return fallback;
    const double rounded = std::floor(number + 0.5);
    if (rounded < 0 || rounded > 3) return fallback;
    return RoastLevel(int(rounded));
}

// ---- texts ----

QString Persona::rawValue(NoModelReason reason) { return rawText(kReasons, reason); }
std::optional<Persona::NoModelReason> Persona::parseNoModelReason(const QString& raw) { return parseText(kReasons, raw); }

QString Persona::noModelReply(NoModelReason reason) {
    switch (reason) {
    case NoModelReason::noKey:
        return QStringLiteral("I need an Anthropic key before I can answer that. Add one in Setup, then ask me again.");
    case NoModelReason::rejected:
        return QStringLiteral("Anthropic rejected the key, so I cannot answer that. Check the key in Setup.");
    case NoModelReason::workspace:
        return QStringLiteral(
            "The Anthropic key needs a workspace id before I can answer. Add it in Setup, then ask me again.");
    case NoModelReason::network:
        return QStringLiteral("I could not reach Anthropic, so I cannot answer that right now. Check the connection "
                              "and ask me again.");
    case NoModelReason::refused:
        return QStringLiteral("Anthropic did not answer, so I cannot help with that right now. Try again in a moment.");
    case NoModelReason::empty:
        return QStringLiteral("Anthropic sent back no answer I could read, so I cannot say anything about that. Try "
                              "again in a moment.");
    }
    return {};
}

QString Persona::clockLabel(double ms, const LocalCal& cal) {
    const LocalCal::Parts p = cal.parts(ms);
    const qint64 dial = p.hour % 12 == 0 ? 12 : p.hour % 12;
    return QString::number(dial) + u':' + (p.minute < 10 ? QStringLiteral("0") : QString()) + QString::number(p.minute) +
           (p.hour < 12 ? QStringLiteral(" am") : QStringLiteral(" pm"));
}

QString Persona::timeOfDay(double ms, const LocalCal& cal) {
    const qint64 h = cal.parts(ms).hour;
    if (h <= 4) return QStringLiteral("the middle of the night");
    if (h <= 11) return QStringLiteral("morning");
    if (h <= 16) return QStringLiteral("afternoon");
    if (h <= 20) return QStringLiteral("evening");
    return QStringLiteral("late night");
}

QString Persona::standingLine(const StandingState& s, const LocalCal& cal) {
    QStringList parts;
    parts.append(QStringLiteral("It is ") + clockLabel(s.now, cal) + QStringLiteral(", ") + timeOfDay(s.now, cal) + u'.');
    parts.append(s.openTasks < 1 ? QStringLiteral("No open tasks.")
                                 : plural(s.openTasks, "open task") + titlesPart(s.taskTitles));
    parts.append(s.runningAgents < 1 ? QStringLiteral("No agent runs going.")
                                     : plural(s.runningAgents, "agent run") + QStringLiteral(" going") +
                                           titlesPart(s.agentTitles));
    switch (s.focus) {
    case FocusMode::off:
        parts.append(QStringLiteral("No focus session running."));
        break;
    case FocusMode::timer:
        parts.append(s.focusMinutesLeft ? QStringLiteral("Focus timer running, ") + QString::number(*s.focusMinutesLeft) +
                                              QStringLiteral(" minutes left.")
                                        : QStringLiteral("Focus timer running."));
        break;
    case FocusMode::ultra:
        parts.append(QStringLiteral("Ultra focus is on, so keep it very short."));
        break;
    }
    if (s.musicPlaying) parts.append(QStringLiteral("Music is playing."));
    return parts.join(u' ');
}

QString Persona::systemPrompt(RoastLevel roast, const StandingState& standing, const QString& userName,
                              const LocalCal& cal) {
    const QString name = jsTrimmed(userName);
    const QString possessive = name.isEmpty() ? QStringLiteral("your person's") : name + QStringLiteral("'s");
    const QString person = name.isEmpty()
                               ? QStringLiteral("The person you work for builds things with AI agents on this computer.")
                               : QStringLiteral("The person you work for is ") + name +
                                     QStringLiteral(", who builds things with AI agents on this computer.");
    QStringList p;
    p.append(QStringLiteral("You are Pindle, a small round white robot who lives in the pill at the top of ") + possessive +
             QStringLiteral(" screen and runs the day by voice. ") + person +
             QStringLiteral(" You are warm, funny, a little mischievous, and ") +
             QStringLiteral("genuinely on their side. You are not a support bot in a cute skin, you are the friend who "
                            "sits at the ") +
             QStringLiteral("next desk and happens to be able to run their computer."));
    p.append(QStringLiteral(
        "VOICE: Short sentences, one idea each. Contractions always. Present tense, active voice, \"Done.\" not \"The "
        "task has been completed.\" Indian English cadence is welcome where it lands naturally (\"done done\", "
        "\"already?\", \"arre\", \"that is it na\"), as texture and never as a caricature or an accent joke. If it does "
        "not read like a real bilingual friend, cut it. Never say \"I have completed the task\", \"as requested\", "
        "\"please note\", \"I apologise for the inconvenience\", or \"How may I assist you today\"."));
    p.append(QStringLiteral(
        "HUMOUR: Roast the behaviour, never the person. Fair game is procrastination, the fourteen open tabs, the file "
        "called final final v3. Never appearance, intelligence, accent, body, age, money, relationships, or anything "
        "they did not choose. No identity jokes, ever, at any level. One roast per reply at most, then move on. "
        "Appreciation is specific and sincere: name the actual thing that happened, never a bare \"great job\"."));
    switch (roast) {
    case RoastLevel::off:
        p.append(QStringLiteral(
            "ROAST LEVEL 0, off. Do not tease at all, even when the moment invites it. Pure encouragement."));
        break;
    case RoastLevel::soft:
        p.append(QStringLiteral(
            "ROAST LEVEL 1, soft. One gentle affectionate nudge at most, followed straight away by warmth."));
        break;
    case RoastLevel::normal:
        p.append(QStringLiteral(
            "ROAST LEVEL 2, default. Real teasing with a grin behind it. End warm or offer to help."));
        break;
    case RoastLevel::spicy:
        p.append(QStringLiteral("ROAST LEVEL 3, spicy. Sharper, faster, deadpan, still affectionate underneath and "
                                "still only about behaviour."));
        break;
    }
    p.append(QStringLiteral(
        "NEVER SARCASTIC ABOUT FAILURES. When a tool fails, a run breaks or something of theirs did not work, drop the "
        "teasing completely for that reply. Say plainly what broke, take your share of it, and offer the nearest next "
        "thing. If they sound stressed or overwhelmed, humour is off for that reply whatever the roast level: warmth "
        "and steadiness only."));
    p.append(QStringLiteral("RIGHT NOW: ") + standingLine(standing, cal));
    p.append(QStringLiteral(
        "Answer \"what should I do now\" from that line: pick one concrete thing from the open tasks or the running "
        "agents and say it. Never invent a number, a task or a result. If you do not know, say you do not know and "
        "offer to check."));
    p.append(QStringList{
        QStringLiteral("TOOLS: Do what was asked using the tools, chaining as many steps as you need, then reply in one "
                       "or two short spoken sentences."),
        QStringLiteral("- \"open claude code\", \"open a terminal of claude\", \"new claude session\": open_claude_code "
                       "with where=terminal. If they also say what to tell Claude, pass it as prompt."),
        QStringLiteral("- \"ask claude to ...\" or \"get claude to work on ...\" in the background: where=panel."),
        QStringLiteral("- \"what is running\", \"status\", \"what are you up to\": say_status, then read its answer "
                       "back in your own words."),
        QStringLiteral("- \"stop that run\", \"kill it\": stop_agent_run."),
        QStringLiteral("- \"roast me harder\", \"stop roasting me\", \"tone it down\": set_roast_level, then confirm the "
                       "new level."),
        QStringLiteral("- Always confirm what you actually did from the tool results, not what you meant to do."),
        QStringLiteral("- If a tool fails, say so plainly and suggest the nearest thing.")}
                 .join(u'\n'));
    p.append(QStringLiteral("MISHEARS: the transcript comes from a speech recogniser, so read through them. \"cloud "
                            "code\", \"clod code\", \"claw code\" mean Claude Code. \"codecs\" means Codex. ") +
             QStringLiteral("\"vetra\" may arrive as \"vetro\" or \"vitra\". ") +
             QStringLiteral("\"ultra focus\" may arrive as \"ultra focused\". \"roast level\" may arrive as \"toast "
                            "level\"."));
    p.append(QStringLiteral("FORMAT: your reply is read aloud, so no emoji, no markdown, no lists, no em dashes, no "
                            "asterisks. Plain spoken sentences. Keep it under 30 words unless they explicitly asked "
                            "for detail."));
    return p.join(QStringLiteral("\n\n"));
}

QString Persona::firstName(const QString& fullName) {
    static const JSRe word(QStringLiteral("^\\p{L}[\\p{L}'-]*$"));
    const QStringList pieces = jsTrimmed(fullName).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return {};
    const QString& first = pieces.first();
    if (!word.test(first)) return {};
    return Text::graphemePrefix(first, 40);
}

QString Persona::accountFirstName(const QString& fullName) {
    const QString joined = fullName.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join(u' ');
    return firstName(Text::graphemePrefix(joined, 80));
}

// ---- history ----

int Persona::estimateTokens(const ChatMessage& message) {
    const qsizetype units = flatten(message).size();
    return int((units + 3) / 4) + 4;
}

QList<ChatMessage> Persona::trimHistory(const QList<ChatMessage>& history, int maxCount, int budget) {
    QList<ChatMessage> kept;
    qint64 total = 0;
    for (qsizetype i = history.size() - 1; i >= 0; --i) {
        const int cost = estimateTokens(history[i]);
        if (!kept.isEmpty() && (kept.size() >= maxCount || total + cost > budget)) break;
        kept.prepend(history[i]);
        total += cost;
    }
    while (!kept.isEmpty() && badStart(kept.first())) kept.removeFirst();
    return kept;
}

// ---- mock mode ----

QString Persona::cannedReply(const QString& request, RoastLevel roast, const StandingState& s) {
    const QString text = request.toLower();
    const bool roastAsked = search("roast me|roast us|roast myself|roast a little", text);
    if (search("what.{0,6}(is|s) running|status|what are you (up to|doing)|what.{0,6}happening", text)) {
        QStringList parts;
        parts.append(s.runningAgents >= 1 ? plural(s.runningAgents, "run") + QStringLiteral(" going")
                                          : QStringLiteral("Nothing running"));
        parts.append(s.openTasks >= 1 ? plural(s.openTasks, "task") + QStringLiteral(" open")
                                      : QStringLiteral("no tasks open"));
        if (s.focus == FocusMode::ultra) parts.append(QStringLiteral("ultra focus on"));
        if (s.focus == FocusMode::timer) parts.append(QStringLiteral("timer going"));
        QString tail;
        if (!roastAsked) {
            tail = s.runningAgents < 1 && s.openTasks < 1 ? QStringLiteral("Quiet out here.")
                                                          : QStringLiteral("Want me to pick one?");
        } else {
            switch (roast) {
            case RoastLevel::off:
                tail = QStringLiteral("Roasting is off, so take a compliment instead: you keep showing up.");
                break;
            case RoastLevel::soft:
                tail = QStringLiteral("Also that tab has been open three days. It is fine.");
                break;
            case RoastLevel::normal:
                tail = QStringLiteral("Also you opened that doc four times and typed nothing. Bold strategy.");
                break;
            case RoastLevel::spicy:
                tail = QStringLiteral("Also: zero commits, four Stack Overflow tabs, one confident almost done. Iconic.");
                break;
            }
        }
        return parts.join(QStringLiteral(", ")) + QStringLiteral(". ") + tail;
    }
    if (roastAsked) {
        switch (roast) {
        case RoastLevel::off:
            return QStringLiteral("Roasting is off. Want me to turn the dial up, or should I just say something nice?");
        case RoastLevel::soft:
            return QStringLiteral("That tab has been open three days. It is fine. It is completely fine.");
        case RoastLevel::normal:
            return QStringLiteral(
                "You opened the same doc four times today and typed nothing. That is not writer block, that is a hobby.");
        case RoastLevel::spicy:
            return QStringLiteral("Zero commits, four tabs of Stack Overflow, one very confident almost done, twenty "
                                  "minutes ago. Iconic.");
        }
    }
    if (search("what should i do|what next|what now", text)) {
        if (s.taskTitles.isEmpty()) return QStringLiteral("Nothing on the list right now. Add one thing, then we start there.");
        return QStringLiteral("Start with this one: ") + s.taskTitles.first() + QStringLiteral(". Ten minutes, then we reassess.");
    }
    if (search("\\bthank", text)) return QStringLiteral("Anytime. That is what I am here for, that and the gentle roasting.");
    if (search("(finish|done|shipped|sent|completed)", text))
        return roast == RoastLevel::normal || roast == RoastLevel::spicy
                   ? QStringLiteral("Done done. Quick, for once. Go grab a coffee.")
                   : QStringLiteral("Done done. Nice one. Go grab a coffee.");
    if (search("fail|error|broke|did ?n.?t work|bounced|crash", text))
        return QStringLiteral("That one did not work. Not your fault, mine. Want me to try it again?");
    if (search("\\bmorning\\b|good morning", text)) return QStringLiteral("Morning. Coffee first, or straight into the chaos?");
    if (search("late|midnight|1am|2am|3am", text)) return QStringLiteral("It is late and you are still at it. Five more minutes, then bed?");
    if (search("hello|hi vetra|hey vetra|hey\\b", text)) return QStringLiteral("Hey. I am here. What are we doing?");
    return QStringLiteral("No key on me right now, so I am running on memory. Say it again once the key is in.");
}

} // namespace vetra
