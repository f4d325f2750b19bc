#include "VetraCore/Usage/CodexUsage.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Text.h"
#include "VetraCore/Usage/ClaudeUsage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace vetra {
namespace CodexUsage {

namespace {

bool isObject(const std::optional<JSONValue>& v) { return v && v->kind() == JSONValue::Kind::Object; }

std::optional<QString> text(const std::optional<JSONValue>& v) {
    if (!v) return std::nullopt;
    return v->string();
}

// Window lengths beyond 64 bits mean nothing; they count as not given.
std::optional<qint64> wholeMinutes(const std::optional<double>& n) {
    if (!n) return std::nullopt;
    const double t = std::trunc(*n);
    if (std::abs(t) >= 9.2e18) return std::nullopt;
    return static_cast<qint64>(t);
}

std::optional<QString> planRule(const std::optional<JSONValue>& v) {
    auto plan = text(v);
    if (!plan || plan->isEmpty() || *plan == u"unknown") return std::nullopt;
    return plan;
}

// Puts the present windows, primary first, into the five-hour and weekly slots.
std::optional<Snapshot> classify(double at, const std::optional<Window>& primary,
                                 const std::optional<Window>& secondary, std::optional<QString> plan,
                                 Source source) {
    Snapshot s;
    s.at = at;
    s.plan = std::move(plan);
    s.source = source;
    bool any = false;
    const auto place = [&](const std::optional<Window>& w, bool isPrimary) {
        if (!w) return;
        any = true;
        const bool weekly = w->minutes ? *w->minutes >= 1'440 : !isPrimary;
        auto& slot = weekly ? s.week : s.fiveHour;
        if (!slot) slot = w;
    };
    place(primary, true);
    place(secondary, false);
    if (!any) return std::nullopt;
    return s;
}

double mtimeMs(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return double(st.st_mtim.tv_sec) * 1000 + double(st.st_mtim.tv_nsec) / 1'000'000;
}

QString clockText(double at, bool use24, const LocalCal& cal) {
    if (!use24) return EnIN::time(at, cal);
    const auto p = cal.parts(at);
    return QStringLiteral("%1:%2").arg(p.hour, 2, 10, QLatin1Char('0')).arg(p.minute, 2, 10, QLatin1Char('0'));
}

} // namespace

std::optional<Snapshot> parseRollout(const JSONValue& object) {
    if (text(object.member(QStringLiteral("type"))) != QStringLiteral("event_msg")) return std::nullopt;
    const auto payload = object.member(QStringLiteral("payload"));
    if (!isObject(payload) || text(payload->member(QStringLiteral("type"))) != QStringLiteral("token_count"))
        return std::nullopt;
    const auto limits = payload->member(QStringLiteral("rate_limits"));
    if (!isObject(limits)) return std::nullopt;
    const auto stamp = text(object.member(QStringLiteral("timestamp")));
    const auto at = stamp ? Clock::parseISO(*stamp) : std::nullopt;
    if (!at) return std::nullopt;
    if (const auto id = text(limits->member(QStringLiteral("limit_id"))); id && *id != u"codex") return std::nullopt;

    const auto window = [&](const QString& key) -> std::optional<Window> {
        const auto entry = limits->member(key);
        if (!isObject(entry)) return std::nullopt;
        const auto percent = JSON::num(entry->member(QStringLiteral("used_percent")));
        if (!percent) return std::nullopt;
        Window w;
        w.percent = *percent;
        if (const auto r = JSON::num(entry->member(QStringLiteral("resets_at"))))
            w.resetsAt = *r * 1000;
        else if (const auto in = JSON::num(entry->member(QStringLiteral("resets_in_seconds"))))
            w.resetsAt = *in * 1000 + *at;
        w.minutes = wholeMinutes(JSON::num(entry->member(QStringLiteral("window_minutes"))));
        return w;
    };
    return classify(*at, window(QStringLiteral("primary")), window(QStringLiteral("secondary")),
                    planRule(limits->member(QStringLiteral("plan_type"))), Source::session);
}

std::optional<Snapshot> parseLive(const JSONValue& result, double at) {
    std::optional<JSONValue> limits;
    if (const auto byId = result.member(QStringLiteral("rateLimitsByLimitId")); isObject(byId)) {
        if (const auto codex = byId->member(QStringLiteral("codex")); isObject(codex)) limits = codex;
    }
    if (!limits) {
        if (const auto plain = result.member(QStringLiteral("rateLimits")); isObject(plain)) limits = plain;
    }
    if (!limits) return std::nullopt;
    const auto window = [&](const QString& key) -> std::optional<Window> {
        const auto entry = limits->member(key);
        if (!isObject(entry)) return std::nullopt;
        const auto percent = JSON::num(entry->member(QStringLiteral("usedPercent")));
        if (!percent) return std::nullopt;
        Window w;
        w.percent = *percent;
        w.minutes = wholeMinutes(JSON::num(entry->member(QStringLiteral("windowDurationMins"))));
        if (const auto r = JSON::num(entry->member(QStringLiteral("resetsAt")))) w.resetsAt = *r * 1000;
        return w;
    };
    return classify(at, window(QStringLiteral("primary")), window(QStringLiteral("secondary")),
                    planRule(limits->member(QStringLiteral("planType"))), Source::live);
}

QList<Rollout> rollouts(const QString& root, double now, int days) {
    QList<Rollout> out;
    const LocalCal cal = LocalCal::current();
    for (int d = 0; d < days; ++d) {
        const auto p = cal.parts(now - double(d) * 86'400'000);
        const QString folder =
            root + QStringLiteral("/%1/%2/%3")
                       .arg(p.year, 4, 10, QLatin1Char('0'))
                       .arg(p.month + 1, 2, 10, QLatin1Char('0'))
                       .arg(p.day, 2, 10, QLatin1Char('0'));
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
        for (const QString& name : names) {
            if (!name.startsWith(QLatin1String("rollout-")) || !name.endsWith(QLatin1String(".jsonl"))) continue;
            const QString path = folder + u'/' + name;
            out.append({path, mtimeMs(path)});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Rollout& a, const Rollout& b) { return a.modified > b.modified; });
    return out;
}

std::optional<Snapshot> newestInTail(const QByteArray& tail) {
    const QList<QByteArray> lines = tail.split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (it->isEmpty() || !it->contains("\"rate_limits\"")) continue;
        const auto value = JSONValue::parse(*it);
        if (!value || value->kind() != JSONValue::Kind::Object) continue;
        if (auto snapshot = parseRollout(*value)) return snapshot;
    }
    return std::nullopt;
}

