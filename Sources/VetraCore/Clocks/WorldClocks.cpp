#include "VetraCore/Clocks/WorldClocks.h"

#include "VetraCore/Day/Agenda.h"
#include "VetraCore/Support/Clock.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cstdlib>

namespace vetra {

namespace worldClocksDetail {

const char16_t* tableText() {
    static const char16_t* text = u""
#include "VetraCore/Clocks/WorldCitiesTable.inc"
        ;
    return text;
}

const QSet<QStringList>& listedKeys() {
    static const QSet<QStringList> listed = [] {
        QSet<QStringList> out;
        for (const WorldCities::City& c : WorldCities::all())
            for (const QStringList& k : c.keys)
                out.insert(k);
        return out;
    }();
    return listed;
}

QString zoneCityName(const QString& id) {
    const QStringList parts = id.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString name = parts.isEmpty() ? id : parts.last();
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    return name;
}

int secondsFromUtc(const QByteArray& zone, double now) {
    return QTimeZone(zone).offsetFromUtc(QDateTime::fromMSecsSinceEpoch(qint64(now), Qt::UTC));
}

QString dateKey(const QByteArray& zone, double now) {
    const LocalCal::Parts p = LocalCal(zone).parts(now);
    return QString::asprintf("%04lld-%02lld-%02lld", static_cast<long long>(p.year), static_cast<long long>(p.month + 1),
                             static_cast<long long>(p.day));
}

// "Tomorrow", "Yesterday" or empty: the clock's date against the computer's.
QString dayWord(const QByteArray& zone, const QByteArray& local, double now) {
    const QString there = dateKey(zone, now), here = dateKey(local, now);
    if (there == here) return {};
    return here < there ? QStringLiteral("Tomorrow") : QStringLiteral("Yesterday");
}

const QString minus = QStringLiteral("\u2212");

} // namespace worldClocksDetail

using namespace worldClocksDetail;

// ---- cities ----

WorldCities::City::City(QString n, QString c, QString z, qint64 p, QStringList a)
    : name(std::move(n)), country(std::move(c)), zone(std::move(z)), population(p), aliases(std::move(a)) {
    keys.append(words(name));
    for (const QString& alias : aliases)
        keys.append(words(alias));
}

QStringList WorldCities::words(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar ch : decomposed) {
        const auto cat = ch.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing) continue;
        folded.append(ch);
    }
    folded = folded.toCaseFolded();
    QStringList out;
    QString word;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const char32_t cp = folded.at(i).isHighSurrogate() && i + 1 < folded.size()
                                ? QChar::surrogateToUcs4(folded.at(i), folded.at(i + 1))
                                : folded.at(i).unicode();
        const int width = cp > 0xFFFF ? 2 : 1;
        if (QChar::isLetterOrNumber(cp)) {
            word += folded.mid(i, width);
        } else if (!word.isEmpty()) {
            out.append(word);
            word.clear();
        }
        i += width - 1;
    }
    if (!word.isEmpty()) out.append(word);
    return out;
}

std::optional<int> WorldCities::rank(const QStringList& query, const QStringList& key) {
    if (query.size() == key.size() && query == key) return 0;
    if (key.size() < query.size()) return std::nullopt;
    for (qsizetype s = 0; s + query.size() <= key.size(); ++s) {
        bool all = true;
        for (qsizetype i = 0; i < query.size() && all; ++i)
            all = key[s + i].startsWith(query[i]);
        if (all) return s == 0 ? 1 : 2;
    }
    return std::nullopt;
}

QList<WorldCities::City> WorldCities::parse(const QString& table) {
    QList<City> out;
    for (const QString& line : table.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('|'));
        if (f.size() != 5 || f[3].isEmpty()) continue;
        bool ok = false;
        const qint64 population = f[3].toLongLong(&ok);
        if (!ok) continue;
        out.append(City(f[0], f[1], f[2], population, f[4].split(QLatin1Char(','), Qt::SkipEmptyParts)));
    }
    return out;
}

const QList<WorldCities::City>& WorldCities::all() {
    static const QList<City> cities = parse(QString::fromUtf16(tableText()));
    return cities;
}

