#include "VetraCore/GitHub/GitHubContrib.h"

#include "VetraCore/Support/Clock.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace vetra {

namespace gitHubContribDetail {

// Days since 1970 of a "yyyy-MM-dd" text (out-of-range parts carry, as a calendar would).
std::optional<qint64> dayNumber(const QString& text) {
    QList<qint64> parts;
    for (const QString& piece : text.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 v = piece.toLongLong(&ok);
        if (ok) parts.append(v);
    }
    if (parts.size() != 3) return std::nullopt;
    const double ms = LocalCal("UTC").make(parts[0], parts[1] - 1, parts[2], 0, 0, 0);
    return qint64(std::floor(ms / 86'400'000.0));
}

QString dayText(qint64 days) {
    const JSDate::Civil c = JSDate::civil(days);
    return QString::asprintf("%04lld-%02lld-%02lld", static_cast<long long>(c.year), static_cast<long long>(c.month),
                             static_cast<long long>(c.day));
}

QList<QStringList> allMatches(const QString& pattern, const QString& text) {
    static QHash<QString, QRegularExpression> cache;
    auto it = cache.find(pattern);
    if (it == cache.end()) it = cache.insert(pattern, QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption));
    QList<QStringList> out;
    if (!it->isValid()) return out;
    auto m = it->globalMatch(text);
    while (m.hasNext()) {
        const auto one = m.next();
        QStringList groups;
        for (int g = 1; g <= it->captureCount(); ++g)
            groups.append(one.captured(g));
        out.append(groups);
    }
    return out;
}

