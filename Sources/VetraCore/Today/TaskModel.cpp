#include "VetraCore/Today/TaskModel.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/JSRegex.h"

#include <algorithm>
#include <cmath>
#include <QSet>

namespace vetra {

namespace taskModelDetail {

const char* stateText(TodayTask::State s) {
    switch (s) {
    case TodayTask::State::new_:
        return "new";
    case TodayTask::State::queued:
        return "queued";
    case TodayTask::State::done:
        return "done";
    case TodayTask::State::gone:
        return "gone";
    }
    return "new";
}

const QSet<QString>& legacyMockTitles() {
    static const QSet<QString> titles = {
        QStringLiteral("Review PR 218, the notch curve easing"), QStringLiteral("Review PR 218, the notch curve"),
        QStringLiteral("Block Thursday 2 PM for the launch review"), QStringLiteral("Prep notes for the design review"),
        QStringLiteral("Finish the memory schema note")};
    return titles;
}

QString isoNow(double now) { return JSDate::iso(now); }

} // namespace taskModelDetail

using namespace taskModelDetail;

std::optional<QString> TodayTask::optText(const char* key) const {
    const auto v = lookupMember(raw_, QString::fromLatin1(key));
    return v ? v->string() : std::nullopt;
}

void TodayTask::put(const char* key, JSONValue v) { setMember(raw_, QString::fromLatin1(key), std::move(v)); }
void TodayTask::drop(const char* key) { raw_.remove(QString::fromLatin1(key)); }

std::optional<TodayTask::State> TodayTask::state() const {
    const QString s = stateWord();
    for (State st : {State::new_, State::queued, State::done, State::gone})
        if (s == QLatin1String(stateText(st))) return st;
    return std::nullopt;
}
void TodayTask::setState(std::optional<State> s) {
    put("state", s ? JSONValue(QString::fromLatin1(stateText(*s))) : JSONValue());
}
void TodayTask::setUpdatedAt(const std::optional<QString>& v) {
    if (v)
        put("updatedAt", *v);
    else
        drop("updatedAt");
}
std::optional<double> TodayTask::order() const {
    const auto v = lookupMember(raw_, QStringLiteral("order"));
    const auto n = v ? v->number() : std::nullopt;
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return n;
}
void TodayTask::setOrder(std::optional<double> v) {
    if (v)
        put("order", *v);
    else
        drop("order");
}
void TodayTask::setDueAt(const std::optional<QString>& v) { put("dueAt", v ? JSONValue(*v) : JSONValue()); }
std::optional<bool> TodayTask::allDay() const {
    const auto v = lookupMember(raw_, QStringLiteral("allDay"));
    return v ? v->boolValue() : std::nullopt;
}
void TodayTask::setAllDay(std::optional<bool> v) {
    if (v)
        put("allDay", *v);
    else
        drop("allDay");
}
std::optional<TaskRepeat> TodayTask::repeat() const {
    const auto v = lookupMember(raw_, QStringLiteral("repeat"));
    return v ? vetra::fromJSON<TaskRepeat>(*v) : std::nullopt;
}
void TodayTask::setRepeat(const std::optional<TaskRepeat>& v) {
    put("repeat", v ? JSONCodec<TaskRepeat>::encode(*v) : JSONValue());
}
QStringList TodayTask::tags() const {
    QStringList out;
    const auto v = lookupMember(raw_, QStringLiteral("tags"));
    if (!v) return out;
    for (const auto& item : v->items())
        if (const auto s = item.string()) out << *s;
    return out;
}
void TodayTask::setTags(const QStringList& v) {
    JSONArray a;
    for (const auto& t : v) a.append(t);
    put("tags", JSONValue(std::move(a)));
}
std::optional<TaskPriority> TodayTask::priority() const {
    const auto s = optText("priority");
    return s ? parseTaskPriority(*s) : std::nullopt;
}
void TodayTask::setPriority(std::optional<TaskPriority> v) {
    put("priority", v ? JSONValue(rawValue(*v)) : JSONValue());
}
void TodayTask::setDoneAt(const std::optional<QString>& v) { put("doneAt", v ? JSONValue(*v) : JSONValue()); }
bool TodayTask::read() const {
    const auto v = lookupMember(raw_, QStringLiteral("read"));
    return v && v->boolValue().value_or(false);
}
bool TodayTask::isOpen() const {
    const QString s = stateWord();
    return s == QLatin1String("new") || s == QLatin1String("queued");
}
TodayTask TodayTask::spread(const TodayTask& other) const {
    TodayTask out = *this;
    for (auto it = other.raw_.begin(); it != other.raw_.end(); ++it) setMember(out.raw_, it.key(), it.value());
    return out;
}

namespace TaskModel {

// 8-4-4-4-12 hexadecimal digits in either case. Checked by hand: a sync pass asks it of
// every stored row, where a regular expression per row costs more than the rest.
bool isUuid(const QString& text) {
    if (text.size() != 36) return false;
    for (qsizetype i = 0; i < 36; ++i) {
        const char16_t c = text[i].unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

std::optional<TaskDue> dueOf(const TodayTask& task) {
    const auto text = task.dueAt();
    if (!text) return std::nullopt;
    const auto at = Clock::parseISO(*text);
    if (!at) return std::nullopt;
    return TaskDue{*at, task.allDay() != std::optional(true)};
}

QList<TodayTask> openTasks(const QList<TodayTask>& tasks) {
    QList<std::pair<double, TodayTask>> keyed;
    for (qsizetype i = 0; i < tasks.size(); ++i)
        if (tasks[i].isOpen()) keyed.append({tasks[i].order().value_or(static_cast<double>(i)), tasks[i]});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<TodayTask> out;
    for (auto& [k, t] : keyed) out.append(std::move(t));
    return out;
}

QList<TodayTask> doneTasks(const QList<TodayTask>& tasks) {
    QList<std::pair<QString, TodayTask>> keyed;
    for (const auto& t : tasks)
        if (t.stateWord() == QLatin1String("done"))
            keyed.append({t.doneAt().value_or(t.updatedAt().value_or(QString())), t});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<TodayTask> out;
    for (auto& [k, t] : keyed) out.append(std::move(t));
    return out;
}

qsizetype openCount(const QList<TodayTask>& tasks) {
    return std::count_if(tasks.begin(), tasks.end(), [](const TodayTask& t) { return t.isOpen(); });
}

TodayTask createTask(const ParsedTask& parsed, const QString& raw, const QList<TodayTask>& tasks, const QString& id,
                     double now) {
    const auto open = openTasks(tasks);
    const double top = open.isEmpty() ? 0 : open.first().order().value_or(0);
    const QString title = (parsed.title.isEmpty() ? raw.trimmed() : parsed.title).left(maxTitle);
    TodayTask t;
    t.setId(id);
    t.setTitle(title);
    TodayTask withKeys(JSONObject{{QStringLiteral("source"), QStringLiteral("Today")}, {QStringLiteral("note"), QString()}});
    t = t.spread(withKeys);
    t.setState(TodayTask::State::new_);
    t.setUpdatedAt(isoNow(now));
    t.setOrder(top - 1);
    t.setDueAt(parsed.due ? std::optional(JSDate::iso(parsed.due->at)) : std::nullopt);
    t.setRepeat(parsed.repeat);
    t.setTags(parsed.tags);
    t.setPriority(parsed.priority);
    t.setDoneAt(std::nullopt);
    if (parsed.due) t.setAllDay(!parsed.due->time);
    return t;
}

Completion completeTask(const TodayTask& task, double now, const LocalCal& cal) {
    const QString stamp = isoNow(now);
    TodayTask next = task;
    std::optional<TaskDue> rolled;
    const auto rule = task.repeat();
    const auto due = dueOf(task);
    if (rule && due) {
        rolled = TaskParse::nextDue(*due, *rule, now, cal);
        next.setDueAt(JSDate::iso(rolled->at));
    } else {
        next.setState(TodayTask::State::done);
    }
    next.setDoneAt(stamp);
    next.setUpdatedAt(stamp);
    return {next, task, rolled};
}

TodayTask reopenTask(TodayTask task, double now) {
    task.setState(TodayTask::State::new_);
    task.setDoneAt(std::nullopt);
    task.setUpdatedAt(isoNow(now));
    return task;
}

TodayTask restoreTask(TodayTask task, double now) {
    task.setUpdatedAt(isoNow(now));
    return task;
}

std::optional<TodayTask> moveTask(const QList<TodayTask>& tasks, const QString& id, qsizetype to, double now) {
    const auto open = openTasks(tasks);
    if (open.isEmpty()) return std::nullopt;
    qsizetype from = -1;
    for (qsizetype i = 0; i < open.size(); ++i)
        if (open[i].id() == id) {
            from = i;
            break;
        }
    if (from < 0) return std::nullopt;
    const qsizetype n = std::count_if(open.begin(), open.end(), [&](const TodayTask& t) { return t.id() != id; });
    const qsizetype target = to < 0 ? 0 : std::min(to, n);
    if (target == from) return std::nullopt;
    QList<double> others;
    for (qsizetype i = 0; i < open.size(); ++i)
        if (i != from) others.append(open[i].order().value_or(static_cast<double>(i)));
    double order = 0;
    if (target == 0)
        order = n > 0 ? others[0] - 1 : 0;
    else if (target < n)
        order = (others[target - 1] + others[target]) / 2;
    else
        order = others[target - 1] + 1;
    TodayTask moved = open[from];
    moved.setOrder(order);
    moved.setUpdatedAt(isoNow(now));
    return moved;
}

QList<TodayTask> upsert(QList<TodayTask> tasks, const TodayTask& task) {
    for (auto& t : tasks)
        if (t.id() == task.id()) {
            t = task;
            return tasks;
        }
    tasks.prepend(task);
    return tasks;
}

Merge mergeTasks(const QList<TodayTask>& mine, const QList<TodayTask>& stored, const std::function<QString()>& newId) {
    QHash<QString, TodayTask> byId;
    for (const auto& m : mine) byId.insert(m.id(), m);
    Merge out;
    QSet<QString> seen;
    for (TodayTask s : stored) {
        const auto idValue = lookupMember(s.raw(), QStringLiteral("id"));
        if (!idValue || !idValue->string()) {
            if (!newId) continue;
            s.setId(newId());
            out.write = true;
        }
        const QString id = s.id();
        seen.insert(id);
        const auto it = byId.constFind(id);
        if (it == byId.constEnd()) {
            out.tasks.append(s);
            out.changed = true;
            continue;
        }
        const QString mu = it->updatedAt().value_or(QString());
        const QString su = s.updatedAt().value_or(QString());
        if (mu < su) {
            out.tasks.append(it->spread(s));
            out.changed = true;
        } else {
            out.tasks.append(*it);
            if (su < mu) out.write = true;
        }
    }
    for (const auto& m : mine)
        if (!seen.contains(m.id())) {
            out.tasks.append(m);
            out.write = true;
        }
    return out;
}

Voice readVoiceTasks(const QList<TodayTask>& tasks, double now, const LocalCal& cal) {
    Voice out;
    for (TodayTask t : tasks) {
        if (t.source() == QLatin1String("Voice") && !t.read() && t.stateWord() == QLatin1String("new")) {
            out.changed = true;
            const ParsedTask parsed = TaskParse::parse(t.title(), now, cal);
            t.setRead(true);
            t.setUpdatedAt(isoNow(now));
            if (!parsed.tokens.isEmpty() && !parsed.title.isEmpty()) {
                t.setTitle(parsed.title);
                if (parsed.due) {
                    t.setDueAt(JSDate::iso(parsed.due->at));
                    t.setAllDay(!parsed.due->time);
                } else {
                    t.setDueAt(std::nullopt);
                    t.setAllDay(std::nullopt);
                }
                t.setRepeat(parsed.repeat);
                t.setTags(parsed.tags);
                t.setPriority(parsed.priority);
            }
        }
        out.tasks.append(t);
    }
    return out;
}

Restored restore(const QList<TodayTask>& tasks, double now, const std::function<QString()>& newId,
                 const std::function<bool(const TodayTask&)>& leaked) {
    Restored out;
    for (const auto& t : tasks) {
        const auto title = lookupMember(t.raw(), QStringLiteral("title"));
        if (!title || !title->string() || legacyMockTitles().contains(*title->string())) continue;
        if (leaked && leaked(t)) continue;
        out.tasks.append(t);
    }
    out.dropped = tasks.size() - out.tasks.size();
    if (out.tasks.isEmpty()) return {{}, out.dropped, false};
    for (auto& t : out.tasks) {
        const auto id = lookupMember(t.raw(), QStringLiteral("id"));
        if (!id || !id->string() || !isUuid(*id->string())) {
            t.setId(newId());
            out.stamped = true;
        }
        if (!t.updatedAt()) {
            t.setUpdatedAt(isoNow(now));
            out.stamped = true;
        }
    }
    return out;
}

Line summaryLine(const QList<TodayTask>& tasks, double now, const LocalCal& cal) {
    if (openCount(tasks) == 0) return {QStringLiteral("Just start typing"), false};
    qint64 late = 0, today = 0;
    for (const auto& t : tasks) {
        if (!t.isOpen()) continue;
        const auto due = dueOf(t);
        if (!due) continue;
        const auto tone = DueWords::due(*due, now, cal).tone;
        if (tone == DueWords::Tone::late) ++late;
        if (tone == DueWords::Tone::soon || tone == DueWords::Tone::today) ++today;
    }
    if (late == 0) {
        if (today == 0) return {QStringLiteral("Nothing due today"), false};
        return {QString::number(today) + QStringLiteral(" due today"), false};
    }
    QString text = QString::number(late) + QStringLiteral(" late");
    if (today > 0) text += QStringLiteral(", ") + QString::number(today) + QStringLiteral(" more today");
    return {text, true};
}

QString tokenLine(const ParsedTask& parsed, double now, const LocalCal& cal) {
    QStringList parts;
    if (parsed.due) parts << DueWords::due(*parsed.due, now, cal).text;
    if (parsed.repeat) parts << DueWords::repeatWords(*parsed.repeat);
    for (const auto& t : parsed.tags) parts << '#' + t;
    if (parsed.priority) parts << DueWords::priorityWord(*parsed.priority);
    return parts.join(QStringLiteral(", "));
}

Sub subLine(const TodayTask& task, double now, const LocalCal& cal) {
    QStringList parts;
    Sub out;
    if (const auto due = dueOf(task)) {
        const auto d = DueWords::due(*due, now, cal);
        parts << d.text;
        out.tone = d.tone;
    }
    if (const auto rule = task.repeat()) parts << DueWords::repeatWords(*rule);
    for (const auto& t : task.tags()) parts << '#' + t;
    const QString source = task.source();
    if (source == QLatin1String("Voice"))
        parts << QStringLiteral("said out loud");
    else if (!source.isEmpty() && source != QLatin1String("Today"))
        parts << QStringLiteral("from ") + source;
    out.text = parts.join(QStringLiteral(" \u00B7 "));
    return out;
}

QString describe(const TodayTask& task, double now, const LocalCal& cal) {
    QString out = task.title();
    const QString sub = subLine(task, now, cal).text;
    if (!sub.isEmpty()) out += QStringLiteral(", ") + QString(sub).replace(QStringLiteral(" \u00B7 "), QStringLiteral(", "));
    if (const auto p = task.priority())
        out += QStringLiteral(", ") + DueWords::priorityWord(*p).toLower() + QStringLiteral(" priority");
    return out;
}

TodayTask renamed(TodayTask task, const QString& text, double now, const LocalCal& cal) {
    const ParsedTask parsed = TaskParse::parse(text, now, cal);
    task.setTitle((parsed.title.isEmpty() ? text : parsed.title).left(maxTitle));
    task.setUpdatedAt(isoNow(now));
    if (parsed.due) {
        task.setDueAt(JSDate::iso(parsed.due->at));
        task.setAllDay(!parsed.due->time);
    }
    if (parsed.repeat) task.setRepeat(parsed.repeat);
    if (!parsed.tags.isEmpty()) {
        QStringList tags = task.tags();
        for (const auto& t : parsed.tags)
            if (!tags.contains(t)) tags << t;
        task.setTags(tags);
    }
    if (parsed.priority) task.setPriority(parsed.priority);
    return task;
}

Empty emptyState(qsizetype doneCount, double now) {
    static const QList<Empty> slate = {
        {QStringLiteral("A clean slate."), QStringLiteral("Type anything. Pindle keeps it, and says when it is due.")}};
    static const QList<Empty> clear = {
        {QStringLiteral("All clear."), QStringLiteral("Pindle approves. Go stretch.")},
        {QStringLiteral("Nothing left."), QStringLiteral("Suspiciously productive today.")},
        {QStringLiteral("Done and dusted."), QStringLiteral("Water, then whatever is next.")},
        {QStringLiteral("Cleared."), QStringLiteral("The list is jealous of your focus.")}};
    const auto day = static_cast<qint64>(std::floor(now / 86400000));
    const auto& list = doneCount > 0 ? clear : slate;
    return list[static_cast<qsizetype>(((day % list.size()) + list.size()) % list.size())];
}

QList<TodayTask> fromJSON(const JSONValue& list) {
    QList<TodayTask> out;
    for (const auto& item : list.items())
        if (item.kind() == JSONValue::Kind::Object) out.append(TodayTask(item.members()));
    return out;
}

JSONValue toJSON(const QList<TodayTask>& tasks) {
    JSONArray out;
    for (const auto& t : tasks) out.append(JSONValue(t.raw()));
    return JSONValue(std::move(out));
}

} // namespace TaskModel

} // namespace vetra
