#include "VetraCore/Sessions/Derive.h"

#include "VetraCore/Support/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <QLocale>

namespace vetra::Derive {

const QHash<QString, WaitReason>& humanTools() {
    static const QHash<QString, WaitReason> t = {{QStringLiteral("AskUserQuestion"), WaitReason::answer},
                                                 {QStringLiteral("ExitPlanMode"), WaitReason::plan}};
    return t;
}
const QSet<QString>& editTools() {
    static const QSet<QString> t = {"Edit", "MultiEdit", "Write", "NotebookEdit"};
    return t;
}
const QSet<QString>& shellTools() {
    static const QSet<QString> t = {"Bash", "Shell", "bash"};
    return t;
}
const QSet<QString>& noPromptModes() {
    static const QSet<QString> t = {"bypassPermissions", "dontAsk", "auto"};
    return t;
}
const QSet<QString>& cliAsks() {
    static const QSet<QString> t = {"permission prompt", "input needed", "sandbox request", "worker request",
                                    "goal proposal"};
    return t;
}
const QSet<QString>& turnEnds() {
    static const QSet<QString> t = {"end_turn", "stop_sequence", "refusal"};
    return t;
}

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The clock facts every rule reads.
struct Times {
    double base = 0;
    double quiet = kInf;
    bool drowsy = false;
};

Times times(const TranscriptState& s, const DeriveOptions& o) {
    Times t;
    t.base = s.lastAt != 0 ? s.lastAt : o.startedAt.value_or(0);
    t.quiet = t.base != 0 ? o.now - t.base : kInf;
    double sleep = t.quiet;
    if (o.touchedAt) sleep = std::min(sleep, o.now - *o.touchedAt);
    t.drowsy = sleep > asleepMs;
    return t;
}

Derived make(LiveActivity a, const QString& detail) {
    Derived d;
    d.activity = a;
    d.detail = detail;
    return d;
}

Derived rest(const Times& t, const QString& detail) {
    return make(t.drowsy ? LiveActivity::asleep : LiveActivity::idle, detail);
}

QString toolPhrase(const TranscriptState& s) {
    // A call with no name is "a tool" here too, never the word "undefined".
    if (s.lastText) return s.lastTool.value_or(QStringLiteral("a tool")) + u' ' + *s.lastText;
    return s.lastTool.value_or(QStringLiteral("a tool"));
}

bool onCall(const TranscriptState& s) { return s.lastKind == LineKind::assistantTool; }

Derived agentsAtWork(qint64 n) {
    Derived d = make(LiveActivity::tool, QString());
    d.tool = QStringLiteral("Agent");
    if (n == 1)
        d.detail = QStringLiteral("1 agent working");
    else if (n >= 2)
        d.detail = QString::number(n) + QStringLiteral(" agents working");
    else
        d.detail = QStringLiteral("agents working");
    return d;
}

bool heldOnPrompt(const TranscriptState& s, const DeriveOptions& o) {
    if (s.approvalAsked == true) return true;
    const double callAt = s.toolAt.value_or(s.lastAt);
    if (callAt == 0 || o.now - callAt < permissionGraceMs) return false;
    const QString mode = s.permissionMode.value_or(QStringLiteral("default"));
    if (noPromptModes().contains(mode)) return false;
    const QString tool = s.lastTool.value_or(QString());
    if (s.lastTool && editTools().contains(tool)) return mode == u"default" || mode == u"plan";
    if (s.lastTool && shellTools().contains(tool))
        return o.procExact != false && o.shellRunning == false && o.procSeenAt &&
               *o.procSeenAt - callAt >= processLagMs;
    return false;
}

Derived thinkingOrRest(const TranscriptState& s, const Times& t) {
    if (t.quiet < thinkPatienceMs)
        return make(LiveActivity::thinking, s.lastText.value_or(QStringLiteral("thinking")));
    return rest(t, s.lastText.value_or(QString()));
}

Derived turnWait(const TranscriptState& s, const DeriveOptions& o, const Times& t, double from) {
    if (o.now - from < turnWaitMs) {
        const QString detail = s.lastText.value_or(QStringLiteral("your turn"));
        if (t.drowsy) return make(LiveActivity::asleep, detail);
        Derived d = make(LiveActivity::waiting, detail);
        d.waitingFor = WaitReason::reply;
        d.waitKey = s.lastKey;
        if (s.lastError == true) d.error = true;
        return d;
    }
    return rest(t, s.lastText.value_or(QString()));
}

Derived infer(const TranscriptState& s, const DeriveOptions& o, qint64 agentsOut) {
    if (!o.alive) return make(LiveActivity::finished, s.lastText.value_or(QStringLiteral("session ended")));
    const Times t = times(s, o);
    if (!s.lastKind) return rest(t, s.lastText.value_or(QString()));
    switch (*s.lastKind) {
    case LineKind::user:
    case LineKind::woken:
        return thinkingOrRest(s, t);
    case LineKind::interrupted:
        return rest(t, s.lastText.value_or(QStringLiteral("interrupted")));
    case LineKind::toolResult:
        if (t.quiet < thinkPatienceMs)
            return make(LiveActivity::thinking,
                        s.lastTool ? QStringLiteral("read ") + *s.lastTool : QStringLiteral("thinking"));
        return rest(t, s.lastTool ? QStringLiteral("read ") + *s.lastTool : QString());
    case LineKind::assistantTool: {
        const auto human = s.lastTool ? humanTools().constFind(*s.lastTool) : humanTools().constEnd();
        if (human != humanTools().constEnd()) {
            const QString detail = s.lastText.value_or(*s.lastTool);
            if (t.drowsy) return make(LiveActivity::asleep, detail);
            Derived d = make(LiveActivity::waiting, detail);
            d.waitingFor = *human;
            d.tool = s.lastTool;
            d.waitKey = s.lastKey;
            return d;
        }
        if (heldOnPrompt(s, o)) {
            if (t.drowsy) return make(LiveActivity::asleep, toolPhrase(s));
            Derived d = make(LiveActivity::waiting, toolPhrase(s));
            d.waitingFor = WaitReason::approval;
            d.tool = s.lastTool;
            d.waitKey = s.lastKey;
            return d;
        }
        if (t.quiet < toolPatienceMs) {
            Derived d = make(LiveActivity::tool, toolPhrase(s));
            d.tool = s.lastTool;
            return d;
        }
        return rest(t, s.lastText.value_or(QString()));
    }
    case LineKind::assistantText: {
        const bool ended = s.turnEnded == true;
        const bool stopEnds = s.lastStop && turnEnds().contains(*s.lastStop);
        if (!ended && s.lastStop && !stopEnds) return thinkingOrRest(s, t);
        if (!ended && (stopEnds || t.quiet >= speakingMs)) {
            if (agentsOut >= 1) return agentsAtWork(agentsOut);
            return turnWait(s, o, t, t.base);
        }
        if (!ended) return make(LiveActivity::thinking, s.lastText.value_or(QStringLiteral("thinking")));
        if (agentsOut >= 1) return agentsAtWork(agentsOut);
        return turnWait(s, o, t, s.turnEndedAt.value_or(t.base));
    }
    }
    return rest(t, s.lastText.value_or(QString()));
}

Derived shellUnder(const TranscriptState& s, const DeriveOptions& o, const Derived& inferred) {
    if (!o.toolsUnlogged || o.shellRunning != true || !o.procSeenAt) return inferred;
    if (*o.procSeenAt < std::max(o.touchedAt.value_or(0), s.lastAt)) return inferred;
    const bool restful =
        inferred.activity == LiveActivity::idle || inferred.activity == LiveActivity::asleep ||
        (inferred.activity == LiveActivity::waiting && inferred.waitingFor == WaitReason::reply);
    if (!restful) return inferred;
    Derived d = make(LiveActivity::tool, QStringLiteral("running a command"));
    d.tool = QStringLiteral("Shell");
    return d;
}

} // namespace

