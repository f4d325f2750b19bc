#include "VetraCore/Scheduler/Planner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <QHash>
#include <QStringList>

namespace vetra {

const PlanPreferences& PlanPreferences::desktop() {
    static const PlanPreferences prefs{QStringLiteral("09:00"), QStringLiteral("20:00"), 50, 10,
                                       QStringLiteral("13:00-13:30"), QStringLiteral("09:00-12:00")};
    return prefs;
}

bool ScheduleBlock::isWork() const {
    return taskId != QLatin1String("break") && taskId != QLatin1String("lunch") && taskId != QLatin1String("check_in");
}

JSONValue JSONCodec<PlanPreferences>::encode(const PlanPreferences& p) {
    return JSONObjectBuilder()
        .set("dayStart", p.dayStart)
        .set("dayEnd", p.dayEnd)
        .set("focusBlockMin", p.focusBlockMin)
        .set("breakMin", p.breakMin)
        .set("lunch", p.lunch)
        .setIfPresent("deepWorkWindow", p.deepWorkWindow)
        .build();
}

std::optional<PlanPreferences> JSONCodec<PlanPreferences>::decode(const JSONValue& v) {
    JSONFields in(v);
    PlanPreferences p;
    in.required("dayStart", p.dayStart);
    in.required("dayEnd", p.dayEnd);
    in.required("focusBlockMin", p.focusBlockMin);
    in.required("breakMin", p.breakMin);
    in.required("lunch", p.lunch);
    in.optional("deepWorkWindow", p.deepWorkWindow);
    return in.finish(p);
}

JSONValue JSONCodec<ScheduleBlock>::encode(const ScheduleBlock& b) {
    return JSONObjectBuilder()
        .set("start", b.start)
        .set("end", b.end)
        .set("taskId", b.taskId)
        .set("reason", b.reason)
        .setIfPresent("due", b.due)
        .setIfPresent("flagged", b.flagged)
        .build();
}

std::optional<ScheduleBlock> JSONCodec<ScheduleBlock>::decode(const JSONValue& v) {
    JSONFields in(v);
    ScheduleBlock b;
    in.required("start", b.start);
    in.required("end", b.end);
    in.required("taskId", b.taskId);
    in.required("reason", b.reason);
    in.optional("due", b.due);
    in.optional("flagged", b.flagged);
    return in.finish(b);
}

namespace Planner {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kCheckInMs = 300000;
constexpr double kNoDue = 9007199254740991.0;

qint64 pieceOrZero(const QString& piece) {
    bool ok = false;
    const qint64 v = piece.toLongLong(&ok, 10);
    return ok ? v : 0;
}

double readTime(const LocalCal& cal, const QString& text) { return cal.parse(text).value_or(kNaN); }

struct Occupied {
    double start;
    double end;
    QString label;
};

// Not-a-number starts go last, so the order stays a strict one.
bool earlierStart(const Occupied& a, const Occupied& b) {
    if (std::isnan(a.start)) return false;
    if (std::isnan(b.start)) return true;
    return a.start < b.start;
}

double roundHalfUp(double x) { return std::floor(x + 0.5); }

QString priorityText(DayPriority p) { return rawValue(p).toUpper(); }

double weight(DayPriority p) {
    switch (p) {
    case DayPriority::p0: return 0;
    case DayPriority::p1: return 1e13;
    case DayPriority::p2: return 2e13;
    }
    return 2e13;
}

} // namespace

double toDate(const QString& date, const QString& time, const LocalCal& cal) {
    const QStringList d = date.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    const QStringList t = time.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (d.size() != 3 || t.size() < 2) return kNaN;
    const auto made = cal.tryMake(pieceOrZero(d[0]), pieceOrZero(d[1]) - 1, pieceOrZero(d[2]), pieceOrZero(t[0]),
                                  pieceOrZero(t[1]), 0);
    return made.value_or(0);
}

std::pair<double, double> parseRange(const QString& date, const QString& range, const LocalCal& cal) {
    const QStringList pieces = range.split(QLatin1Char('-'));
    return {toDate(date, pieces.value(0), cal), toDate(date, pieces.value(1), cal)};
}

QList<ScheduleBlock> plan(const PlanInput& input, const LocalCal& cal) {
    const PlanPreferences& prefs = input.prefs;
    const double dayStart = toDate(input.date, prefs.dayStart, cal);
    const double dayEnd = toDate(input.date, prefs.dayEnd, cal);
    const auto lunch = parseRange(input.date, prefs.lunch, cal);
    std::optional<std::pair<double, double>> deep;
    if (prefs.deepWorkWindow) deep = parseRange(input.date, *prefs.deepWorkWindow, cal);
    const double interval = double(input.checkInIntervalMin.value_or(120));
    // A focus length below one minute would split nothing; plan with one minute instead.
    const qint64 focusLen = std::max<qint64>(prefs.focusBlockMin, 1);
    const double breakMs = double(prefs.breakMin) * 60000.0;

    QList<Occupied> occupied;
    for (const BusyBlock& b : input.busy)
        occupied.append({readTime(cal, b.start), readTime(cal, b.end), b.title.value_or(QStringLiteral("busy"))});
    occupied.append({lunch.first, lunch.second, QStringLiteral("lunch")});
    std::stable_sort(occupied.begin(), occupied.end(), earlierStart);

    // The bookkeeping is by task id: two tasks sharing an id draw on one entry, the later
    // task's values winning. Each id gets a slot, so the passes look nothing up by text.
    QHash<QString, int> slotOf;
    QList<int> slotOfTask;
    for (const PlanTask& t : input.tasks) {
        const auto it = slotOf.constFind(t.id);
        const int slot = it != slotOf.constEnd() ? *it : int(slotOf.size());
        if (it == slotOf.constEnd()) slotOf.insert(t.id, slot);
        slotOfTask.append(slot);
    }
    std::vector<qint64> remaining(slotOf.size(), 0), partsTotal(slotOf.size(), 1);
    std::vector<bool> finished(slotOf.size(), false);
    for (qsizetype i = 0; i < input.tasks.size(); ++i) {
        const PlanTask& t = input.tasks[i];
        remaining[slotOfTask[i]] = t.estimateMin;
        const qint64 parts = qint64(std::ceil(double(t.estimateMin) / double(focusLen)));
        partsTotal[slotOfTask[i]] = std::max<qint64>(1, parts);
    }
    // A dependency on an id no task has counts as met: it takes no slot.
    QList<QList<int>> depSlots;
    for (const PlanTask& t : input.tasks) {
        QList<int> deps;
        if (t.deps)
            for (const QString& id : *t.deps)
                if (const auto it = slotOf.constFind(id); it != slotOf.constEnd()) deps.append(*it);
        depSlots.append(deps);
    }
    QList<double> scores;
    scores.reserve(input.tasks.size());
    for (const PlanTask& t : input.tasks) {
        const auto due = cal.parse(t.due);
        scores.append(weight(t.priority) + (due ? *due : kNoDue));
    }

    QList<ScheduleBlock> blocks;
    if (!(dayStart < dayEnd)) return blocks;

    const auto overlaps = [&](double a, double b) -> const Occupied* {
        for (const Occupied& o : occupied)
            if (o.end > a && o.start < b) return &o;
        return nullptr;
    };
    const auto nextAfter = [&](double t) -> const Occupied* {
        const Occupied* best = nullptr;
        for (const Occupied& o : occupied)
            if (o.start >= t && (!best || o.start < best->start)) best = &o;
        return best;
    };
    const auto depsSatisfied = [&](qsizetype i) {
        for (int d : depSlots[i])
            if (!finished[d]) return false;
        return true;
    };
    const auto pickNext = [&]() -> qsizetype {
        qsizetype best = -1;
        for (qsizetype i = 0; i < input.tasks.size(); ++i) {
            if (remaining[slotOfTask[i]] <= 0 || !depsSatisfied(i)) continue;
            if (best < 0 || scores[i] < scores[best]) best = i;
        }
        return best;
    };
    const auto iso = [](double t) { return JSDate::iso(t); };

    double cursor = dayStart;
    double lastCheckIn = dayStart;
    for (int pass = 0; pass < maxPasses; ++pass) {
        if (std::isnan(cursor)) break;
        // a. Inside an occupied interval.
        const Occupied* inside = nullptr;
        for (const Occupied& o : occupied)
            if (o.start <= cursor && cursor < o.end) {
                inside = &o;
                break;
            }
        if (inside) {
            if (inside->label == QLatin1String("lunch"))
                blocks.append({iso(inside->start), iso(inside->end), QStringLiteral("lunch"),
                               QStringLiteral("Scheduled lunch break"), std::nullopt, std::nullopt});
            if (inside->end >= dayEnd) break;
            cursor = inside->end;
            continue;
        }
        // b. A check-in is due.
        if ((cursor - lastCheckIn) / 60000.0 >= interval) {
            const double end = cursor + kCheckInMs;
            if (!overlaps(cursor, end) && end <= dayEnd) {
                blocks.append({iso(cursor), iso(end), QStringLiteral("check_in"),
                               QStringLiteral("Pindle check-in (every ") + QString::number(qint64(interval)) +
                                   QStringLiteral(" min, \"what did you do?\")"),
                               std::nullopt, std::nullopt});
                if (end >= dayEnd) break;
                lastCheckIn = cursor = end;
                continue;
            }
        }
        // c. Nothing to place: skip to the end of the next occupied interval.
        const qsizetype pick = pickNext();
        if (pick < 0) {
            const Occupied* next = nextAfter(cursor);
            if (!next) break;
            cursor = std::isnan(next->end) ? kNaN : std::max(cursor + kCheckInMs, next->end);
            if (cursor >= dayEnd) break;
            continue;
        }
        const PlanTask& task = input.tasks[pick];
        // d. Size the chunk.
        const int slot = slotOfTask[pick];
        const qint64 before = remaining[slot];
        double chunkEnd = cursor + double(std::min(focusLen, before)) * 60000.0;
        const Occupied* hit = overlaps(cursor, chunkEnd);
        if (hit) chunkEnd = hit->start;
        chunkEnd = std::min(chunkEnd, dayEnd);
        const qint64 minutes = qint64(roundHalfUp((chunkEnd - cursor) / 60000.0));
        if (minutes <= 0) {
            if (!hit) break;
            cursor = hit->end;
            if (cursor >= dayEnd) break;
            continue;
        }
        // e. Place it.
        QStringList reasons{priorityText(task.priority) + QStringLiteral(" priority")};
        if (task.due) reasons << QStringLiteral("due ") + *task.due;
        if (deep && cursor >= deep->first && cursor < deep->second) reasons << QStringLiteral("placed in deep work window");
        if (task.deps && !task.deps->isEmpty())
            reasons << QStringLiteral("deps satisfied: ") + task.deps->join(QStringLiteral(", "));
        QString reason = reasons.join(QStringLiteral(", "));
        const qint64 total = partsTotal[slot];
        if (total >= 2) {
            const qint64 index = total - qint64(std::ceil(double(before) / double(focusLen))) + 1;
            reason += QStringLiteral(" (part ") + QString::number(index) + QLatin1Char('/') + QString::number(total) +
                      QLatin1Char(')');
        }
        blocks.append({iso(cursor), iso(chunkEnd), task.id, reason, task.due, std::nullopt});
        const qint64 left = before - minutes;
        remaining[slot] = left;
        bool rest = true;
        if (left <= 0) {
            finished[slot] = true;
            rest = minutes >= focusLen;
        }
        // f. A recovery break.
        double from = chunkEnd;
        if (rest) {
            double breakEnd = chunkEnd + breakMs;
            if (const Occupied* b = overlaps(chunkEnd, breakEnd)) breakEnd = b->start;
            if (breakEnd - chunkEnd > 0 && breakEnd <= dayEnd) {
                blocks.append({iso(chunkEnd), iso(breakEnd), QStringLiteral("break"),
                               QStringLiteral("Recovery break after a focus block"), std::nullopt, std::nullopt});
                from = breakEnd;
            }
        }
        // g.
        if (from >= dayEnd) break;
        cursor = from;
    }
    return blocks;
}

QList<ScheduleBlock> reflow(const QList<ScheduleBlock>& blocks, double now, const LocalCal& cal) {
    struct Timed {
        ScheduleBlock block;
        double start;
        double end;
    };
    QList<Timed> sorted;
    for (const ScheduleBlock& b : blocks) sorted.append({b, readTime(cal, b.start), readTime(cal, b.end)});
    std::stable_sort(sorted.begin(), sorted.end(), [](const Timed& a, const Timed& b) {
        if (std::isnan(a.start)) return false;
        if (std::isnan(b.start)) return true;
        return a.start < b.start;
    });
    QList<ScheduleBlock> out;
    for (const Timed& t : sorted) out.append(t.block);
    if (sorted.isEmpty()) return out;
    qsizetype current = sorted.size() - 1;
    for (qsizetype i = 0; i < sorted.size(); ++i)
        if (sorted[i].end > now) {
            current = i;
            break;
        }
    const double shift = now - sorted[current].start;
    if (!(shift > 0)) return out;
    const qint64 minutes = qint64(roundHalfUp(shift / 60000.0));
    for (qsizetype i = current; i < sorted.size(); ++i) {
        ScheduleBlock b = sorted[i].block;
        const double end = sorted[i].end + shift;
        b.start = JSDate::iso(sorted[i].start + shift);
        b.end = JSDate::iso(end);
        const auto due = cal.parse(b.due);
        const bool risk = due && *due < end;
        b.reason += QStringLiteral(" [pushed ") + QString::number(minutes) +
                    (risk ? QStringLiteral("m — now at risk of missing due ") + *b.due + QLatin1Char(']')
                          : QStringLiteral("m]"));
        b.flagged = risk;
        out[i] = b;
    }
    return out;
}

QString planSentence(const QList<ScheduleBlock>& blocks, const LocalCal& cal) {
    QList<ScheduleBlock> work;
    for (const ScheduleBlock& b : blocks)
        if (b.isWork()) work.append(b);
    if (work.isEmpty()) return QStringLiteral("Nothing open to plan; the day is clear.");
    const double first = readTime(cal, work.first().start);
    const QString at = std::isnan(first) ? QStringLiteral("an unknown time") : EnIN::time(first, cal);
    return QStringLiteral("Planned ") + QString::number(work.size()) + QStringLiteral(" block") +
           (work.size() > 1 ? QStringLiteral("s") : QString()) + QStringLiteral(" today, starting at ") + at +
           QLatin1Char('.');
}

} // namespace Planner

} // namespace vetra
