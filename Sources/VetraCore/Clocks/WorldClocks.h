#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vetra {

// The embedded city table and its search: a typed name to ranked cities and time zones.
namespace WorldCities {

struct City {
    City(QString name, QString country, QString zone, qint64 population, QStringList aliases);
    QString name;
    QString country; // ISO 3166-1 alpha-2
    QString zone;    // IANA id
    qint64 population = 0;
    QStringList aliases;
    QList<QStringList> keys; // words of the name, then of each alias
    bool operator==(const City&) const = default;
};

struct Match {
    QString name;
    std::optional<QString> country;
    QString zone;
    QString id() const { return zone + QLatin1Char('|') + name; }
    bool operator==(const Match&) const = default;
};

// The parsed table, in table order (parsed once, on first use).
const QList<City>& all();
// The folded search words of a text: case, accents and width folded, split at everything
// that is not a letter or a digit.
QStringList words(const QString& text);
// 0 exact, 1 a prefix from the first word, 2 a prefix from a later word; nothing otherwise.
std::optional<int> rank(const QStringList& query, const QStringList& key);
// Cities, then time zones not named by a city, ranked; at most `limit`.
QList<Match> search(const QString& query, int limit, const QList<City>& cities, const QStringList& zones);
// Parses table text (rows "name|country|zone|population|aliases"); bad rows are skipped.
QList<City> parse(const QString& table);

} // namespace WorldCities

// The saved clocks (IANA ids, at most eight) and the texts of one clock's row.
namespace WorldClocks {

inline const QString storeKey = QStringLiteral("worldClocks");
inline const QString namesKey = QStringLiteral("worldClocks.names");
inline constexpr int maxClocks = 8;

struct Row {
    QString id;
    QString city;
    QString time;   // "9:05 pm"
    QString offset; // "5 h 30 min ahead", read aloud
    QString shortText; // "+5:30", shown
    bool operator==(const Row&) const = default;
};

QString city(const QString& id);
bool known(const QString& id);
QStringList sanitize(const QStringList& ids);
QStringList add(const QString& id, const QStringList& ids);
QStringList remove(const QString& id, const QStringList& ids);
QList<Row> rows(const QStringList& ids, const QMap<QString, QString>& names, double now, const QByteArray& local);
QString offsetWords(const QByteArray& zone, const QByteArray& local, double now);
QString offsetShort(const QByteArray& zone, const QByteArray& local, double now);
QString utcOffset(const QByteArray& zone, double now);
// Whether it is day (6:00 to 17:59) at the clock's place.
bool daytime(const QByteArray& zone, double now);

} // namespace WorldClocks

} // namespace vetra