std::optional<Snapshot> newest(const QList<Rollout>& list, qint64 tail, int limit) {
    for (qsizetype i = 0; i < std::min<qsizetype>(limit, list.size()); ++i) {
        QFile f(list[i].path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const qint64 size = std::max<qint64>(f.size(), 0);
        if (size > tail && !f.seek(size - tail)) continue;
        const QByteArray bytes = f.readAll();
        f.close();
        if (bytes.isEmpty()) continue;
        if (auto snapshot = newestInTail(bytes)) return snapshot;
    }
    return std::nullopt;
}

std::optional<Snapshot> newest(const QList<std::optional<Snapshot>>& snapshots) {
    std::optional<Snapshot> best;
    for (const auto& s : snapshots)
        if (s && (!best || s->at > best->at)) best = s;
    return best;
}

std::optional<Meter> meter(const std::optional<Window>& window, double now) {
    if (!window) return std::nullopt;
    if (window->resetsAt && now >= *window->resetsAt) return Meter{0, window->resetsAt, true};
    return Meter{std::clamp(window->percent, 0.0, 100.0), window->resetsAt, false};
}

std::optional<QString> planName(const std::optional<QString>& plan) {
    if (!plan) return std::nullopt;
    QStringList pieces = plan->split(u'_', Qt::SkipEmptyParts);
    for (QString& p : pieces)
        p[0] = p[0].toUpper();
    return pieces.join(u' ');
}

QString note(const Meter& m, bool countdown, double now, bool use24, const LocalCal& cal) {
    if (!m.resetsAt) return {};
    const double at = *m.resetsAt;
    const QString clock = clockText(at, use24, cal);
    const QString day = EnIN::weekdayShort[size_t(std::clamp<qint64>(cal.parts(at).weekday, 0, 6))];
    if (m.reset)
        return QStringLiteral("Reset since ") + (now - at < 72'000'000 ? clock : day + u' ' + clock);
    if (countdown) return QStringLiteral("Resets in ") + ClaudeUsage::untilWords(at, now);
    return QStringLiteral("Resets ") + (at - now < 72'000'000 ? clock : day + u' ' + clock);
}

QString sourceWords(const Snapshot& s, double now) {
    const bool fresh = now - s.at < 600'000;
    if (s.source == Source::live)
        return fresh ? QStringLiteral("Live from Codex") : QStringLiteral("From Codex ") + ClaudeUsage::agoWords(s.at, now);
    return fresh ? QStringLiteral("From your Codex session just now")
                 : QStringLiteral("From your last Codex CLI reply, ") + ClaudeUsage::agoWords(s.at, now);
}

} // namespace CodexUsage
} // namespace vetra
