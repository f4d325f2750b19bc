#include "VetraCore/Summary/Summary.h"

#include "VetraCore/AgentsScreen/SessionLook.h"
#include "VetraCore/Day/Agenda.h"
#include "VetraCore/Presence/PresenceWords.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/EnumQText.h"
#include "VetraCore/Support/Text.h"
#include "VetraCore/Time/TimeWords.h"

#include <algorithm>
#include <cmath>

namespace vetra::Summary {

namespace {

constexpr EnumRow<Kind> kKinds[] = {
    {Kind::ring, "ring"},           {Kind::approval, "approval"},        {Kind::plan, "plan"},
    {Kind::question, "question"},   {Kind::meeting, "meeting"},          {Kind::usage, "usage"},
    {Kind::agent, "agent"},         {Kind::music, "music"},              {Kind::focus, "focus"},
    {Kind::timer, "timer"},         {Kind::call, "call"},                {Kind::downloads, "downloads"},
    {Kind::nextMeeting, "nextMeeting"}, {Kind::agentDone, "agentDone"}, {Kind::downloadDone, "downloadDone"},
    {Kind::focusDone, "focusDone"}, {Kind::reminderDone, "reminderDone"},
};

// The whole milliseconds of an instant, as row ids carry them.
QString wholeMs(double at) { return QString::number(std::isfinite(at) ? qint64(std::trunc(at)) : 0); }

Item item(QString id, Kind kind, QString title, QString state, double at, Target target) {
    Item i;
    i.id = std::move(id);
    i.kind = kind;
    i.title = std::move(title);
    i.state = std::move(state);
    i.at = at;
    i.target = std::move(target);
    return i;
}

int needRank(Kind k) {
    switch (k) {
    case Kind::ring: return 0;
    case Kind::approval:
    case Kind::plan:
    case Kind::question: return 1;
    case Kind::meeting: return 2;
    case Kind::usage: return 3;
    default: return 4;
    }
}

// Not-a-number when the text does not read.
double readTime(const QString& text) { return Clock::parseISO(text).value_or(std::nan("")); }

// The events that count on the board: timed, blocking and not over.
QList<DayEvent> counting(const Input& input) {
    QList<DayEvent> out;
    for (const DayEvent& e : input.events) {
        if (e.allDay || e.isFree()) continue;
        const double end = readTime(e.end);
        if (end > input.now) out.append(e);
    }
    return out;
}

// A plan's lines with words on them, as a row shows them.
QStringList planLinesOf(const QString& plan) {
    QStringList out;
    for (const QString& line : Text::revealedLines(plan)) {
        // An isolate around nothing but blanks is no line to show.
        if (line.mid(1, line.size() - 2).trimmed().isEmpty()) continue;
        out.append(line);
    }
    return out;
}

// Whether a row shows all of a plan: so few lines, each so short, that nothing of it is cut.
bool planFits(const QStringList& lines) {
    if (lines.isEmpty() || lines.size() > planLines) return false;
    return std::all_of(lines.begin(), lines.end(),
                       [](const QString& line) { return Text::graphemeCount(line) - 2 <= planLineMost; });
}

// What an approval waits on: the tool's name among the row's words.
QString runWords(const std::optional<QString>& tool) {
    return tool && !tool->isEmpty() ? QStringLiteral("Run ") + Text::quotedName(*tool) + QLatin1Char('?')
                                    : QStringLiteral("Needs your yes");
}

// Whether the row answers its ask itself: an approval, or a plan all of whose words it shows,
// of an agent whose hook the app answers. A question never is; a plan that does not fit is
// approved on the session's page, where all of it is read.
bool answersHere(const Item& i) {
    const bool hook = i.agent == AgentKind::claude || i.agent == AgentKind::codex;
    return hook && (i.kind == Kind::approval || (i.kind == Kind::plan && i.planWhole));
}

// The row of what a held ask is, in the ask's own words: the session's row shows its first
// held ask, and one no listed session owns has a row of its own.
void fromAsk(Item& i, const Ask& a) {
    i.requestId = a.requestId;
    switch (HeldAsks::kindOf(a)) {
    case HeldAsks::Kind::approval:
        i.kind = Kind::approval;
        i.state = runWords(a.tool.isEmpty() ? std::nullopt : std::optional(a.tool));
        if (!a.summary.isEmpty()) i.command = Text::shownCommand(a.summary);
        break;
    case HeldAsks::Kind::plan: {
        i.kind = Kind::plan;
        i.state = QStringLiteral("Plan to approve");
        const QStringList lines = planLinesOf(HeldAsks::carried(a.summary, a.tool).join(QLatin1Char('\n')));
        i.plan = lines.mid(0, planLines);
        i.planWhole = planFits(lines);
        break;
    }
    case HeldAsks::Kind::question: {
        // A question is never answered here: it shows its question and leads to its options.
        i.kind = Kind::question;
        i.requestId.reset();
        const QStringList lines = HeldAsks::carried(a.summary, a.tool);
        i.state = lines.isEmpty() ? QStringLiteral("Has a question")
                                  : Text::isolated(PresenceWords::clip(lines.first(), 60));
        break;
    }
    }
}

QString capitalised(const QString& text) {
    if (text.isEmpty()) return text;
    return text.left(1).toUpper() + text.mid(1);
}

QString trimBlanks(const QString& text) {
    qsizetype a = 0, b = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (a < b && blank(text[a])) ++a;
    while (b > a && blank(text[b - 1])) --b;
    return text.mid(a, b - a);
}

} // namespace

QString rawValue(Kind kind) { return rawText(kKinds, kind); }

std::optional<Kind> parseKind(const QString& raw) { return parseText(kKinds, raw); }

QString Item::subject() const {
    return target.kind == Target::Kind::session ? QStringLiteral("agent:") + target.id : id;
}

bool Cleared::shows(const Item& item) const {
    if (!(item.at > before)) return false;
    const auto it = hidden.constFind(item.id);
    return it == hidden.constEnd() || *it < item.at;
}

void Cleared::clearAll(double now) {
    before = now;
    hidden.clear();
}

void Cleared::dismiss(const Item& item, double now) {
    hidden.insert(item.id, item.at);
    for (auto it = hidden.begin(); it != hidden.end();) {
        if (now - doneWindowMs < *it && *it > before)
            ++it;
        else
            it = hidden.erase(it);
    }
}

void Log::note(const Item& given) {
    // A copy first: the item may be one of the log's own entries, which the removal frees.
    const Item item = given;
    items.removeIf([&](const Item& i) { return i.id == item.id; });
    items.prepend(item);
    while (items.size() > std::max<qsizetype>(max, 0)) items.removeLast();
}

void Log::downloaded(const QString& name, double at) {
    note(item(QStringLiteral("dl:") + name + QLatin1Char(':') + wholeMs(at), Kind::downloadDone, name,
              QStringLiteral("Downloaded"), at, Target::tab(QStringLiteral("downloads"))));
}

void Log::focused(qint64 minutes, double at) {
    note(item(QStringLiteral("focus:") + wholeMs(at), Kind::focusDone, QStringLiteral("Focus session"),
              QString::number(minutes) + QStringLiteral(" min done"), at, Target::tab(QStringLiteral("time"))));
}

void Log::ticked(const QString& title, double at) {
    note(item(QStringLiteral("tick:") + title + QLatin1Char(':') + wholeMs(at), Kind::reminderDone, title,
              QStringLiteral("Ticked off"), at, Target::tab(QStringLiteral("reminders"))));
}

QString Board::meta() const {
    QStringList parts;
    if (!needs.isEmpty())
        parts << (needs.size() == 1 ? QStringLiteral("1 needs you") : QString::number(needs.size()) + QStringLiteral(" need you"));
    if (!going.isEmpty()) parts << QString::number(going.size()) + QStringLiteral(" going");
    if (going.isEmpty() && needs.isEmpty() && !done.isEmpty())
        parts << QString::number(done.size() + doneMore) + QStringLiteral(" done");
    return parts.join(QStringLiteral(" · "));
}

QString leftWords(double ms) {
    if (ms < 60000) return QStringLiteral("Under a minute left");
    return QString::number(qint64(std::ceil(ms / 60000.0))) + QStringLiteral(" min left");
}

QString step(const LiveSession& s) {
    if (s.activity == LiveActivity::thinking) return QStringLiteral("Thinking");
    const QString d = trimBlanks(s.detail);
    if (s.tool && d.startsWith(*s.tool + QLatin1Char(' ')))
        return PresenceWords::clip(*s.tool + QStringLiteral(": ") + d.mid(s.tool->size() + 1), 60);
    if (!d.isEmpty()) return PresenceWords::clip(d, 60);
    return capitalised(ActivityWords::word(s.activity, s.tool, std::nullopt));
}

QList<Item> needs(const Input& input) {
    const double now = input.now;
    QList<Item> out;
    if (input.time && input.time->ringing) {
        const Ringing& r = *input.time->ringing;
        out.append(item(QStringLiteral("ring"), Kind::ring, TimeTool::doneWords(r, *input.time).title,
                        QStringLiteral("Ringing"), r.at, Target::tab(QStringLiteral("time"))));
    }
    for (const LiveSession& s : HeldAsks::onSessions(input.sessions, input.asks)) {
        if (s.activity != LiveActivity::waiting || !s.waitingFor) continue;
        Kind kind = Kind::approval;
        QString state;
        switch (*s.waitingFor) {
        case WaitReason::approval:
            kind = Kind::approval;
            state = runWords(s.tool);
            break;
        case WaitReason::answer: {
            kind = Kind::question;
            const QString text = s.questions && !s.questions->isEmpty() ? s.questions->first().text : s.detail;
            state = text.isEmpty() ? QStringLiteral("Has a question") : Text::isolated(PresenceWords::clip(text, 60));
            break;
        }
        case WaitReason::plan:
            kind = Kind::plan;
            state = QStringLiteral("Plan to approve");
            break;
        case WaitReason::reply:
        default: continue;
        }
        // Everything of the session the row shows is the agent's, drawn as the card draws it.
        Item i = item(QStringLiteral("need:") + s.id, kind, Text::leftToRight(s.folder), state, s.lastActivityAt,
                      Target::session(s.id));
        i.agent = s.agent;
        if (const Ask* held = HeldAsks::of(s, input.asks)) {
            // The row answers the session's first held ask, so it shows that ask's words.
            fromAsk(i, *held);
        } else if (kind == Kind::approval) {
            const QString asked = s.call.value_or(SessionLook::withoutToolName(s.detail, s.tool));
            if (!asked.isEmpty()) i.command = Text::shownCommand(asked);
        } else if (kind == Kind::plan) {
            const QStringList lines = planLinesOf(s.plan.value_or(QString()));
            i.plan = lines.mid(0, planLines);
            i.planWhole = planFits(lines);
        }
        i.answerable = answersHere(i);
        out.append(i);
    }
    // An ask the app holds for a session the list does not know still waits for the user.
    QStringList shown;
    for (const Ask& a : HeldAsks::unowned(input.sessions, input.asks)) {
        const QString id = a.session.isEmpty() ? QStringLiteral("ask-") + QString::number(a.requestId) : a.session;
        if (shown.contains(id)) continue; // one row a session, as for the listed ones
        shown.append(id);
        Item i = item(QStringLiteral("need:") + id, Kind::approval, Text::leftToRight(a.folder), QString(), a.at,
                      Target::session(id));
        i.agent = a.agent;
        fromAsk(i, a);
        i.answerable = answersHere(i);
        out.append(i);
    }
    for (const DayEvent& e : counting(input)) {
        const double start = readTime(e.start);
        if (!(start - now <= soonMs && now - start <= lateMs)) continue;
        QString state;
        if (now < start) {
            const double m = std::ceil((start - now) / 60000.0);
            state = m < 2 ? QStringLiteral("Starts in a minute") : QStringLiteral("In ") + QString::number(qint64(m)) + QStringLiteral(" min");
        } else if (now - start < 60000) {
            state = QStringLiteral("Starting now");
        } else {
            state = QStringLiteral("Started ") + QString::number(qint64((now - start) / 60000.0)) + QStringLiteral(" min ago");
        }
        Item i = item(QStringLiteral("meet:") + e.id, Kind::meeting, e.title, state, start, Target::tab(QStringLiteral("today")));
        i.link = e.meetingUrl;
        out.append(i);
    }
    if (input.usage) {
        const double five = input.usage->fiveHour ? input.usage->fiveHour->percent : 0;
        const double week = input.usage->week.percent;
        const bool weekly = week > five;
        const double level = weekly ? week : five;
        if (level >= 90) {
            Item i = item(QStringLiteral("usage"), Kind::usage, QStringLiteral("Claude usage"),
                          QString::number(qint64(std::round(level))) + QStringLiteral("% of the ") +
                              (weekly ? QStringLiteral("weekly") : QStringLiteral("5-hour")) + QStringLiteral(" limit"),
                          now, Target::tab(QStringLiteral("claude-usage")));
            i.agent = AgentKind::claude;
            out.append(i);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Item& a, const Item& b) {
        const int ra = needRank(a.kind), rb = needRank(b.kind);
        if (ra != rb) return ra < rb;
        return a.at < b.at;
    });
    return out;
}

QList<Item> going(const Input& input) {
    const double now = input.now;
    QList<Item> out;
    QList<LiveSession> working;
    for (const LiveSession& s : HeldAsks::onSessions(input.sessions, input.asks))
        if (s.activity == LiveActivity::tool || s.activity == LiveActivity::thinking) working.append(s);
    std::stable_sort(working.begin(), working.end(),
                     [](const LiveSession& a, const LiveSession& b) { return a.lastActivityAt > b.lastActivityAt; });
    for (const LiveSession& s : working) {
        Item i = item(QStringLiteral("work:") + s.id, Kind::agent, s.folder, step(s), s.lastActivityAt, Target::session(s.id));
        i.agent = s.agent;
        out.append(i);
    }
    if (input.music) {
        Item i = item(QStringLiteral("music"), Kind::music, input.music->title,
                      input.music->artist.isEmpty() ? QStringLiteral("Playing") : input.music->artist, now,
                      Target::tab(QStringLiteral("music")));
        i.app = input.music->app;
        out.append(i);
    }
    if (input.time && input.time->focus.endsAt) {
        const FocusState& f = input.time->focus;
        const double left = std::max(*f.endsAt - now, 0.0);
        const bool rest = f.phase == FocusState::Phase::break_;
        const double length = double(rest ? f.breakMin : f.focusMin) * 60000.0;
        Item i = item(QStringLiteral("focus"), Kind::focus, rest ? QStringLiteral("Break") : QStringLiteral("Focus"),
                      leftWords(left), now, Target::tab(QStringLiteral("time")));
        if (length > 0) {
            i.progress = std::clamp(left / length, 0.0, 1.0);
            i.perSecond = -1000.0 / length;
        }
        out.append(i);
    }
    if (input.time && input.time->timer.endsAt) {
        const TimerState& t = input.time->timer;
        const double left = std::max(*t.endsAt - now, 0.0);
        Item i = item(QStringLiteral("timer"), Kind::timer, QStringLiteral("Timer"), leftWords(left), now,
                      Target::tab(QStringLiteral("time")));
        if (t.durationMs > 0) {
            i.progress = std::clamp(left / t.durationMs, 0.0, 1.0);
            i.perSecond = -1000.0 / t.durationMs;
        }
        out.append(i);
    }
    if (input.call) {
        const CallApp& a = input.call->app;
        QString title;
        if (a.kind == CallApp::Kind::app)
            title = a.name + QStringLiteral(" call");
        else if (a.site)
            title = a.site->name + QStringLiteral(" in ") + a.name;
        else
            title = QStringLiteral("Call in ") + a.name;
        QString state = Calls::text(*input.call, now);
        if (state == QLatin1String("Call")) state = QStringLiteral("On a call");
        Item i = item(QStringLiteral("call"), Kind::call, title, state, input.call->since, Target::call());
        i.app = a.site && a.site->appBundle ? *a.site->appBundle : a.bundleId;
        out.append(i);
    }
    if (!input.downloads.isEmpty()) {
        const Download* d = &input.downloads.first();
        for (const Download& x : input.downloads)
            if (x.total && *x.total > 0) {
                d = &x;
                break;
            }
        const bool sized = d->total && *d->total > 0;
        const double share = sized ? std::min(double(d->bytes) / double(*d->total), 1.0) : 0;
        const QString shareText = sized ? QString::number(qint64(share * 100)) + QLatin1Char('%') : QStringLiteral("Downloading");
        const qsizetype n = input.downloads.size();
        Item i = n == 1 ? item(QStringLiteral("downloads"), Kind::downloads, d->name, shareText, now,
                               Target::tab(QStringLiteral("downloads")))
                        : item(QStringLiteral("downloads"), Kind::downloads, QString::number(n) + QStringLiteral(" downloads"),
                               d->name + QStringLiteral(", ") + shareText, now, Target::tab(QStringLiteral("downloads")));
        if (sized) i.progress = share;
        out.append(i);
    }
    // Meetings: the one in progress for a while and the next one further off than the needs
    // window; a meeting inside that window is in needs instead.
    QList<DayEvent> candidates = counting(input);
    const auto before = [](const DayEvent& a, const DayEvent& b) {
        const double sa = readTime(a.start), sb = readTime(b.start);
        return sa < sb; // false whenever either does not read
    };
    for (qsizetype i = 1; i < candidates.size(); ++i)
        for (qsizetype j = i; j > 0 && before(candidates[j], candidates[j - 1]); --j) candidates.swapItemsAt(j, j - 1);
    const LocalCal cal = LocalCal::current();
    const auto meeting = [&](const DayEvent& e, const QString& state, double start) {
        Item i = item(QStringLiteral("meet:") + e.id, Kind::nextMeeting, e.title, state, start, Target::tab(QStringLiteral("today")));
        i.link = e.meetingUrl;
        return i;
    };
    for (const DayEvent& e : candidates) {
        const double start = readTime(e.start);
        if (start < now - lateMs) {
            out.append(meeting(e, QStringLiteral("Now, until ") + EnIN::time(readTime(e.end), cal), start));
            break;
        }
    }
    for (const DayEvent& e : candidates) {
        const double start = readTime(e.start);
        if (start > now + soonMs) {
            const QString state = start - now < 3'600'000 ? Agenda::untilLabel(start, now, cal)
                                                          : QStringLiteral("At ") + EnIN::time(start, cal);
            out.append(meeting(e, state, start));
            break;
        }
    }
    return out;
}

QList<Item> done(const Input& input) {
    const double now = input.now;
    QList<Item> gathered;
    for (const LiveSession& s : HeldAsks::onSessions(input.sessions, input.asks)) {
        if (s.lastActivityAt < now - doneWindowMs) continue;
        if (s.turns <= 0 && s.tail.isEmpty()) continue;
        const bool rested = s.activity == LiveActivity::finished || s.activity == LiveActivity::idle ||
                            s.activity == LiveActivity::asleep ||
                            (s.activity == LiveActivity::waiting && s.waitingFor == WaitReason::reply);
        if (!rested) continue;
        QString state;
        if (s.stopped) {
            state = QStringLiteral("Stopped");
        } else {
            const QStringList files = PresenceWords::changedFiles(s.tail);
            if (files.size() == 1)
                state = QStringLiteral("Changed ") + files.first();
            else if (files.size() > 1)
                state = QStringLiteral("Changed ") + QString::number(files.size()) + QStringLiteral(" files");
            else
                state = QStringLiteral("Finished");
        }
        Item i = item(QStringLiteral("done:") + s.id, Kind::agentDone, s.folder, state, s.lastActivityAt, Target::session(s.id));
        i.agent = s.agent;
        gathered.append(i);
    }
    for (const Item& i : input.log)
        if (now - doneWindowMs <= i.at && i.at <= now) gathered.append(i);
    QList<Item> out;
    for (const Item& i : gathered)
        if (input.cleared.shows(i)) out.append(i);
    std::stable_sort(out.begin(), out.end(), [](const Item& a, const Item& b) { return a.at > b.at; });
    return out;
}

Board build(const Input& input) {
    Board b;
    b.needs = needs(input);
    b.going = going(input);
    const QList<Item> all = done(input);
    b.done = all.mid(0, doneCap);
    b.doneRest = all.mid(doneCap);
    b.doneMore = b.doneRest.size();
    return b;
}

QStringList sessionsKey(const QList<LiveSession>& sessions) {
    QStringList out;
    out.reserve(sessions.size());
    for (const LiveSession& s : sessions) {
        const QString question = s.questions && !s.questions->isEmpty() ? s.questions->first().text : QString();
        const qsizetype files = isActive(s.activity) ? 0 : PresenceWords::changedFiles(s.tail).size();
        out << QStringList{s.id,
                           s.folder,
                           rawValue(s.activity),
                           s.waitingFor ? rawValue(*s.waitingFor) : QString(),
                           s.tool.value_or(QString()),
                           s.detail,
                           question,
                           s.plan.value_or(QString()),
                           s.call.value_or(QString()),
                           s.stopped ? QStringLiteral("true") : QStringLiteral("false"),
                           QString::number(files),
                           s.turns > 0 || !s.tail.isEmpty() ? QStringLiteral("true") : QStringLiteral("false")}
                   .join(QLatin1Char('|'));
    }
    return out;
}

} // namespace vetra::Summary

namespace vetra {

JSONValue JSONCodec<Summary::Cleared>::encode(const Summary::Cleared& c) {
    return JSONObjectBuilder().set("before", c.before).set("hidden", c.hidden).build();
}

std::optional<Summary::Cleared> JSONCodec<Summary::Cleared>::decode(const JSONValue& v) {
    JSONFields in(v);
    Summary::Cleared c;
    in.required("before", c.before);
    in.required("hidden", c.hidden);
    return in.finish(c);
}

} // namespace vetra