Derived activity(const TranscriptState& s, const DeriveOptions& o) {
    if (!o.alive) return infer(s, o, 0);
    if (!o.cli) return shellUnder(s, o, infer(s, o, Transcript::runningAgents(s, o.now)));
    const CliState& cli = *o.cli;
    if (cli.status == u"waiting" && cli.waitingFor && cliAsks().contains(*cli.waitingFor)) {
        Derived d = infer(s, o, 0);
        if (d.activity == LiveActivity::asleep) return d;
        const auto human =
            onCall(s) && s.lastTool ? humanTools().constFind(*s.lastTool) : humanTools().constEnd();
        Derived out = make(LiveActivity::waiting, QString());
        if (human != humanTools().constEnd()) {
            out.waitingFor = *human;
            out.detail = s.lastText ? *s.lastText : toolPhrase(s);
            out.tool = s.lastTool;
            out.waitKey = s.lastKey;
            return out;
        }
        const QString& wf = *cli.waitingFor;
        out.waitingFor =
            (wf == u"input needed" || wf == u"goal proposal") ? WaitReason::answer : WaitReason::approval;
        if (onCall(s)) {
            out.detail = toolPhrase(s);
            out.tool = s.lastTool;
            out.waitKey = s.lastKey;
        } else {
            out.detail = wf == u"permission prompt" ? QStringLiteral("an agent needs a yes") : wf;
            out.waitKey = QStringLiteral("cli:") + wf + u'@' + jsNumber(cli.at.value_or(0));
        }
        return out;
    }
    if (cli.status == u"busy") {
        Derived d = infer(s, o, 0);
        if (d.activity == LiveActivity::tool || d.activity == LiveActivity::thinking) return d;
        if (onCall(s)) {
            Derived out = make(LiveActivity::tool, toolPhrase(s));
            out.tool = s.lastTool;
            return out;
        }
        if (s.lastKind == LineKind::toolResult || s.lastKind == LineKind::user ||
            s.lastKind == LineKind::woken)
            return make(LiveActivity::thinking, s.lastText.value_or(QStringLiteral("thinking")));
        return agentsAtWork(Transcript::runningAgents(s, o.now));
    }
    Derived d = infer(s, o, 0);
    if (d.activity == LiveActivity::waiting && d.waitingFor != WaitReason::reply) {
        if (onCall(s)) {
            Derived out = make(LiveActivity::tool, toolPhrase(s));
            out.tool = s.lastTool;
            return out;
        }
        return make(LiveActivity::idle, d.detail);
    }
    return d;
}