QMap<QString, QString> tagAttributes(const QString& tag) {
    QMap<QString, QString> out;
    for (const QStringList& m : allMatches(QStringLiteral(R"re(([a-zA-Z][\w-]*)="([^"]*)")re"), tag))
        out.insert(m[0].toLower(), m[1]);
    return out;
}

HTTPRequest getRequest(const QString& url, const QString& accept) {
    HTTPRequest r;
    r.method = QStringLiteral("GET");
    r.url = url;
    r.headers.insert(QStringLiteral("accept"), accept);
    r.timeout = 20;
    return r;
}

QString encodedName(const QString& user) { return QString::fromLatin1(QUrl::toPercentEncoding(user)); }

} // namespace gitHubContribDetail

using namespace gitHubContribDetail;

JSONValue JSONCodec<ContribDay>::encode(const ContribDay& d) {
    return JSONObjectBuilder().set("date", d.date).set("count", d.count).set("level", d.level).build();
}

std::optional<ContribDay> JSONCodec<ContribDay>::decode(const JSONValue& v) {
    JSONFields in(v);
    ContribDay d;
    in.required("date", d.date);
    in.required("count", d.count);
    in.required("level", d.level);
    return in.finish(d);
}

JSONValue JSONCodec<GitHubCalendar>::encode(const GitHubCalendar& c) {
    return JSONObjectBuilder().set("user", c.user).set("days", c.days).set("fetched", c.fetched).build();
}

std::optional<GitHubCalendar> JSONCodec<GitHubCalendar>::decode(const JSONValue& v) {
    JSONFields in(v);
    GitHubCalendar c;
    in.required("user", c.user);
    in.required("days", c.days);
    in.required("fetched", c.fetched);
    return in.finish(c);
}

bool GitHubContrib::validDate(const QString& date) { return dayNumber(date).has_value(); }

QString GitHubContrib::addDays(const QString& date, qint64 n) {
    const auto d = dayNumber(date);
    return d ? dayText(*d + n) : date;
}

int GitHubContrib::level(qint64 count, qint64 max) {
    if (count < 1 || max < 1) return 0;
    return int(std::min(std::ceil(double(count) / double(max) * 4), 4.0));
}

GitHubStreaks GitHubContrib::streaks(const QList<ContribDay>& days, const QString& today) {
    QHash<QString, qint64> perDate;
    for (const ContribDay& d : days)
        perDate[d.date] = perDate.contains(d.date) ? std::max(perDate[d.date], d.count) : d.count;
    QList<ContribDay> sorted = days;
    std::stable_sort(sorted.begin(), sorted.end(), [](const ContribDay& a, const ContribDay& b) { return a.date < b.date; });
    GitHubStreaks s;
    qint64 run = 0;
    std::optional<QString> prev;
    for (const ContribDay& d : sorted) {
        if (d.date > today) continue;
        if (d.count > 0) {
            run = prev && addDays(*prev, 1) == d.date ? run + 1 : 1;
            prev = d.date;
            s.longest = std::max(s.longest, run);
        } else {
            run = 0;
            prev.reset();
        }
    }
    QString day = perDate.value(today, 0) > 0 ? today : addDays(today, -1);
    while (perDate.value(day, 0) > 0) {
        ++s.current;
        const QString before = addDays(day, -1);
        if (before == day) break;
        day = before;
    }
    s.longest = std::max(s.longest, s.current);
    return s;
}

qint64 GitHubContrib::yearTotal(const QList<ContribDay>& days, const QString& today) {
    const QString year = today.left(4);
    qint64 total = 0;
    for (const ContribDay& d : days)
        if (d.date.startsWith(year) && d.date <= today) total += d.count;
    return total;
}

qint64 GitHubContrib::count(const QList<ContribDay>& days, const QString& date) {
    for (const ContribDay& d : days)
        if (d.date == date) return d.count;
    return 0;
}

QList<QList<std::optional<ContribDay>>> GitHubContrib::grid(const QList<ContribDay>& days, const QString& today, int weeks) {
    const auto t = dayNumber(today);
    if (weeks < 1 || !t) return {};
    QHash<QString, ContribDay> byDate;
    for (const ContribDay& d : days)
        if (!byDate.contains(d.date)) byDate.insert(d.date, d);
    // 1970-01-01 was a Thursday: weekday 0 = Sunday.
    const qint64 weekday0 = ((*t + 4) % 7 + 7) % 7;
    const qint64 first = *t - weekday0 - qint64(weeks - 1) * 7;
    QList<QList<std::optional<ContribDay>>> out;
    for (int w = 0; w < weeks; ++w) {
        QList<std::optional<ContribDay>> column;
        for (int d = 0; d < 7; ++d) {
            const qint64 n = first + w * 7 + d;
            if (n > *t) {
                column.append(std::nullopt);
                continue;
            }
            const QString date = dayText(n);
            column.append(byDate.contains(date) ? byDate.value(date) : ContribDay{date, 0, 0});
        }
        out.append(column);
    }
    return out;
}

QString GitHubContrib::grouped(qint64 n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(n); }

QString GitHubContrib::label(const ContribDay& day) {
    const QString part = day.count == 0   ? QStringLiteral("No contributions")
                         : day.count == 1 ? QStringLiteral("1 contribution")
                                          : grouped(day.count) + QStringLiteral(" contributions");
    const auto n = dayNumber(day.date);
    if (!n) return part;
    const double ms = double(*n) * 86'400'000.0;
    const LocalCal utc("UTC");
    const auto p = utc.parts(ms);
    static const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return part + QStringLiteral(" on ") + QString::fromLatin1(weekdays[p.weekday]) + QStringLiteral(", ") +
           QString::fromLatin1(months[p.month]) + QLatin1Char(' ') + QString::number(p.day);
}

std::optional<QString> GitHubContrib::streakKept(const std::optional<QList<ContribDay>>& before,
                                                 const QList<ContribDay>& after, const QString& today) {
    if (!before) return std::nullopt;
    for (const ContribDay& d : *before)
        if (d.date == today) {
            if (d.count != 0) return std::nullopt;
            break;
        }
    bool counted = false;
    for (const ContribDay& d : after)
        if (d.date == today) {
            counted = d.count > 0;
            break;
        }
    if (!counted) return std::nullopt;
    const qint64 n = streaks(after, today).current;
    if (n <= 1) return std::nullopt;
    return QStringLiteral("Streak kept: ") + QString::number(n) + QStringLiteral(" days");
}

QString GitHubContrib::ago(double t, double now) {
    const qint64 m = qint64(std::max(now - t, 0.0) / 60'000);
    if (m < 1) return QStringLiteral("just now");
    if (m <= 59) return QString::number(m) + QStringLiteral("m ago");
    if (m <= 2159) return QString::number(m / 60) + QStringLiteral("h ago");
    return QString::number(m / 1440) + QStringLiteral("d ago");
}

std::optional<QString> GitHubContrib::username(const QString& raw) {
    QString text = raw.trimmed();
    const qsizetype at = text.indexOf(QStringLiteral("github.com/"), 0, Qt::CaseInsensitive);
    if (at >= 0) text = text.mid(at + 11);
    if (text.startsWith(QLatin1Char('@'))) text = text.mid(1);
    const QString name = text.split(QLatin1Char('/'), Qt::SkipEmptyParts).value(0);
    if (name.isEmpty() || name.size() > 39 || name.startsWith(QLatin1Char('-')) || name.endsWith(QLatin1Char('-')) ||
        name.contains(QStringLiteral("--")))
        return std::nullopt;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-';
        if (!ok) return std::nullopt;
    }
    return name;
}

QString GitHubContrib::pageURL(const QString& user, const QString& host) {
    return host + QStringLiteral("/users/") + encodedName(user) + QStringLiteral("/contributions");
}
QString GitHubContrib::fallbackURL(const QString& user, const QString& host) {
    return host + QStringLiteral("/v4/") + encodedName(user) + QStringLiteral("?y=last");
}
QString GitHubContrib::profileURL(const QString& user, const QString& host) { return host + QLatin1Char('/') + encodedName(user); }

qint64 GitHubContrib::countInLabel(const QString& text) {
    const QString t = text.trimmed();
    QString digits;
    for (const QChar c : t) {
        if (c.isDigit()) digits += c;
        else if (c != QLatin1Char(',')) break;
    }
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    return ok ? n : 0;
}

int GitHubContrib::clampLevel(int level, qint64 count) {
    if (count <= 0) return 0;
    return std::clamp(level, 1, 4);
}

std::optional<QList<ContribDay>> GitHubContrib::parseHTML(const QString& html) {
    QHash<QString, qint64> tips;
    for (const QStringList& m : allMatches(QStringLiteral(R"(<tool-tip\b([^>]*)>([^<]*)</tool-tip>)"), html)) {
        const auto a = tagAttributes(m[0]);
        if (a.contains(QStringLiteral("for"))) tips.insert(a.value(QStringLiteral("for")), countInLabel(m[1]));
    }
    QList<ContribDay> days;
    for (const QStringList& m : allMatches(QStringLiteral(R"(<td\b([^>]*)>)"), html)) {
        const auto a = tagAttributes(m[0]);
        if (!a.value(QStringLiteral("class")).contains(QStringLiteral("ContributionCalendar-day"))) continue;
        const QString date = a.value(QStringLiteral("data-date"));
        if (date.size() != 10 || !validDate(date)) continue;
        bool ok = false;
        int lvl = a.value(QStringLiteral("data-level")).toInt(&ok);
        if (!ok) lvl = 0;
        const QString id = a.value(QStringLiteral("id"));
        const qint64 count = a.contains(QStringLiteral("id")) && tips.contains(id) ? tips.value(id) : std::max(lvl, 0);
        days.append(ContribDay{date, count, clampLevel(lvl, count)});
    }
    if (days.isEmpty()) return std::nullopt;
    std::stable_sort(days.begin(), days.end(), [](const ContribDay& x, const ContribDay& y) { return x.date < y.date; });
    return days;
}

std::optional<QList<ContribDay>> GitHubContrib::decodeFallback(const QByteArray& data) {
    const auto json = JSONValue::parse(data);
    if (!json) return std::nullopt;
    const auto list = json->member(QStringLiteral("contributions"));
    if (!list || list->kind() != JSONValue::Kind::Array || list->items().isEmpty()) return std::nullopt;
    QList<ContribDay> days;
    for (const JSONValue& item : list->items()) {
        JSONFields in(item);
        ContribDay d;
        in.required("date", d.date);
        in.required("count", d.count);
        in.required("level", d.level);
        if (!in.ok()) return std::nullopt;
        if (d.date.size() != 10 || !validDate(d.date)) continue;
        days.append(ContribDay{d.date, std::max<qint64>(d.count, 0), clampLevel(d.level, d.count)});
    }
    std::stable_sort(days.begin(), days.end(), [](const ContribDay& x, const ContribDay& y) { return x.date < y.date; });
    return days;
}

QCoro::Task<QList<ContribDay>> GitHubContrib::fetch(QString user, HTTPClient& http, bool fallback, QString webHost,
                                                    QString fallbackHost) {
    // The name goes into addresses only once it passed GitHub's own rule.
    if (!username(user) || *username(user) != user) throw GitHubError(GitHubError::Kind::noSuchUser);
    bool pageFailed = false;
    try {
        // Named, not a temporary inside the await: g++ 12 destroys such temporaries twice.
        const HTTPRequest pageAsk = getRequest(pageURL(user, webHost), QStringLiteral("text/html"));
        const HTTPResponse page = co_await http.send(pageAsk);
        if (page.status == 404) throw GitHubError(GitHubError::Kind::noSuchUser);
        if (page.ok())
            if (auto days = parseHTML(page.text())) co_return *days;
        pageFailed = true;
    } catch (const HTTPTransportError&) {
        if (!fallback) throw;
        pageFailed = true;
    }
    if (!fallback || !pageFailed) throw GitHubError(GitHubError::Kind::unreadable);
    const HTTPRequest serviceAsk = getRequest(fallbackURL(user, fallbackHost), QStringLiteral("application/json"));
    const HTTPResponse answer = co_await http.send(serviceAsk);
    if (answer.status == 404) throw GitHubError(GitHubError::Kind::noSuchUser);
    if (answer.ok())
        if (auto days = decodeFallback(answer.body)) co_return *days;
    throw GitHubError(GitHubError::Kind::unreadable);
}

const QStringList& GitHubPalette::steps(bool dark, bool mono) {
    static const QStringList light{"#FFFFFFB8", "#9BE9A8", "#40C463", "#30A14E", "#216E39"};
    static const QStringList darkSteps{"#FFFFFF12", "#0E4429", "#006D32", "#26A641", "#39D353"};
    static const QStringList monoLight{"#0A0A0A0D", "#D1D1D1", "#9C9C9C", "#5E5E5E", "#141414"};
    static const QStringList monoDark{"#FFFFFF12", "#383838", "#6B6B6B", "#A6A6A6", "#EDEDED"};
    if (dark && mono) return monoDark;
    if (mono) return monoLight;
    return dark ? darkSteps : light;
}

} // namespace vetra