QList<WorldCities::Match> WorldCities::search(const QString& query, int limit, const QList<City>& cities,
                                              const QStringList& zones) {
    const QStringList q = words(query);
    if (q.isEmpty() || limit <= 0) return {};
    struct Candidate {
        int rank;
        qint64 population;
        Match match;
    };
    QList<Candidate> found;
    for (const City& c : cities) {
        std::optional<int> best;
        for (const QStringList& key : c.keys)
            if (const auto r = rank(q, key); r && (!best || *r < *best)) best = r;
        if (best) found.append({*best, c.population, Match{c.name, c.country, c.zone}});
    }
    const bool isAll = &cities == &all() || cities == all();
    QSet<QStringList> ownListed;
    if (!isAll)
        for (const City& c : cities)
            for (const QStringList& k : c.keys)
                ownListed.insert(k);
    const QSet<QStringList>& listed = isAll ? listedKeys() : ownListed;
    for (const QString& id : zones) {
        const QString name = zoneCityName(id);
        const QStringList key = words(name);
        if (listed.contains(key)) continue;
        if (const auto r = rank(q, key)) found.append({*r, 0, Match{name, std::nullopt, id}});
    }
    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.population != b.population) return a.population > b.population;
        return a.match.name < b.match.name;
    });
    QList<Match> out;
    for (qsizetype i = 0; i < found.size() && i < limit; ++i)
        out.append(found[i].match);
    return out;
}

// ---- clocks ----

QString WorldClocks::city(const QString& id) { return zoneCityName(id); }

bool WorldClocks::known(const QString& id) {
    return !id.isEmpty() && QTimeZone::isTimeZoneIdAvailable(id.toUtf8());
}

QStringList WorldClocks::sanitize(const QStringList& ids) {
    QStringList out;
    for (const QString& id : ids) {
        if (out.size() >= maxClocks) break;
        if (out.contains(id) || !known(id)) continue;
        out.append(id);
    }
    return out;
}

QStringList WorldClocks::add(const QString& id, const QStringList& ids) { return sanitize(ids + QStringList{id}); }

QStringList WorldClocks::remove(const QString& id, const QStringList& ids) {
    QStringList out = ids;
    out.removeAll(id);
    return out;
}

QString WorldClocks::offsetWords(const QByteArray& zone, const QByteArray& local, double now) {
    const int diff = secondsFromUtc(zone, now) - secondsFromUtc(local, now);
    const QString day = dayWord(zone, local, now);
    const QString prefix = day.isEmpty() ? QString() : day + QStringLiteral(", ");
    if (diff >= 60 || diff <= -60)
        return prefix + Agenda::durationLabel(std::abs(diff) / 60) +
               (diff > 59 ? QStringLiteral(" ahead") : QStringLiteral(" behind"));
    return day.isEmpty() ? QStringLiteral("Same time") : prefix + QStringLiteral("same time");
}

QString WorldClocks::offsetShort(const QByteArray& zone, const QByteArray& local, double now) {
    const int diff = secondsFromUtc(zone, now) - secondsFromUtc(local, now);
    const QString day = dayWord(zone, local, now);
    if (std::abs(diff) < 60) return day.isEmpty() ? QStringLiteral("Same time") : day;
    const int minutes = std::abs(diff) / 60;
    const QString sign = diff > 59 ? QStringLiteral("+") : minus;
    const QString text = minutes % 60 == 0 ? sign + QString::number(minutes / 60) + QStringLiteral("h")
                                           : sign + QString::asprintf("%d:%02d", minutes / 60, minutes % 60);
    return day.isEmpty() ? text : day + QStringLiteral(" \u00B7 ") + text;
}

QString WorldClocks::utcOffset(const QByteArray& zone, double now) {
    const int secs = secondsFromUtc(zone, now);
    if (secs >= -59 && secs <= 59) return QStringLiteral("UTC");
    const int minutes = std::abs(secs) / 60;
    const QString sign = secs >= 60 ? QStringLiteral("+") : minus;
    return QStringLiteral("UTC") + sign +
           (minutes % 60 ? QString::asprintf("%d:%02d", minutes / 60, minutes % 60) : QString::number(minutes / 60));
}

bool WorldClocks::daytime(const QByteArray& zone, double now) {
    const qint64 hour = LocalCal(zone).parts(now).hour;
    return hour >= 6 && hour < 18;
}

QList<WorldClocks::Row> WorldClocks::rows(const QStringList& ids, const QMap<QString, QString>& names, double now,
                                          const QByteArray& local) {
    QList<Row> out;
    for (const QString& id : sanitize(ids)) {
        const QByteArray zone = id.toUtf8();
        Row r;
        r.id = id;
        r.city = names.contains(id) ? names.value(id) : city(id);
        r.time = EnIN::time(now, LocalCal(zone));
        r.offset = offsetWords(zone, local, now);
        r.shortText = offsetShort(zone, local, now);
        out.append(r);
    }
    return out;
}

} // namespace vetra
