#include "VetraCore/Usage/ClaudeUsage.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vetra {
namespace ClaudeUsage {

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();

double span(Window window) { return window == Window::fiveHour ? fiveHours : week; }

std::optional<Official::Bucket> bucketOf(const std::optional<Official>& official, Window window) {
    if (!official) return std::nullopt;
    return window == Window::fiveHour ? official->fiveHour : official->week;
}
} // namespace

double Report::todayCost() const {
    double sum = 0;
    for (const auto& d : today)
        sum += d.cost;
    return sum;
}

qint64 Report::todayTokens() const {
    qint64 sum = 0;
    for (const auto& d : today)
        sum += d.tokens;
    return sum;
}

QList<double> windowStarts(const QList<Entry>& entries, double from, double to) {
    QList<double> starts;
    qsizetype i = std::isfinite(from) ? lowerBound(entries, from) : 0;
    // Each window is opened by the first reply at least five hours after the previous
    // window's start, so the walk jumps from window to window by binary search.
    while (i < entries.size() && entries[i].at <= to) {
        // A window is counted from the ten minutes its opening reply fell in.
        const double current = std::floor(entries[i].at / 600'000) * 600'000;
        starts.append(current);
        const auto next = std::lower_bound(entries.cbegin() + i + 1, entries.cend(), current + fiveHours,
                                           [](const Entry& e, double value) { return e.at < value; });
        i = next - entries.cbegin();
    }
    return starts;
}

std::optional<double> openWindow(const QList<Entry>& entries, double now, double closedAt) {
    const QList<double> starts = windowStarts(entries, closedAt, now);
    if (!starts.isEmpty() && now < starts.last() + fiveHours) return starts.last();
    return std::nullopt;
}

void SpendIndex::rebuild(const QList<Entry>& sorted) {
    marks_.assign(1, Spend{});
    first_ = dropped_ = count_ = 0;
    running_ = Spend{};
    byModel_.clear();
    modelRunning_.clear();
    models_.clear();
    for (const Entry& e : sorted)
        appended(e);
}

void SpendIndex::appended(const Entry& entry) {
    running_.cost += entry.cost;
    running_.tokens += entry.tokens();
    const size_t m = entry.model.index();
    if (m >= byModel_.size()) {
        // A model id not seen before had nothing before any mark.
        byModel_.resize(m + 1, std::vector<ModelSpend>(marks_.size()));
        modelRunning_.resize(m + 1);
        models_.resize(m + 1);
    }
    models_[m] = entry.model;
    ModelSpend& mine = modelRunning_[m];
    mine.cost += entry.cost;
    mine.tokens += entry.tokens();
    ++mine.replies;
    if (++count_ % block == 0) {
        marks_.push_back(running_);
        for (size_t k = 0; k < byModel_.size(); ++k)
            byModel_[k].push_back(modelRunning_[k]);
    }
}

void SpendIndex::dropFront(qsizetype n) {
    dropped_ = std::min(count_, dropped_ + std::max<qint64>(0, n));
    // Marks before the first block boundary at or after the list's start are never read.
    const qint64 needed = (dropped_ + block - 1) / block;
    const qint64 gone = std::min<qint64>(needed - first_, qint64(marks_.size()) - 1);
    if (gone > 64 && gone * 2 > qint64(marks_.size())) {
        marks_.erase(marks_.begin(), marks_.begin() + gone);
        for (auto& marks : byModel_)
            marks.erase(marks.begin(), marks.begin() + gone);
        first_ += gone;
    }
}

std::vector<SpendIndex::ModelSpend> SpendIndex::sumByModel(const QList<Entry>& sorted, qsizetype from,
                                                           qsizetype to) const {
    std::vector<ModelSpend> out(byModel_.size());
    const auto add = [&](qsizetype a, qsizetype b) {
        for (qsizetype i = a; i < b; ++i) {
            const Entry& e = sorted[i];
            const size_t m = e.model.index();
            if (m >= out.size()) out.resize(m + 1);
            out[m].cost += e.cost;
            out[m].tokens += e.tokens();
            ++out[m].replies;
        }
    };
    if (to - from <= 2 * block || to > size()) {
        add(from, to);
        return out;
    }
    const qint64 a = from + dropped_, b = to + dropped_;
    const qint64 blockA = (a + block - 1) / block, blockB = b / block;
    add(from, qsizetype(blockA * block - dropped_));
    for (size_t m = 0; m < byModel_.size(); ++m) {
        const ModelSpend& low = byModel_[m][size_t(blockA - first_)];
        const ModelSpend& high = byModel_[m][size_t(blockB - first_)];
        out[m].cost += high.cost - low.cost;
        out[m].tokens += high.tokens - low.tokens;
        out[m].replies += high.replies - low.replies;
    }
    add(qsizetype(blockB * block - dropped_), to);
    return out;
}

Spend SpendIndex::sum(const QList<Entry>& sorted, qsizetype from, qsizetype to) const {
    Spend out;
    const auto add = [&](qsizetype a, qsizetype b) {
        for (qsizetype i = a; i < b; ++i) {
            out.cost += sorted[i].cost;
            out.tokens += sorted[i].tokens();
        }
    };
    if (to - from <= 2 * block || to > size()) {
        add(from, to);
        return out;
    }
    // Whole blocks between the two ends from the marks, the ends entry by entry.
    const qint64 a = from + dropped_, b = to + dropped_;
    const qint64 blockA = (a + block - 1) / block, blockB = b / block;
    add(from, qsizetype(blockA * block - dropped_));
    const Spend& low = marks_[size_t(blockA - first_)];
    const Spend& high = marks_[size_t(blockB - first_)];
    out.cost += high.cost - low.cost;
    out.tokens += high.tokens - low.tokens;
    add(qsizetype(blockB * block - dropped_), to);
    return out;
}

Spend spend(const QList<Entry>& entries, const SpendIndex* index, double from, double to) {
    const qsizetype a = lowerBound(entries, from);
    const qsizetype b = std::max(a, lowerBound(entries, to));
    if (index && index->size() == entries.size()) return index->sum(entries, a, b);
    Spend out;
    for (qsizetype i = a; i < b; ++i) {
        out.cost += entries[i].cost;
        out.tokens += entries[i].tokens();
    }
    return out;
}

Spend spend(const QList<Entry>& entries, double from, double to) { return spend(entries, nullptr, from, to); }

namespace {
// The cost alone of the entries with from <= at < to.
double costIn(const QList<Entry>& entries, const SpendIndex* index, double from, double to) {
    return spend(entries, index, from, to).cost;
}
} // namespace

namespace {

std::optional<Ceiling> ceilingOver(const QList<Entry>& entries, const SpendIndex* index, const QList<LimitHit>& hits,
                                   const std::optional<Official>& official, Window window) {
    const double length = span(window);
    std::optional<Ceiling> candidate;
    for (const auto& hit : hits) {
        if (hit.window != window) continue;
        const double spent = costIn(entries, index, hit.resetsAt - length, hit.at);
        if (spent > 0 && (!candidate || candidate->at < hit.at)) candidate = Ceiling{spent, hit.at, false};
    }
    const auto bucket = bucketOf(official, window);
    if (bucket && bucket->resetsAt && bucket->percent >= 15) {
        const double r = *bucket->resetsAt;
        const double t = std::min(r, official->fetchedAt);
        const double spent = costIn(entries, index, r - length, t);
        if (spent > 0 && bucket->percent / 100 > 0 && (!candidate || t > candidate->at))
            candidate = Ceiling{spent / (bucket->percent / 100), t, true};
    }
    return candidate;
}

double unrefusedOver(const QList<Entry>& entries, const SpendIndex* index, const QList<LimitHit>& hits, double since,
                     double closedAt, double now) {
    QList<double> refusedResets;
    for (const auto& hit : hits)
        if (hit.window == Window::fiveHour) refusedResets.append(hit.resetsAt);
    double best = 0;
    for (double s : windowStarts(entries, closedAt, now)) {
        if (since > s || s + fiveHours > now || refusedResets.contains(s + fiveHours)) continue;
        best = std::max(best, costIn(entries, index, s, s + fiveHours));
    }
    return best;
}

} // namespace

std::optional<Ceiling> ceiling(const QList<Entry>& entries, const QList<LimitHit>& hits,
                               const std::optional<Official>& official, Window window) {
    return ceilingOver(entries, nullptr, hits, official, window);
}

double unrefused(const QList<Entry>& entries, const QList<LimitHit>& hits, double since, double closedAt,
                 double now) {
    return unrefusedOver(entries, nullptr, hits, since, closedAt, now);
}

namespace {

struct Budget {
    double dollars = 0;
    Source source;
    std::optional<Ceiling> ceiling;
};

Budget budgetFor(const QList<Entry>& sorted, const SpendIndex* index, const QList<LimitHit>& hits,
                 const std::optional<Official>& official, Window window, Plan plan) {
    Budget b;
    b.ceiling = ceilingOver(sorted, index, hits, official, window);
    if (b.ceiling) {
        b.dollars = b.ceiling->dollars;
        b.source = Source::calibrated(b.ceiling->at, b.ceiling->usage);
    } else {
        b.dollars = window == Window::fiveHour ? fiveHourBudget(plan) : weekBudget(plan);
        b.source = Source::plan();
    }
    return b;
}

// The percent of a window that ends at `end`: 100 after a refusal of that window, else the
// official bucket plus what was spent since it was read, else the estimate; at most 99.
std::pair<double, Source> windowPercent(const QList<Entry>& sorted, const SpendIndex* index, const QList<LimitHit>& hits,
                                        const std::optional<Official>& official, Window window, double end,
                                        double now, double cost, double divisor, const Source& fallback) {
    for (const auto& hit : hits)
        if (hit.window == window && hit.at <= now && std::abs(hit.resetsAt - end) < 60'000)
            return {100, Source::limitHit()};
    double percent;
    Source source = fallback;
    const auto bucket = bucketOf(official, window);
    const double length = span(window);
    if (bucket && bucket->resetsAt && now < *bucket->resetsAt && official->fetchedAt >= *bucket->resetsAt - length &&
        std::abs(*bucket->resetsAt - end) < 120'000) {
        percent = bucket->percent + costIn(sorted, index, official->fetchedAt, now + 1) / divisor * 100;
        source = Source::official(official->fetchedAt);
    } else {
        percent = cost / divisor * 100;
    }
    return {std::max(std::min(percent, 99.0), 0.0), source};
}

} // namespace

namespace {

Report reportOver(const QList<Entry>& sorted, const SpendIndex* sums, const QList<LimitHit>& hits,
                  const std::optional<Official>& official, Plan plan, bool planDetected, double now, double dayStart) {
    Report out;
    out.plan = plan;
    out.planDetected = planDetected;

    // Five-hour meter.
    {
        QList<double> known;
        if (official && official->fiveHour && official->fiveHour->resetsAt) known.append(*official->fiveHour->resetsAt);
        for (const auto& hit : hits)
            if (hit.window == Window::fiveHour) known.append(hit.resetsAt);
        double closedAt = -inf;
        double latest = -inf;
        for (double r : known) {
            if (r <= now) closedAt = std::max(closedAt, r);
            latest = std::max(latest, r);
        }
        std::optional<std::pair<double, double>> window; // start, end
        if (latest > now) {
            window = {latest - fiveHours, latest};
        } else {
            const QList<double> starts = windowStarts(sorted, closedAt, now);
            if (!starts.isEmpty() && now < starts.last() + fiveHours)
                window = {starts.last(), starts.last() + fiveHours};
        }
        if (window) {
            const auto [start, end] = *window;
            const Spend s = spend(sorted, sums, start, now + 1);
            const Budget b = budgetFor(sorted, sums, hits, official, Window::fiveHour, plan);
            const double bound = unrefusedOver(sorted, sums, hits, b.ceiling ? b.ceiling->at : -inf, closedAt, now);
            const double divisor = std::max(b.dollars, bound);
            const auto [percent, source] =
                windowPercent(sorted, sums, hits, official, Window::fiveHour, end, now, s.cost, divisor, b.source);
            out.fiveHour = Meter{percent, end, start, s.cost, s.tokens, source};
        }
    }

    // Weekly meter.
    {
        QList<double> known;
        if (official && official->week && official->week->resetsAt) known.append(*official->week->resetsAt);
        for (const auto& hit : hits)
            if (hit.window == Window::week) known.append(hit.resetsAt);
        const Budget b = budgetFor(sorted, sums, hits, official, Window::week, plan);
        if (!known.isEmpty()) {
            double end = *std::max_element(known.cbegin(), known.cend());
            if (end <= now) end = end + std::floor((now - end) / week) * week + week;
            const double start = end - week;
            const Spend s = spend(sorted, sums, start, now + 1);
            const auto [percent, source] =
                windowPercent(sorted, sums, hits, official, Window::week, end, now, s.cost, b.dollars, b.source);
            out.week = Meter{percent, end, start, s.cost, s.tokens, source};
        } else {
            const double start = now - week;
            const Spend s = spend(sorted, sums, start, now + 1);
            const double percent = std::max(std::min(s.cost / b.dollars * 100, 99.0), 0.0);
            out.week = Meter{percent, std::nullopt, start, s.cost, s.tokens, b.source};
        }
    }

    // Weekly limits of single models (the map keeps names in ascending order).
    if (official && now - official->fetchedAt < week) {
        for (auto it = official->models.cbegin(); it != official->models.cend(); ++it)
            if (!it->resetsAt || *it->resetsAt > now) out.models.append({it.key(), it->percent, it->resetsAt});
    }

    // Today's spend per model, highest cost first; equal costs in name order so equal
    // inputs always give equal reports. Through the index, from its sums per model id (a
    // busy day holds tens of thousands of replies); else entry by entry, each model id
    // finding its row in a table by its index (its display name worked out once).
    QHash<QString, qsizetype> index; // display name -> row
    const auto rowFor = [&](const ModelId& model) {
        const QString name = modelName(model.name());
        auto it = index.constFind(name);
        if (it == index.cend()) {
            it = index.insert(name, out.today.size());
            out.today.append({name, 0, 0});
        }
        return *it;
    };
    const qsizetype from = lowerBound(sorted, dayStart);
    if (sums && sums->size() == sorted.size()) {
        const auto after = std::upper_bound(sorted.cbegin() + from, sorted.cend(), now,
                                            [](double value, const Entry& e) { return value < e.at; });
        const std::vector<SpendIndex::ModelSpend> byModel = sums->sumByModel(sorted, from, after - sorted.cbegin());
        for (size_t m = 0; m < byModel.size(); ++m) {
            if (byModel[m].replies <= 0) continue;
            ModelDay& row = out.today[rowFor(sums->model(m))];
            row.tokens += byModel[m].tokens;
            row.cost += byModel[m].cost;
        }
    } else {
        std::vector<qsizetype> rowOf; // model index -> row, or -1 before it is first seen
        struct Sum {
            qint64 tokens = 0;
            double cost = 0;
        };
        std::vector<Sum> daySums;
        for (qsizetype i = from; i < sorted.size() && sorted[i].at <= now; ++i) {
            const Entry& e = sorted[i];
            const size_t m = e.model.index();
            if (m >= rowOf.size()) rowOf.resize(m + 1, -1);
            if (rowOf[m] < 0) {
                rowOf[m] = rowFor(e.model);
                if (size_t(rowOf[m]) >= daySums.size()) daySums.resize(size_t(rowOf[m]) + 1);
            }
            Sum& sum = daySums[size_t(rowOf[m])];
            sum.tokens += e.tokens();
            sum.cost += e.cost;
        }
        for (qsizetype row = 0; row < out.today.size(); ++row) {
            out.today[row].tokens = daySums[size_t(row)].tokens;
            out.today[row].cost = daySums[size_t(row)].cost;
        }
    }
    std::sort(out.today.begin(), out.today.end(), [](const ModelDay& a, const ModelDay& b) {
        if (a.cost != b.cost) return a.cost > b.cost;
        return a.model < b.model;
    });
    return out;
}

} // namespace

Report report(const QList<Entry>& sorted, const QList<LimitHit>& hits, const std::optional<Official>& official,
              Plan plan, bool planDetected, double now, double dayStart) {
    return reportOver(sorted, nullptr, hits, official, plan, planDetected, now, dayStart);
}

Report report(const QList<Entry>& sorted, const SpendIndex& index, const QList<LimitHit>& hits,
              const std::optional<Official>& official, Plan plan, bool planDetected, double now, double dayStart) {
    return reportOver(sorted, &index, hits, official, plan, planDetected, now, dayStart);
}

} // namespace ClaudeUsage
} // namespace vetra
