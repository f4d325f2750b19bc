#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vetra {

// The capability report: for each of twelve capabilities whether it works on real data, runs
// on built-in samples, is not set up or cannot work on this computer at all, with a sentence of evidence, what is still needed and
// the one fix to offer. Plain values and pure text helpers; the rules that fill a report are
// in TruthRules.h.
namespace Truth {

enum class State { live, demo, not_set_up, unavailable };
enum class Id { agents, usage, tasks, calendar, notes, mail, home, music, github, voice, stt, sync };

QString rawValue(State state);
std::optional<State> parseState(const QString& text);
QString rawValue(Id id);
std::optional<Id> parseId(const QString& text);
// The twelve capabilities in report order.
const QList<Id>& allIds();
// The name a row of the capability carries.
QString name(Id id);

struct Fix {
    enum class Kind { connection, card, url, retry };
    QString label;
    Kind kind = Kind::connection;
    // A setup row for `connection`, a tile for `card`, a job for `retry`, an address for `url`.
    QString target;
    bool operator==(const Fix&) const = default;
};
QString rawValue(Fix::Kind kind);
std::optional<Fix::Kind> parseFixKind(const QString& text);

struct Capability {
    Id id = Id::agents;
    QString name;
    State state = State::not_set_up;
    QString detail;
    std::optional<QString> need;
    std::optional<Fix> fix;
    bool operator==(const Capability&) const = default;
};

struct Report {
    QList<Capability> rows;
    QString summary;
    double generatedAt = 0;
    QStringList degraded;
    bool operator==(const Report&) const = default;
};

// "7 of 12 live", with ", 2 on samples" when some rows run on samples.
QString summary(const QList<Capability>& rows);
// The path with a leading home folder written as "~" (a plain text prefix).
QString shortPath(const QString& path, const QString& home);
// How long ago an ISO-8601 stamp was: "never", "just now", "5 min ago", "2h ago", "3d ago".
QString ago(const std::optional<QString>& stamp, double now);
// The count and its noun: "1 event", "2 events", or the given plural form.
QString plural(qint64 count, const QString& word, const std::optional<QString>& pluralForm = std::nullopt);

} // namespace Truth

template <> struct JSONCodec<Truth::State> : JSONTextEnumCodec<Truth::State, Truth::rawValue, Truth::parseState> {};
template <> struct JSONCodec<Truth::Id> : JSONTextEnumCodec<Truth::Id, Truth::rawValue, Truth::parseId> {};
template <>
struct JSONCodec<Truth::Fix::Kind> : JSONTextEnumCodec<Truth::Fix::Kind, Truth::rawValue, Truth::parseFixKind> {};
template <> struct JSONCodec<Truth::Fix> {
    static JSONValue encode(const Truth::Fix& v);
    static std::optional<Truth::Fix> decode(const JSONValue& v);
};
template <> struct JSONCodec<Truth::Capability> {
    static JSONValue encode(const Truth::Capability& v);
    static std::optional<Truth::Capability> decode(const JSONValue& v);
};
template <> struct JSONCodec<Truth::Report> {
    static JSONValue encode(const Truth::Report& v);
    static std::optional<Truth::Report> decode(const JSONValue& v);
};

} // namespace vetra