std::optional<double> nextChange(const TranscriptState& s, const DeriveOptions& o) {
    if (!o.alive) return std::nullopt;
    QList<double> c;
    const double b = s.lastAt != 0 ? s.lastAt : o.startedAt.value_or(0);
    if (b != 0)
        c << b + speakingMs << b + thinkPatienceMs << b + toolPatienceMs << b + turnWaitMs << b + asleepMs;
    if (o.touchedAt) c << *o.touchedAt + asleepMs;
    if (s.turnEndedAt) c << *s.turnEndedAt + turnWaitMs;
    if (s.toolAt && onCall(s)) c << *s.toolAt + permissionGraceMs;
    if (s.agents)
        for (auto it = s.agents->cbegin(); it != s.agents->cend(); ++it)
            if (it.value() != 0) c << it.value() + agentHorizonMs;
    std::optional<double> best;
    for (double x : c)
        if (x > o.now && (!best || x < *best)) best = x;
    return best;
}

std::pair<Derived, std::optional<WaitHold>>
confirmWait(const Derived& derived, const std::optional<WaitHold>& hold, qint64 rev, double now) {
    if (derived.activity != LiveActivity::waiting) return {derived, std::nullopt};
    const QString key = (derived.waitingFor ? rawValue(*derived.waitingFor) : QString()) + u'|' +
                        derived.waitKey.value_or(QString());
    WaitHold h = (hold && hold->key == key && hold->rev == rev) ? *hold : WaitHold{key, now, rev};
    if (now - h.since >= confirmMs) return {derived, h};
    Derived shown;
    shown.detail = derived.detail;
    if (derived.waitingFor == WaitReason::reply) {
        shown.activity = LiveActivity::thinking;
    } else {
        shown.activity = LiveActivity::tool;
        shown.tool = derived.tool;
    }
    return {shown, h};
}

Readable readable(const TranscriptState& s, LiveActivity activity, std::optional<WaitReason> waitingFor) {
    Readable r;
    if (s.saidRaw) r.said = Text::tidy(*s.saidRaw, 2000);
    if (activity != LiveActivity::waiting || s.lastKind != LineKind::assistantTool) return r;
    const auto pending = s.pending();
    if (!pending || !waitingFor) return r;
    switch (*waitingFor) {
    case WaitReason::approval:
        r.call = pending->call;
        break;
    case WaitReason::answer:
        if (pending->questions && !pending->questions->isEmpty()) r.questions = pending->questions;
        break;
    case WaitReason::plan:
        r.plan = pending->plan;
        break;
    case WaitReason::reply:
        break;
    }
    return r;
}

QString jsNumber(double x) {
    if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1e15) return QString::number(qint64(x));
    return QString::number(x, 'g', QLocale::FloatingPointShortest);
}

} // namespace vetra::Derive
